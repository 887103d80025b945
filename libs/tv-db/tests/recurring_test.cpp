/*
 * Exercises recurring profiles from saving to listing, and the JSON forms they are kept in. The
 * store tests each get their own migrated database, seed it in SetUp, push an altered copy of one
 * valid profile through save and read the row back with stored. The schedule and template tests
 * need no database: they hand JSON straight to the parsing and writing functions. Tables of named
 * cases drive much of this, with the case name put into the failure output by SCOPED_TRACE.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "test_db.hpp"
#include "tv_core/money.hpp"
#include "tv_db/recurring.hpp"

namespace tv_db::testing {
namespace {

using nlohmann::json;
using recurring::ProfileInput;

// Sets only the members a line needs. The others stay unset, and the writer test relies on that to
// see null for item_id, description, unit and discount, and an empty list for tax_ids.
tv_core::LineDoc work_line() {
    tv_core::LineDoc line;
    line.name = "Hosting";
    line.quantity = "1";
    line.unit_price = "25.00";
    return line;
}

// Business 1 with customers 9 and 7; business 2 with customer 20.
class RecurringStoreTest : public ::testing::Test {
  protected:
    // The ids are fixed so that tests can name them directly. Customer 20 exists but belongs to
    // business 2, which lets a test offer business 1 a real customer that is not its own.
    void SetUp() override {
        sql("INSERT INTO businesses (id, name, currency) VALUES (1, 'Shop', 'EUR'), "
            "(2, 'Other', 'USD');"
            "INSERT INTO customers (id, business_id, name) VALUES (9, 1, 'Ann'), (7, 1, 'Bob'), "
            "(20, 2, 'Zed');");
    }

    // A failed ASSERT returns from this helper only, not from the test that called it, so later
    // failures may stem from a batch that did not run. The failing text is printed to make that
    // visible.
    void sql(const std::string& text) { ASSERT_TRUE(conn.execute_batch(text)) << text; }

    // A profile that saves as it stands, so a test case that changes one member is refused or
    // altered for that member alone. The start on the 31st makes monthly steps meet shorter
    // months.
    static ProfileInput profile(std::string name = "Hosting") {
        ProfileInput in;
        in.customer_id = 9;
        in.name = std::move(name);
        in.frequency = "monthly";
        in.interval = 1;
        in.start_date = "2025-01-31";
        in.due_days = 14;
        in.mark_sent = true;
        in.active = true;
        in.template_.kind = "invoice";
        in.template_.customer_id = 9;
        in.template_.issue_date = "2025-01-31";
        in.template_.currency = "EUR";
        in.template_.lines = {work_line()};
        return in;
    }

    // Business 2's, for its customer 20.
    static ProfileInput zeds_profile() {
        // The template inside still names customer 9. That does not stop the save, because the
        // stored template takes the profile's customer, as StoresTheCleanedValues shows.
        ProfileInput in = profile("Theirs");
        in.customer_id = 20;
        return in;
    }

    // Without an id this inserts a profile, with one it updates that row; either way success
    // yields the row's id. The business defaults to 1, so a profile for customer 20 has to pass 2.
    std::expected<std::int64_t, DbError> save(const ProfileInput& in,
                                              std::optional<std::int64_t> id = std::nullopt,
                                              std::int64_t business_id = 1) {
        return recurring::save_profile(conn, business_id, id, in);
    }

    // Looks up by id alone, with no business in the condition, so tests can also inspect business
    // 2's row. Flags come back as 0 or 1 and the template as an object rather than as text.
    json stored(std::int64_t id) {
        return expect_ok(
            query_one_json(conn, "SELECT * FROM recurring_profiles WHERE id=?1", {id}));
    }

    // GoogleTest builds a new fixture for each test and member initialisers run before SetUp, so
    // the tables exist by the time the seed rows go in.
    Connection conn = open_migrated();
};

// Only one message comes back even when several members are wrong, so the order of the checks is
// part of what the user sees. The cases with two or more faults pin that order.
TEST_F(RecurringStoreTest, RefusesAProfileWithTheFirstFailingCheck) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; a case that
        // needs a local variable would not convert.
        void (*change)(ProfileInput&);
        const char* message;
    };
    // The two dates are quoted differently on failure: the start date with its blanks as entered,
    // the end date after trimming. Equal bounds are not an error for the end date, so the case
    // here uses 2025-01-30, one day before the start.
    const Case cases[] = {
        {"blank name before a bad frequency and no lines",
         [](ProfileInput& p) {
             // Three faults at once. The name message must win, which shows the name is checked
             // before the frequency and the lines.
             p.name = "  ";
             p.frequency = "Monthly";
             p.template_.lines.clear();
         },
         "Give this recurring invoice a name"},
        {"frequency compared exactly", [](ProfileInput& p) { p.frequency = "Monthly"; },
         "Choose a frequency"},
        {"frequency not trimmed", [](ProfileInput& p) { p.frequency = "monthly "; },
         "Choose a frequency"},
        {"start date that is no day", [](ProfileInput& p) { p.start_date = "2025-02-30"; },
         "Invalid date: 2025-02-30"},
        {"start date named as entered", [](ProfileInput& p) { p.start_date = " 2025-1-5 "; },
         "Invalid date:  2025-1-5 "},
        {"end date named trimmed, before any comparison",
         [](ProfileInput& p) { p.end_date = " 2025-13-01 "; }, "Invalid date: 2025-13-01"},
        {"end date a day before the start", [](ProfileInput& p) { p.end_date = "2025-01-30"; },
         "End date is before start date"},
        {"no lines before no customer",
         [](ProfileInput& p) {
             // The lines message must win over "Choose a customer", although customer 0 is refused
             // by itself in the next case.
             p.template_.lines.clear();
             p.customer_id = 0;
         },
         "Add at least one line item"},
        {"no customer", [](ProfileInput& p) { p.customer_id = 0; }, "Choose a customer"},
        {"repeat every 0", [](ProfileInput& p) { p.interval = 0; },
         "Enter a whole number from 1 to 365"},
        {"repeat every -2", [](ProfileInput& p) { p.interval = -2; },
         "Enter a whole number from 1 to 365"},
        {"repeat every 366", [](ProfileInput& p) { p.interval = 366; },
         "Enter a whole number from 1 to 365"},
        {"stop after 0", [](ProfileInput& p) { p.max_count = 0; },
         "Enter a whole number from 1 to 9999"},
        {"a template line whose quantity is no number",
         [](ProfileInput& p) { p.template_.lines[0].quantity = "abc"; },
         "Quantity must be a number"},
        {"a template with a negative discount",
         [](ProfileInput& p) {
             // The profile's own members are fine here; the fault lies inside the template. Its
             // amounts are therefore checked at save time and not left until an invoice is made
             // from it.
             p.template_.discount =
                 tv_core::Discount{tv_core::DiscountKind::amount, tv_core::Decimal::from_i64(-5)};
         },
         "Discount cannot be negative"},
        {"stop after 2^32 + 1, which 32 bits would read as 1",
         [](ProfileInput& p) { p.max_count = 4294967297LL; },
         "Enter a whole number from 1 to 9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so a change made by one does not carry over into the next.
        ProfileInput in = profile();
        c.change(in);
        auto saved = save(in);
        // Must be an ASSERT: calling error() on a result that holds a value is undefined, so the
        // test has to stop if a save succeeds.
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), DbError::message(c.message));
    }
    // Refused saves must leave nothing behind, so the count covers the whole loop at once.
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM recurring_profiles"), 0);
}

// Cleaning differs by member: the name is trimmed, a blank end date becomes NULL, and the start
// date is kept exactly as typed.
TEST_F(RecurringStoreTest, StoresTheCleanedValues) {
    ProfileInput in = profile("  Hosting  ");
    in.start_date = " 2025-01-31 ";
    in.end_date = "   ";
    in.max_count = 12;
    in.auto_send = true;
    in.mark_sent = false;
    in.template_.kind = "quote";
    in.template_.customer_id = 7;
    const std::int64_t id = expect_ok(save(in));
    const json row = stored(id);
    EXPECT_EQ(row["business_id"], 1);
    EXPECT_EQ(row["customer_id"], 9);
    EXPECT_EQ(row["name"], "Hosting");
    // The blanks stay in the row. This is why parse_schedule has to accept them, and why an edit
    // that only removes them counts as a changed start date.
    EXPECT_EQ(row["start_date"], " 2025-01-31 ");
    EXPECT_EQ(row["end_date"], nullptr);
    EXPECT_EQ(row["interval"], 1);
    EXPECT_EQ(row["max_count"], 12);
    EXPECT_EQ(row["due_days"], 14);
    EXPECT_EQ(row["auto_send"], 1);
    EXPECT_EQ(row["mark_sent"], 0);
    EXPECT_EQ(row["active"], 1);
    // A new profile begins at occurrence 0, the start date itself, and has no run recorded.
    EXPECT_EQ(row["next_index"], 0);
    EXPECT_EQ(row["last_run_at"], nullptr);
    // The input said "quote" and customer 7. Saving overrides both: the template becomes an
    // invoice for the profile's customer, 9, so the two cannot disagree.
    EXPECT_EQ(row["template"]["kind"], "invoice");
    EXPECT_EQ(row["template"]["customer_id"], 9);

    struct Interval {
        std::int64_t entered;
        std::int64_t stored;
    };
    // Covers both ends of the accepted range, 1 and 365; 0 and 366 are refused above. Each save
    // passes no id and so adds another row.
    for (const Interval c : {Interval{1, 1}, Interval{2, 2}, Interval{365, 365}}) {
        in.interval = c.entered;
        EXPECT_EQ(stored(expect_ok(save(in)))["interval"], c.stored) << c.entered;
    }

    // An end date equal to the start is allowed, which makes a schedule of one day. The leading
    // blank is gone from the stored text, unlike with the start date.
    ProfileInput same_day = profile();
    same_day.end_date = " 2025-01-31";
    EXPECT_EQ(stored(expect_ok(save(same_day)))["end_date"], "2025-01-31");
}

// next_index counts steps from the start date, so it keeps its meaning only while frequency,
// interval and start date stay the same. A change to one of these sets it back to 0; other edits
// leave it at 5.
TEST_F(RecurringStoreTest, UpdatingRestartsTheScheduleOnlyWhenItsDatesChange) {
    struct Case {
        const char* name;
        void (*change)(ProfileInput&);
        std::int64_t next_index;
    };
    // The start date is compared as text, not as a day: " 2025-01-31 " names the same day as
    // "2025-01-31", yet the index still goes from 5 to 0.
    const Case cases[] = {
        {"name", [](ProfileInput& p) { p.name = "Renamed"; }, 5},
        {"end date", [](ProfileInput& p) { p.end_date = "2026-01-01"; }, 5},
        {"flags, due days, count and template",
         [](ProfileInput& p) {
             p.active = false;
             p.due_days = 3;
             // A count of 4 lies below the current index of 5, and the index is still kept rather
             // than lowered to fit.
             p.max_count = 4;
             p.template_.notes = "Thanks";
         },
         5},
        {"customer", [](ProfileInput& p) { p.customer_id = 7; }, 5},
        {"interval 1 to 2", [](ProfileInput& p) { p.interval = 2; }, 0},
        {"interval 1 kept", [](ProfileInput& p) { p.interval = 1; }, 5},
        {"frequency", [](ProfileInput& p) { p.frequency = "weekly"; }, 0},
        {"start date", [](ProfileInput& p) { p.start_date = "2025-02-01"; }, 0},
        {"start date text, same day", [](ProfileInput& p) { p.start_date = " 2025-01-31 "; }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = expect_ok(save(profile()));
        // A fresh row has index 0, which would look the same whether kept or reset. Writing 5
        // directly makes the two outcomes differ.
        ASSERT_TRUE(execute(conn, "UPDATE recurring_profiles SET next_index=5 WHERE id=?1", {id}));
        // Starts from the same values that were just saved, so the update differs from the row
        // only by what the case changes.
        ProfileInput changed = profile();
        c.change(changed);
        EXPECT_EQ(expect_ok(save(changed, id)), id);
        EXPECT_EQ(stored(id)["next_index"], c.next_index);
    }
}

// Id 999 has no row and the other id belongs to business 2. Both give the same "not found", so the
// answer does not reveal that a profile exists elsewhere.
TEST_F(RecurringStoreTest, UpdatingAnotherBusinesssProfileIsNotFoundAndChangesNothing) {
    const std::int64_t theirs = expect_ok(save(zeds_profile(), std::nullopt, 2));
    const json before = stored(theirs);
    for (std::int64_t id : {theirs, std::int64_t{999}}) {
        auto saved = save(profile("Mine"), id, 1);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text(), "not found");
    }
    // Compares the complete row, so a partial write is caught as well; the count then rules out an
    // insert in place of the failed update.
    EXPECT_EQ(stored(theirs), before);
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM recurring_profiles"), 1);
}

// 12345 matches no customer and 20 is business 2's. Both get the message that customer 0 gets, so
// the customer has to be looked up within the business.
TEST_F(RecurringStoreTest, ACustomerOfNoRowOrOfAnotherBusinessIsRefused) {
    for (std::int64_t customer : {12345, 20}) {
        ProfileInput in = profile();
        in.customer_id = customer;
        auto saved = save(in);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error().text(), "Choose a customer");
    }
    EXPECT_EQ(scalar(conn, "SELECT COUNT(*) FROM recurring_profiles"), 0);
}

// Reading is more lenient than saving: an unreadable interval becomes 1, and an unreadable end
// date or count becomes none, so a damaged row still yields a schedule. The range limits of save
// are not applied here.
TEST(RecurringSchedule, IsReadFromTheRowWithItsFallbacks) {
    const json base = {{"frequency", "monthly"}, {"start_date", "2025-01-31"}};
    struct Case {
        const char* name;
        json changes;
        std::uint32_t interval;
        std::optional<std::string> end_date;
        std::optional<std::uint32_t> max_count;
    };
    // Large numbers are cut to 32 bits: 4294967298 is 2^32 + 2 and reads as 2. The interval also
    // has a lower bound, applied while the value is signed, so -7 gives 1. The count has none, so
    // -1 becomes 4294967295.
    const Case cases[] = {
        {"plain", json::object(), 1, {}, {}},
        {"interval 3", {{"interval", 3}}, 3, {}, {}},
        {"interval below 2", {{"interval", -7}}, 1, {}, {}},
        {"interval as text", {{"interval", "3"}}, 1, {}, {}},
        {"interval with a fraction", {{"interval", 2.5}}, 1, {}, {}},
        {"interval beyond i64", {{"interval", json::parse("9223372036854775808")}}, 1, {}, {}},
        {"interval keeps its low 32 bits", {{"interval", 4294967298LL}}, 2, {}, {}},
        {"end date trimmed", {{"end_date", " 2025-06-30 "}}, 1, "2025-06-30", {}},
        {"end date not a date", {{"end_date", "soon"}}, 1, {}, {}},
        {"end date not text", {{"end_date", 20250630}}, 1, {}, {}},
        {"count", {{"max_count", 3}}, 1, {}, 3},
        {"count keeps its low 32 bits", {{"max_count", -1}}, 1, {}, 4294967295u},
        {"count as text", {{"max_count", "3"}}, 1, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json row = base;
        // Adds the case's members or replaces those already there, leaving the rest of the base
        // row in place.
        row.update(c.changes);
        auto schedule = expect_ok(recurring::parse_schedule(row));
        EXPECT_EQ(schedule.frequency, tv_core::RecurringFrequency::monthly);
        EXPECT_EQ(schedule.interval, c.interval);
        EXPECT_EQ(schedule.start_date.to_string(), "2025-01-31");
        // Turns the date into text only when there is one, so a missing end date compares as
        // nullopt instead of being dereferenced.
        EXPECT_EQ(schedule.end_date ? std::optional(schedule.end_date->to_string()) : std::nullopt,
                  c.end_date);
        EXPECT_EQ(schedule.max_count, c.max_count);
    }
}

// These two have no fallback, since no date can be worked out without them. Frequency is checked
// first: a row with "daily" and no start date reports the frequency. An absent start date is
// quoted as empty text, leaving nothing after the colon.
TEST(RecurringSchedule, FailsOnlyOnFrequencyAndStartDate) {
    struct Case {
        const char* name;
        json row;
        const char* message;
    };
    const Case cases[] = {
        {"daily", {{"frequency", "daily"}, {"start_date", "2025-01-01"}}, "Invalid frequency"},
        {"capital", {{"frequency", "Weekly"}, {"start_date", "2025-01-01"}}, "Invalid frequency"},
        {"missing frequency", {{"start_date", "2025-01-01"}}, "Invalid frequency"},
        {"frequency not text",
         {{"frequency", 1}, {"start_date", "2025-01-01"}},
         "Invalid frequency"},
        {"frequency before start date", {{"frequency", "daily"}}, "Invalid frequency"},
        {"no start date", {{"frequency", "weekly"}}, "Invalid date: "},
        {"start date named as stored",
         {{"frequency", "weekly"}, {"start_date", " 2025-02-30"}},
         "Invalid date:  2025-02-30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto schedule = recurring::parse_schedule(c.row);
        ASSERT_FALSE(schedule);
        EXPECT_EQ(schedule.error(), DbError::message(c.message));
    }
    // Surrounding blanks are accepted in the start date, as saved rows may hold them. Only the day
    // itself must exist, as 2025-02-28 does and 2025-02-30 does not.
    EXPECT_TRUE(
        recurring::parse_schedule({{"frequency", "weekly"}, {"start_date", " 2025-02-28 "}}));
}

// Dates are counted from the start, not from the previous date. From 31 January, index 1 is 28
// February, 2 is 31 March and 3 is 30 April; stepping on from 28 February would have given 28
// April.
TEST(RecurringSchedule, NextRunIsTheDateOfTheNextIndex) {
    const json monthly = {
        {"frequency", "monthly"}, {"interval", 1}, {"start_date", "2025-01-31"}, {"next_index", 3}};
    EXPECT_EQ(recurring::with_next_run(monthly)["next_date"], "2025-04-30");

    // A count of 3 allows indexes 0, 1 and 2, so index 3 is past the end and has no date.
    json counted = monthly;
    counted["max_count"] = 3;
    const json ended = recurring::with_next_run(counted);
    // An ended schedule carries the key with a null value. The check must come first, because
    // operator[] on a const json object is undefined for a missing key.
    ASSERT_TRUE(ended.contains("next_date"));
    EXPECT_EQ(ended["next_date"], nullptr);

    json unreadable_index = monthly;
    // An index stored as text is not converted but read as 0, which gives the start date.
    unreadable_index["next_index"] = "3";
    EXPECT_EQ(recurring::with_next_run(unreadable_index)["next_date"], "2025-01-31");

    // A next_date already in the row must not survive; it is worked out again from the index.
    json replaced = monthly;
    replaced["next_date"] = "stale";
    EXPECT_EQ(recurring::with_next_run(replaced)["next_date"], "2025-04-30");

    // When the schedule cannot be parsed the row comes back untouched, without a next_date key.
    // That is distinct from the null of a schedule that has ended.
    json daily = monthly;
    daily["frequency"] = "daily";
    EXPECT_EQ(recurring::with_next_run(daily), daily);
}

// Alpha sorts first by name but is inactive, so it comes last. Among the active ones "Zulu"
// precedes "apple" because an upper-case Z has a lower byte value than a lower-case a.
TEST_F(RecurringStoreTest, ListsActiveProfilesFirstThenByNameInByteOrder) {
    ProfileInput alpha = profile("Alpha");
    alpha.active = false;
    const std::int64_t alpha_id = expect_ok(save(alpha));
    const std::int64_t zulu_id = expect_ok(save(profile("Zulu")));
    ProfileInput apple = profile("apple");
    apple.customer_id = 7;
    const std::int64_t apple_id = expect_ok(save(apple));
    // Present only to be left out: the list for business 1 must still hold three rows.
    expect_ok(save(zeds_profile(), std::nullopt, 2));
    // Two runs carry a document id and the third carries an error instead, so generated_count must
    // be 2, not 3. With next_index at 2 the next date is 2025-03-31, two months after the start.
    sql("INSERT INTO recurring_runs (profile_id, occurrence_index, occurrence_date, document_id, "
        "error) VALUES (" +
        std::to_string(zulu_id) + ", 0, '2025-01-31', 55, NULL), (" + std::to_string(zulu_id) +
        ", 1, '2025-02-28', 56, NULL), (" + std::to_string(zulu_id) +
        ", 2, '2025-03-31', NULL, 'Invalid date: x');"
        "UPDATE recurring_profiles SET next_index=2 WHERE id=" +
        std::to_string(zulu_id));

    const JsonRows rows = expect_ok(recurring::list_profiles(conn, 1));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]["id"], zulu_id);
    EXPECT_EQ(rows[1]["id"], apple_id);
    EXPECT_EQ(rows[2]["id"], alpha_id);
    EXPECT_EQ(rows[0]["generated_count"], 2);
    EXPECT_EQ(rows[0]["next_date"], "2025-03-31");
    EXPECT_EQ(rows[1]["generated_count"], 0);
    EXPECT_EQ(rows[1]["customer_name"], "Bob");
    EXPECT_EQ(rows[2]["customer_name"], "Ann");
    EXPECT_TRUE(rows[0]["template"].is_object());
    // nlohmann::json keeps object keys sorted, hence the alphabetical list. It is compared in
    // full, so a member added to or dropped from the listing needs a change here.
    std::vector<std::string> keys;
    for (const auto& [key, value] : rows[0].items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "active",      "auto_send",       "business_id", "created_at",
                        "customer_id", "customer_name",   "due_days",    "end_date",
                        "frequency",   "generated_count", "id",          "interval",
                        "last_run_at", "mark_sent",       "max_count",   "name",
                        "next_date",   "next_index",      "start_date",  "template"}));
}

// Compares text rather than parsed JSON, because parsing would hide the member order. Unset
// members are written as null instead of being left out, and an empty tax list as [].
TEST(RecurringTemplate, IsWrittenWithEveryMemberInItsOrder) {
    tv_core::DocumentInput in;
    in.kind = "invoice";
    in.customer_id = 9;
    in.issue_date = "2025-01-31";
    in.currency = "EUR";
    in.lines = {work_line()};
    EXPECT_EQ(
        recurring::write_template_json(in),
        R"({"kind":"invoice","customer_id":9,"number":null,"status":null,"issue_date":"2025-01-31",)"
        R"("due_date":null,"valid_until":null,"reference":null,"currency":"EUR","price_mode":null,)"
        R"("tax_rounding":null,"tax_exempt":false,"reverse_charge":false,"discount":null,)"
        R"("notes":null,"terms":null,"footer":null,"theme":null,"language":null,)"
        R"("credit_for_id":null,"recurring_profile_id":null,"lines":[{"item_id":null,)"
        R"("name":"Hosting","description":null,"quantity":"1","unit":null,"unit_price":"25.00",)"
        R"("discount":null,"tax_ids":[]}]})");

    in.number = "INV-1";
    in.status = "sent";
    in.due_date = "2025-02-28";
    in.valid_until = "2025-03-01";
    in.reference = "PO 7";
    in.price_mode = tv_core::PriceMode::inclusive;
    in.tax_rounding = tv_core::TaxRounding::per_document;
    in.tax_exempt = true;
    in.reverse_charge = true;
    // The number of decimals survives: 10.50 is written as "10.50", not "10.5", and the line
    // discount of 10 as "10". Both are JSON strings, so no floating-point rounding comes in.
    in.discount =
        tv_core::Discount{tv_core::DiscountKind::percent, *tv_core::money::parse_decimal("10.50")};
    in.notes = "Tab\there, \"quoted\" \\ line\nfeed\r\f\b\x01\x1f\x7f é €";
    // Empty text is not the same as unset: it is written as "" and must not turn into null.
    in.terms = "";
    in.footer = "Footer";
    in.theme = "bold";
    in.language = "de";
    in.credit_for_id = -3;
    in.recurring_profile_id = 4;
    tv_core::LineDoc second = work_line();
    second.item_id = 12;
    second.description = "Monthly";
    second.unit = "h";
    second.discount =
        tv_core::Discount{tv_core::DiscountKind::amount, *tv_core::money::parse_decimal("10")};
    // Tax ids are text here although they look like numbers; the reader refuses a list of plain
    // numbers.
    second.tax_ids = {"3", "12"};
    in.lines.push_back(second);
    // The expected text is made of raw strings, in which escapes stay literal. The piece with \x7f
    // is an ordinary string because that byte has to appear itself.
    EXPECT_EQ(
        recurring::write_template_json(in),
        R"({"kind":"invoice","customer_id":9,"number":"INV-1","status":"sent",)"
        R"("issue_date":"2025-01-31","due_date":"2025-02-28","valid_until":"2025-03-01",)"
        R"("reference":"PO 7","currency":"EUR","price_mode":"inclusive",)"
        R"("tax_rounding":"per_document","tax_exempt":true,"reverse_charge":true,)"
        R"("discount":{"kind":"percent","value":"10.50"},)"
        R"("notes":"Tab\there, \"quoted\" \\ line\nfeed\r\f\b\u0001\u001f)"
        "\x7f é €"
        R"(","terms":"","footer":"Footer","theme":"bold","language":"de","credit_for_id":-3,)"
        R"("recurring_profile_id":4,"lines":[{"item_id":null,"name":"Hosting","description":null,)"
        R"("quantity":"1","unit":null,"unit_price":"25.00","discount":null,"tax_ids":[]},)"
        R"({"item_id":12,"name":"Hosting","description":"Monthly","quantity":"1","unit":"h",)"
        R"("unit_price":"25.00","discount":{"kind":"amount","value":"10"},"tax_ids":["3","12"]}]})");

    // What is written reads back as it was.
    const json parsed = json::parse(recurring::write_template_json(in));
    EXPECT_EQ(expect_ok(recurring::template_from_value(parsed)), in);
}

// A missing member and a null one are treated differently: a missing one takes the value a fresh
// DocumentInput has, while null is accepted only for members that may be unset.
TEST(RecurringTemplate, ReadsMissingMembersAsTheirDefaults) {
    const auto in = expect_ok(recurring::template_from_value({{"kind", "invoice"}}));
    tv_core::DocumentInput expected;
    expected.kind = "invoice";
    EXPECT_EQ(in, expected);
    EXPECT_TRUE(in.lines.empty());

    // Unknown members are skipped, both in the document and inside a line, so extra data does not
    // make a template unreadable.
    const auto commented = expect_ok(recurring::template_from_value(
        {{"kind", "invoice"}, {"comment", {1, 2}}, {"lines", {{{"name", "A"}, {"x", true}}}}}));
    ASSERT_EQ(commented.lines.size(), 1u);
    EXPECT_EQ(commented.lines[0].name, "A");
}

// Takes the base by value, so the shared line is left as it was. A member in changes replaces the
// old value whole.
json with(json base, const json& changes) {
    base.update(changes);
    return base;
}

// Each value holds one wrong form and leaves out the rest. Since missing members are allowed, the
// refusal can come only from that form.
TEST(RecurringTemplate, RefusesEveryFormTheWriterNeverWrites) {
    // Readable as it stands, so the cases built from it with one member replaced fail for that
    // member.
    const json line = {{"name", "A"}, {"quantity", "1"}, {"unit_price", "2"}};
    struct Case {
        const char* name;
        json value;
    };
    // Ids must be integers in the JSON itself: 5.0 and 5e0 are floating-point to the parser and
    // are refused though their value is whole. 9223372036854775808 is 2^63, one more than an i64
    // can hold, and is refused instead of wrapping.
    const Case cases[] = {
        {"text that was not JSON", "{not json"},
        {"null", nullptr},
        {"a number", 5},
        {"a record given as an array", json::array({"invoice", 9})},
        {"price mode with a capital", {{"price_mode", "Exclusive"}}},
        {"price mode as an object", {{"price_mode", {{"exclusive", nullptr}}}}},
        {"tax rounding unknown", {{"tax_rounding", "per_item"}}},
        {"customer with a fraction", {{"customer_id", 5.0}}},
        {"customer with an exponent", {{"customer_id", json::parse("5e0")}}},
        {"customer beyond i64", {{"customer_id", json::parse("9223372036854775808")}}},
        {"customer as text", {{"customer_id", "5"}}},
        {"null kind", {{"kind", nullptr}}},
        {"null currency", {{"currency", nullptr}}},
        {"null issue date", {{"issue_date", nullptr}}},
        {"null flag", {{"tax_exempt", nullptr}}},
        {"flag as a number", {{"reverse_charge", 1}}},
        {"null lines", {{"lines", nullptr}}},
        {"number as a number", {{"number", 7}}},
        {"discount without value", {{"discount", {{"kind", "percent"}}}}},
        {"discount without kind", {{"discount", {{"value", "10"}}}}},
        {"discount value a number", {{"discount", {{"kind", "percent"}, {"value", 10}}}}},
        {"discount value not decimal", {{"discount", {{"kind", "percent"}, {"value", "ten"}}}}},
        // The page never reads an exponent as a number, and the writer never writes one.
        {"discount value in scientific notation",
         {{"discount", {{"kind", "amount"}, {"value", "1e1"}}}}},
        {"discount as an array", {{"discount", json::array({"percent", "10"})}}},
        {"discount kind as an object",
         {{"discount", {{"kind", {{"percent", nullptr}}}, {"value", "10"}}}}},
        {"a line as an array", {{"lines", {json::array({nullptr, "A"})}}}},
        {"tax ids as numbers", {{"lines", {with(line, {{"tax_ids", {3, 12}}})}}}},
        {"null line name", {{"lines", {with(line, {{"name", nullptr}})}}}},
        {"null quantity", {{"lines", {with(line, {{"quantity", nullptr}})}}}},
        {"null tax ids", {{"lines", {with(line, {{"tax_ids", nullptr}})}}}},
        {"line discount as an array",
         {{"lines", {with(line, {{"discount", json::array({"amount", "1"})}})}}}},
        {"item id as text", {{"lines", {with(line, {{"item_id", "3"}})}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(recurring::template_from_value(c.value));
    }

    // Decimal text as the writer writes it, members it does not know aside.
    const auto plain = expect_ok(recurring::template_from_value(
        {{"discount", {{"kind", "amount"}, {"value", "10.50"}, {"note", "x"}}}}));
    // This document names no kind and is still read, which confirms that the cases above were not
    // refused for what they left out.
    ASSERT_TRUE(plain.discount);
    EXPECT_EQ(plain.discount->value.to_string(), "10.50");
}

}  // namespace
}  // namespace tv_db::testing
