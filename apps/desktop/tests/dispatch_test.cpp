/*
 * Tests three pieces on which commands rest: finding a command by name and replying to it, handing
 * a `dev_report` value to whoever waits for its id, and the work queue that runs jobs on one
 * thread or several. The first two go through `dispatch_and_wait`, which tells whether the name
 * was handled and what the reply was. The queue tests post jobs directly and use promises to learn
 * when they ran.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>

#include "test_host.hpp"
#include "tv_app/commands/table.hpp"
#include "tv_app/devbridge/dev_report.hpp"
#include "tv_app/services/workers.hpp"

namespace {

using nlohmann::json;
using tv_test::dispatch_and_wait;

TEST(Dispatch, UnknownNamesAreNotHandled) {
    // Names compare byte for byte: a different case is another name.
    for (const char* name : {"no_such_command", "Dev_report", "dev_report ", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dispatch_and_wait(name, json::object()).handled);
    }
}

TEST(Dispatch, EveryCommandNameIsListedOnce) {
    std::set<std::string_view> names;
    for (auto table : commands::module_tables())
        for (const auto& row : table) {
            // `insert` reports false in `second` when the name is already there, so a name used in
            // two modules fails as well as one used twice in a single table.
            EXPECT_TRUE(names.insert(row.name).second) << row.name;
            // Compares addresses, so the lookup has to return this very row and not another with
            // the same name. That is why `row` is a reference.
            EXPECT_EQ(commands::find_command(row.name), &row);
        }
}

TEST(Dispatch, RepliesOnceWithTheResultOrTheRefusal) {
    // Nobody waits for id 7, and the report still succeeds with null.
    auto ok = dispatch_and_wait("dev_report", json{{"id", 7}, {"value", "v"}});
    ASSERT_TRUE(ok.handled);
    EXPECT_TRUE(ok.reply.ok);
    EXPECT_EQ(ok.reply.text, "null");

    // A refused argument still counts as handled: `handled` is about the name, `ok` about the
    // outcome.
    auto negative = dispatch_and_wait("dev_report", json{{"id", -1}, {"value", "v"}});
    ASSERT_TRUE(negative.handled);
    EXPECT_FALSE(negative.reply.ok);
    EXPECT_EQ(negative.reply.text,
              "invalid args `id` for command `dev_report`: invalid value: integer `-1`, expected "
              "u64");

    // A bytes payload has no named members, so the command is refused at the first argument it
    // asks for, `id`.
    auto bytes = dispatch_and_wait("dev_report", commands::Bytes{0x7b, 0x7d});
    ASSERT_TRUE(bytes.handled);
    EXPECT_EQ(bytes.reply.text,
              "invalid args `id` for command `dev_report`: command dev_report expected a value for "
              "key id but the IPC call used a bytes payload");
}

TEST(DevReport, HandsTheValueToTheWaiterOnce) {
    // The waiter must be registered before the report is sent; a report without a waiter is
    // dropped, as the end of this test shows.
    auto waiter = devbridge::wait_for_report(41);
    auto first = dispatch_and_wait("dev_report", json{{"id", 41}, {"value", "hello"}});
    EXPECT_EQ(first.reply.text, "null");
    // A wait of zero seconds only looks: the value has to be there by the time the reply is.
    ASSERT_EQ(waiter.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), "hello");
    // The entry is gone; a second report finds nobody and still succeeds.
    EXPECT_EQ(dispatch_and_wait("dev_report", json{{"id", 41}, {"value", "again"}}).reply.text,
              "null");
}

// The inner braces destroy the future before the report is sent. The report must then still answer
// null, with nobody left to read the value.
TEST(DevReport, AWaiterThatHasGoneAwayDropsTheValue) {
    { auto abandoned = devbridge::wait_for_report(42); }
    EXPECT_EQ(dispatch_and_wait("dev_report", json{{"id", 42}, {"value", "x"}}).reply.text, "null");
}

TEST(WorkQueue, OneThreadRunsJobsInTheOrderPosted) {
    services::WorkQueue queue(1);
    // Needs no lock: the queue's one thread does the writing, and the test reads only after `done`
    // is set.
    std::vector<int> order;
    std::promise<void> done;
    for (int i = 0; i < 50; ++i)
        queue.post([&order, i] { order.push_back(i); });
    // Posted last, so on a single thread that keeps the order it runs after the 50 others.
    queue.post([&done] { done.set_value(); });
    done.get_future().wait();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(WorkQueue, PoolRunsTasksAlongsideEachOther) {
    // Each job waits a while for the other to start: both see the other only when they run
    // at once. One after the other, the first gives up and says so, and no thread is left
    // waiting.
    services::WorkQueue pool(2);
    std::promise<void> a_started, b_started;
    // Taken before posting, so that each job has a future on which to wait for the other's start.
    std::shared_future<void> a_seen = a_started.get_future(), b_seen = b_started.get_future();
    std::promise<bool> a_saw_b, b_saw_a;
    auto a_result = a_saw_b.get_future(), b_result = b_saw_a.get_future();
    // Spent only on failure. With two threads, both starts are signalled almost at once.
    constexpr auto patience = std::chrono::seconds(10);
    pool.post([&] {
        a_started.set_value();
        a_saw_b.set_value(b_seen.wait_for(patience) == std::future_status::ready);
    });
    pool.post([&] {
        b_started.set_value();
        b_saw_a.set_value(a_seen.wait_for(patience) == std::future_status::ready);
    });
    // Each job sets its result whether or not it saw the other, so `get` returns in either case.
    // Run one after the other, the first would wait 10 seconds and report false, and the second
    // would find the first's start already signalled and report true.
    EXPECT_TRUE(a_result.get()) << "the first job ran alone";
    EXPECT_TRUE(b_result.get()) << "the second job ran alone";
}

}  // namespace
