/*
 * Runs one scheduled backup step with a fixed clock, so that stored times can be compared exactly.
 * A test stores a settings record, calls the step, then reads the record back and looks at the
 * files in the backup folder and the events the host recorded. These views have to agree: an
 * outcome that was stored is announced, while a step that was not due leaves the record and the
 * events alone. One test runs the step on a second thread and uses the backups lock to place a
 * settings save in the middle of it.
 */
#include <future>
#include <thread>

#include "system_fixture.hpp"
#include "tv_app/commands/system/backups.hpp"
#include "tv_app/scheduler/backup_step.hpp"
#include "tv_app/services/backup.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_core/timestamp.hpp"

namespace system_test {
namespace {

using namespace std::chrono;
using services::BackupConfig;
using tv_core::timestamp::Instant;

// 09:00 UTC on 7 March 2026. The value itself does not depend on the time zone, since sys_days
// counts in UTC.
const Instant NOW = Instant{sys_days{year{2026} / March / 7}} + hours{9};

// Call it only after SetUp has fixed the zone, because the text is in local time: minus(82800s) is
// then 10:00 on 6 March, 23 hours before NOW.
std::string minus(seconds s) {
    return tv_core::timestamp::format_local(NOW - s);
}

class BackupStepTest : public SystemTest {
  protected:
    void SetUp() override {
        SystemTest::SetUp();
        // The expected strings end in +00:00, so local time must be UTC whatever zone the machine
        // uses. tzset makes the C library read the changed variable.
        setenv("TZ", "UTC0", 1);
        tzset();
        fs::create_directories(backups_dir());
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
        SystemTest::TearDown();
    }

