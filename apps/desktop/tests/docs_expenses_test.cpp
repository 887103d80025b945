/*
 * Checks expenses, their categories and the receipt files kept with them, through the commands and
 * then directly in the database and on disk. A save takes its receipt in one of two ways: a source
 * file that is copied into the receipts folder under a new name, or a stored path that must
 * already point into that folder. Rows and files have to stay in step, so the receipt tests look
 * at both after a save, a refusal or a delete. Several expenses may share one file, which makes
 * the order of the deletes matter.
 */
#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "docs_fixture.hpp"
#include "tv_app/commands/docs/expenses.hpp"

namespace docs_test {
namespace {

using Expenses = DocsTest;
using ExpenseCategories = DocsTest;

// Valid as long as the caller passes a valid amount and date. It has no category, vendor or
// receipt; tests add what they are about.
json expense(std::int64_t amount = 1000, const std::string& date = "2025-03-01") {
    return {{"date", date}, {"amount", amount}, {"currency", "EUR"}};
}

// Adds helpers for receipts to the common fixture. Source files are written under outside(), and
// the copies are looked for under files_dir(), so a test can tell the two apart.
class ReceiptsTest : public DocsTest {
  protected:
    // Saves a new expense with the file as its receipt; returns the expense's id.
    std::int64_t save_with_receipt(const fs::path& source, json input = expense()) {
        return ok("save_expense", {{"business_id", business_},
                                   {"input", std::move(input)},
                                   {"receipt_source", source.string()}})
            .get<std::int64_t>();
    }
    // Reads the path from the table rather than from a reply. A null column becomes an empty
    // string, which is how the tests recognise an expense without a receipt. The expense must
    // exist, as the first row is read unchecked.
    std::string receipt_of(std::int64_t expense_id) {
        const json path =
            rows("SELECT receipt_path FROM expenses WHERE id=?1", {expense_id})[0]["receipt_path"];
        return path.is_string() ? path.get<std::string>() : std::string();
    }
    // Leaves receipt_source out, so the receipt is whatever path the input itself carries.
    std::int64_t save_plain(json input) {
        return ok("save_expense", {{"business_id", business_}, {"input", std::move(input)}})
            .get<std::int64_t>();
    }
};

TEST_F(Expenses, ChecksInTheirOrderWriteNothing) {
    struct Case {
        const char* name;
        json input;
        std::string text;
    };
    // Most cases leave later members out or make them wrong as well, which fixes the order of the
    // checks: the amount, then the tax, then the date, the currency and the category. A missing
    // amount counts as zero. The size limit lies at 2^53 - 1, so 2^53 is the first amount refused,
    // and that case has no date either.
    const Case cases[] = {
        {"zero, before the tax and date",
         {{"amount", 0}, {"tax_amount", -1}},
         "Amount must be greater than zero"},
        {"no amount", {{"date", "2025-03-01"}}, "Amount must be greater than zero"},
        {"tax above the amount",
         {{"date", "2025-03-01"}, {"amount", 1000}, {"tax_amount", 1001}},
         "Tax must be between zero and the total amount"},
        {"negative tax",
         {{"date", "2025-03-01"}, {"amount", 1000}, {"tax_amount", -1}},
         "Tax must be between zero and the total amount"},
        {"beyond 2^53 - 1, before the date",
         {{"amount", std::int64_t{1} << 53}, {"tax_amount", 0}},
         "Amount is too large"},
        {"no date", {{"amount", 1000}}, "Invalid date"},
        {"impossible date", expense(1000, "2025-02-30"), "Invalid date"},
        {"a four-letter currency",
         {{"date", "2025-03-01"}, {"amount", 1}, {"currency", "EURO"}},
         "Invalid currency"},
        {"no currency", {{"date", "2025-03-01"}, {"amount", 1}}, "Invalid currency"},
        {"a category no row has",
         {{"date", "2025-03-01"}, {"amount", 1}, {"currency", "EUR"}, {"category_id", 999}},
         "Choose a category"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refused("save_expense", {{"business_id", business_}, {"input", c.input}}),
                  c.text);
    }
    // One count after all the cases is enough, since a row written by any of them would remain.
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
    // Text in place of a number fails while the arguments are read, so the answer describes the
    // type and not the amount.
    EXPECT_EQ(refused("save_expense", {{"business_id", business_}, {"input", {{"amount", "10"}}}}),
              "invalid args `input` for command `save_expense`: invalid type: string \"10\", "
              "expected i64");

    // The upper border of the tax: 1000 of 1000 is accepted, while 1001 was refused above.
    json all_tax = expense(1000);
    all_tax["tax_amount"] = 1000;
    ok("save_expense", {{"business_id", business_}, {"input", all_tax}});
}

TEST_F(Expenses, ValuesAreStoredCleanedAndOnlyInTheirBusiness) {
    json input = expense(1500);
    // The blanks and the lower case are deliberate: the currency is stored in capitals, a vendor
    // of blanks becomes null and the reference loses its outer blanks.
    input.update({{"currency", "eur"},
                  {"vendor", "   "},
                  {"reference", " R-1 "},
                  {"customer_id", customer_},
                  {"description", "Chairs"}});
    const std::int64_t id =
        ok("save_expense", {{"business_id", business_}, {"input", input}}).get<std::int64_t>();
    const json stored = rows("SELECT * FROM expenses WHERE id=?1", {id})[0];
    EXPECT_EQ(stored["currency"], "EUR");
    EXPECT_EQ(stored["vendor"], nullptr);
    EXPECT_EQ(stored["reference"], "R-1");
    EXPECT_EQ(stored["amount"], 1500);

    const std::int64_t other = add_business();
    json changed = expense(99);
    // Tries two ways of missing the row: the right id in another business, then the right business
    // with an id that no row has. Both get the same answer.
    for (const std::int64_t business : {other, business_}) {
        const std::int64_t wrong_id = business == other ? id : id + 1000;
        EXPECT_EQ(refused("save_expense",
                          {{"business_id", business}, {"id", wrong_id}, {"input", changed}}),
                  "not found");
    }
    // An update that matched by id alone would have stored 99 here.
    EXPECT_EQ(rows("SELECT amount FROM expenses WHERE id=?1", {id})[0]["amount"], 1500);
    EXPECT_EQ(refused("delete_expense", {{"business_id", other}, {"id", id}}), "not found");
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses WHERE id=?1", {id}), 1);

    // With the matching business and id the same change goes through and returns the same id.
    EXPECT_EQ(ok("save_expense", {{"business_id", business_}, {"id", id}, {"input", changed}}), id);
    EXPECT_EQ(rows("SELECT amount, vendor FROM expenses WHERE id=?1", {id})[0],
              json({{"amount", 99}, {"vendor", nullptr}}));
}

TEST_F(Expenses, ListByDateCategoryAndSearch) {
    const std::int64_t office =
        ok("save_expense_category", {{"business_id", business_}, {"name", "Office"}})
            .get<std::int64_t>();
    // The description, the vendor and the reference are each filled in on a different expense, so
    // the searches show that all three are looked at.
    json chairs = expense(100, "2025-03-02");
    chairs.update({{"description", "Office chairs"}, {"category_id", office}});
    const std::int64_t e1 =
        ok("save_expense", {{"business_id", business_}, {"input", chairs}}).get<std::int64_t>();
    json fuel = expense(200, "2025-03-05");
    fuel.update({{"vendor", "Fuel_Co"}, {"customer_id", customer_}});
    const std::int64_t e2 =
        ok("save_expense", {{"business_id", business_}, {"input", fuel}}).get<std::int64_t>();
    json rent = expense(300, "2025-03-05");
    rent["reference"] = "RENT-3";
    const std::int64_t e3 =
        ok("save_expense", {{"business_id", business_}, {"input", rent}}).get<std::int64_t>();
    // The same expense in another business; it would turn up in nearly every list below if the
    // business were not part of the query.
    ok("save_expense", {{"business_id", add_business()}, {"input", rent}});

    // Adds the business to its own copy of the arguments and keeps the order of the rows.
    auto ids = [&](json args) {
        args["business_id"] = business_;
        std::vector<std::int64_t> out;
        for (const json& row : ok("list_expenses", args))
            out.push_back(row["id"].get<std::int64_t>());
        return out;
    };
    using Ids = std::vector<std::int64_t>;
    // The newest date comes first, and of the two expenses on 2025-03-05 the one saved later.
    EXPECT_EQ(ids(json::object()), (Ids{e3, e2, e1}));
    EXPECT_EQ(ids({{"search", "office"}}), (Ids{e1}));
    EXPECT_EQ(ids({{"search", " rent-3 "}}), (Ids{e3}));
    // No expense contains a percent sign, yet all are found: it acts as a wildcard that matches
    // any text.
    EXPECT_EQ(ids({{"search", "%"}}), (Ids{e3, e2, e1}));
    EXPECT_EQ(ids({{"search", "  "}}), (Ids{e3, e2, e1}));
    EXPECT_EQ(ids({{"search", "l_c"}}), (Ids{e2}));
    EXPECT_EQ(ids({{"category_id", office}}), (Ids{e1}));
    // A null end leaves the range open on that side.
    EXPECT_EQ(ids({{"from", "2025-03-03"}, {"to", nullptr}}), (Ids{e3, e2}));
    // Both ends are included, so one day can be asked for.
    EXPECT_EQ(ids({{"from", "2025-03-02"}, {"to", "2025-03-02"}}), (Ids{e1}));

    const json listed = ok("list_expenses", {{"business_id", business_}});
    // The rows follow the order above: rent, fuel, chairs. Names come with the row, and an expense
    // without a category has null for it.
    EXPECT_EQ(listed[1]["customer_name"], "Ann");
    EXPECT_EQ(listed[2]["category_name"], "Office");
    EXPECT_EQ(listed[0]["category_name"], nullptr);

    // Deleting the category leaves its expenses without one.
    ok("delete_expense_category", {{"business_id", business_}, {"id", office}});
    // Searching for the description still finds the expense, so deleting the category removed the
    // link and not the row.
    const json after = ok("list_expenses", {{"business_id", business_}, {"search", "chairs"}});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0]["category_id"], nullptr);
    EXPECT_EQ(after[0]["category_name"], nullptr);
}

