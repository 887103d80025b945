/*
 * Drives the customer commands against a database with two businesses and checks replies, stored
 * rows and the activity log. Customers are created through the commands, while documents, payments
 * and expenses are inserted directly with SQL, so a test can choose amounts and states freely. The
 * import tests build on the same fixture: a preview classifies rows without storing them, and a
 * commit of the same rows must agree with it. The last test runs an import beside reads and
 * writes, and depends on holding the import open at a known record while the others are sent.
 */
#include <fmt/format.h>

#include "core_fixture.hpp"
#include "import_hold.hpp"
#include "tv_core/json_text.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/payments.hpp"

namespace core_test {
namespace {

class CustomerCommands : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The currencies differ, so a currency filled in from the wrong business would show.
        business = create_business({{"name", "Acme"}, {"currency", "EUR"}});
        other = create_business({{"name", "Other"}, {"currency", "USD"}});
    }
    // An `in_business` of 0 means the main business; a default argument cannot name the member
    // itself.
    std::int64_t save(json input, json id = nullptr, std::int64_t in_business = 0) {
        return ok("save_customer", {{"business_id", in_business ? in_business : business},
                                    {"id", id},
                                    {"input", input}})
            .get<std::int64_t>();
    }
    std::string refuse(json input, json id = nullptr) {
        return refused("save_customer", {{"business_id", business}, {"id", id}, {"input", input}});
    }
    // The stored row with all its columns, read past the commands. The id must exist, since the
    // first row is taken unchecked.
    json customer(std::int64_t id) {
        return rows("SELECT * FROM customers WHERE id = ?1", {id})[0];
    }
    json list(json search, json archived = nullptr) {
        json names = json::array();
        for (const auto& r :
             ok("list_customers",
                {{"business_id", business}, {"search", search}, {"archived", archived}}))
            names.push_back(r["name"]);
        return names;
    }
    // A document row as the document save leaves it, written directly.
    std::int64_t add_document(std::int64_t customer_id, const char* kind, const char* status,
                              std::int64_t total, std::int64_t paid = 0,
                              std::int64_t credited = 0) {
        // Numbers run "N-1", "N-2" in the order of the calls, and tests look documents up by them.
        // Date and currency are the same for all rows. No payment row is written for `paid`; a
        // test that needs one inserts it.
        exec(
            "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
            "currency, total, paid_total, credited_total) VALUES (?1, ?2, ?3, ?4, ?5, "
            "'2026-01-05', 'EUR', ?6, ?7, ?8)",
            {business, kind, "N-" + std::to_string(++documents), status, customer_id, total, paid,
             credited});
        // The row just inserted has the highest id.
        return count("SELECT MAX(id) FROM documents");
    }
    std::int64_t business = 0;
    std::int64_t other = 0;
    // How many documents the test has added, used to number the next one.
    int documents = 0;
};

TEST_F(CustomerCommands, InputIsCheckedAndCleanedAsStored) {
    const auto id = save({{"name", "  Ann  "},
                          {"email", " ann@example.com "},
                          {"company", "   "},
                          {"currency", " gbp "},
                          {"payment_terms_days", 5},
                          {"tax_exempt", true}});
    const json c = customer(id);
    // Outer spaces are dropped, blank text becomes NULL, the currency is put in upper case, and a
    // missing language becomes "en".
    EXPECT_EQ(c["name"], "Ann");
    EXPECT_EQ(c["email"], "ann@example.com");
    EXPECT_EQ(c["company"], nullptr);
    EXPECT_EQ(c["currency"], "GBP");
    EXPECT_EQ(c["language"], "en");
    EXPECT_EQ(c["payment_terms_days"], 5);
    EXPECT_EQ(c["tax_exempt"], 1);
    // The business's currency when none is given; blank e-mail passes as NULL.
    const json plain = customer(save({{"name", "Bob"}, {"email", "  "}, {"language", " fr "}}));
    EXPECT_EQ(plain["currency"], "EUR");
    EXPECT_EQ(plain["email"], nullptr);
    EXPECT_EQ(plain["language"], "fr");

    const auto log = rows(
        "SELECT entity, entity_id, action, detail FROM activity_log WHERE "
        "entity = 'customer' ORDER BY id");
    ASSERT_EQ(log.size(), 2u);
    // The log keeps the name as it was typed, spaces included, while the customer row holds "Ann".
    EXPECT_EQ(log[0], json({{"entity", "customer"},
                            {"entity_id", id},
                            {"action", "created"},
                            {"detail", "  Ann  "}}));
}

