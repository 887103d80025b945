/*
 * Checks how dated debits and credits become an account statement for a period. build_statement
 * adds entries before the period into the opening balance, lists those within it in sorted order
 * with a running balance, and leaves out later ones. Debits raise the balance and credits lower
 * it. The result holds either a statement or an error, and the tests that expect success
 * dereference it directly.
 */
#include "tv_core/statement.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using tv_core::build_statement;
using tv_core::Date;
using tv_core::StatementEntry;

Date d(const char* text) {
    return Date::parse(text).value();
}

// Leaves the description empty; the ordering test fills it in to tell equal entries apart.
StatementEntry entry(const char* date, const char* kind, const char* reference, std::int64_t debit,
                     std::int64_t credit) {
    return StatementEntry{d(date), kind, reference, "", debit, credit};
}

// Reduces a statement to the references of its rows, so one comparison covers both which rows are
// present and their order.
std::vector<std::string> references(const tv_core::Statement& s) {
    std::vector<std::string> out;
    for (const auto& row : s.rows)
        out.push_back(row.reference);
    return out;
}

TEST(Statement, RunsBalancesOverThePeriod) {
    // Entries are given newest first to show that the input needn't be sorted. The April invoice
    // falls after the period and touches no figure: 10000 - 4000 leaves 6000.
    const auto s = *build_statement({entry("2024-04-02", "invoice", "INV-2", 2500, 0),
                                     entry("2024-03-10", "payment", "P-1", 0, 4000),
                                     entry("2024-03-01", "invoice", "INV-1", 10000, 0)},
                                    d("2024-03-01"), d("2024-03-31"));
    EXPECT_EQ(s.from, d("2024-03-01"));
    EXPECT_EQ(s.to, d("2024-03-31"));
    EXPECT_EQ(s.opening_balance, 0);
    // The rows are read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(s.rows.size(), 2u);
    EXPECT_EQ(s.rows[0].reference, "INV-1");
    EXPECT_EQ(s.rows[0].balance, 10000);
    EXPECT_EQ(s.rows[1].balance, 6000);
    EXPECT_EQ(s.total_debits, 10000);
    EXPECT_EQ(s.total_credits, 4000);
    EXPECT_EQ(s.closing_balance, 6000);
}

TEST(Statement, SplitsEntriesAtThePeriodBounds) {
    // One entry stands on each side of both bounds. The first and last days belong to the period,
    // so the opening balance is 700 and the closing one 700 + 100 - 50 = 750.
    const std::vector<StatementEntry> entries = {
        entry("2024-02-29", "invoice", "before", 700, 0),
        entry("2024-03-01", "invoice", "first day", 100, 0),
        entry("2024-03-31", "payment", "last day", 0, 50),
        entry("2024-04-01", "invoice", "after", 9999, 0),
    };
    const auto s = *build_statement(entries, d("2024-03-01"), d("2024-03-31"));
    EXPECT_EQ(s.opening_balance, 700);
    EXPECT_EQ(references(s), (std::vector<std::string>{"first day", "last day"}));
    EXPECT_EQ(s.closing_balance, 750);

    const auto all_before = *build_statement(entries, d("2025-01-01"), d("2025-12-31"));
    EXPECT_TRUE(all_before.rows.empty());
    // With the whole list before the period, everything goes into the opening balance, 10749, and
    // nothing is added after it.
    EXPECT_EQ(all_before.opening_balance, 700 + 100 - 50 + 9999);
    EXPECT_EQ(all_before.closing_balance, all_before.opening_balance);

    // A period that ends before it starts has no rows; no error.
    const auto reversed = *build_statement(entries, d("2024-03-31"), d("2024-03-01"));
    EXPECT_TRUE(reversed.rows.empty());
    // Only entries before the start date, March 31, are added: 700 + 100. The payment on that day
    // isn't before the start and lies after the end, so it appears nowhere.
    EXPECT_EQ(reversed.opening_balance, 800);
    EXPECT_EQ(reversed.closing_balance, 800);

    const auto empty = *build_statement({}, d("2024-03-01"), d("2024-03-31"));
    EXPECT_EQ(empty.opening_balance, 0);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.total_debits + empty.total_credits + empty.closing_balance, 0);
}