    // ASSERT_TRUE leaves only this helper when it fails; the calling test carries on.
    void store(const BackupConfig& config) {
        ASSERT_TRUE(state_->db.run(services::store_backup_config, config));
    }
    BackupConfig stored() { return state_->db.run(services::load_backup_config); }
    void step() {
        scheduler::backup_if_due(*recording_, [] { return NOW; });
    }
    // A record that is ready to run, with last_run_at alone deciding whether it is due. The
    // made-up last_path shows whether a step replaced the path or left it, as a failed backup
    // must.
    BackupConfig enabled(std::optional<std::string> last_run_at, std::string frequency = "daily") {
        BackupConfig c;
        c.enabled = true;
        c.folder = backups_dir().string();
        c.frequency = std::move(frequency);
        c.last_run_at = std::move(last_run_at);
        c.last_path = "/previous.zip";
        return c;
    }
};

TEST_F(BackupStepTest, TakesAnArchiveOnlyWhenOnAndDue) {
    struct Case {
        const char* name;
        BackupConfig config;
        bool archive;
    };
    BackupConfig no_folder = enabled(std::nullopt);
    no_folder.folder.clear();
    BackupConfig off = enabled(std::nullopt);
    off.enabled = false;
    // Daily falls due after 23 hours (82800 s) and weekly after 6 days and 23 hours (518400 +
    // 82800 = 601200 s), so a run is not pushed later by the exact minute of the one before. Only
    // the exact word "weekly" selects the longer wait. A time in the future or one without a clock
    // time counts as due. Offsets are applied: 11:00:00+01:00 on 6 March is 10:00 UTC, exactly 23
    // hours before NOW, and one second later is too short.
    const Case cases[] = {
        {"disabled", off, false},
        {"no folder", no_folder, false},
        {"never run", enabled(std::nullopt), true},
        {"one second short", enabled(minus(seconds{82799})), false},
        {"exactly daily", enabled(minus(seconds{82800})), true},
        {"weekly, one second short", enabled(minus(seconds{601199}), "weekly"), false},
        {"weekly, exactly", enabled(minus(seconds{601200}), "weekly"), true},
        {"Weekly is daily", enabled(minus(seconds{82800}), "Weekly"), true},
        {"monthly is daily", enabled(minus(seconds{82800}), "monthly"), true},
        {"in the future", enabled(tv_core::timestamp::format_local(NOW + hours{1})), true},
        {"only a date", enabled("2026-03-07"), true},
        {"other offset", enabled("2026-03-06T11:00:00+01:00"), true},
        {"other offset, short", enabled("2026-03-06T11:00:01+01:00"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share one fixture, so an archive or event left by the case before would be counted
        // in this one.
        fs::remove_all(backups_dir());
        fs::create_directories(backups_dir());
        recording_->events.clear();
        store(c.config);
        step();
        const auto archives = services::list_backup_files(backups_dir());
        EXPECT_EQ(archives.size(), c.archive ? 1u : 0u);
        if (c.archive) {
            // Comparing the whole record also proves that the step changed nothing but the time
            // and the path.
            BackupConfig expected = c.config;
            expected.last_run_at = "2026-03-07T09:00:00+00:00";
            expected.last_path = archives[0].path.string();
            EXPECT_EQ(stored(), expected);
            ASSERT_EQ(recording_->events.size(), 1u);
            EXPECT_EQ(recording_->events[0].first, "backup-completed");
            EXPECT_TRUE(recording_->events[0].second.is_null());
        } else {
            EXPECT_EQ(stored(), c.config);
            EXPECT_TRUE(recording_->events.empty());
        }
    }
}

TEST_F(BackupStepTest, AFailedArchiveIsRecordedWithItsTime) {
    // A regular file stands where a parent folder would have to be, so the backup folder cannot be
    // created, whatever rights the user running the test has.
    write_file(outside() / "plain", "x");
    BackupConfig config = enabled(std::nullopt);
    config.folder = (outside() / "plain" / "sub").string();
    store(config);
    step();
    // last_path keeps its earlier value, so the record still names the last archive that was made.
    // The time moves on even though the backup failed.
    BackupConfig expected = config;
    expected.last_run_at = "2026-03-07T09:00:00+00:00";
    expected.last_error = "File error: Not a directory";
    EXPECT_EQ(stored(), expected);
    // A failure is announced too, under the same rule as a success: once the outcome is stored.
    EXPECT_EQ(recording_->events.size(), 1u);

    // Postponed by a full threshold like a good one.
    step();
    EXPECT_EQ(recording_->events.size(), 1u);
}

TEST_F(BackupStepTest, AnArchiveWithoutAFileTheBooksNameIsAFailedBackup) {
    // The row names a logo, but no such file is written to disk.
    exec("INSERT INTO businesses (name, logo_path) VALUES ('Logo Co', 'logos/logo-1.png')");
    store(enabled(std::nullopt));
    step();
    BackupConfig expected = enabled(std::nullopt);
    expected.last_run_at = "2026-03-07T09:00:00+00:00";
    expected.last_error =
        "The backup could not read 1 logo, such as logos/logo-1.png: No such file or directory";
    EXPECT_EQ(stored(), expected);
    // An archive that lacks a file must not stay in the folder, where it would pass for a complete
    // one.
    EXPECT_EQ(services::list_backup_files(backups_dir()).size(), 0u);
    ASSERT_EQ(recording_->events.size(), 1u);
    EXPECT_EQ(recording_->events[0].first, "backup-completed");
}

TEST_F(BackupStepTest, SuccessClearsTheLastErrorAndPrunes) {
    for (const char* name :
         {"Tallyvane-backup-2000-01-01_000000.zip", "Tallyvane-backup-2000-01-02_000000.zip"})
        write_file(backups_dir() / name, "old");
    BackupConfig config = enabled(std::nullopt);
    // Two old archives and the new one make three. With keep at 2 the oldest goes, leaving
    // 2000-01-02 and the one just made. The old files count by their names, since their content is
    // not a zip.
    config.keep = 2;
    config.last_error = "File error: earlier";
    store(config);
    step();
    EXPECT_EQ(stored().last_error, std::nullopt);
    const auto left = names_in(backups_dir());
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], "Tallyvane-backup-2000-01-02_000000.zip");
}

TEST_F(BackupStepTest, SettingsSavedDuringTheBackupAreKept) {
    store(enabled(std::nullopt));
    // The clock callback fulfils this promise, which tells the test that the step has got as far
    // as asking for the time.
    std::promise<void> loaded;
    bool signalled = false;
    // Declared outside the block so that it can be joined after the lock is released. Joining
    // while the lock is held would wait forever.
    std::thread scheduler;
    {
        // Holding the backups lock keeps the step waiting after it has read the settings.
        auto held = services::lock_backups();
        scheduler = std::thread([&] {
            scheduler::backup_if_due(*recording_, [&] {
                // A promise can be fulfilled once and throws the second time, so the flag lets the
                // step read the clock as often as it likes. Only the scheduler thread touches the
                // flag once it is running.
                if (!signalled) {
                    signalled = true;
                    loaded.set_value();
                }
                return NOW;
            });
        });
        // Without this wait the save could come first, and the step would simply read the new
        // settings.
        loaded.get_future().wait();
        fs::create_directories(outside() / "new");
        auto saved = commands::system::save_backup_config(*state_, [&] {
            BackupConfig c;
            c.enabled = true;
            c.folder = (outside() / "new").string();
            c.keep = 7;
            return c;
        }());
        ASSERT_TRUE(saved);
    }
    scheduler.join();
    // The user's fields come from the save and the outcome fields from the step, so the step must
    // merge its result into the stored record and not write back the copy it read. The archive
    // itself is in the old folder, which the step had already read.
    const BackupConfig after = stored();
    EXPECT_EQ(after.folder, (outside() / "new").string());
    EXPECT_EQ(after.keep, 7u);
    EXPECT_EQ(after.last_run_at, "2026-03-07T09:00:00+00:00");
    ASSERT_TRUE(after.last_path);
    EXPECT_EQ(fs::path(*after.last_path).parent_path(), backups_dir());
}

TEST_F(BackupStepTest, AnOutcomeThatCannotBeStoredIsPrintedAndNotAnnounced) {
    store(enabled(std::nullopt));
    // Created after the settings are stored, so the first store succeeds and only the step's
    // update is refused.
    exec(
        "CREATE TRIGGER refuse BEFORE UPDATE ON settings BEGIN SELECT RAISE(ABORT, 'disk says "
        "no'); END");
    const std::string before = stored_backup_setting();
    testing::internal::CaptureStderr();
    step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "backup job failed: database error: disk says no\n");
    // An event would make listeners reload a result that the database does not hold.
    EXPECT_TRUE(recording_->events.empty());
    EXPECT_EQ(stored_backup_setting(), before);
}

}  // namespace
}  // namespace system_test