TEST_F(CustomerCommands, RefusalsNameTheProblem) {
    // The euro sign is one character but three bytes in UTF-8, so a check of the byte length alone
    // would let it pass as a currency. A missing name is reported as required, whereas a null one
    // fails while the arguments are read. The refused address is quoted without its outer spaces.
    const std::pair<json, const char*> cases[] = {
        {json::object(), "Customer name is required"},
        {{{"name", " "}}, "Customer name is required"},
        {{{"name", "A"}, {"email", " ann at example.com "}},
         "Invalid email address: ann at example.com"},
        {{{"name", "A"}, {"email", "ann.example.com"}}, "Invalid email address: ann.example.com"},
        {{{"name", "A"}, {"currency", "EURO"}}, "Invalid currency"},
        {{{"name", "A"}, {"currency", "\u20ac"}}, "Invalid currency"},
        {{{"name", "A"}, {"currency", "E1R"}}, "Invalid currency"},
        {{{"name", nullptr}},
         "invalid args `input` for command `save_customer`: invalid type: null, expected a "
         "string"},
        {{{"name", "A"}, {"payment_terms_days", 1.5}},
         "invalid args `input` for command `save_customer`: invalid type: floating point `1.5`, "
         "expected i64"},
        {{{"name", "A"}, {"tax_exempt", nullptr}},
         "invalid args `input` for command `save_customer`: invalid type: null, expected a "
         "boolean"},
    };
    for (const auto& [input, text] : cases)
        EXPECT_EQ(refuse(input), text) << input.dump();
    // A refusal of any of these inputs must leave no row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 0);
    // The input is valid here, so the refusal comes from the unknown business.
    EXPECT_EQ(refused("save_customer",
                      {{"business_id", 99}, {"id", nullptr}, {"input", {{"name", "A"}}}}),
              "not found");
}

TEST_F(CustomerCommands, ChangesStayWithinTheBusiness) {
    const auto id = save({{"name", "Ann"}, {"email", "a@b.c"}});
    EXPECT_EQ(save({{"name", "Ann B"}}, id), id);
    EXPECT_EQ(customer(id)["name"], "Ann B");
    // A save replaces the whole record: the e-mail left out of the change is now NULL, not kept.
    EXPECT_EQ(customer(id)["email"], nullptr);
    EXPECT_EQ(refused("save_customer",
                      {{"business_id", other}, {"id", id}, {"input", {{"name", "Stolen"}}}}),
              "not found");
    EXPECT_EQ(customer(id)["name"], "Ann B");
    // A customer of another business gives the same answer as one that does not exist, so the
    // reply does not tell them apart.
    EXPECT_EQ(refused("get_customer", {{"business_id", other}, {"id", id}}), "not found");
    EXPECT_EQ(refused("get_customer", {{"business_id", business}, {"id", 999}}), "not found");
}

