/*
 * Runs descriptor and file helpers against real pipes, descriptors and temporary folders, and
 * provokes failures through the system itself: a timer signal interrupts writes to a full pipe, a
 * file-size limit stops a write half way, a folder stands where a file should go. The tests that
 * need files share a fixture that makes a fresh folder before each test and removes it afterwards.
 * The timer, the signal handlers and the file-size limit belong to the whole process, so the tests
 * that change them set the old values again.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tv_core/file.hpp"

namespace tv_core {
namespace {

namespace fs = std::filesystem;

// Changed in a signal handler and read from two threads, so a plain int would not do.
std::atomic<int> alarms{0};
void count_alarm(int) {
    alarms.fetch_add(1);
}

// Keeps a process-wide setting changed for one test only.
class AlarmEveryMillisecond {
  public:
    // The handler goes in before the timer starts, because the default action of SIGALRM ends the
    // process.
    AlarmEveryMillisecond() {
        struct sigaction action {};
        action.sa_handler =
            count_alarm;  // no SA_RESTART: a blocked write fails or comes back short
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &old_action_);
        // First expiry after 1000 microseconds, then again every 1000; a zero interval would give
        // a single alarm.
        const itimerval every{{0, 1000}, {0, 1000}};
        setitimer(ITIMER_REAL, &every, &old_timer_);
    }
    // The timer stops first, so that no new alarm is raised once the old handler is back. The old
    // timer starts last, when the handler that belongs to it is in place.
    ~AlarmEveryMillisecond() {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
        sigaction(SIGALRM, &old_action_, nullptr);
        setitimer(ITIMER_REAL, &old_timer_, nullptr);
    }

  private:
    struct sigaction old_action_ {};
    itimerval old_timer_{};
};

TEST(WriteAll, DeliversEveryByteThroughShortWritesAndInterruptedCalls) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Fd read_end(ends[0]);
    Fd write_end(ends[1]);
    // 4 MiB is far more than a pipe holds by default (64 KiB on Linux), so the write has to block
    // and go on many times.
    std::string bytes(4 * 1024 * 1024, '\0');
    // The pattern repeats every 251 bytes, which does not divide the usual block sizes. A lost or
    // doubled block of 4096 bytes shifts it by 80 places (4096 = 16 * 251 + 80), and the final
    // comparison sees it.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);

    // The reader starts only after the writer, blocked on the full pipe, has
    // been interrupted a few times; the alarms go to the writer alone.
    sigset_t alarm_only;
    sigemptyset(&alarm_only);
    sigaddset(&alarm_only, SIGALRM);
    // A new thread inherits the signal mask of its creator. SIGALRM is therefore blocked before
    // the reader starts and unblocked in this thread right after; in the other order the reader
    // could take the alarms.
    pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
    alarms = 0;
    std::string received;
    std::thread reader([&] {
        // A write of this size cannot complete until this thread reads, so the timer is still
        // running when the fifth alarm is due.
        while (alarms.load() < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        char buffer[4096];
        ssize_t n = 0;
        // Zero is the end of the data and comes only when the write end is closed and the pipe is
        // drained. A negative result adds nothing and the loop goes on.
        while ((n = ::read(read_end.get(), buffer, sizeof buffer)) != 0) {
            if (n > 0)
                received.append(buffer, static_cast<std::size_t>(n));
        }
    });
    pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);
    std::expected<void, std::error_code> written;
    {
        // Lives only as long as the write, so the close, the join and the checks run without
        // alarms.
        const AlarmEveryMillisecond alarm;
        written = write_all(write_end.get(), bytes);
    }
    // Must come before the join: the reader waits for the end of the data, which it gets only when
    // the write end is closed.
    ASSERT_TRUE(write_end.close().has_value());
    reader.join();
    ASSERT_TRUE(written.has_value()) << written.error().message();
    EXPECT_GE(alarms.load(), 5);
    EXPECT_EQ(received.size(), bytes.size());
    // Compared as a bool, so a mismatch does not print two texts of 4 MiB.
    EXPECT_TRUE(received == bytes);
}

TEST(WriteAll, ReportsTheSystemError) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Fd read_end(ends[0]);
    // The read end is open but not for writing, which write(2) answers with EBADF, the same error
    // as for a closed descriptor.
    const auto written = write_all(read_end.get(), "x");
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), std::error_code(EBADF, std::system_category()));
}

// F_GETFD changes nothing and fails on a closed number. The next open may reuse that number, so
// the answer is only meaningful if nothing was opened since the close.
bool is_open(int fd) {
    return ::fcntl(fd, F_GETFD) != -1;
}

TEST(Fd, ClosesOnEveryPathOutAndOnlyOnce) {
    const int first = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    { Fd owner(first); }
    EXPECT_FALSE(is_open(first));

    Fd moved_from(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    const int second = moved_from.get();
    Fd owner(std::move(moved_from));
    // Both objects would close the same number if the moved-from one still held it.
    EXPECT_FALSE(moved_from.is_open());
    // The new descriptor is opened while the old one is still held, so it gets another number and
    // cannot make second look open.
    owner = Fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(is_open(second));  // the one it held before

    // The number is handed over still open; from here until the next owner takes it, nothing would
    // close it.
    const int third = owner.release();
    EXPECT_FALSE(owner.is_open());
    EXPECT_TRUE(is_open(third));
    Fd again(third);
    EXPECT_TRUE(again.close().has_value());
    EXPECT_FALSE(is_open(third));
}

// Gives each test an empty folder of its own, so a listing shows exactly what the test left there.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tv-core-file-XXXXXX").string();
        // mkdtemp writes the name it chose over the six X characters, so it needs a writable
        // buffer and the path is taken from it only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // A folder without write permission could not be emptied. The error_code overloads keep a
        // failed clean-up from throwing.
        fs::permissions(folder_, fs::perms::owner_all, ec);
        fs::remove_all(folder_, ec);
    }
    // A file that cannot be opened gives an empty text, just as an empty file does.
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The iterator gives names in no promised order, hence the sort. Hidden files are included, so
    // a temporary file left behind would show.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    fs::path folder_;
};

class ReplaceFile : public TempFolder {};

TEST_F(ReplaceFile, PutsTheNewBytesInPlaceWithTheModeAndNothingBeside) {
    const fs::path target = folder_ / "journal";
    ASSERT_TRUE(replace_file(target, "first", 0600).has_value());
    EXPECT_EQ(read(target), "first");
    ASSERT_TRUE(replace_file(target, "second, longer", 0640).has_value());
    EXPECT_EQ(read(target), "second, longer");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. The mode of the second call
    // counts, not the 0600 the file had.
    EXPECT_EQ(st.st_mode & 07777, 0640U);
    EXPECT_EQ(names(), std::vector<std::string>{"journal"});
}

// A write that fails half way (here the file-size limit, EFBIG) and a rename
// that fails leave the target as it was and no temporary file.
TEST_F(ReplaceFile, AFailureLeavesTheOldFileAndNoTemporaryFile) {
    const fs::path target = folder_ / "journal";
    ASSERT_TRUE(replace_file(target, "old text").has_value());
    {
        rlimit old_limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
        // Past the limit the system also sends SIGXFSZ, which by default ends the process. When it
        // is ignored, the write just fails with EFBIG.
        const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old_limit;
        // Only the soft limit is lowered, so it can be raised again without privileges. Of the 100
        // bytes, 4 fit and the next write fails.
        small.rlim_cur = 4;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // Checked only once the limit and the handler are back, because a fatal assertion would
        // leave the test with both still changed.
        const auto replaced = replace_file(target, std::string(100, 'n'));
        ::setrlimit(RLIMIT_FSIZE, &old_limit);
        std::signal(SIGXFSZ, old_handler);
        ASSERT_FALSE(replaced.has_value());
        EXPECT_EQ(replaced.error(), std::error_code(EFBIG, std::system_category()));
    }
    EXPECT_EQ(read(target), "old text");
    EXPECT_EQ(names(), std::vector<std::string>{"journal"});

    // A file cannot be renamed over a folder. The inner folder shows that the one in the way was
    // not emptied either.
    const fs::path folder_in_the_way = folder_ / "taken";
    fs::create_directory(folder_in_the_way);
    fs::create_directory(folder_in_the_way / "inside");
    EXPECT_FALSE(replace_file(folder_in_the_way, "x").has_value());
    EXPECT_TRUE(fs::is_directory(folder_in_the_way / "inside"));
    EXPECT_EQ(names(), (std::vector<std::string>{"journal", "taken"}));

    const auto nowhere = replace_file(folder_ / "missing" / "journal", "x");
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error(), std::error_code(ENOENT, std::system_category()));
}

class FolderNames : public TempFolder {
  protected:
    // Takes a copy, so the listing itself stays as it came; the system promises no order of names.
    static std::vector<std::string> sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FolderNames, ListsEveryNameAndLeavesTheFolderOpenForTheNextListing) {
    const Fd dir(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dir.is_open());
    const auto empty = folder_names(dir.get());
    ASSERT_TRUE(empty.has_value());
    // The entries "." and ".." must not be listed, or an empty folder would give two names.
    EXPECT_EQ(*empty, std::vector<std::string>{});

    std::ofstream(folder_ / "a.txt") << "a";
    fs::create_directory(folder_ / "inner");
    // The link points at nothing, so it is listed only if names are taken as they are and links
    // are not followed.
    fs::create_symlink("nowhere", folder_ / "link");
    const std::vector<std::string> all{"a.txt", "inner", "link"};
    // Twice: the first listing leaves the place both descriptors share at the end.
    for (int listing = 0; listing < 2; ++listing) {
        const auto names = folder_names(dir.get());
        ASSERT_TRUE(names.has_value()) << listing;
        EXPECT_EQ(sorted(*names), all) << listing;
        // The caller still owns the descriptor after a listing, though closedir closes the one it
        // was opened on.
        EXPECT_TRUE(is_open(dir.get()));
    }
}

TEST_F(FolderNames, ADescriptorThatIsNoFolderIsTheSystemsError) {
    std::ofstream(folder_ / "a.txt") << "a";
    const Fd file(::open((folder_ / "a.txt").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.is_open());
    // An open regular file gives ENOTDIR, while -1 is no descriptor at all and gives EBADF.
    const struct {
        int fd;
        int error;
    } cases[] = {{file.get(), ENOTDIR}, {-1, EBADF}};
    for (const auto& c : cases) {
        const auto names = folder_names(c.fd);
        ASSERT_FALSE(names.has_value()) << c.error;
        EXPECT_EQ(names.error(), std::error_code(c.error, std::system_category()));
    }
    EXPECT_TRUE(is_open(file.get()));
}

}  // namespace
}  // namespace tv_core