TEST(ReceiptExtension, IsTheSourcesInLowerCaseOrBin) {
    // Only the last dot of the file name counts, and a name that merely starts with a dot has no
    // extension. A name ending in a dot gives an empty extension, which is not the same as "bin".
    // Letters beyond ASCII are lowered too. The bytes ff and fe never occur in UTF-8, so that
    // extension is replaced as a whole.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Scan.JPG", "jpg"},
        {"scan.PDF", "pdf"},
        {"archive.tar.gz", "gz"},
        {"/home/u/.profile", "bin"},
        {"README", "bin"},
        {"report.", ""},
        {"/home/u/..", "bin"},
        {"/home/u/", "bin"},
        {"Ä.ÉPS", "éps"},
        {"bad.\xff\xfe", "bin"},
        // A backup would read the backslash as a folder separator.
        {"bill.p\\df", "p_df"},
    };
    for (const auto& [source, extension] : cases)
        EXPECT_EQ(commands::docs::receipt_extension(source), extension) << source;
}

TEST_F(ReceiptsTest, ACopyOfTheChosenFileIsKeptUnderANewName) {
    const fs::path source = outside() / "Scan.JPG";
    // The length is given because the content has a zero byte in the middle; without it the string
    // would stop there, and a copy cut short at that byte would go unnoticed.
    write_file(source, std::string("\xff\xd8 receipt\0bytes", 16));
    const std::int64_t id = save_with_receipt(source);
    const std::string rel = receipt_of(id);
    // The name is made of the business's id and thirteen digits, the length of the current time in
    // milliseconds, followed by the lowered extension. Nothing of the source's own name is kept.
    EXPECT_TRUE(std::regex_match(
        rel, std::regex("receipts/" + std::to_string(business_) + "-[0-9]{13}\\.jpg")))
        << rel;
    EXPECT_EQ(read_file(files_dir() / rel), read_file(source));

    write_file(outside() / "notes", "n");
    EXPECT_TRUE(receipt_of(save_with_receipt(outside() / "notes")).ends_with(".bin"));
    // An empty extension still leaves its dot, so the stored name ends in one.
    write_file(outside() / "report.", "r");
    const std::string dotted = receipt_of(save_with_receipt(outside() / "report."));
    EXPECT_TRUE(std::regex_match(dotted, std::regex("receipts/[0-9]+-[0-9]{13}\\."))) << dotted;

    // An empty source is no receipt: the path sent is kept.
    json keep = expense();
    keep["receipt_path"] = rel;
    const std::int64_t kept =
        ok("save_expense", {{"business_id", business_}, {"input", keep}, {"receipt_source", ""}})
            .get<std::int64_t>();
    EXPECT_EQ(receipt_of(kept), rel);
}