TEST_F(CustomerCommands, BalanceCountsOnlyOpenInvoices) {
    const auto ann = save({{"name", "Ann"}});
    // Leaves 10000 - 2500 - 1000 = 6500 open. The draft, the void invoice and the quote below must
    // add nothing to that.
    const auto sent = add_document(ann, "invoice", "sent", 10000, 2500, 1000);
    add_document(ann, "invoice", "draft", 5000);
    add_document(ann, "invoice", "void", 7000);
    add_document(ann, "quote", "sent", 3000);
    // The payment matches the paid total already on the invoice. Taking it off a second time would
    // give 4000.
    exec(
        "INSERT INTO payments (business_id, document_id, date, amount) VALUES (?1, ?2, "
        "'2026-01-06', 2500)",
        {business, sent});

    const json row = ok("list_customers", {{"business_id", business}})[0];
    EXPECT_EQ(row["balances"], json::parse(R"([{"balance": 6500, "currency": "EUR"}])"));
    // The count takes in the draft and the void invoice, though the balance does not; only the
    // quote is left out.
    EXPECT_EQ(row["invoice_count"], 3);

    const json detail = ok("get_customer", {{"business_id", business}, {"id", ann}});
    // Credits lower the balance but not the total invoiced, so 10000 less 2500 paid is not the
    // 6500 shown.
    EXPECT_EQ(detail["figures"], json::parse(R"([{"balance": 6500, "currency": "EUR",
        "total_invoiced": 10000, "total_paid": 2500}])"));
    EXPECT_EQ(detail["documents"].size(), 4u);
    // The dates are all the same, so the later document comes first and N-1 is last.
    EXPECT_EQ(detail["documents"][0]["number"], "N-4");
    // Stored as "sent"; the shown status is worked out from the part payment.
    EXPECT_EQ(detail["documents"][3]["display_status"], "partial");
    EXPECT_EQ(detail["documents"][3]["balance"], 6500);
    ASSERT_EQ(detail["payments"].size(), 1u);
    EXPECT_EQ(detail["payments"][0]["invoice_number"], "N-1");

    const json bob =
        ok("get_customer", {{"business_id", business}, {"id", save({{"name", "Bob"}})}});
    EXPECT_EQ(bob["documents"], json::array());
    EXPECT_EQ(bob["payments"], json::array());
    // Without documents there is still one entry, with zeros in the customer's currency, rather
    // than an empty list.
    EXPECT_EQ(bob["figures"], json::parse(R"([{"balance": 0, "currency": "EUR",
        "total_invoiced": 0, "total_paid": 0}])"));
}

// The rows of a list with only the members `kept`.
template <std::size_t N>
json picked(const tv_db::JsonRows& rows, const std::string_view (&kept)[N]) {
    json out = json::array();
    for (const json& row : rows) {
        json members = json::object();
        // `at` throws when a row lacks the member, so a name that does not match a column fails
        // the test instead of passing unnoticed.
        for (const std::string_view member : kept)
            members[std::string(member)] = row.at(std::string(member));
        out.push_back(std::move(members));
    }
    return out;
}

// The detail's text is written from three reads; it must be the text of the
// one object they make, whatever the customer's and the documents' texts hold,
// with the documents and payments as their lists give them, of the members the
// detail reads.
TEST_F(CustomerCommands, DetailIsTheTextOfItsParts) {
    // The notes, the company and the payment reference look like members of the reply, to catch a
    // join that mistakes a customer's text for the place where a part belongs.
    const auto ann = save({{"name", "Ann"}, {"notes", "\"documents\":0 and \"payments\":0"}});
    const auto sent = add_document(ann, "invoice", "sent", 10000, 2500);
    add_document(ann, "quote", "sent", 3000);
    // The byte ff occurs in no valid UTF-8 text, and the cast makes SQLite keep it as text all the
    // same. The reply must still be written.
    exec("UPDATE documents SET reference = CAST(x'41ff' AS TEXT) WHERE id = ?1", {sent});
    exec("UPDATE customers SET company = '\"payments\":0' WHERE id = ?1", {ann});
    exec(
        "INSERT INTO payments (business_id, document_id, date, amount, reference) VALUES "
        "(?1, ?2, '2026-01-06', 2500, '\"documents\":0')",
        {business, sent});

    // The customer's own members are taken from the reply itself. Only the two lists are replaced
    // by what the database reads return, so this test proves the lists and the joining, not the
    // customer's fields.
    json expected = ok("get_customer", {{"business_id", business}, {"id", ann}});
    expected.erase("documents");
    expected.erase("payments");
    tv_db::documents::ListFilter filter;
    filter.customer_id = ann;
    const auto documents = state_->db.run(tv_db::documents::list, business, filter);
    const auto payments =
        state_->db.run(tv_db::payments::list, business, std::nullopt, std::nullopt, ann);
    // Both results are dereferenced below, so the test has to stop here if a read failed.
    ASSERT_TRUE(documents.has_value() && payments.has_value());
    ASSERT_EQ(documents->size(), 2u);
    expected["documents"] = picked(*documents, tv_db::documents::CUSTOMER_COLUMNS);
    expected["payments"] = picked(*payments, tv_db::payments::CUSTOMER_COLUMNS);
    const auto reply = call("get_customer", {{"business_id", business}, {"id", ann}});
    ASSERT_TRUE(reply.ok);
    // Compares the text and not the parsed values, so escaping, member order and replaced bytes
    // have to agree as well.
    EXPECT_EQ(reply.text, tv_core::json::to_text_replacing(expected));
}