TEST(Statement, OrdersByDateThenKindThenReferenceKeepingInputOrderOfEquals) {
    // The twins agree in date, kind, reference and amounts, so just the description shows whether
    // their input order was kept.
    StatementEntry twin_a = entry("2024-03-05", "payment", "P-1", 0, 1);
    twin_a.description = "first given";
    StatementEntry twin_b = twin_a;
    twin_b.description = "second given";
    const auto s = *build_statement({entry("2024-03-05", "payment", "P-2", 0, 10),
                                     entry("2024-03-05", "credit_note", "CN-1", 0, 5), twin_a,
                                     entry("2024-03-04", "payment", "P-0", 0, 1),
                                     entry("2024-03-05", "invoice", "INV-009", 100, 0),
                                     entry("2024-03-05", "invoice", "INV-0010", 100, 0),
                                     entry("2024-03-05", "Invoice", "A", 1, 0), twin_b},
                                    d("2024-03-01"), d("2024-03-31"));
    // Kinds follow a fixed order, not the alphabet: invoice comes before credit_note, and payment
    // last. The capitalised "Invoice" isn't taken for an invoice and sorts after credit_note.
    // References compare as text, so INV-0010 comes before INV-009 because 1 sorts before 9 at the
    // first difference.
    EXPECT_EQ(references(s), (std::vector<std::string>{"P-0", "INV-0010", "INV-009", "CN-1", "A",
                                                       "P-1", "P-1", "P-2"}));
    EXPECT_EQ(s.rows[5].description, "first given");
    EXPECT_EQ(s.rows[6].description, "second given");
}

TEST(Statement, KeepsANegativeBalance) {
    const auto s = *build_statement({entry("2024-03-01", "invoice", "INV-1", 1000, 0),
                                     entry("2024-03-02", "payment", "P-1", 0, 1500),
                                     entry("2024-03-03", "invoice", "INV-2", 300, 200)},
                                    d("2024-03-01"), d("2024-03-31"));
    EXPECT_EQ(s.rows[1].balance, -500);
    // One entry may carry both sides: -500 + 300 - 200 gives -400.
    EXPECT_EQ(s.rows[2].balance, -400);
    // The closing balance must agree with the totals, here 0 + 1300 - 1700 = -400.
    EXPECT_EQ(s.closing_balance, s.opening_balance + s.total_debits - s.total_credits);
}

TEST(Statement, RefusesFiguresThatDoNotFitRatherThanWrapping) {
    constexpr std::int64_t kMax = INT64_MAX;
    struct Case {
        const char* name;
        std::vector<StatementEntry> entries;
        bool fits;
    };
    // Each sum is checked by itself. In the total credits case the balance runs -kMax, 0, -1 and
    // fits throughout, but the credits add up to kMax + 1. In the last case adding the debit of 5
    // to kMax - 1 would leave the range, yet the row's balance is kMax - 1 again, so a step inside
    // a row must not count as a failure.
    const Case cases[] = {
        {"opening balance",
         {entry("2024-02-01", "invoice", "A", kMax, 0), entry("2024-02-02", "invoice", "B", 1, 0)},
         false},
        {"running balance",
         {entry("2024-03-01", "invoice", "A", kMax, 0), entry("2024-03-02", "invoice", "B", 1, 0)},
         false},
        {"total credits",
         {entry("2024-03-01", "payment", "A", 0, kMax),
          entry("2024-03-02", "invoice", "B", kMax, 0), entry("2024-03-03", "payment", "C", 0, 1)},
         false},
        {"a step beyond the range whose balance fits",
         {entry("2024-02-01", "invoice", "A", kMax - 1, 0),
          entry("2024-03-02", "invoice", "B", 5, 5)},
         true},
    };
    for (const auto& c : cases) {
        const auto s = build_statement(c.entries, d("2024-03-01"), d("2024-03-31"));
        // Ends the test on a mismatch, since error() below may be read only when there is no
        // statement.
        ASSERT_EQ(s.has_value(), c.fits) << c.name;
        if (!c.fits) {
            EXPECT_EQ(s.error().message, "Amount is too large") << c.name;
        }
    }
}

}  // namespace
