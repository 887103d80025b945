// kill -9 of tv-cmd in the middle of a backup or a restore: the database must
// stay whole, every answered write must survive, and the program must start.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "system_fixture.hpp"
#include "tv_app/services/backup.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/rows.hpp"

#ifdef TV_CMD_PATH

namespace system_test {
namespace {

using Clock = std::chrono::steady_clock;

// tv-cmd reading one request per line, answering one line each.
class Session {
  public:
    // Starts tv-cmd on `data` with one pipe for its input and one for its output. The parent keeps
    // the write end of the first and the read end of the second, wrapped in stdio streams. The
    // constructor does not wait for the program to be ready; the first call() does that by reading
    // its answer.
    explicit Session(const fs::path& data) {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // Standard error is thrown away, so the child's messages do not mix with the test's
            // own output.
            const int null = ::open("/dev/null", O_WRONLY);
            dup2(null, 2);
            // The child must drop the parent's ends. If it kept the write end of its own input,
            // closing to_ in the parent would not give it an end of file and close_and_wait()
            // would hang.
            close(in[1]);
            close(out[0]);
            execl(TV_CMD_PATH, TV_CMD_PATH, "--data-dir", data.c_str(), nullptr);
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers that
            // fork copied from the test process.
            _exit(127);
        }
        // The same holds for the parent: with out[1] still open here, getline in answer() would
        // block after the child's death instead of seeing the end of its output.
        close(in[0]);
        close(out[1]);
        to_ = fdopen(in[1], "w");
        from_ = fdopen(out[0], "r");
    }
    // A test that fails or returns early still leaves no process behind. A pid_ of -1 means the
    // child was already reaped, and a null to_ means close_and_wait() has closed it.
    ~Session() {
        if (pid_ > 0)
            kill_now();
        if (to_)
            fclose(to_);
        if (from_)
            fclose(from_);
    }
    // Writes the request and returns without waiting, which is what lets a test kill the process
    // in the middle of the work. dump() escapes line breaks inside strings, so one request stays
    // one line.
    void send(const std::string& cmd, const json& args) {
        const std::string line = json{{"cmd", cmd}, {"args", args}}.dump() + "\n";
        fputs(line.c_str(), to_);
        // A stream on a pipe is fully buffered; without the flush the request would stay in this
        // process while answer() waits for a reply.
        fflush(to_);
    }
    // The answer to the last request, or none when the process has gone.
    std::optional<json> answer() {
        char* line = nullptr;
        size_t size = 0;
        // getline allocates the buffer itself, and it has to be freed even when the result is -1
        // at the end of the output.
        const ssize_t n = getline(&line, &size, from_);
        std::optional<json> reply;
        if (n > 0)
            reply = json::parse(std::string(line, static_cast<std::size_t>(n)));
        free(line);
        return reply;
    }
    // Sends one request and waits for its answer. Anything without "ok" is recorded as a failure,
    // yet the test goes on with a null value, so a caller that converts the result needs a
    // successful call.
    json call(const std::string& cmd, const json& args) {
        send(cmd, args);
        auto reply = answer();
        EXPECT_TRUE(reply && reply->contains("ok"))
            << cmd << ": " << (reply ? reply->dump() : "gone");
        return reply ? reply->value("ok", json()) : json();
    }
    void kill_now() {
        // SIGKILL cannot be caught, so the program gets no chance to clean up. Waiting for its end
        // matters as much: the kernel has then closed its files and dropped its locks before the
        // test opens the database.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Closes its input, as a caller that is done does, and waits for it to
    // end; its exit status.
    int close_and_wait() {
        // The input has to be closed before the wait. The end of the input is what tells the child
        // to finish; the other way round both sides would wait for each other.
        fclose(to_);
        to_ = nullptr;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // An exit status lies between 0 and 255, so -1 can only mean that a signal ended the
        // process.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    // -1 stands for "no child". The destructor tests for it because kill() with -1 would signal
    // every process the user is allowed to signal.
    pid_t pid_ = -1;
    FILE* to_ = nullptr;
    FILE* from_ = nullptr;
};

// Fills the data folder through the fixture's own connection, then lets go of it, so that the
// tests work on it with separate processes. The delays before the kills come from one seeded
// generator.
class CrashTest : public SystemTest {
  protected:
    void SetUp() override {
        SystemTest::SetUp();
        std::random_device device;
        seed_ = device();
        // A number in the variable replaces the random seed, which repeats the same series of
        // delays. The machine's timing still varies, so the cut may fall on a slightly different
        // step.
        if (const char* fixed = std::getenv("TALLYVANE_CRASH_SEED"))
            seed_ = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
        std::printf("crash seed %u (TALLYVANE_CRASH_SEED repeats it)\n", seed_);
        rng_.seed(seed_);
        // Enough rows and files that a backup takes a moment worth cutting into.
        exec("INSERT INTO businesses (name) VALUES ('Before')");
        // The recursion counts from 1 to 20000, and each row carries 64 random bytes as 128 hex
        // digits: about 2.5 MB of text that does not shrink away when it is compressed.
        exec(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO activity_log (business_id, entity, entity_id, action, detail) "
            "SELECT 1, 'pad', i, 'x', hex(randomblob(64)) FROM n");
        fs::create_directories(files_dir() / "receipts");
        // Forty files of 64 KiB, 2.5 MiB together.
        for (int i = 0; i < 40; ++i)
            write_file(files_dir() / "receipts" / ("r" + std::to_string(i) + ".bin"),
                       std::string(64 * 1024, static_cast<char>('a' + i % 26)));
        // Only the tv-cmd processes hold the database from here on.
        recording_.reset();
        // The recording host holds a shared pointer to the state, so resetting state_ alone would
        // keep the database open. From here on the tests read it through connections of their own.
        app_.reset();
        state_.reset();
    }

    // The live database after a kill: whole, and readable as the program reads it.
    void expect_intact(const std::vector<std::string>& answered_keys) {
        auto conn = tv_db::Connection::open((data_dir() / "tallyvane.db").string());
        ASSERT_TRUE(conn);
        // The first read makes SQLite recover whatever journal or log the killed process left.
        // integrity_check then gives the single row "ok", or rows naming the damage, so the first
        // row is enough.
        auto check = tv_db::query_row(*conn, "PRAGMA integrity_check", {}, tv_db::first_text);
        ASSERT_TRUE(check);
        EXPECT_EQ(*check, "ok");
        // An answered write that was lost counts 0. A query that fails is taken as 0 too and fails
        // the same check.
        for (const auto& key : answered_keys) {
            auto n = tv_db::query_row(*conn, "SELECT count(*) FROM settings WHERE key = ?1", {key},
                                      tv_db::first_int64);
            EXPECT_EQ(n.value_or(0), 1) << key;
        }
        // A fresh process must come up on the same folder and answer. It is killed again when the
        // helper returns.
        Session again(data_dir());
        again.call("bootstrap", json::object());
    }

    // The names are joined in whatever order SQLite reads the rows, so a comparison is only sound
    // for a single business, as in these tests.
    std::string business_names_in(const fs::path& db) {
        auto conn = tv_db::Connection::open(db.string());
        EXPECT_TRUE(conn);
        auto names = tv_db::query_row(*conn, "SELECT group_concat(name) FROM businesses", {},
                                      tv_db::first_text);
        return names.value_or("");
    }

    // Every archive that carries the archive name is complete.
    void expect_only_whole_archives(const fs::path& folder) {
        // "bad" comes from zipfile's testzip(), which gives None, null in JSON, when every entry
        // matches its checksum, and otherwise the name of the first one that does not.
        for (const auto& entry : services::list_backup_files(folder))
            EXPECT_TRUE(zip_listing(entry.path)["bad"].is_null()) << entry.name;
    }

    // No snapshot in the temporary folder and no hidden archive in `folder`.
    void expect_no_pieces(const fs::path& folder) {
        for (const auto& name : names_in(tmp_dir()))
            EXPECT_FALSE(name.starts_with("tallyvane-snapshot-")) << name;
        for (const auto& name : names_in(folder))
            EXPECT_FALSE(name.starts_with(".Tallyvane-backup-")) << name;
    }

    // Tells that a backup is under way in another process. The child inherits TMPDIR from the
    // fixture, so its snapshot shows up in tmp_dir().
    bool has_snapshot() {
        const auto names = names_in(tmp_dir());
        return std::any_of(names.begin(), names.end(), [](const std::string& name) {
            return name.starts_with("tallyvane-snapshot-");
        });
    }

    // Both ends are possible: with a span of 300 ms the delay is 0 to 300000 microseconds, so a
    // kill can come at once or after the work is done.
    std::chrono::microseconds random_point(std::chrono::microseconds span) {
        std::uniform_int_distribution<long long> pick(0, span.count());
        return std::chrono::microseconds(pick(rng_));
    }

    unsigned seed_ = 0;
    std::mt19937 rng_;
};

constexpr int ROUNDS = 5;

// Measures one whole backup first, then cuts later ones at random points within that time. Each
// round also makes one answered write that has to outlive the kill.
TEST_F(CrashTest, BackupCutAnywhereLosesNothing) {
    std::chrono::microseconds span{};
    {
        Session s(data_dir());
        const auto start = Clock::now();
        // The measuring backup goes to a folder of its own, so backups_dir() holds just the
        // archives of the rounds.
        s.call("backup_now", {{"folder", (outside() / "measure").string()}});
        // The start of the process is part of this time, since it was forked a moment before. In
        // the rounds the setting call waits the start out, so a few delays may end after the
        // backup has finished.
        span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    }
    std::vector<std::string> answered;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Session s(data_dir());
        const std::string key = "crash.round." + std::to_string(round);
        s.call("set_app_setting", {{"key", key}, {"value", round}});
        answered.push_back(key);
        s.send("backup_now", {{"folder", backups_dir().string()}});
        std::this_thread::sleep_for(random_point(span));
        s.kill_now();
        // The list grows, so a later kill is also checked against the writes of earlier rounds.
        expect_intact(answered);
        expect_only_whole_archives(backups_dir());
    }
    // The next backup removes what the killed ones left.
    Session(data_dir()).call("backup_now", {{"folder", backups_dir().string()}});
    // The temporary Session is killed and reaped at the end of its statement, so nothing is still
    // writing here.
    expect_no_pieces(backups_dir());
}

TEST_F(CrashTest, BackupsInSeveralProcessesAtOnceAllSucceed) {
    // Two processes on one data folder (the window and tv-cmd) and one on another.
    const fs::path other = outside() / "other-data";
    Session(other).call("set_app_setting", {{"key", "other"}, {"value", 1}});
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Session first(data_dir()), second(data_dir()), third(other);
        // All three requests go out before any answer is read. Reading after each send would run
        // the backups one after another and test nothing about their overlap.
        for (Session* s : {&first, &second, &third})
            s->send("backup_now", {{"folder", backups_dir().string()}});
        for (Session* s : {&first, &second, &third}) {
            // The reading order does not matter for speed: the answer of a faster process waits in
            // its pipe.
            const auto reply = s->answer();
            EXPECT_TRUE(reply && reply->contains("ok")) << (reply ? reply->dump() : "gone");
        }
    }
    expect_only_whole_archives(backups_dir());
    expect_no_pieces(backups_dir());
}

TEST_F(CrashTest, ClosingDuringAnAutomaticBackupLeavesNoPieces) {
    fs::create_directories(backups_dir());
    {
        Session s(data_dir());
        s.call("save_backup_config",
               {{"config", {{"enabled", true}, {"folder", backups_dir().string()}}}});
    }
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            // The inner scope closes this connection before the program starts, so the test holds
            // no connection while the backup runs.
            auto conn = tv_db::Connection::open((data_dir() / "tallyvane.db").string());
            ASSERT_TRUE(conn);
            // Due again: as if the last automatic backup never ran.
            ASSERT_TRUE(conn->execute_batch(
                "UPDATE settings SET value = json_set(value, '$.last_run_at', json('null')) "
                "WHERE business_id = 0 AND key = 'backup'"));
        }
        // Compared with the count after closing to tell a backup that finished from one that was
        // stopped.
        const std::size_t before = services::list_backup_files(backups_dir()).size();
        Session s(data_dir());
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        // The poll is much shorter than a backup, so the snapshot is seen early. The deadline
        // turns a backup that does not start into a failure instead of a test that hangs.
        while (!has_snapshot() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_TRUE(has_snapshot()) << "the automatic backup did not start";
        std::this_thread::sleep_for(random_point(std::chrono::milliseconds(150)));
        EXPECT_EQ(s.close_and_wait(), 0);
        expect_no_pieces(backups_dir());
        expect_only_whole_archives(backups_dir());
        // A backup stopped by the closing program is not recorded as an attempt.
        if (services::list_backup_files(backups_dir()).size() == before) {
            auto conn = tv_db::Connection::open((data_dir() / "tallyvane.db").string());
            ASSERT_TRUE(conn);
            // json_extract turns a JSON null into an SQL NULL. With 2 archives before and 2 after,
            // the backup was stopped and last_run_at must still be null; with 3 after, it finished
            // and this check is skipped.
            auto last = tv_db::query_row(*conn,
                                         "SELECT count(*) FROM settings WHERE key = 'backup' AND "
                                         "json_extract(value, '$.last_run_at') IS NULL",
                                         {}, tv_db::first_int64);
            EXPECT_EQ(last.value_or(0), 1);
        }
    }
}