// Invoices adding up past 2^63 once failed the whole list with "database
// error: integer overflow".
TEST_F(CustomerCommands, TotalsPastWhatAnAmountHoldsFailOnlyThatCustomer) {
    const auto ann = save({{"name", "Ann"}});
    const auto huge = save({{"name", "Huge"}});
    add_document(ann, "invoice", "sent", 10000);
    // Each invoice fits a signed 64-bit integer, but two of 2^62 make 2^63, one more than it can
    // hold.
    constexpr std::int64_t big = std::int64_t{1} << 62;
    add_document(huge, "invoice", "sent", big);
    add_document(huge, "invoice", "sent", big);

    const json listed = ok("list_customers", {{"business_id", business}});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["name"], "Ann");
    EXPECT_EQ(listed[0]["balances"], json::parse(R"([{"balance": 10000, "currency": "EUR"}])"));
    EXPECT_EQ(listed[1]["name"], "Huge");
    // The customer stays in the list with a null balance, so the others can still be shown.
    EXPECT_EQ(listed[1]["balances"], json::parse(R"([{"balance": null, "currency": "EUR"}])"));

    EXPECT_EQ(ok("get_customer", {{"business_id", business}, {"id", ann}})["figures"][0]["balance"],
              10000);
    // The detail is refused as a whole, unlike the list, which only leaves the one balance empty.
    EXPECT_EQ(refused("get_customer", {{"business_id", business}, {"id", huge}}),
              "Amount is too large");
    // The period includes 2026-01-05, the date of both invoices, so the statement has to add them
    // up.
    const json period = {{"customer_id", huge}, {"from", "2026-01-01"}, {"to", "2026-01-31"}};
    EXPECT_EQ(refused("statement_data", {{"business_id", business}, {"args", period}}),
              "Amount is too large");
    // Payments past the bound fail the same way, whatever the balance.
    const auto paid = save({{"name", "Paid"}});
    // Its paid total stays 0, so the balance is a harmless 100 and only the sum of the payments
    // below can go past the bound.
    const auto invoice = add_document(paid, "invoice", "sent", 100, 0, 0);
    for (int i = 0; i < 2; ++i)
        exec(
            "INSERT INTO payments (business_id, document_id, date, amount) VALUES (?1, ?2, "
            "'2026-01-06', ?3)",
            {business, invoice, big});
    EXPECT_EQ(refused("get_customer", {{"business_id", business}, {"id", paid}}),
              "Amount is too large");
}