TEST_F(ReceiptsTest, AnExistingReceiptIsNeverOverwritten) {
    // No receipt has been saved yet in this test, so the folder is made here before files are put
    // into it.
    fs::create_directories(files_dir() / "receipts");
    using namespace std::chrono;
    // Read from the same kind of clock value that the names are built from: milliseconds since
    // 1970.
    const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::vector<fs::path> taken;
    // Occupies the names for this moment and the 199 milliseconds after it. A save within that
    // time finds its first choice taken and has to pick another name.
    for (int i = 0; i < 200; ++i) {
        taken.push_back(files_dir() / "receipts" /
                        (std::to_string(business_) + "-" + std::to_string(now + i) + ".txt"));
        write_file(taken.back(), "older receipt");
    }
    write_file(outside() / "new.txt", "new receipt");
    const std::string rel = receipt_of(save_with_receipt(outside() / "new.txt"));
    EXPECT_EQ(read_file(files_dir() / rel), "new receipt");
    // Every older file is read again, as an overwritten one would still exist under its name.
    for (const fs::path& path : taken)
        EXPECT_EQ(read_file(path), "older receipt") << path;
}

TEST_F(ReceiptsTest, AFailedCopyIsAFileErrorAndWritesNoRow) {
    EXPECT_EQ(refused("save_expense", {{"business_id", business_},
                                       {"input", expense()},
                                       {"receipt_source", (outside() / "missing.pdf").string()}}),
              "File error: No such file or directory");
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
    // A pipe is refused at once, never waited on until a writer comes.
    const fs::path fifo = outside() / "scan.pdf";
    // If the pipe cannot be made the test stops here, since the next call would then fail for a
    // different reason.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(refused("save_expense", {{"business_id", business_},
                                       {"input", expense()},
                                       {"receipt_source", fifo.string()}}),
              "File error: " + fifo.string() + " is not a regular file");
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);
}

