/*
 * Runs tables of cases through the four commands that save day counts or repeat limits, for
 * customers, businesses and recurring profiles. `with` turns a valid input into one with a single
 * member changed, and `expect_answer` sends it and judges the outcome. A refusal must match its
 * sentence exactly and leave the three tables as they were. Cases in a test share one database, so
 * rows from accepted cases are still there when later ones run.
 */
#include <string>

#include "recurring_fixture.hpp"

// Day counts that would make a document due before it is issued, or a profile
// that can never issue, are refused wherever they are saved.
namespace recurring_test {
namespace {

class DayCounts : public RecurringTest {
  protected:
    // Takes the input by value and returns the changed copy, so a shared `business` stays valid
    // for the next case. Calls can be nested to change two members, and a member the input lacks
    // is added.
    static json with(json input, const char* key, json value) {
        input[key] = std::move(value);
        return input;
    }

    // Every row a refused save could have written.
    std::string stored() {
        // Reads whole rows and not counts, since a refused `update_business` could change a row
        // without adding one. The three tables are read whichever command ran, so a write to the
        // wrong table shows too.
        return json::array({json(rows("SELECT * FROM businesses")),
                            json(rows("SELECT * FROM customers")),
                            json(rows("SELECT * FROM recurring_profiles"))})
            .dump();
    }