TEST_F(CustomerCommands, ListSearchesAndSeparatesArchived) {
    // Each customer has a different field filled in, so a search hit shows which field was
    // searched: phone, e-mail or company.
    save({{"name", "bob"}, {"phone", "+44 20 7946"}});
    const auto ann = save({{"name", "Ann"}, {"email", "ann@example.com"}});
    save({{"name", "Carla"}, {"company", "Northwind"}});
    save({{"name", "Elsewhere"}}, nullptr, other);
    // Blank searches list all active customers of this business. The order ignores case, or "bob"
    // would come last.
    for (const json& search : {json(nullptr), json(""), json("  ")})
        EXPECT_EQ(list(search), json({"Ann", "bob", "Carla"})) << search;
    EXPECT_EQ(list("ANN"), json({"Ann"}));
    EXPECT_EQ(list("example.c"), json({"Ann"}));
    EXPECT_EQ(list("7946"), json({"bob"}));
    EXPECT_EQ(list("north"), json({"Carla"}));

    ok("archive_customer", {{"business_id", business}, {"id", ann}, {"archived", true}});
    EXPECT_EQ(list(nullptr), json({"bob", "Carla"}));
    // True lists the archived customers alone, and null means the same as false.
    EXPECT_EQ(list(nullptr, true), json({"Ann"}));
    EXPECT_EQ(list(nullptr, false), json({"bob", "Carla"}));
    // Read before the restore clears it. Reading it as a string also fails if archiving left it
    // NULL.
    const std::string archived_at = customer(ann)["archived_at"].get<std::string>();
    ok("archive_customer", {{"business_id", business}, {"id", ann}, {"archived", false}});
    EXPECT_EQ(customer(ann)["archived_at"], nullptr);
    EXPECT_EQ(list(nullptr, true), json::array());
    EXPECT_FALSE(archived_at.empty());
}

// The list answers with what it shows and a picker hands on, which once was
// every column of ten thousand customers; the file of all customers reads
// every column of the active ones.
TEST_F(CustomerCommands, TheListHoldsWhatItShowsAndTheExportWholeRows) {
    // Website, address and notes are filled in because the list must leave them out and the export
    // must carry them.
    const auto ann = save({{"name", "ann"},
                           {"email", "ann@example.com"},
                           {"website", "ann.example"},
                           {"billing_line1", "1 Main St"},
                           {"shipping_city", "Leeds"},
                           {"notes", "call first"},
                           {"payment_terms_days", 7},
                           {"tax_exempt", true}});
    save({{"name", "Bob"}});
    // Neither the archived customer nor the one of the other business may turn up in the list or
    // in the export.
    const auto gone = save({{"name", "Archived"}});
    ok("archive_customer", {{"business_id", business}, {"id", gone}, {"archived", true}});
    save({{"name", "Elsewhere"}}, nullptr, other);

    const json listed = ok("list_customers", {{"business_id", business}});
    ASSERT_EQ(listed.size(), 2u);
    json members = json::array();
    for (const auto& [member, value] : listed[0].items())
        members.push_back(member);
    // The full set of members is compared, so a column added to the list fails here just as a
    // missing one does.
    EXPECT_EQ(members, json({"archived_at", "balances", "company", "currency", "email", "id",
                             "invoice_count", "language", "name", "payment_terms_days", "phone",
                             "tax_exempt"}));
    EXPECT_EQ(listed[0]["payment_terms_days"], 7);
    EXPECT_EQ(listed[0]["tax_exempt"], 1);
    EXPECT_EQ(listed[0]["currency"], "EUR");

    const json whole = ok("export_customers", {{"business_id", business}});
    ASSERT_EQ(whole.size(), 2u);
    // Equal to the stored row, column for column.
    EXPECT_EQ(whole[0], customer(ann));
    EXPECT_EQ(whole[1]["name"], "Bob");
    EXPECT_EQ(ok("export_customers", {{"business_id", other}}).size(), 1u);
}