// Measures a whole restore, then cuts later ones within that time. A setting written after the
// archive was made tells the two permitted states apart: present means old data, absent means
// restored data.
TEST_F(CrashTest, RestoreCutAnywhereIsWhollyOldOrWhollyRestored) {
    fs::path archive;
    std::chrono::microseconds span{};
    {
        Session s(data_dir());
        archive = s.call("backup_now", {{"folder", outside().string()}}).get<std::string>();
        s.call("set_app_setting", {{"key", "after.backup"}, {"value", 1}});
        const auto start = Clock::now();
        s.call("restore_backup", {{"path", archive.string()}});
        span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    }
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Session s(data_dir());
        // The round number is the value, so a row surviving from an earlier round cannot pass for
        // this round's write.
        s.call("set_app_setting", {{"key", "after.backup"}, {"value", round}});
        s.send("restore_backup", {{"path", archive.string()}});
        std::this_thread::sleep_for(random_point(span));
        s.kill_now();
        // No keys are passed, because a restore that got through rightly takes the setting away.
        expect_intact({});
        // Either the write made after the backup is there (old) or it is not (restored).
        auto conn = tv_db::Connection::open((data_dir() / "tallyvane.db").string());
        ASSERT_TRUE(conn);
        auto value = tv_db::query_row(
            *conn, "SELECT count(*) FROM settings WHERE key = 'after.backup' AND value = ?1",
            {std::to_string(round)}, tv_db::first_int64);
        auto none =
            tv_db::query_row(*conn, "SELECT count(*) FROM settings WHERE key = 'after.backup'", {},
                             tv_db::first_int64);
        // In round 3 the setting must be 3 (old) or gone (restored). A row holding 2 would be a
        // mixture and fails both halves; a failed query gives -1 and fails as well.
        EXPECT_TRUE(value.value_or(-1) == 1 || none.value_or(-1) == 0);
        // The live data and the archive both hold this one business, so the name is right on
        // either side of the cut.
        EXPECT_EQ(business_names_in(data_dir() / "tallyvane.db"), "Before");
        expect_only_whole_archives(safety_dir());
    }
}

}  // namespace
}  // namespace system_test

#endif
