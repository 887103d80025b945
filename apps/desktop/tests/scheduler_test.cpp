/*
 * Runs the scheduler loop without real waiting, by handing it a pause function that notes the
 * requested time and returns at once. The pause also ends the loop, by returning false after a set
 * number of calls. The tests then check the waits, the invoices and backups made, the events and
 * the error output.
 */
#include <chrono>
#include <filesystem>

#include "recurring_fixture.hpp"
#include "tv_app/scheduler/scheduler.hpp"
#include "tv_app/services/backup_config.hpp"

namespace recurring_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Pauses that return at once, recording each, until `cycles` pauses have passed.
struct CountedPauses {
    // The loop runs one cycle fewer than this, because the last pause answers false and no work
    // follows it. With 3, the sizes 1 and 2 are below 3 and let a cycle run, and size 3 stops the
    // loop.
    std::size_t cycles;
    std::vector<scheduler::Duration> seen;

    // The returned function points back to this object, which must outlive the loop and not be
    // moved meanwhile.
    scheduler::Pause pause() {
        return [this](scheduler::Duration d) {
            seen.push_back(d);
            return seen.size() < cycles;
        };
    }
};

TEST_F(RecurringTest, TheLoopWaitsThreeSecondsThenRunsEveryHalfHour) {
    const std::int64_t id = save_profile(profile("Hosting", "2025-03-10"));
    CountedPauses pauses{3, {}};
    scheduler::run_cycles(*app_, pauses.pause());
    EXPECT_EQ(pauses.seen, (std::vector<scheduler::Duration>{3s, 1800s, 1800s}));
    // Two cycles ran, but the second found nothing left to invoice, so there is one invoice and
    // one event.
    EXPECT_EQ(invoices(id).size(), 1u);
    EXPECT_EQ(app_->events().size(), 1u);

    // Stopped during the first pause, nothing ran.
    save_profile(profile("Another", "2025-03-10"));
    // The first pause makes the size 1, which is not below 1, so the loop ends before any work and
    // the count stays at the one document from above.
    CountedPauses first_only{1, {}};
    scheduler::run_cycles(*app_, first_only.pause());
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 1);
}

TEST_F(RecurringTest, AFailedRunIsPrintedAndTheBackupStepStillRuns) {
    services::BackupConfig backups;
    backups.enabled = true;
    backups.folder = (outside() / "backups").string();
    fs::create_directories(backups.folder);
    ASSERT_TRUE(state_->db.run(services::store_backup_config, backups));
    // With its table gone the recurring job fails in both cycles, while the settings that the
    // backup step needs stay readable.
    exec("ALTER TABLE recurring_profiles RENAME TO gone");

    CountedPauses pauses{3, {}};
    ::testing::internal::CaptureStderr();
    scheduler::run_cycles(*app_, pauses.pause());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "recurring job failed: database error: no such table: recurring_profiles\n"
              "recurring job failed: database error: no such table: recurring_profiles\n");
    EXPECT_EQ(pauses.seen.size(), 3u);
    // The first cycle's backup; the second finds it not yet due.
    EXPECT_EQ(std::distance(fs::directory_iterator(backups.folder), fs::directory_iterator()), 1);
    EXPECT_EQ(app_->events(),
              (std::vector<tv_test::TestHandle::Event>{{"backup-completed", nullptr}}));
}

}  // namespace
}  // namespace recurring_test