TEST_F(CustomerCommands, DeleteIsRefusedWhileAnyDocumentNamesTheCustomer) {
    const auto ann = save({{"name", "Ann"}});
    // Even a void invoice is enough to block the delete.
    add_document(ann, "invoice", "void", 100);
    EXPECT_EQ(refused("delete_customer", {{"business_id", business}, {"id", ann}}),
              "This customer has documents. Archive them instead.");
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE id = ?1", {ann}), 1);

    const auto bob = save({{"name", "Bob"}});
    // An expense, unlike a document, does not stand in the way of deleting the customer it names.
    exec(
        "INSERT INTO expenses (business_id, date, amount, currency, customer_id) VALUES (?1, "
        "'2026-01-01', 100, 'EUR', ?2)",
        {business, bob});
    // Another business cannot delete it.
    EXPECT_EQ(refused("delete_customer", {{"business_id", other}, {"id", bob}}), "not found");
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE id = ?1", {bob}), 1);
    EXPECT_TRUE(ok("delete_customer", {{"business_id", business}, {"id", bob}}).is_null());
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE id = ?1", {bob}), 0);
    // The expense outlives the customer and only loses its link.
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE customer_id IS NULL"), 1);
    EXPECT_EQ(refused("delete_customer", {{"business_id", business}, {"id", 999}}), "not found");
}

// Inherits the two businesses and the helpers. GoogleTest does not run the base class's tests
// again for it.
class CustomerImport : public CustomerCommands {
  protected:
    json preview(json rows) {
        return ok("import_customers_preview", {{"business_id", business}, {"rows", rows}});
    }
    json commit(json rows) {
        return ok("import_customers_commit", {{"business_id", business}, {"rows", rows}});
    }
};

TEST_F(CustomerImport, PreviewClassifiesEachRowAndCommitImportsOnlyTheNewOnes) {
    const auto archived = save({{"name", "Old"}, {"email", "old@example.com"}});
    // An archived customer still counts as known, so a row with its e-mail is a duplicate and is
    // not imported again.
    ok("archive_customer", {{"business_id", business}, {"id", archived}, {"archived", true}});
    const auto nameless = save({{"name", "Walk-in"}});
    const auto with_email = save({{"name", "Has Mail"}, {"email", "has@example.com"}});
    // A row with an e-mail is matched by the e-mail, without regard to case or outer spaces. A row
    // without one is matched by name, and only against entries that have no e-mail either. So
    // "Loner" with an address is new beside the "Loner" without one, while the later "loner"
    // repeats the first.
    const json rows_in = {
        {{"name", "New One"}, {"email", "new@example.com"}},
        {{"name", "Again"}, {"email", " NEW@example.COM "}},
        {{"name", "Back"}, {"email", "Old@Example.com"}},
        {{"name", " walk-IN "}},
        {{"name", "has mail"}},
        {{"name", ""}},
        {{"name", "Bad"}, {"email", "bad-address"}},
        {{"name", "Loner"}},
        {{"name", "Loner"}, {"email", "loner@example.com"}},
        {{"name", "loner"}},
        {{"name", "Back 2"}, {"email", "old@example.com"}},
        {{"name", "Euro Shop"}, {"currency", "EURO"}},
    };
    const auto result = preview(rows_in);
    const std::string dash = "Already in Tallyvane \u2014 will be left as is";
    // Each entry holds row, status, message and existing_id. Row 10 shares its e-mail with row 2
    // but is reported against the stored customer, not as a repeat within the file.
    const json expected = {
        {0, "new", nullptr, nullptr},
        {1, "duplicate_in_file", "Appears earlier in this file", nullptr},
        {2, "duplicate", dash, archived},
        {3, "duplicate", dash, nameless},
        {4, "new", nullptr, nullptr},  // a stored customer with an e-mail is not matched by name
        {5, "invalid", "Customer name is required", nullptr},
        {6, "invalid", "Invalid email address: bad-address", nullptr},
        {7, "new", nullptr, nullptr},
        {8, "new", nullptr, nullptr},
        {9, "duplicate_in_file", "Appears earlier in this file", nullptr},
        {10, "duplicate", dash, archived},
        {11, "invalid", "Invalid currency", nullptr},
    };
    ASSERT_EQ(result.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result[i], json({{"row", expected[i][0]},
                                   {"status", expected[i][1]},
                                   {"message", expected[i][2]},
                                   {"existing_id", expected[i][3]}}));
    }
    // Still the three customers saved above: a preview stores nothing.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 3);
    (void)with_email;

    // Imported are rows 0, 4, 7 and 8. The eight skipped ones are three known customers, two
    // repeats within the file and three invalid rows, which do not stop the rest.
    EXPECT_EQ(commit(rows_in), json({{"imported", 4}, {"skipped", 8}}));
    json names = json::array();
    // `with_email` was the last customer saved before the import, so higher ids are the imported
    // ones, here in file order.
    for (const auto& r : rows("SELECT name FROM customers WHERE id > ?1 ORDER BY id", {with_email}))
        names.push_back(r["name"]);
    EXPECT_EQ(names, json({"New One", "has mail", "Loner", "Loner"}));
    // One log entry covers the whole import, with 0 in place of a customer's id.
    EXPECT_EQ(
        rows("SELECT entity_id, action, detail FROM activity_log WHERE action = 'imported'"),
        json({{{"entity_id", 0}, {"action", "imported"}, {"detail", "4 imported, 8 skipped"}}}));
    // Everything is known now.
    EXPECT_EQ(commit(rows_in), json({{"imported", 0}, {"skipped", 12}}));
}

