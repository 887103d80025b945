/*
 * Tests the customer records from typed input to stored row, figures and import. Input is cleaned
 * and checked on its way in, and create, update and import are held to the same rules. Balances
 * are computed per currency from documents and payments, with refusals or nulls where a sum would
 * not fit in 64 bits. An import first sorts its records into new, duplicate and invalid, then
 * inserts the new ones as a whole or not at all. The fixture's helpers read the tables directly,
 * so stored values are compared with what the functions return.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "test_db.hpp"
#include "tv_db/customers.hpp"

namespace tv_db::customers {
namespace {

using nlohmann::json;
using testing::expect_ok;
using testing::scalar;
using testing::scalar_text;
using testing::shared_migrated;

// Gives the least input that can be valid. Tests set further fields on the result, and what they
// leave alone keeps its default.
CustomerInput named(std::string name, std::optional<std::string> email = std::nullopt) {
    CustomerInput in;
    in.name = std::move(name);
    in.email = std::move(email);
    return in;
}

// Each helper takes the lock for its own call and gives it back. Tests that keep a lock in a
// variable take it after their last helper call. Business 1 has the currency EUR, which customers
// without a currency of their own receive.
class CustomersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sql("INSERT INTO businesses (id, name, currency) VALUES (1, 'One', 'EUR')");
    }
    void sql(const std::string& text) {
        auto conn = db.lock();
        // A failed assertion here ends this helper, not the test that called it. The SQL is
        // printed to show which batch it was.
        ASSERT_TRUE(conn->execute_batch(text).has_value()) << text;
    }
    json row(std::int64_t id) {
        auto conn = db.lock();
        // Reads the raw columns, so a test sees what SQLite holds: a flag is 1 rather than true,
        // and a blank text is NULL.
        return expect_ok(query_one_json_by_id(*conn, "SELECT * FROM customers WHERE id=?1", id));
    }
    std::int64_t count(const std::string& sql_text) {
        auto conn = db.lock();
        return scalar(*conn, sql_text);
    }
    SharedConnection db = shared_migrated();
};

TEST_F(CustomersTest, CreateStoresTheCleanedRowAndLogsTheNameAsTyped) {
    // Every field here needs some cleaning. Outer blanks go, optional texts with nothing left
    // become NULL, the currency is put in capitals, and a blank language falls back to "en".
    CustomerInput in = named("  Acme  ", "  ann@acme.example ");
    in.company = "   ";
    in.phone = "";
    in.notes = " call first ";
    in.currency = " usd ";
    in.language = "  ";
    in.payment_terms_days = 14;
    in.tax_exempt = true;
    const auto id = expect_ok(db.run(create, 1, in));
    const json r = row(id);
    EXPECT_EQ(r["name"], "Acme");
    EXPECT_EQ(r["email"], "ann@acme.example");
    EXPECT_TRUE(r["company"].is_null());
    EXPECT_TRUE(r["phone"].is_null());
    EXPECT_EQ(r["notes"], "call first");
    EXPECT_EQ(r["currency"], "USD");
    EXPECT_EQ(r["language"], "en");
    EXPECT_EQ(r["payment_terms_days"], 14);
    EXPECT_EQ(r["tax_exempt"], 1);

    auto conn = db.lock();
    // The log's detail keeps the blanks around the name that the stored row has lost.
    EXPECT_EQ(scalar_text(*conn,
                          "SELECT entity || '/' || entity_id || '/' || action || '/' || detail "
                          "FROM activity_log"),
              fmt::format("customer/{}/created/  Acme  ", id));
}

TEST_F(CustomersTest, BlankCurrencyTakesTheBusinessCurrency) {
    // A blank currency counts as none given, so the customer takes EUR from business 1. The
    // language is trimmed and kept.
    CustomerInput in = named("A");
    in.currency = "  ";
    in.language = " de ";
    const auto id = expect_ok(db.run(create, 1, in));
    EXPECT_EQ(row(id)["currency"], "EUR");
    EXPECT_EQ(row(id)["language"], "de");
}

TEST_F(CustomersTest, ValidationMessages) {
    struct Case {
        const char* name;
        std::optional<std::string> email;
        const char* error;  // null: valid
    };
    // The name is checked before the e-mail, so a blank name with a bad address reports the name.
    // Blank is decided after cleaning: a bell and U+0085 leave nothing. The message quotes the
    // cleaned address, without its outer blanks.
    const Case cases[] = {
        {"Ann", "ann@host", nullptr},
        {"Ann", "   ", nullptr},
        {"Ann", std::nullopt, nullptr},
        // A control character is no part of an address: one inside a word goes, a tab parts
        // two words, and an address with a blank is no address.
        {"Ann", "ann@ho\x07st", nullptr},
        {"Ann", "ann\t@host", "Invalid email address: ann @host"},
        {"\x07\xC2\x85", "ann@host", "Customer name is required"},
        {"   ", "bad", "Customer name is required"},
        {"Ann", " ann smith@host ", "Invalid email address: ann smith@host"},
        {"Ann", "ann.host", "Invalid email address: ann.host"},
    };
    for (const Case& c : cases) {
        const CustomerInput in = named(c.name, c.email);
        auto created = db.run(create, 1, in);
        // The first case creates customer 1, so the update has a row to work on from then on. This
        // relies on a valid case standing first in the table.
        auto updated = db.run(update, 1, 1, in);
        if (c.error == nullptr) {
            EXPECT_TRUE(created.has_value()) << c.name;
            EXPECT_TRUE(updated.has_value()) << c.name;
        } else {
            ASSERT_FALSE(created.has_value());
            EXPECT_EQ(created.error().text(), c.error);
            ASSERT_FALSE(updated.has_value());
            EXPECT_EQ(updated.error().text(), c.error);
        }
    }
    // The last valid case typed a bell inside the address. The row shows the cleaned address from
    // that update, and the refused updates after it changed nothing.
    EXPECT_EQ(row(1)["email"], "ann@host");
}

// `save_customer {"name": "O\u0092Brien \u0080uro\u0007bell"}` once stored all three
// control characters: no road stores one in a text that stays on one line. The notes keep
// their line breaks.
TEST_F(CustomersTest, NoRoadStoresAControlCharacterInAOneLineText) {
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
    };
    // The literals are split because a \x escape swallows every hex digit that follows, and the B
    // of "Brien" and the b of "bell" are hex digits. A control character inside a word is dropped,
    // while tabs, line breaks, U+2028 and U+0085 part words, and a run of them gives one space.
    // Only the escape character of a colour code is removed, so "[31mRed" stays. A text with
    // nothing left becomes NULL.
    const Case cases[] = {
        {"O\xC2\x92"
         "Brien \xC2\x80uro\x07"
         "bell",
         "OBrien urobell"},
        {"Ada\r\nLovelace", "Ada Lovelace"},
        {"Ada\tLovelace\x0B", "Ada Lovelace"},
        {"\x1B[31mRed\x7F", "[31mRed"},
        {"Line\xE2\x80\xA8Separated\xC2\x85Next", "Line Separated Next"},
        {"\x01\x02\xC2\x9F", std::nullopt},
        {"Zürich – Ünïcode € ✓", "Zürich – Ünïcode € ✓"},
    };
    using Text = std::optional<std::string> CustomerInput::*;
    // Pairs each column with the member that feeds it, so one loop can fill and check all of them.
    // Name, e-mail and notes follow rules of their own and are checked apart.
    const std::pair<const char*, Text> lines[] = {
        {"company", &CustomerInput::company},
        {"cc_emails", &CustomerInput::cc_emails},
        {"phone", &CustomerInput::phone},
        {"website", &CustomerInput::website},
        {"tax_id", &CustomerInput::tax_id},
        {"billing_line1", &CustomerInput::billing_line1},
        {"billing_line2", &CustomerInput::billing_line2},
        {"billing_city", &CustomerInput::billing_city},
        {"billing_region", &CustomerInput::billing_region},
        {"billing_postal_code", &CustomerInput::billing_postal_code},
        {"billing_country", &CustomerInput::billing_country},
        {"shipping_line1", &CustomerInput::shipping_line1},
        {"shipping_line2", &CustomerInput::shipping_line2},
        {"shipping_city", &CustomerInput::shipping_city},
        {"shipping_region", &CustomerInput::shipping_region},
        {"shipping_postal_code", &CustomerInput::shipping_postal_code},
        {"shipping_country", &CustomerInput::shipping_country},
        {"language", &CustomerInput::language},
    };
    // Turns a NULL column into an empty optional, so that it can be compared with the expected
    // value directly.
    const auto stored = [&](std::int64_t id, const char* column) {
        const json value = row(id)[column];
        return value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.typed));
        // A case that cleans to nothing would leave no name and be refused, so it uses "Ann". The
        // address carries a bell and a final line break, which must both be gone when it is
        // stored.
        CustomerInput in = named(c.stored ? c.typed : "Ann", "ann@ho\x07st\x0A");
        for (const auto& [column, member] : lines)
            in.*member = c.typed;
        in.notes = "first line\nsecond";
        // Typed into the form, changed there, and brought in by an import.
        const auto created = expect_ok(db.run(create, 1, in));
        // Created with harmless values first, so whatever the checks find in this row was written
        // by the update.
        const auto updated = expect_ok(db.run(create, 1, named("Bo")));
        ASSERT_TRUE(db.run(update, 1, updated, in).has_value());
        sql("DELETE FROM customers WHERE id NOT IN (" + std::to_string(created) + "," +
            std::to_string(updated) + ")");
        // Both stored customers have the same e-mail as this input, so keeping it would make the
        // import skip the record as a duplicate. The suffix keeps the name apart from theirs as
        // well.
        in.email = std::nullopt;
        in.name += " (imported)";
        ASSERT_EQ(expect_ok(db.run(import, 1, std::vector<CustomerInput>{in})).imported, 1);
        // The import returns counts and no ids, so the new row is found as the highest id.
        const auto imported = count("SELECT max(id) FROM customers");
        for (const std::int64_t id : {created, updated, imported}) {
            SCOPED_TRACE(id);
            // The language is the one column here that is not left NULL: with nothing usable typed
            // it becomes "en".
            for (const auto& [column, member] : lines)
                EXPECT_EQ(stored(id, column), column == std::string("language") && !c.stored
                                                  ? std::optional<std::string>("en")
                                                  : c.stored)
                    << column;
            EXPECT_EQ(stored(id, "notes"), "first line\nsecond");
        }
        EXPECT_EQ(stored(created, "name"), c.stored.value_or("Ann"));
        EXPECT_EQ(stored(created, "email"), "ann@host");
        EXPECT_EQ(stored(imported, "name"), c.stored.value_or("Ann") + " (imported)");
        // The next case reuses the same e-mail, so the table is emptied before it.
        sql("DELETE FROM customers");
    }
}

TEST_F(CustomersTest, UnknownBusinessFailsAndWritesNothing) {
    // Business 9 does not exist. The lookup has to fail before anything is written, the log entry
    // included.
    auto created = db.run(create, 9, named("A"));
    ASSERT_FALSE(created.has_value());
    EXPECT_EQ(created.error().text(), "not found");
    auto updated = db.run(update, 9, 1, named("A"));
    ASSERT_FALSE(updated.has_value());
    EXPECT_EQ(updated.error().text(), "not found");
    EXPECT_EQ(count("SELECT count(*) FROM customers"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM activity_log"), 0);
}

TEST_F(CustomersTest, UpdateRewritesEveryColumnButLeavesOtherBusinessesAlone) {
    sql("INSERT INTO businesses (id, name) VALUES (2, 'Two')");
    CustomerInput in = named("Ann");
    in.currency = "gbp";
    in.company = "Ann Co";
    const auto id = expect_ok(db.run(create, 1, in));
    // Sets an old timestamp, because the stored time has whole seconds and a quick update could
    // otherwise leave the same value. The archive mark is there to show that an update keeps it.
    sql("UPDATE customers SET archived_at = '2024-05-01 10:00:00', updated_at = '2000-01-01 "
        "00:00:00'");

    // The input replaces the whole row: fields left out are cleared or reset, not kept. A caller
    // that wants to change one field has to send all the others as well.
    ASSERT_TRUE(db.run(update, 1, id, named("Ann B")).has_value());
    const json r = row(id);
    EXPECT_EQ(r["name"], "Ann B");
    EXPECT_TRUE(r["company"].is_null());
    EXPECT_EQ(r["currency"], "EUR");  // back to the business's, not the old value
    EXPECT_EQ(r["archived_at"], "2024-05-01 10:00:00");
    EXPECT_NE(r["updated_at"], "2000-01-01 00:00:00");

    // The right id under the wrong business is answered like an unknown one, and the row stays as
    // it was.
    auto intruder = db.run(update, 2, id, named("Intruder"));
    ASSERT_FALSE(intruder.has_value());
    EXPECT_EQ(intruder.error().text(), "not found");
    EXPECT_EQ(row(id)["name"], "Ann B");
    // The single entry is that of the creation; an update adds none.
    EXPECT_EQ(count("SELECT count(*) FROM activity_log"), 1);
}

TEST_F(CustomersTest, GetAddsBalanceInvoicedAndPaid) {
    // Ann has documents of each kind and of several statuses, to show which ones count. An invoice
    // counts unless it is a draft or void, so even the unknown status 'paid-ish' is included.
    sql("INSERT INTO businesses (id, name) VALUES (2, 'Two');"
        "INSERT INTO customers (id, business_id, name, currency) VALUES (5, 1, 'Ann', 'EUR'),"
        " (6, 1, 'Bob', 'EUR');"
        "INSERT INTO documents (id, business_id, kind, number, status, customer_id, issue_date,"
        " currency, total, paid_total, credited_total) VALUES"
        " (1, 1, 'invoice', 'I1', 'sent', 5, '2024-01-01', 'EUR', 10000, 3000, 1000),"
        " (2, 1, 'invoice', 'I2', 'draft', 5, '2024-01-01', 'EUR', 500, 0, 0),"
        " (3, 1, 'invoice', 'I3', 'void', 5, '2024-01-01', 'EUR', 700, 0, 0),"
        " (4, 1, 'quote', 'Q1', 'sent', 5, '2024-01-01', 'EUR', 900, 0, 0),"
        " (5, 1, 'credit_note', 'C1', 'sent', 5, '2024-01-01', 'EUR', 1000, 0, 1000),"
        " (6, 1, 'invoice', 'I4', 'paid-ish', 5, '2024-01-01', 'EUR', 2000, 2000, 0),"
        " (7, 1, 'invoice', 'I5', 'sent', 6, '2024-01-01', 'EUR', 4000, 0, 0);"
        "INSERT INTO payments (business_id, document_id, date, amount) VALUES"
        " (1, 1, '2024-01-02', 3000), (1, 2, '2024-01-02', 50), (1, 7, '2024-01-02', 1);");
    const json ann = expect_ok(db.run(get, 1, 5));
    EXPECT_EQ(ann["name"], "Ann");
    // Invoiced is 10000 + 2000. The balance is (10000 - 3000 - 1000) + (2000 - 2000) = 6000, from
    // the totals kept on the invoices. Paid is the sum of the payment rows, 3000 + 50, so it
    // includes the payment on the draft and not the 2000 of I4, which has no payment row.
    EXPECT_EQ(ann["figures"], json::parse(R"([{"balance": 6000, "currency": "EUR",
        "total_invoiced": 12000, "total_paid": 3050}])"));

    const json bob = expect_ok(db.run(get, 1, 6));
    // The payment of 1 shows under paid but not in the balance, because the invoice's own
    // paid_total is still 0.
    EXPECT_EQ(bob["figures"], json::parse(R"([{"balance": 4000, "currency": "EUR",
        "total_invoiced": 4000, "total_paid": 1}])"));

    auto elsewhere = db.run(get, 2, 5);
    ASSERT_FALSE(elsewhere.has_value());
    EXPECT_EQ(elsewhere.error().text(), "not found");
}

TEST_F(CustomersTest, GetOfACustomerWithoutDocumentsGivesZeros) {
    const auto id = expect_ok(db.run(create, 1, named("New")));
    // An archived customer can still be read. Without documents there is one entry of zeros in the
    // customer's own currency, so the list of figures is not empty.
    sql("UPDATE customers SET archived_at = datetime('now')");
    const json r = expect_ok(db.run(get, 1, id));
    EXPECT_EQ(r["figures"], json::parse(R"([{"balance": 0, "currency": "EUR",
        "total_invoiced": 0, "total_paid": 0}])"));
}

// Minor units of three currencies are never added: €100 + US$50 + ¥1,000 is no
// €160.00. The detail gives each currency that has an issued invoice or a
// payment, the customer's own first and always; the list each currency that
// has a balance, or the own currency's 0.
TEST_F(CustomersTest, FiguresAreGivenPerCurrencyTheCustomersOwnFirst) {
    // Ann has invoices in five currencies, Bob one that is not his own, and Cy none.
    sql("INSERT INTO customers (id, business_id, name, currency) VALUES (5, 1, 'Ann', 'EUR'),"
        " (6, 1, 'Bob', 'EUR'), (7, 1, 'Cy', 'USD');"
        "INSERT INTO documents (id, business_id, kind, number, status, customer_id, issue_date,"
        " currency, total, paid_total, credited_total) VALUES"
        " (1, 1, 'invoice', 'A1', 'sent', 5, '2024-01-01', 'USD', 8000, 3000, 0),"
        " (2, 1, 'invoice', 'A2', 'sent', 5, '2024-01-01', 'JPY', 1000, 0, 0),"
        " (3, 1, 'invoice', 'A3', 'sent', 5, '2024-01-01', 'EUR', 10000, 0, 0),"
        " (4, 1, 'invoice', 'A4', 'paid', 5, '2024-01-01', 'GBP', 2000, 2000, 0),"
        " (5, 1, 'invoice', 'A5', 'draft', 5, '2024-01-01', 'CHF', 900, 0, 0),"
        " (6, 1, 'invoice', 'B1', 'sent', 6, '2024-01-01', 'USD', 5000, 0, 0);"
        "INSERT INTO payments (business_id, document_id, date, amount) VALUES"
        " (1, 1, '2024-01-02', 3000), (1, 4, '2024-01-02', 2000);");
    // EUR comes first as Ann's own, the others follow by code. GBP is listed though it is settled,
    // since it has an issued invoice. CHF is left out: its only invoice is a draft without
    // payments.
    EXPECT_EQ(expect_ok(db.run(get, 1, 5))["figures"], json::parse(R"([
        {"balance": 10000, "currency": "EUR", "total_invoiced": 10000, "total_paid": 0},
        {"balance": 0, "currency": "GBP", "total_invoiced": 2000, "total_paid": 2000},
        {"balance": 1000, "currency": "JPY", "total_invoiced": 1000, "total_paid": 0},
        {"balance": 5000, "currency": "USD", "total_invoiced": 8000, "total_paid": 3000}])"));
    // Bob has nothing in EUR, yet his own currency still leads with zeros.
    EXPECT_EQ(expect_ok(db.run(get, 1, 6))["figures"], json::parse(R"([
        {"balance": 0, "currency": "EUR", "total_invoiced": 0, "total_paid": 0},
        {"balance": 5000, "currency": "USD", "total_invoiced": 5000, "total_paid": 0}])"));

    // The list arrives as JSON text. Collecting it by name makes the comparison independent of the
    // order of customers.
    json balances = json::object();
    for (const json& customer : json::parse(expect_ok(db.run(list, 1, std::nullopt, false)).text))
        balances[customer["name"].get<std::string>()] = customer["balances"];
    // The list is shorter than the detail. Ann's settled GBP is missing, and Bob's own EUR is not
    // shown because he has a balance in USD. Cy has no balance at all and gets the zero in USD.
    EXPECT_EQ(balances, json::parse(R"({
        "Ann": [{"balance": 10000, "currency": "EUR"}, {"balance": 1000, "currency": "JPY"},
                {"balance": 5000, "currency": "USD"}],
        "Bob": [{"balance": 5000, "currency": "USD"}],
        "Cy": [{"balance": 0, "currency": "USD"}]})"));
}

// Each figure is refused once its terms in one currency could pass 2^63 on the
// way, whether or not SQLite's own sum would have overflowed in the order it
// met them; figures of two currencies are never added, so each fits alone.
TEST_F(CustomersTest, GetRefusesFiguresPastWhatAnAmountHolds) {
    struct Case {
        const char* title;
        const char* rows;     // documents and payments of customer 5
        const char* figures;  // the figures, or empty for "Amount is too large"
    };
    // 4611686018427387904 is 2^62, so two of them make 2^63, one more than a signed 64-bit integer
    // holds. The 6 and -6 times 10^18 add up to zero, but their absolute values reach 12 x 10^18
    // and are refused. 9.21 x 10^18 would still fit and is refused too, so the limit lies a little
    // below 2^63, while 9 x 10^18 passes. The payments belong to a draft, so there they alone can
    // be too large.
    const Case cases[] = {
        {"invoices that overflow a sum",
         "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
         "currency, total) VALUES (1, 'invoice', 'A', 'sent', 5, '2024-01-01', 'EUR', "
         "4611686018427387904), (1, 'invoice', 'B', 'sent', 5, '2024-01-01', 'EUR', "
         "4611686018427387904)",
         ""},
        {"invoices that cancel out on the way",
         "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
         "currency, total) VALUES (1, 'invoice', 'A', 'sent', 5, '2024-01-01', 'EUR', "
         "6000000000000000000), (1, 'invoice', 'B', 'sent', 5, '2024-01-01', 'EUR', "
         "-6000000000000000000)",
         ""},
        {"one invoice just under 2^63",
         "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
         "currency, total) VALUES (1, 'invoice', 'A', 'sent', 5, '2024-01-01', 'EUR', "
         "9210000000000000000)",
         ""},
        {"payments that overflow a sum",
         "INSERT INTO documents (id, business_id, kind, number, status, customer_id, issue_date, "
         "currency, total) VALUES (1, 1, 'invoice', 'A', 'draft', 5, '2024-01-01', 'EUR', 100);"
         "INSERT INTO payments (business_id, document_id, date, amount) VALUES "
         "(1, 1, '2024-01-02', 4611686018427387904), (1, 1, '2024-01-02', 4611686018427387904)",
         ""},
        {"an overflowing currency beside one that fits",
         "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
         "currency, total) VALUES (1, 'invoice', 'A', 'sent', 5, '2024-01-01', 'USD', "
         "4611686018427387904), (1, 'invoice', 'B', 'sent', 5, '2024-01-01', 'USD', "
         "4611686018427387904), (1, 'invoice', 'C', 'sent', 5, '2024-01-01', 'EUR', 100)",
         ""},
        {"large figures that fit",
         "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
         "currency, total) VALUES (1, 'invoice', 'A', 'sent', 5, '2024-01-01', 'EUR', "
         "4000000000000000000), (1, 'invoice', 'B', 'sent', 5, '2024-01-01', 'EUR', "
         "5000000000000000000), (1, 'invoice', 'C', 'draft', 5, '2024-01-01', 'EUR', "
         "9000000000000000000)",
         R"([{"balance": 9000000000000000000, "currency": "EUR",
              "total_invoiced": 9000000000000000000, "total_paid": 0}])"},
        {"large figures of two currencies, each of which fits",
         "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
         "currency, total) VALUES (1, 'invoice', 'A', 'sent', 5, '2024-01-01', 'EUR', "
         "6000000000000000000), (1, 'invoice', 'B', 'sent', 5, '2024-01-01', 'USD', "
         "6000000000000000000)",
         R"([{"balance": 6000000000000000000, "currency": "EUR",
              "total_invoiced": 6000000000000000000, "total_paid": 0},
             {"balance": 6000000000000000000, "currency": "USD",
              "total_invoiced": 6000000000000000000, "total_paid": 0}])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Rows that refer to others are deleted before the rows they refer to.
        sql("DELETE FROM payments; DELETE FROM documents; DELETE FROM customers;"
            "INSERT INTO customers (id, business_id, name, currency) VALUES (5, 1, 'Ann', 'EUR');");
        sql(c.rows);
        const auto got = db.run(get, 1, 5);
        // One currency that does not fit fails the whole call; the currency beside it that would
        // fit is not returned alone.
        if (*c.figures != 0) {
            ASSERT_TRUE(got.has_value()) << got.error().text();
            EXPECT_EQ((*got)["figures"], json::parse(c.figures));
        } else {
            ASSERT_FALSE(got.has_value());
            EXPECT_EQ(got.error().text(), "Amount is too large");
        }
        // Another business never learns of the customer, whatever its figures.
        const auto elsewhere = db.run(get, 2, 5);
        ASSERT_FALSE(elsewhere.has_value());
        EXPECT_EQ(elsewhere.error().text(), "not found");
        // The qualified name is needed because the fixture has a member called row, which would
        // hide the function. The plain record carries no figures, so it can be read even where get
        // refuses.
        const json plain = expect_ok(db.run(customers::row, 1, 5));
        EXPECT_EQ(plain, row(5));
    }
}

// The list reads each customer's invoices once; its balances are those of the sum that
// checks its terms before adding them (below, as the list once wrote it), for every kind,
// status and odd stored value, and a customer whose sum overflows does not fail the list.
TEST_F(CustomersTest, ListBalancesAreTheCheckedSums) {
    // The odd values test the arithmetic. Bob's real amounts and the text 'x', which counts as 0,
    // give 100.25 - 3 = 97.25. Dee's total minus a negative payment leaves the 64-bit range in a
    // single row. Eve's invoice belongs to business 2 and still counts, because the sum goes by
    // customer.
    sql("INSERT INTO businesses (id, name, currency) VALUES (2, 'Two', 'EUR');"
        "INSERT INTO customers (id, business_id, name, currency) VALUES (1, 1, 'Ann', 'EUR'),"
        " (2, 1, 'Bob', 'EUR'), (3, 1, 'Cy', 'EUR'), (4, 1, 'Dee', 'EUR'), (5, 1, 'Eve', 'EUR'),"
        " (6, 2, 'Other', 'EUR');"
        "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
        "currency, total, paid_total, credited_total) VALUES "
        "(1, 'invoice', 'A1', 'sent', 1, '2024-01-01', 'EUR', 1000, 250, 100),"
        "(1, 'invoice', 'A2', 'draft', 1, '2024-01-01', 'EUR', 500, 0, 0),"
        "(1, 'invoice', 'A3', 'void', 1, '2024-01-01', 'EUR', 700, 0, 0),"
        "(1, 'quote', 'A4', 'sent', 1, '2024-01-01', 'EUR', 900, 0, 0),"
        "(1, 'credit_note', 'A5', 'sent', 1, '2024-01-01', 'EUR', 300, 0, 100),"
        "(1, 'invoice', 'B1', 'paid', 2, '2024-01-01', 'EUR', 100.5, 0.25, 0),"
        "(1, 'invoice', 'B2', 'sent', 2, '2024-01-01', 'EUR', 'x', 3, 0),"
        "(1, 'invoice', 'C1', 'sent', 3, '2024-01-01', 'EUR', 4611686018427387904, 0, 0),"
        "(1, 'invoice', 'C2', 'sent', 3, '2024-01-01', 'EUR', 4611686018427387904, 0, 0),"
        "(1, 'invoice', 'D1', 'sent', 4, '2024-01-01', 'EUR', 9223372036854775807, "
        "-9223372036854775807, 0),"
        "(2, 'invoice', 'E1', 'sent', 5, '2024-01-01', 'EUR', 40, 0, 0),"
        "(2, 'invoice', 'O1', 'sent', 6, '2024-01-01', 'EUR', 50, 0, 0);");
    // TOTAL adds in floating point and cannot fail, so it can test the size before SUM, which
    // raises an error on integer overflow. The outer CASE has no ELSE, so a sum that is too large
    // becomes NULL. The order by name has to match that of the list, as the two arrays are
    // compared position by position.
    const std::string checked =
        "SELECT json_group_array(balance) FROM (SELECT (CASE WHEN (SELECT TOTAL(abs(CASE WHEN "
        "d.kind='invoice' THEN d.total - d.paid_total - d.credited_total ELSE 0 END)) FROM "
        "documents d WHERE d.customer_id=c.id AND d.status NOT IN ('draft','void')) < 9.2e18 "
        "THEN (SELECT COALESCE(SUM(CASE WHEN d.kind='invoice' THEN d.total - d.paid_total - "
        "d.credited_total ELSE 0 END),0) FROM documents d WHERE d.customer_id=c.id AND "
        "d.status NOT IN ('draft','void')) END) AS balance FROM customers c WHERE "
        "c.business_id = 1 ORDER BY c.name COLLATE NOCASE, c.id)";
    // With C2 a draft, Cy owes 2^62, which fits. Once it is sent the sum is 2^63 and Cy's balance
    // turns null, while the other customers keep theirs.
    for (const bool overflowing : {false, true}) {
        SCOPED_TRACE(overflowing);
        if (!overflowing)
            sql("UPDATE documents SET status = 'draft' WHERE number IN ('C2')");
        else
            sql("UPDATE documents SET status = 'sent' WHERE number IN ('C2')");
        const json listed = json::parse(expect_ok(db.run(list, 1, std::nullopt, false)).text);
        json balances = json::array();
        for (const json& customer : listed) {
            // One currency: one balance, in it.
            ASSERT_EQ(customer["balances"].size(), 1U) << customer;
            EXPECT_EQ(customer["balances"][0]["currency"], "EUR");
            balances.push_back(customer["balances"][0]["balance"]);
        }
        EXPECT_EQ(balances, json::parse(scalar_text(*db.lock(), checked)));
        EXPECT_EQ(balances[2].is_null(), overflowing);
        // Ann's balance is 1000 - 250 - 100 = 650 from A1 alone. The invoice count below is 3,
        // since it includes the draft and the void invoice but not the quote or the credit note.
        EXPECT_EQ(balances[0], 650);
        EXPECT_EQ(listed[0]["invoice_count"], 3);
    }
}

// The stored customers go through create, so they are cleaned like any others before the records
// are compared with them.
struct PreviewCase {
    const char* title;
    std::vector<CustomerInput> stored;  // created before the preview
    bool archive_stored;
    std::vector<CustomerInput> records;
    std::vector<std::string> expected;  // "status:message:existing" per row
};

std::string describe(const ImportPreviewRow& r) {
    return fmt::format("{}:{}:{}", r.status, r.message.value_or(""),
                       r.existing_id ? std::to_string(*r.existing_id) : "");
}

TEST_F(CustomersTest, PreviewClassifiesEachRecord) {
    const PreviewCase cases[] = {
        {"names repeat within the file",
         {},
         false,
         {named("Ann"), named("ann ")},
         {"new::", "duplicate_in_file:Appears earlier in this file:"}},
        {"stored customer with e-mail is not matched by name",
         {named("bob", "bob@x.example")},
         false,
         {named("Bob")},
         {"new::"}},
        {"e-mail matches regardless of case, archived too",
         {named("Carl", "Carl@X.example")},
         true,
         {named("Someone", " carl@x.EXAMPLE ")},
         {"duplicate:Already in Tallyvane — will be left as is:1"}},
        {"name matches a stored customer without e-mail",
         {named("ÉMILE SARL")},
         false,
         {named("émile sarl")},
         {"duplicate:Already in Tallyvane — will be left as is:1"}},
        {"the e-mail and name sets are separate",
         {},
         false,
         {named("Dee", "dee@x.example"), named("Dee")},
         {"new::", "new::"}},
        {"invalid records do not count as seen",
         {},
         false,
         {named(" ", "e@x.example"), named("Eve", "bad"), named("Eve", "e@x.example"),
          named("Eve2", "E@x.example")},
         {"invalid:Customer name is required:", "invalid:Invalid email address: bad:", "new::",
          "duplicate_in_file:Appears earlier in this file:"}},
    };
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.title);
        // With the table empty SQLite gives the next customer id 1 again, which the expected
        // existing ids rely on.
        sql("DELETE FROM customers; DELETE FROM activity_log;");
        for (const auto& s : c.stored)
            ASSERT_TRUE(db.run(create, 1, s).has_value());
        if (c.archive_stored)
            sql("UPDATE customers SET archived_at = datetime('now')");
        const auto rows = expect_ok(db.run(preview_import, 1, c.records));
        std::vector<std::string> got;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows are numbered from 0, by their position among the records.
            EXPECT_EQ(rows[i].row, static_cast<std::int64_t>(i));
            got.push_back(describe(rows[i]));
        }
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_EQ(count("SELECT count(*) FROM activity_log WHERE action = 'imported'"), 0);
}

TEST_F(CustomersTest, PreviewRowJsonKeepsItsMemberOrder) {
    // Compares the dumped text rather than parsed JSON, because parsing would lose the order of
    // the members. Absent values are written as null and not left out.
    EXPECT_EQ(
        to_json({3, "duplicate", "Already in Tallyvane — will be left as is", 7}).dump(),
        R"({"row":3,"status":"duplicate","message":"Already in Tallyvane — will be left as is","existing_id":7})");
    EXPECT_EQ(to_json({0, "new", std::nullopt, std::nullopt}).dump(),
              R"({"row":0,"status":"new","message":null,"existing_id":null})");
}

TEST_F(CustomersTest, ImportInsertsTheNewRecordsInOrder) {
    ASSERT_TRUE(db.run(create, 1, named("Old", "old@x.example")).has_value());
    CustomerInput with_currency = named("Fay");
    with_currency.currency = "chf";
    // "Dup" has Old's e-mail in another case, and "ann" repeats the first record's name. Both are
    // skipped, which leaves Ann, Bob and Fay.
    const std::vector<CustomerInput> records = {named("Ann"), named("Dup", "OLD@x.example"),
                                                named("Bob"), named("ann"), with_currency};
    const ImportResult result = expect_ok(db.run(import, 1, records));
    EXPECT_EQ(result.imported, 3);
    EXPECT_EQ(result.skipped, 2);

    auto conn = db.lock();
    EXPECT_EQ(scalar_text(*conn,
                          "SELECT group_concat(name || ':' || currency, ',') FROM "
                          "(SELECT * FROM customers ORDER BY id)"),
              "Old:EUR,Ann:EUR,Bob:EUR,Fay:CHF");
    // One entry covers the whole import. Its entity id is 0, since it stands for no single
    // customer.
    EXPECT_EQ(scalar_text(*conn,
                          "SELECT entity_id || '/' || detail FROM activity_log WHERE "
                          "action = 'imported'"),
              "0/3 imported, 2 skipped");
}

TEST_F(CustomersTest, ImportOfNothingNewStillLogs) {
    const ImportResult result =
        expect_ok(db.run(import, 1, std::vector<CustomerInput>{named(" ")}));
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(result.skipped, 1);
    auto conn = db.lock();
    EXPECT_EQ(scalar_text(*conn, "SELECT detail FROM activity_log"), "0 imported, 1 skipped");
}

TEST_F(CustomersTest, FailedImportRollsEverythingBack) {
    // Both records are valid, so the failure comes from the unknown business. Neither a row nor
    // the log entry may stay, and the connection must be out of its transaction, ready for the
    // next call.
    auto failed = db.run(import, 9, std::vector<CustomerInput>{named("Ann"), named("Bob")});
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().text(), "not found");
    EXPECT_EQ(count("SELECT count(*) FROM customers"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM activity_log"), 0);
    EXPECT_FALSE(db.lock()->in_transaction());
}

}  // namespace
}  // namespace tv_db::customers