TEST_F(ReceiptsTest, ARefusedOrFailedSaveLeavesNoCopyBehind) {
    write_file(outside() / "a.pdf", "a");
    // One good expense with its receipt comes first: it gives the failed update a row to aim at
    // and the folder one file that must survive.
    const std::int64_t kept = save_with_receipt(outside() / "a.pdf");
    const std::string kept_receipt = receipt_of(kept);
    json bad_category = expense();
    bad_category["category_id"] = 999;
    struct Case {
        const char* name;
        json input;
        json id;
        std::string text;
        const char* source = "a.pdf";
    };
    // The refusals come at different points. The amount, tax and date are checked before the
    // source is touched, which the case with the missing file shows: it reports the amount and not
    // a file error. The category and the unknown id have sources that can be copied, so a copy
    // made for them must be gone again.
    const Case cases[] = {
        {"zero amount", expense(0), nullptr, "Amount must be greater than zero"},
        {"tax above the amount",
         {{"date", "2025-03-01"}, {"amount", 10}, {"tax_amount", 11}},
         nullptr,
         "Tax must be between zero and the total amount"},
        {"impossible date", expense(1000, "2025-02-30"), nullptr, "Invalid date"},
        {"the checks come before the copy", expense(0), nullptr, "Amount must be greater than zero",
         "missing.pdf"},
        {"a failed insert", bad_category, nullptr, "Choose a category"},
        {"a failed update", bad_category, kept, "Choose a category"},
        {"an update of no expense", expense(), kept + 1000, "not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = snapshot();
        EXPECT_EQ(refused("save_expense", {{"business_id", business_},
                                           {"id", c.id},
                                           {"input", c.input},
                                           {"receipt_source", (outside() / c.source).string()}}),
                  c.text);
        EXPECT_EQ(snapshot(), before);
        // The whole folder is listed, so a leftover copy is seen under any name, including a
        // temporary one.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(files_dir() / "receipts"))
            names.push_back("receipts/" + entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{kept_receipt});
    }
    // The failed update had a new source, but the expense still points to its old receipt.
    EXPECT_EQ(receipt_of(kept), kept_receipt);
}

TEST_F(ReceiptsTest, AStoredPathMustLieInTheReceiptsFolder) {
    fs::create_directories(files_dir() / "logos");
    // The logo exists, so the paths leading to it are refused for where they lie and not because
    // the file is missing.
    write_file(files_dir() / "logos" / "business-1-1.png", "logo");
    // The paths leave the folder by their start, by climbing out with "..", by being absolute, or
    // by naming the folder itself instead of a file in it. The last one begins a level too high,
    // as paths are counted from the files folder.
    for (const char* path : {"logos/business-1-1.png", "../tallyvane.db", "/etc/passwd",
                             "receipts/../logos/business-1-1.png", "receipts/", "receipts",
                             "receipts/.", "files/receipts/1-1.pdf"}) {
        SCOPED_TRACE(path);
        json input = expense();
        input["receipt_path"] = path;
        EXPECT_EQ(refused("save_expense", {{"business_id", business_}, {"input", input}}),
                  std::string("File error: ") + path + " is not in the receipts folder");
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);

    // A receipt removed by hand may still be named; blanks are trimmed.
    json input = expense();
    // No such file was ever written here; the place of the path is checked, not the file.
    input["receipt_path"] = " receipts/1-1.pdf ";
    EXPECT_EQ(receipt_of(save_plain(input)), "receipts/1-1.pdf");
    // A path of blanks is stored as null, the same as no receipt.
    input["receipt_path"] = "   ";
    EXPECT_EQ(receipt_of(save_plain(input)), "");
    // Each receipt is stored in one spelling.
    for (const char* alias : {"receipts//1-1.pdf", "receipts/./1-1.pdf"}) {
        input["receipt_path"] = alias;
        EXPECT_EQ(receipt_of(save_plain(input)), "receipts/1-1.pdf") << alias;
    }
    EXPECT_EQ(read_file(files_dir() / "logos" / "business-1-1.png"), "logo");
}

TEST_F(ReceiptsTest, DeletingRemovesAFileNoOtherExpenseUses) {
    write_file(outside() / "r.pdf", "r");
    // Three expenses end up with the same file: the first by copying it, the second by its stored
    // path and the third by a path with a doubled slash.
    const std::int64_t first = save_with_receipt(outside() / "r.pdf");
    const std::string rel = receipt_of(first);
    json shared = expense();
    shared["receipt_path"] = rel;
    const std::int64_t second = save_plain(shared);

    // Another spelling of the same file is still the same receipt.
    shared["receipt_path"] = "receipts//" + fs::path(rel).filename().string();
    const std::int64_t third = save_plain(shared);

    // The file may go only with the last expense that names it. Two users are left after this
    // delete and one after the next. The third is deleted before the second, so the file has to
    // outlast the expense that was saved with the other spelling.
    ok("delete_expense", {{"business_id", business_}, {"id", first}});
    EXPECT_TRUE(fs::exists(files_dir() / rel));
    ok("delete_expense", {{"business_id", business_}, {"id", third}});
    EXPECT_TRUE(fs::exists(files_dir() / rel));
    ok("delete_expense", {{"business_id", business_}, {"id", second}});
    EXPECT_FALSE(fs::exists(files_dir() / rel));
    EXPECT_EQ(count("SELECT COUNT(*) FROM expenses"), 0);

    // A receipt already gone is no error; a row that never was is not found.
    const std::int64_t gone = save_with_receipt(outside() / "r.pdf");
    // The file is taken away behind the program's back, while the row still names it.
    fs::remove(files_dir() / receipt_of(gone));
    ok("delete_expense", {{"business_id", business_}, {"id", gone}});
    EXPECT_EQ(refused("delete_expense", {{"business_id", business_}, {"id", 9999}}), "not found");
}

TEST_F(ReceiptsTest, ClearingOrReplacingKeepsTheOldFile) {
    write_file(outside() / "r.pdf", "r");
    const std::int64_t id = save_with_receipt(outside() / "r.pdf");
    const std::string rel = receipt_of(id);
    // The update sends neither a path nor a source, which clears the column but leaves the copied
    // file on disk. Only deleting the expense, as tested above, removes it.
    json cleared = expense();
    cleared["receipt_path"] = nullptr;
    ok("save_expense",
       {{"business_id", business_}, {"id", id}, {"input", cleared}, {"receipt_source", nullptr}});
    EXPECT_EQ(receipt_of(id), "");
    EXPECT_TRUE(fs::exists(files_dir() / rel));
}

TEST_F(ReceiptsTest, OpenFindsOnlyFilesThatExistUnderTheDataFolder) {
    write_file(outside() / "r.pdf", "r");
    const std::string rel = receipt_of(save_with_receipt(outside() / "r.pdf"));
    // A path that climbs out, an empty one, a missing file and an absolute path all get the same
    // answer. The last names a file that does exist, so it is refused for where it lies.
    for (const std::string& path :
         {std::string("receipts/../../r.pdf"), std::string(""), std::string("receipts/none.pdf"),
          outside().string() + "/r.pdf"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(refused("open_receipt", {{"rel_path", path}}), "Receipt file not found");
    }
    // The test host has no desktop: its opener's own text comes back.
    EXPECT_EQ(refused("open_receipt", {{"rel_path", rel}}), "no window");
}

TEST_F(ExpenseCategories, NamesAreTrimmedListedWithoutCaseAndKeptToTheirBusiness) {
    // Without the categories every new business starts with.
    exec("DELETE FROM expense_categories");
    // A tab counts as a blank too, so nothing is left of this name.
    EXPECT_EQ(refused("save_expense_category", {{"business_id", business_}, {"name", " \t "}}),
              "Category name is required");
    const std::int64_t beta =
        ok("save_expense_category", {{"business_id", business_}, {"name", "  beta "}})
            .get<std::int64_t>();
    // Names need not be unique: the same name is accepted twice, and all four rows are listed.
    ok("save_expense_category", {{"business_id", business_}, {"name", "Alpha"}});
    ok("save_expense_category", {{"business_id", business_}, {"name", "alpha"}});
    ok("save_expense_category", {{"business_id", business_}, {"name", "alpha"}});
    std::vector<std::string> names;
    for (const json& row : ok("list_expense_categories", {{"business_id", business_}}))
        names.push_back(row["name"]);
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(names.back(), "beta");

    const std::int64_t other = add_business();
    // Emptied as well, so the list below can be compared with an empty array and a category of the
    // first business would stand out.
    exec("DELETE FROM expense_categories WHERE business_id=?1", {other});
    EXPECT_EQ(
        refused("save_expense_category", {{"business_id", other}, {"id", beta}, {"name", "X"}}),
        "not found");
    EXPECT_EQ(refused("delete_expense_category", {{"business_id", other}, {"id", beta}}),
              "not found");
    EXPECT_EQ(ok("list_expense_categories", {{"business_id", other}}), json::array());
    // Neither the rename nor the delete from the other business reached the row, and the stored
    // name has lost its blanks.
    EXPECT_EQ(rows("SELECT name FROM expense_categories WHERE id=?1", {beta})[0]["name"], "beta");

    ok("save_expense_category", {{"business_id", business_}, {"id", beta}, {"name", "Gamma"}});
    // Gamma has to come last. An order by character codes would put its capital G before both rows
    // named "alpha", so this shows that case is ignored.
    EXPECT_EQ(ok("list_expense_categories", {{"business_id", business_}}).back(),
              json({{"business_id", business_}, {"id", beta}, {"name", "Gamma"}}));
}

}  // namespace
}  // namespace docs_test