TEST_F(CustomerImport, PreviewRowsKeepTheirMemberOrder) {
    const auto reply =
        call("import_customers_preview", {{"business_id", business}, {"rows", {{{"name", "A"}}}}});
    ASSERT_TRUE(reply.ok) << reply.text;
    // The raw text is compared because it shows the order in which the members are written, which
    // is not alphabetical.
    EXPECT_EQ(reply.text, R"([{"row":0,"status":"new","message":null,"existing_id":null}])");
    EXPECT_EQ(preview(json::array()), json::array());
    EXPECT_EQ(commit(json::array()), json({{"imported", 0}, {"skipped", 0}}));
    // The empty commit is logged too; the previews are not.
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE action = 'imported'"), 1);
}

TEST_F(CustomerImport, RowsThatDoNotReadRefuseTheWholeList) {
    // In the second and third case a good row comes before the bad one, so the refusal must cover
    // rows that read well on their own.
    const std::pair<json, const char*> cases[] = {
        {{{"name", "A"}}, "invalid type: map, expected a sequence"},
        {{{{"name", "A"}}, {{"name", 5}}}, "invalid type: integer `5`, expected a string"},
        {{{{"name", "A"}}, "B"}, "invalid type: string \"B\", expected struct CustomerInput"},
    };
    for (const auto& [rows_in, detail] : cases) {
        // Preview and commit read their rows alike, and the message differs only in the command's
        // name.
        for (const char* command : {"import_customers_preview", "import_customers_commit"}) {
            EXPECT_EQ(refused(command, {{"business_id", business}, {"rows", rows_in}}),
                      std::string("invalid args `rows` for command `") + command + "`: " + detail);
        }
    }
    // The good rows ahead of a bad one were not stored either. This differs from a row that reads
    // but is invalid, which is merely skipped.
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 0);
    EXPECT_EQ(
        refused("import_customers_commit", {{"business_id", 99}, {"rows", {{{"name", "A"}}}}}),
        "not found");
    EXPECT_EQ(count("SELECT COUNT(*) FROM customers"), 0);
}