    // `command` takes `args` when `refusal` is empty, else refuses them with it and stores
    // nothing.
    void expect_answer(const char* command, const json& args, const std::string& refusal) {
        // For an accepted case, success is the whole check; the stored values are not looked at.
        if (refusal.empty()) {
            ok(command, args);
            return;
        }
        // Taken anew for each refusal, because accepted cases earlier in the table have already
        // added or changed rows.
        const std::string before = stored();
        EXPECT_EQ(refused(command, args), refusal);
        EXPECT_EQ(stored(), before);
    }
};

TEST_F(DayCounts, NegativeCountsAreRefusedZeroIsTaken) {
    // Customers and businesses share this sentence for their payment terms.
    const std::string terms = "Payment terms cannot be negative";
    const std::string validity = "Quote validity cannot be negative";
    const json business = {{"name", "Shop"}, {"currency", "EUR"}, {"locale", "en-IE"}};
    // Starts from a profile that would be accepted, so the changed member is the sole reason for a
    // refusal.
    auto profile_with = [&](const char* key, json value) {
        return with(profile("Hosting", "2025-04-01"), key, std::move(value));
    };
    // `args` is the complete argument object of the command, since the commands wrap their input
    // differently: `create_business` has no business id but needs `apply_preset`.
    struct Case {
        const char* name;
        const char* command;
        json args;
        std::string text;  // empty: accepted
    };
    // Zero has two meanings here. Terms, validity and due days may be 0, which means due or
    // expired on the day of issue, but `max_count` and `interval` start at 1, as 0 would never
    // issue anything or never move on. So -1 and 0 get the same sentence for those two, and 10000
    // is the first `max_count` past its upper end. The last case joins the smallest accepted
    // values, a `max_count` of 1 and `due_days` of 0.
    const Case cases[] = {
        {"a customer's terms",
         "save_customer",
         {{"business_id", business_},
          {"id", nullptr},
          {"input", {{"name", "Bob"}, {"payment_terms_days", -7}}}},
         terms},
        {"a customer's terms of 0",
         "save_customer",
         {{"business_id", business_},
          {"id", nullptr},
          {"input", {{"name", "Bob"}, {"payment_terms_days", 0}}}},
         ""},
        {"a new business's terms",
         "create_business",
         {{"input", with(business, "payment_terms_days", -1)}, {"apply_preset", false}},
         terms},
        {"a new business's validity",
         "create_business",
         {{"input", with(business, "quote_validity_days", -1)}, {"apply_preset", false}},
         validity},
        {"the business's terms",
         "update_business",
         {{"business_id", business_}, {"input", with(business, "payment_terms_days", -10)}},
         terms},
        {"the business's validity",
         "update_business",
         {{"business_id", business_}, {"input", with(business, "quote_validity_days", -1)}},
         validity},
        {"the business's counts of 0",
         "update_business",
         {{"business_id", business_},
          {"input", with(with(business, "quote_validity_days", 0), "payment_terms_days", 0)}},
         ""},
        {"a profile's due days",
         "save_recurring",
         {{"business_id", business_}, {"id", nullptr}, {"input", profile_with("due_days", -5)}},
         "Payment due cannot be negative"},
        {"stop after no invoice",
         "save_recurring",
         {{"business_id", business_}, {"id", nullptr}, {"input", profile_with("max_count", 0)}},
         "Enter a whole number from 1 to 9999"},
        {"stop after fewer than none",
         "save_recurring",
         {{"business_id", business_}, {"id", nullptr}, {"input", profile_with("max_count", -1)}},
         "Enter a whole number from 1 to 9999"},
        {"stop after more than the form takes",
         "save_recurring",
         {{"business_id", business_}, {"id", nullptr}, {"input", profile_with("max_count", 10000)}},
         "Enter a whole number from 1 to 9999"},
        {"repeat every 0",
         "save_recurring",
         {{"business_id", business_}, {"id", nullptr}, {"input", profile_with("interval", 0)}},
         "Enter a whole number from 1 to 365"},
        {"repeat every -2",
         "save_recurring",
         {{"business_id", business_}, {"id", nullptr}, {"input", profile_with("interval", -2)}},
         "Enter a whole number from 1 to 365"},
        {"stop after one, due at once",
         "save_recurring",
         {{"business_id", business_},
          {"id", nullptr},
          {"input", with(profile_with("max_count", 1), "due_days", 0)}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case's `text` serves as the expected refusal, and empty text asks for success.
        expect_answer(c.command, c.args, c.text);
    }
}

// 2^31 days of terms were taken, and the due date came out as the issue date: ten years of
// days is the bound, refused with the form's sentence.
TEST_F(DayCounts, CountsBeyondTenYearsAreRefusedTenYearsAreTaken) {
    // One sentence serves for terms, validity and due days alike, whichever command refuses.
    // Negative counts are answered with the other sentences, tested above.
    const std::string sentence = "Enter a whole number from 0 to 3650";
    const json business = {{"name", "Shop"}, {"currency", "EUR"}, {"locale", "en-IE"}};
    // `days` has 64 bits because the table holds 2^31, which is 2147483648 and one more than a
    // signed 32-bit number can hold.
    struct Case {
        const char* command;
        const char* member;
        std::int64_t days;
        bool taken;
    };
    // 3650 is the last count taken and 3651 the first refused. The rows of 2^31 catch a count that
    // is cut to 32 bits before it is checked: it would turn negative and get another sentence or
    // none. The shift starts from a 64-bit 1 for the same reason.
    const Case cases[] = {
        {"save_customer", "payment_terms_days", 3651, false},
        {"save_customer", "payment_terms_days", std::int64_t{1} << 31, false},
        {"save_customer", "payment_terms_days", 3650, true},
        {"create_business", "payment_terms_days", 3651, false},
        {"create_business", "quote_validity_days", 3651, false},
        {"update_business", "payment_terms_days", std::int64_t{1} << 31, false},
        {"update_business", "quote_validity_days", 4000, false},
        {"update_business", "payment_terms_days", 3650, true},
        {"save_recurring", "due_days", 3651, false},
        {"save_recurring", "due_days", std::int64_t{1} << 31, false},
        {"save_recurring", "due_days", 3650, true},
    };
    // The return type has to be written out, since a lambda cannot deduce one from a braced list.
    auto args = [&](const Case& c) -> json {
        // Made a `std::string` so that `==` compares the letters and not two pointers.
        const std::string command = c.command;
        if (command == "save_customer")
            return {{"business_id", business_},
                    {"id", nullptr},
                    {"input", {{"name", "Bob"}, {c.member, c.days}}}};
        if (command == "create_business")
            return {{"input", with(business, c.member, c.days)}, {"apply_preset", false}};
        if (command == "update_business")
            return {{"business_id", business_}, {"input", with(business, c.member, c.days)}};
        // Reached by any command not named above. A new command in the table needs its own branch,
        // or it is sent a recurring profile.
        return {{"business_id", business_},
                {"id", nullptr},
                {"input", with(profile("Hosting", "2025-04-01"), c.member, c.days)}};
    };
    for (const Case& c : cases) {
        // Command, member and count together name the row, as the cases have no name of their own.
        SCOPED_TRACE(std::string(c.command) + " " + c.member + " " + std::to_string(c.days));
        expect_answer(c.command, args(c), c.taken ? "" : sentence);
    }
}

}  // namespace
}  // namespace recurring_test
