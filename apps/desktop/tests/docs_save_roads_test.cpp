/*
 * Runs the commands that write documents, recurring profiles, items and expenses with bad or
 * foreign references and expects the same refusal text from each road. Bad data is either sent as
 * input or put straight into the tables with SQL, which stands for rows stored earlier and reaches
 * the checks made when a stored record is copied or issued. Refusals are followed by a look at the
 * database to see that nothing was written. The second fixture adds another business with records
 * of its own, whose ids are then offered to the first business. The last test holds the other
 * side: own, archived and deleted references that must still save.
 */
#include <string>

#include "recurring_fixture.hpp"

// Every road that writes a document is held to the save's checks, and none
// takes a record of another business.
namespace recurring_test {
namespace {

// Adds to the recurring fixture a profile that is due at once and a reader for the outcome of its
// run.
class SaveRoads : public RecurringTest {
  protected:
    // A profile due once today whose template carries the change.
    std::int64_t due_profile(const json& template_change) {
        json input = profile("Hosting", "2025-03-10");
        // The update replaces only the members named in the change and keeps the rest of the
        // template, so an empty object gives an unchanged, valid profile.
        input["template"].update(template_change);
        return save_profile(input);
    }
    std::string run_error(std::int64_t profile_id) {
        // Expects exactly one run with an error text. With no run, several runs or a null error it
        // returns a phrase that equals no expected message, so the caller's comparison fails
        // readably instead of reading a row that is not there.
        const auto runs = run_rows(profile_id);
        return runs.size() == 1 && runs[0]["error"].is_string()
                   ? runs[0]["error"].get<std::string>()
                   : "no single failed run";
    }
};

// Saves a valid profile, spoils its stored template and lets the engine run. The failure must be
// recorded on the occurrence and no invoice made.
TEST_F(SaveRoads, AProfileWhoseTemplateFailsTheChecksFailsItsOccurrence) {
    struct Case {
        const char* name;
        json change;
        std::string text;
    };
    // Every change must hold a currency, because the loop reads that member from a const object,
    // where a missing key is not allowed.
    const Case cases[] = {
        {"four letters", {{"currency", "EURO"}}, "Invalid currency"},
        {"no currency", {{"currency", ""}}, "Invalid currency"},
        {"blanks only", {{"currency", "   "}}, "Invalid currency"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int64_t id = due_profile(json::object());
        // Stored before the profile's save checked the currency.
        exec(
            "UPDATE recurring_profiles SET template=json_set(template, '$.currency', ?2) WHERE "
            "id=?1",
            {id, c.change["currency"].get<std::string>()});
        // The reply counts the invoices issued, so a failed occurrence adds nothing to it and the
        // command itself still succeeds.
        EXPECT_EQ(ok("run_recurring_now"), 0);
        EXPECT_TRUE(invoices(id).empty());
        EXPECT_EQ(run_error(id), c.text);
        // The index stays at 0: a failed occurrence is not passed over as if it had been issued.
        EXPECT_EQ(stored_profile(id)["next_index"], 0);
        // The run command takes no profile id, so a profile left behind would still be due when
        // the next case runs.
        ok("delete_recurring", {{"business_id", business_}, {"id", id}});
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), 0);
}

// The source is saved in order and its currency spoiled afterwards, so the refusal has to come
// from the copying command. The id's name is part of the case because create_credit_note calls it
// invoice_id.
TEST_F(SaveRoads, CopiesOfADocumentAreCheckedAsASaveIs) {
    struct Case {
        const char* command;
        const char* kind;
        const char* id_name;
    };
    const Case cases[] = {
        {"duplicate_document", "invoice", "id"},
        {"convert_quote", "quote", "id"},
        {"create_credit_note", "invoice", "invoice_id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::int64_t id = save(document(c.kind));
        // Stored before the check existed.
        exec("UPDATE documents SET currency='EURO' WHERE id=?1", {id});
        // Taken after the UPDATE, so the spoiled currency is part of the expected state and only a
        // write by the refused command would show.
        const std::string before = snapshot();
        EXPECT_EQ(refused(c.command, {{"business_id", business_}, {c.id_name, id}}),
                  "Invalid currency");
        EXPECT_EQ(snapshot(), before);
    }
}

// An id with leading zeros means the same rate as the plain one: if vat_ is 7, "07" is taxed as 7
// and stored as "7". Each command that stores tax ids is tried in turn.
TEST_F(SaveRoads, ATaxIdIsReadByItsValueOnEveryRoad) {
    const std::string vat = std::to_string(vat_);
    const json stored = json::array({vat});
    json padded = document();
    padded["lines"] = {line("1", "100.00", {"0" + vat})};
    // Reads the first line only, which is enough for the one-line documents used here. The
    // document must have a line, as row 0 is taken unchecked.
    const auto line_taxes = [&](std::int64_t document) {
        return rows("SELECT tax_ids FROM document_lines WHERE document_id=?1",
                    {document})[0]["tax_ids"];
    };

    // The figure is in hundredths: 2000 on a price of 100.00 is a tax of 20 percent. An id that
    // was not recognised would add no tax.
    EXPECT_EQ(ok("calc_document", {{"business_id", business_}, {"input", padded}})["tax_total"],
              2000);
    const std::int64_t invoice = save(padded);
    EXPECT_EQ(line_taxes(invoice), stored);
    EXPECT_EQ(column(invoice, "tax_total"), 2000);

    // Stored that way before ids were read by value.
    const std::int64_t quote = save(document("quote"));
    // Without a WHERE this rewrites the lines of the invoice as well as the quote, so both sources
    // below hold the padded form again even though the invoice was saved with the plain one.
    exec("UPDATE document_lines SET tax_ids=?1", {"[\"0" + vat + "\"]"});
    for (const auto& [command, source] :
         {std::pair{"duplicate_document", invoice}, std::pair{"convert_quote", quote}}) {
        SCOPED_TRACE(command);
        const std::int64_t copy =
            ok(command, {{"business_id", business_}, {"id", source}}).get<std::int64_t>();
        // The copy holds the plain id although its source row does not, so the ids are normalised
        // while copying and not carried over as text.
        EXPECT_EQ(line_taxes(copy), stored);
        EXPECT_EQ(column(copy, "tax_total"), 2000);
    }

    const std::int64_t item =
        ok("save_item",
           {{"business_id", business_},
            {"id", nullptr},
            {"input", {{"name", "Hosting"}, {"unit_price", "10"}, {"tax_ids", {"00" + vat}}}}})
            .get<std::int64_t>();
    EXPECT_EQ(rows("SELECT tax_ids FROM items WHERE id=?1", {item})[0]["tax_ids"], stored);

    // The padded document serves as the whole template, which shows that lines nested in a profile
    // are normalised when the profile is saved.
    json template_input = profile("Hosting", "2025-04-01");
    template_input["template"] = padded;
    const std::int64_t profile_id = save_profile(template_input);
    EXPECT_EQ(stored_profile(profile_id)["template"]["lines"][0]["tax_ids"], stored);
}

// Gives a second business one record of each kind that an input can refer to. All are made through
// the ordinary commands, so they are valid where they belong and only their owner makes them wrong
// for the first business.
class OneBusinessRecords : public SaveRoads {
  protected:
    void SetUp() override {
        SaveRoads::SetUp();
        if (HasFatalFailure())
            return;
        // The order counts: the business comes first, and the customer must exist before the
        // invoice and the profile that name it.
        other_ = add_business("USD");
        zed_ = add_customer(other_, "Zed", "USD");
        their_tax_ = add_tax(other_, "Sales tax", "8", false);
        their_invoice_ = ok("save_document", {{"business_id", other_},
                                              {"id", nullptr},
                                              {"input",
                                               {{"kind", "invoice"},
                                                {"customer_id", zed_},
                                                {"issue_date", "2025-03-10"},
                                                {"currency", "USD"},
                                                {"lines", {line("1", "10.00")}}}}})
                             .get<std::int64_t>();
        their_item_ = ok("save_item", {{"business_id", other_},
                                       {"id", nullptr},
                                       {"input", {{"name", "Their hosting"}, {"unit_price", "5"}}}})
                          .get<std::int64_t>();
        their_category_ = ok("save_expense_category",
                             {{"business_id", other_}, {"id", nullptr}, {"name", "Rent"}})
                              .get<std::int64_t>();
        // The customer and the lines are replaced by ones that fit the other business, since a
        // profile naming another business's customer is refused.
        json theirs = profile("Theirs", "2025-04-01");
        theirs["customer_id"] = zed_;
        theirs["template"]["lines"] = {line("1", "10.00")};
        their_profile_ = save_profile(theirs, nullptr, other_);
    }
    // A valid expense without a customer or category, so a test adds just the link it wants
    // checked.
    json expense() const {
        return {{"date", "2025-03-10"}, {"amount", 1000}, {"tax_amount", 0}, {"currency", "EUR"}};
    }

    // Ids of the other business's records, 0 until SetUp has filled them in.
    std::int64_t other_ = 0;
    std::int64_t zed_ = 0;
    std::int64_t their_tax_ = 0;
    std::int64_t their_invoice_ = 0;
    std::int64_t their_item_ = 0;
    std::int64_t their_category_ = 0;
    std::int64_t their_profile_ = 0;
};

// Each input starts out valid and has one reference changed, so the refusal text can be tied to
// that reference. Ids of the other business and ids that exist nowhere get the same answer, which
// does not reveal that a foreign record exists.
TEST_F(OneBusinessRecords, AnIdOfAnotherBusinessIsRefusedWhereverItIsTaken) {
    const std::string their_tax = std::to_string(their_tax_);
    json document_for_zed = document();
    document_for_zed["customer_id"] = zed_;
    json no_customer = document();
    no_customer["customer_id"] = 9999;
    json their_rate_on_a_line = document();
    // The business's own rate stands first, so a check that stopped at the first id would let the
    // foreign one through.
    their_rate_on_a_line["lines"] = {line("1", "100.00", {std::to_string(vat_), their_tax})};
    json no_rate_at_all = document();
    no_rate_at_all["lines"] = {line("1", "100.00", {"VAT"})};
    json crediting_theirs = document("credit_note");
    crediting_theirs["credit_for_id"] = their_invoice_;
    json crediting_nothing = document("credit_note");
    crediting_nothing["credit_for_id"] = 99999;
    json crediting_a_quote = document("credit_note");
    // This quote belongs to the right business but is the wrong kind to credit. It is saved here,
    // before the snapshots are taken, and so does not count as a change.
    crediting_a_quote["credit_for_id"] = save(document("quote"));
    json their_item_on_a_line = document();
    their_item_on_a_line["lines"][0]["item_id"] = their_item_;
    json no_item_on_a_line = document();
    no_item_on_a_line["lines"][0]["item_id"] = 99999;
    json profile_with_their_item = profile("Mine", "2025-04-01");
    profile_with_their_item["template"]["lines"][0]["item_id"] = their_item_;
    json from_their_profile = document();
    from_their_profile["recurring_profile_id"] = their_profile_;
    json profile_for_zed = profile("Mine", "2025-04-01");
    profile_for_zed["customer_id"] = zed_;
    json profile_with_their_rate = profile("Mine", "2025-04-01");
    profile_with_their_rate["template"]["lines"] = {line("1", "10.00", {their_tax})};
    json expense_for_zed = expense();
    expense_for_zed["customer_id"] = zed_;
    json expense_in_their_category = expense();
    expense_in_their_category["category_id"] = their_category_;
    const json item_with_their_rate = {
        {"name", "Hosting"}, {"unit_price", "10"}, {"tax_ids", {their_tax}}};

    struct Case {
        const char* name;
        const char* command;
        json args;  // besides the business and a null id
        std::string text;
    };
    const Case cases[] = {
        {"a document for their customer",
         "save_document",
         {{"input", document_for_zed}},
         "Choose a customer"},
        {"a customer no row has", "save_document", {{"input", no_customer}}, "Choose a customer"},
        {"their rate on a line",
         "save_document",
         {{"input", their_rate_on_a_line}},
         "Choose a tax rate"},
        {"a rate that is no id", "save_document", {{"input", no_rate_at_all}}, "Choose a tax rate"},
        {"crediting their invoice", "save_document", {{"input", crediting_theirs}}, "not found"},
        {"crediting no document", "save_document", {{"input", crediting_nothing}}, "not found"},
        {"crediting a quote", "save_document", {{"input", crediting_a_quote}}, "not found"},
        {"their item on a line",
         "save_document",
         {{"input", their_item_on_a_line}},
         "Choose an item"},
        {"an item no row has", "save_document", {{"input", no_item_on_a_line}}, "Choose an item"},
        {"linked to their profile", "save_document", {{"input", from_their_profile}}, "not found"},
        {"defaults from their customer",
         "document_defaults",
         {{"kind", "invoice"}, {"customer_id", zed_}},
         "Choose a customer"},
        {"a profile for their customer",
         "save_recurring",
         {{"input", profile_for_zed}},
         "Choose a customer"},
        {"a profile with their rate",
         "save_recurring",
         {{"input", profile_with_their_rate}},
         "Choose a tax rate"},
        {"a profile with their item",
         "save_recurring",
         {{"input", profile_with_their_item}},
         "Choose an item"},
        {"an expense for their customer",
         "save_expense",
         {{"input", expense_for_zed}},
         "Choose a customer"},
        {"an expense in their category",
         "save_expense",
         {{"input", expense_in_their_category}},
         "Choose a category"},
        {"an item with their rate",
         "save_item",
         {{"input", item_with_their_rate}},
         "Choose a tax rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json args = c.args;
        args["business_id"] = business_;
        // A null id asks for a new record, so the refusal cannot come from failing to find the
        // record being edited.
        args["id"] = nullptr;
        // Taken afresh for each case, so that one case which wrote something does not make the
        // later ones fail too.
        const std::string before = snapshot();
        const auto profiles = count("SELECT COUNT(*) FROM recurring_profiles");
        const auto items = count("SELECT COUNT(*) FROM items");
        EXPECT_EQ(refused(c.command, args), c.text);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(count("SELECT COUNT(*) FROM recurring_profiles"), profiles);
        EXPECT_EQ(count("SELECT COUNT(*) FROM items"), items);
    }
}

// The save's check cannot help here, because the customer changes after the profile was stored.
// The engine has to check again when it issues.
TEST_F(OneBusinessRecords, TheEngineNeverIssuesForAnotherBusinesssCustomer) {
    const std::int64_t id = due_profile(json::object());
    // Moved to their customer behind the commands' back.
    exec(
        "UPDATE recurring_profiles SET customer_id=?2, template=json_set(template, "
        "'$.customer_id', ?2) WHERE id=?1",
        {id, zed_});
    EXPECT_EQ(ok("run_recurring_now"), 0);
    EXPECT_TRUE(invoices(id).empty());
    EXPECT_EQ(run_error(id), "Choose a customer");
}

// References that are archived or gone must not block the owner's work, or old documents could no
// longer be edited.
TEST_F(OneBusinessRecords, TheBusinesssOwnRecordsAndDeletedLinksStillSave) {
    const std::int64_t archived = add_tax(business_, "Old", "10", false);
    // The rate is archived before the credit note first uses it, so the save has to accept an
    // archived rate of its own business.
    ok("archive_tax", {{"business_id", business_}, {"id", archived}});
    const std::int64_t invoice = save(document());
    json credit = document("credit_note");
    credit["credit_for_id"] = invoice;
    credit["lines"] = {line("1", "10.00", {std::to_string(archived)})};
    const std::int64_t credit_note = save(credit);
    ok("delete_document", {{"business_id", business_}, {"id", invoice}});
    // The page sends the link back as it read it.
    EXPECT_EQ(save(credit, credit_note), credit_note);
    const std::int64_t item =
        ok("save_item", {{"business_id", business_},
                         {"id", nullptr},
                         {"input", {{"name", "Hosting"}, {"unit_price", "10"}}}})
            .get<std::int64_t>();
    ok("archive_item", {{"business_id", business_}, {"id", item}, {"archived", true}});
    json with_item = document();
    with_item["lines"][0]["item_id"] = item;
    // The document is saved while the arguments are built, and the query then reads its line. The
    // archived item's id must be stored as sent, not dropped.
    EXPECT_EQ(rows("SELECT item_id FROM document_lines WHERE document_id=?1",
                   {save(with_item)})[0]["item_id"],
              item);
    json mine = expense();
    mine["customer_id"] = customer_;
    ok("save_expense", {{"business_id", business_}, {"id", nullptr}, {"input", mine}});
}

}  // namespace
}  // namespace recurring_test