TEST_F(CustomerImport, ReadsSentDuringAnImportSeeTheBooksBeforeItAndWritesWaitForIt) {
    // Gives the list something to show, so an empty reply cannot pass for the state before the
    // import.
    save({{"name", "Ann"}});
    // Held at its 51st record, the 50 before inserted and not committed; then
    // it commits, or fails at its 81st, which must leave none of it.
    for (const bool fails : {false, true}) {
        // Each round uses its own names, or the second import's rows would be duplicates of the
        // first's and be skipped.
        const std::string name = fails ? "Broken" : "Whole";
        SCOPED_TRACE(name);
        // Taken anew in each round, since the second starts with what the first one stored.
        const json before = list(nullptr);
        json rows_in = json::array();
        for (int i = 0; i < 100; ++i)
            rows_in.push_back({{"name", fmt::format("{} {}", name, i)}});
        // Index 50 is the 51st record, the one where the import is held.
        rows_in[50]["name"] = "Hold " + name;
        // Index 80 is the 81st record, so this failure comes well after the hold is released.
        if (fails)
            rows_in[80]["name"] = "Fail";
        // Declared outside the block, because the replies are collected after the hold has ended.
        tv_test::Replies replies;
        {
            // The hold lasts until the end of this block. It must be in place before the import is
            // sent, or the import could run past its 51st record.
            tv_test::ImportHold hold(state_->db);
            replies.send("import", "import_customers_commit",
                         {{"business_id", business}, {"rows", rows_in}}, host());
            // Wait for this before sending the read. A read answered before the import had begun
            // would prove nothing.
            ASSERT_TRUE(hold.reached());
            replies.send("read", "list_customers",
                         {{"business_id", business}, {"search", nullptr}, {"archived", nullptr}},
                         host());
            // The reply has to arrive while the import is still held; a read that queued behind it
            // would end in no reply here.
            const auto read = replies.wait("read");
            ASSERT_TRUE(read) << "no reply while the import is held";
            ASSERT_TRUE(read->ok) << read->text;
            json names = json::array();
            for (const auto& r : json::parse(read->text))
                names.push_back(r["name"]);
            // None of the 50 records inserted but not committed may show.
            EXPECT_EQ(names, before);

            replies.send("write", "save_customer",
                         {{"business_id", business},
                          {"id", nullptr},
                          {"input", {{"name", name + " later"}}}},
                         host());
            // The same command as the earlier read, but sent after a write, so it has to wait and
            // see that write.
            replies.send("read after the write", "list_customers",
                         {{"business_id", business}, {"search", nullptr}, {"archived", nullptr}},
                         host());
            // Both wait behind the import, which the hold keeps from ending.
            EXPECT_FALSE(replies.answered("import"));
            EXPECT_FALSE(replies.answered("write"));
            EXPECT_FALSE(replies.answered("read after the write"));
        }
        // The hold is gone by now, so the import runs to its end and the waiting commands follow.
        const auto imported = replies.wait("import");
        const auto written = replies.wait("write");
        const auto read_after = replies.wait("read after the write");
        ASSERT_TRUE(imported && written && read_after);
        // The first read overtook the import; the others were answered in the order they were
        // sent.
        EXPECT_EQ(replies.order(),
                  (std::vector<std::string>{"read", "import", "write", "read after the write"}));
        if (fails) {
            EXPECT_FALSE(imported->ok);
            // The error comes from the record named "Fail".
            EXPECT_EQ(imported->text, "database error: the disk is full");
        } else {
            ASSERT_TRUE(imported->ok) << imported->text;
            EXPECT_EQ(json::parse(imported->text), json({{"imported", 100}, {"skipped", 0}}));
        }
        ASSERT_TRUE(written->ok) << written->text;
        const std::int64_t later = json::parse(written->text).get<std::int64_t>();
        const std::int64_t stored = fails ? 0 : 100;
        // The pattern takes "Whole 0" to "Whole 99" but not "Whole later". Record 50 was renamed,
        // so 99 numbered rows and "Hold Whole" make 100. After the failure the count must be 0,
        // including the 50 rows inserted before the hold.
        EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE name GLOB ?1 || ' [0-9]*' OR "
                        "name = 'Hold ' || ?1",
                        {name}),
                  stored);
        // The write ran after the import, as it was sent.
        EXPECT_EQ(count("SELECT COUNT(*) FROM customers WHERE id > ?1", {later}), 0);
        // The one of the import that committed; the failed one logs nothing.
        EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE action = 'imported'"), 1);
        ASSERT_TRUE(read_after->ok) << read_after->text;
        // The first round goes from 1 customer to 1 + 100 + 1 = 102. The second adds only the
        // later write, which makes 103.
        EXPECT_EQ(json::parse(read_after->text).size(), before.size() + stored + 1);
    }
}

}  // namespace
}  // namespace core_test
