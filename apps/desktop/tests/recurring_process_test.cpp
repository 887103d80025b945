/*
 * Runs the real tv-cmd program as child processes on the fixture's data folder and checks that due
 * invoices are issued exactly once between them. TvCmd starts a process and collects its exit
 * status and output, while the test reads the database through the fixture's own connection.
 * Profiles are dated from the machine's clock, because the children do not see the fixture's fixed
 * day. It all compiles only where TV_CMD_PATH is defined.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <thread>

#include "recurring_fixture.hpp"

#ifdef TV_CMD_PATH

namespace recurring_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tv_core::RecurringFrequency;

// tv-cmd on the fixture's data folder, its output in a file. With `keep_open`
// it reads requests from a pipe that stays open until close_input().
class TvCmd {
  public:
    TvCmd(const fs::path& data_dir, const fs::path& out, std::vector<std::string> args,
          bool keep_open = false)
        : out_(out) {
        std::vector<std::string> argv_text{TV_CMD_PATH, "--data-dir", data_dir.string()};
        argv_text.insert(argv_text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // Pointers are taken only once all the strings are in place, because inserting could move
        // them. argv_text must then stay unchanged until the execv.
        for (auto& a : argv_text)
            argv.push_back(a.data());
        // execv finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        int input[2] = {-1, -1};
        if (keep_open && pipe(input) != 0)
            ADD_FAILURE() << "no pipe";
        // Built before the fork, so that the child need not allocate memory between fork and
        // execv.
        const std::string out_path = out.string();
        pid_ = fork();
        if (pid_ == 0) {
            const int fd_in = keep_open ? input[0] : open("/dev/null", O_RDONLY);
            const int fd_out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Only standard input and output are replaced. Error output still goes where the
            // test's own goes.
            if (fd_in < 0 || fd_out < 0 || dup2(fd_in, 0) < 0 || dup2(fd_out, 1) < 0)
                _exit(127);
            // The child must not keep the write end, or its own copy would hold the pipe open and
            // it would never see end of input.
            if (keep_open)
                close(input[1]);
            execv(argv[0], argv.data());
            // _exit skips the exit handlers and buffered output that the child copied from the
            // test process.
            _exit(127);
        }
        if (keep_open) {
            close(input[0]);
            input_ = input[1];
        }
    }
    ~TvCmd() {
        // A test that ends early leaves no process behind. One already waited for is not
        // signalled, since its pid may belong to another process by then.
        if (pid_ > 0 && !waited_) {
            kill(SIGKILL);
            static_cast<void>(wait());
        }
        close_input();
    }

    void close_input() {
        if (input_ >= 0)
            close(input_);
        // Resetting to -1 makes a second call, such as the destructor's, do nothing.
        input_ = -1;
    }
    void kill(int signal) const { ::kill(pid_, signal); }
    // The exit status, or -signal when a signal ended it.
    int wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        // Exit statuses are 0 to 255, so a negative result can only mean a signal: SIGKILL gives
        // -9.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    }
    // Complete only after wait(), as the process may still be writing before that.
    std::string output() const { return tv_test::read_file(out_); }

  private:
    fs::path out_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool waited_ = false;
};

// The machine's own date: the processes do not share the test's fixed one.
tv_core::Date real_today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, so 2025-03-10 arrives as 125, 2 and 10.
    return *tv_core::Date::from_ymd(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                    static_cast<unsigned>(local.tm_mday));
}

class RecurringProcessTest : public RecurringTest {
  protected:
    // A weekly profile whose last due occurrence is today (one more may fall
    // due if the date changes while the test runs).
    std::int64_t weekly_due(const std::string& name, int occurrences, int lines = 1) {
        // The first occurrence is the start itself, so 400 occurrences span 399 weeks and the
        // start lies 2793 days back.
        json input = profile(name, real_today().add_days(-7 * (occurrences - 1))->to_string());
        input["frequency"] = "weekly";
        // Starts at 1, so `lines` of 40 adds 39 lines to the template's own.
        for (int i = 1; i < lines; ++i)
            input["template"]["lines"].push_back(line("2", "12.34", {std::to_string(vat_)}));
        return save_profile(input);
    }
    std::vector<std::string> due_dates(std::int64_t id, std::size_t issued) {
        const std::string start = stored_profile(id)["start_date"];
        // 400 invoices must carry the dates of occurrences 0 to 399.
        return schedule_dates(RecurringFrequency::weekly, start, 0,
                              static_cast<std::uint32_t>(issued - 1));
    }
    // What the processes did must be exactly once, whichever issued what.
    void expect_all_issued_once(std::int64_t id, std::size_t at_least) {
        // The number comes from the database, so that an extra occurrence after midnight is
        // accepted, provided it is as complete as the others.
        const std::size_t issued = invoices(id).size();
        EXPECT_GE(issued, at_least);
        expect_issued_once(id, due_dates(id, issued), static_cast<std::int64_t>(issued));
    }
    fs::path out(const std::string& name) const { return root_ / name; }
};

TEST_F(RecurringProcessTest, AProgramLeftOpenIssuesDueInvoicesAboutThreeSecondsAfterStarting) {
    const std::int64_t id = weekly_due("Weekly", 1);
    const auto started = std::chrono::steady_clock::now();
    TvCmd open_program(data_dir(), out("open.out"), {}, true);
    // Polls the database until the invoice appears. The 60 seconds only keep a program that never
    // issues from hanging the test.
    while (invoices(id).empty() && std::chrono::steady_clock::now() - started < 60s)
        std::this_thread::sleep_for(20ms);
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, 3s);
    expect_all_issued_once(id, 1);
    // End of input is what makes the program finish. It was sent no request, so it must have
    // printed nothing.
    open_program.close_input();
    EXPECT_EQ(open_program.wait(), 0);
    EXPECT_EQ(open_program.output(), "");
}

TEST_F(RecurringProcessTest, TwoProgramsOnOneFolderIssueEachOccurrenceOnce) {
    const std::int64_t first = weekly_due("First", 400);
    const std::int64_t second = weekly_due("Second", 300);
    {
        // Both are started before either is waited for, so that their runs can overlap on the same
        // database.
        TvCmd a(data_dir(), out("a.out"), {"run_recurring_now"});
        TvCmd b(data_dir(), out("b.out"), {"run_recurring_now"});
        EXPECT_EQ(a.wait(), 0) << a.output();
        EXPECT_EQ(b.wait(), 0) << b.output();
        // Each process's own scheduler may issue some of them too.
        EXPECT_LE(std::stoul(a.output()) + std::stoul(b.output()), 700u);
    }
    expect_all_issued_once(first, 400);
    expect_all_issued_once(second, 300);
    // Both profiles belong to one business, so their invoices share one number sequence.
    expect_numbers_without_gap();
}

TEST_F(RecurringProcessTest, AProgramKilledDuringARunLeavesNoHalfOccurrence) {
    // Heavier invoices, so that the run is still going when it is killed.
    const std::int64_t id = weekly_due("Weekly", 1001, 40);
    {
        TvCmd killed(data_dir(), out("killed.out"), {"run_recurring_now"});
        const auto started = std::chrono::steady_clock::now();
        // Waits until the run is well under way, yet with some 900 of the 1001 occurrences still
        // to come.
        while (count("SELECT COUNT(*) FROM documents") < 100 &&
               std::chrono::steady_clock::now() - started < 120s)
            std::this_thread::sleep_for(1ms);
        killed.kill(SIGKILL);
        EXPECT_EQ(killed.wait(), -SIGKILL);
    }
    const std::size_t before = invoices(id).size();
    EXPECT_GE(before, 100u);
    EXPECT_LT(before, 1001u) << "the run ended before it was killed";
    // The minimum is trivially met here. What counts is that each stored invoice has its run row
    // and that next_index equals their number.
    expect_all_issued_once(id, before);
    expect_numbers_without_gap();

    TvCmd again(data_dir(), out("again.out"), {"run_recurring_now"});
    EXPECT_EQ(again.wait(), 0) << again.output();
    // The second run must pick up at the stored place, neither repeating the earlier occurrences
    // nor skipping one.
    expect_all_issued_once(id, 1001);
    expect_numbers_without_gap();
    // Covers both processes: an invoice from the killed run must have its log entry too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE action='generated_recurring'"),
              static_cast<std::int64_t>(invoices(id).size()));
}

}  // namespace
}  // namespace recurring_test

#endif
