/*
 * Runs the commands that name, save, open and preview a document, and checks what they leave
 * behind: file names, PDF bytes, folder modes, log rows and page images. Requests go through the
 * base fixture's helpers, or through a handle that records which files it was asked to open. The
 * tests that open a PDF first point XDG_RUNTIME_DIR into their own folder, because the program
 * writes below it. Several tests compare whole PDFs or previews for equality, so they rely on one
 * document rendering to the same bytes each time.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "child_process.hpp"
#include "docs_fixture.hpp"
#include "picture_fixtures.hpp"
#include "png_fixture.hpp"
#include "system_fixture.hpp"
#include "tv_core/base64.hpp"

namespace {

using docs_test::DocsTest;
using system_test::RecordingHandle;
namespace fs = std::filesystem;
using nlohmann::json;
using tv_test::read_file;
using tv_test::write_file;

using tv_test::png_size;

// Uses lstat, so a symbolic link shows its own mode and not its target's. The mask keeps the
// set-id and sticky bits as well, so comparing with 0700 rules those out too. A failed call is
// recorded as a test failure and gives 0.
mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sets an environment variable for one test and puts it back after.
class ScopedEnv {
  public:
    // The old value is copied before set runs, because the pointer from getenv may no longer hold
    // once the environment changes. An empty optional stands for "not set", both for the new value
    // and for the old one.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        set(value);
    }
    // A variable that was not set before is removed again, not left as an empty string. Two guards
    // in one test are undone in reverse order.
    ~ScopedEnv() { set(old_); }

  private:
    void set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Not copied: the name must outlive the object, as the string literals passed here do.
    const char* name_;
    std::optional<std::string> old_;
};

// Adds a recording handle to the documents fixture. It is built on the same state_, so a call
// through it sees the documents saved through the base helpers.
class DocumentOutput : public DocsTest {
  protected:
    void SetUp() override {
        // The base set-up comes first, because the handle is made from its state_.
        DocsTest::SetUp();
        opener_ = std::make_shared<RecordingHandle>(state_);
    }
    // Returns the reply whether it succeeded or not, so the tests can also read a refusal's text;
    // just a command name that nothing handles fails here.
    commands::Reply call_opening(const std::string& name, json args) {
        auto result = tv_test::dispatch_and_wait(name, std::move(args), opener_);
        EXPECT_TRUE(result.handled);
        return result.reply;
    }
    // Keys in extra win over the two set here, as update overwrites.
    json args(std::int64_t id, json extra = json::object()) const {
        json a = {{"business_id", business_}, {"id", id}};
        a.update(extra);
        return a;
    }
    // Adds a new customer on each call and sets the number itself, so the expected file name does
    // not depend on the numbering.
    std::int64_t invoice_for(const std::string& customer_name, const std::string& number) {
        json input = document();
        input["customer_id"] = add_customer(business_, customer_name);
        input["number"] = number;
        return save(input);
    }
    std::shared_ptr<RecordingHandle> opener_;
};

TEST_F(DocumentOutput, SuggestedNames) {
    struct Case {
        const char* customer;
        const char* number;
        const char* name;
    };
    // An ampersand, a comma and a slash each become a hyphen, while letters outside ASCII, spaces
    // and dots stay. "Acme, Inc." keeps its final dot, so the name ends in "..pdf".
    const Case cases[] = {
        {"Acme & Sons", "INV-0007", "Invoice INV-0007 - Acme - Sons.pdf"},
        {"Acme, Inc.", "INV-0008", "Invoice INV-0008 - Acme- Inc..pdf"},
        {"Müller 7/2026", "R 1", "Invoice R 1 - Müller 7-2026.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ok("suggested_pdf_name", args(invoice_for(c.customer, c.number))), c.name);

    // The word for the kind of document follows the document's language, so a German quote starts
    // with "Angebot".
    json quote = document("quote");
    quote["language"] = "de";
    EXPECT_EQ(ok("suggested_pdf_name", args(save(quote))), "Angebot QUO-0001 - Ann.pdf");
}

// Once left the customer off its documents, as if it had none.
TEST_F(DocumentOutput, ACustomerWhoseTotalsPassWhatAnAmountHoldsStillPrints) {
    const std::int64_t id = invoice_for("Huge", "INV-0010");
    const std::int64_t huge = ok("get_document", args(id))["customer_id"];
    // Two totals of 2^62 add up to 2^63, one more than a signed 64-bit integer holds, though each
    // fits by itself.
    constexpr std::int64_t big = std::int64_t{1} << 62;
    // Inserted by SQL, as these totals do not come from any document lines.
    for (const char* number : {"BIG-1", "BIG-2"})
        exec(
            "INSERT INTO documents (business_id, kind, number, status, customer_id, issue_date, "
            "currency, total) VALUES (?1, 'invoice', ?2, 'sent', ?3, '2026-01-01', 'EUR', ?4)",
            {business_, number, huge, big});
    EXPECT_EQ(ok("suggested_pdf_name", args(id)), "Invoice INV-0010 - Huge.pdf");
}

// Past 255 bytes no file system takes the name: Print failed with "File name too long".
TEST_F(DocumentOutput, ALongNameIsCutOnALetterAndStillPrints) {
    // 130 letters of two bytes are 260 bytes, past the limit of 255 before the prefix and the
    // ending are added.
    std::string cyrillic;
    for (int i = 0; i < 130; ++i)
        cyrillic += "Ж";
    const std::int64_t id = invoice_for(cyrillic, "INV-0009");
    const std::string name = ok("suggested_pdf_name", args(id));
    // "Invoice INV-0009 - " is 19 bytes: 116 letters of two bytes fit in 251.
    EXPECT_EQ(name, "Invoice INV-0009 - " + cyrillic.substr(0, 232) + ".pdf");
    ScopedEnv runtime("XDG_RUNTIME_DIR", outside().string());
    // Opening creates the file for real, so this shows that the file system takes the shortened
    // name.
    const auto reply = call_opening("open_document_pdf", args(id));
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(json::parse(reply.text), (outside() / "Tallyvane" / name).string());
    EXPECT_TRUE(read_file(outside() / "Tallyvane" / name).starts_with("%PDF-"));
}

TEST_F(DocumentOutput, AnotherBusinessesDocumentIsNotFoundAndNothingIsWritten) {
    // The document below belongs to the fixture's own business; this second one is the business
    // that asks for it.
    const std::int64_t other = add_business();
    const std::int64_t theirs = save(priced("invoice", "5.00"));
    const fs::path path = outside() / "theirs.pdf";
    ScopedEnv runtime("XDG_RUNTIME_DIR", outside().string());
    // Taken once both businesses and the document exist, so a difference at the end can come just
    // from the refused commands.
    const std::string before = snapshot();
    for (const char* command :
         {"suggested_pdf_name", "save_document_pdf", "open_document_pdf", "preview_document"}) {
        // First a real document under the wrong business, then the right business with an id that
        // does not exist. Both get the same text, so the reply does not give away that the
        // document exists elsewhere.
        const json wrong = {{"business_id", other}, {"id", theirs}, {"path", path.string()}};
        EXPECT_EQ(call_opening(command, wrong).text, "not found") << command;
        const json missing = {
            {"business_id", business_}, {"id", theirs + 99}, {"path", path.string()}};
        EXPECT_EQ(call_opening(command, missing).text, "not found") << command;
    }
    // Not even the folder for opened files may appear: the document has to be looked up before
    // anything is made on disk.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(outside() / "Tallyvane"));
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_EQ(snapshot(), before);
}

// A void invoice owes nothing: its PDF shows the VOID stamp and no amount due,
// in every language.
TEST_F(DocumentOutput, AVoidInvoicePrintsNoAmountDue) {
    struct Case {
        const char* status;
        const char* language;
        std::int64_t paid;
        std::vector<std::string> shown, left_out;
    };
    // Amounts paid are in cents: 2000 paid of €120.00 leaves a balance of €100.00. A void invoice
    // still shows its total of €120.00, but no line that asks for money.
    const Case cases[] = {
        {"sent", "en", 0, {"Amount Due", "€120.00"}, {"VOID", "Balance Due"}},
        {"sent", "en", 2000, {"Amount Due", "Balance Due", "€100.00"}, {"VOID"}},
        {"void", "en", 0, {"VOID", "€120.00"}, {"Amount Due", "Balance Due"}},
        {"void", "de", 0, {"STORNIERT"}, {"Fälliger Betrag", "Offener Betrag"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.language + " paid " + std::to_string(c.paid));
        json input = document();
        input["language"] = c.language;
        // Each invoice is saved as sent first; the void cases then change it through the status
        // command, the way a user would.
        const std::int64_t id = save_with_status(input, "sent");
        if (c.paid > 0)
            pay(id, c.paid);
        if (std::string(c.status) != "sent")
            ok("set_document_status",
               {{"business_id", business_}, {"id", id}, {"status", c.status}});
        const fs::path pdf = outside() / "printed.pdf";
        ok("save_document_pdf", args(id, {{"path", pdf.string()}}));
        // The "-" sends the extracted text to standard output. The PDF itself cannot be searched
        // for these words directly, as its text may be compressed or encoded.
        const auto text = tv_test::run_process({"/usr/bin/pdftotext", pdf.string(), "-"});
        ASSERT_EQ(text.status, 0) << text.err;
        for (const std::string& part : c.shown)
            EXPECT_NE(text.out.find(part), std::string::npos) << part << " in\n" << text.out;
        for (const std::string& part : c.left_out)
            EXPECT_EQ(text.out.find(part), std::string::npos) << part << " in\n" << text.out;
        // The cases share one path, so a file left here could pass for the output of a later save
        // that wrote nothing.
        fs::remove(pdf);
    }
}

TEST_F(DocumentOutput, SavingWritesTheFileAndLogsEachSave) {
    const std::int64_t quote = save(document("quote"));
    const fs::path path = outside() / "quote.pdf";
    // A longer file already at the path: if the save did not cut it off, the old x bytes would
    // follow a shorter PDF and the check for its ending would fail.
    write_file(path, std::string(200000, 'x'));
    EXPECT_EQ(ok("save_document_pdf", args(quote, {{"path", path.string()}})), json(nullptr));
    const std::string first = read_file(path);
    EXPECT_TRUE(first.starts_with("%PDF-"));
    EXPECT_TRUE(first.ends_with("%%EOF\n"));
    EXPECT_EQ(ok("save_document_pdf", args(quote, {{"path", path.string()}})), json(nullptr));
    // The second save gives the same bytes, so the PDF may not carry the moment it was made.
    EXPECT_EQ(read_file(path), first);
    // One row for each of the two saves, equal in all four columns. The entity reads "invoice"
    // although the document is a quote.
    EXPECT_EQ(rows("SELECT entity, entity_id, action, detail FROM activity_log "
                   "WHERE action='pdf_saved'"),
              tv_db::JsonRows(2, {{"entity", "invoice"},
                                  {"entity_id", quote},
                                  {"action", "pdf_saved"},
                                  {"detail", path.string()}}));

    // The parent folder is missing and is not made. The count after it stays at 2, so a failed
    // save leaves no row in the log.
    const fs::path nowhere = outside() / "missing" / "x.pdf";
    EXPECT_EQ(refused("save_document_pdf", args(quote, {{"path", nowhere.string()}})),
              "File error: No such file or directory");
    EXPECT_EQ(count("SELECT COUNT(*) FROM activity_log WHERE action='pdf_saved'"), 2);
}

TEST_F(DocumentOutput, OpeningWritesIntoAPrivateFolderAndOpensTheFile) {
    const std::int64_t id = save(document());
    ScopedEnv runtime("XDG_RUNTIME_DIR", outside().string());
    const auto reply = call_opening("open_document_pdf", args(id));
    ASSERT_TRUE(reply.ok) << reply.text;
    const fs::path folder = outside() / "Tallyvane";
    const fs::path file = folder / "Invoice INV-0001 - Ann.pdf";
    EXPECT_EQ(json::parse(reply.text), file.string());
    // The handle is asked once, with the same path that the reply gives.
    EXPECT_EQ(opener_->opened, std::vector<std::string>{file.string()});
    EXPECT_TRUE(read_file(file).starts_with("%PDF-"));
    // Both modes are exact: the folder is closed to group and others, and so is the file itself.
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(file), 0600u);

    // Again: the same file, replaced.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The folder was just widened to 0750. A real folder of the user's own is not refused for
    // that; its mode is set back to 0700.
    EXPECT_EQ(call_opening("open_document_pdf", args(id)).text, reply.text);
    EXPECT_EQ(mode_of(folder), 0700u);

    // An error from the handle reaches the caller word for word, even though the PDF could be
    // written.
    opener_->fail_with = "no viewer for PDF files";
    EXPECT_EQ(call_opening("open_document_pdf", args(id)).text, "no viewer for PDF files");
}

TEST_F(DocumentOutput, OpeningRefusesAFolderOrFileThatIsNotOurOwn) {
    const std::int64_t id = save(document());
    const fs::path base = outside() / "runtime";
    fs::create_directories(base);
    ScopedEnv runtime("XDG_RUNTIME_DIR", base.string());
    const fs::path folder = base / "Tallyvane";
    const std::string not_private = "File error: " + folder.string() + " is not a private folder";

    // The link leads to a real folder of the same user and is refused all the same, so the check
    // must look at the link and not at what it points to.
    fs::create_directory_symlink(outside(), folder);
    EXPECT_EQ(call_opening("open_document_pdf", args(id)).text, not_private);
    fs::remove(folder);
    write_file(folder, "a file");
    EXPECT_EQ(call_opening("open_document_pdf", args(id)).text, not_private);
    fs::remove(folder);

    // Checked before the loop below, whose calls succeed and do open files.
    EXPECT_TRUE(opener_->opened.empty());

    // A link planted under the next file's name, soft or hard, is never
    // written through: it is removed and a new file made in its place.
    fs::create_directory(folder, base);
    const fs::path target = outside() / "victim.txt";
    const fs::path file = folder / "Invoice INV-0001 - Ann.pdf";
    write_file(target, "keep me");
    // Both kinds are needed: a symbolic link can be told from a file by its type, a hard link
    // cannot.
    for (const bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard link" : "symbolic link");
        if (hard)
            fs::create_hard_link(target, file);
        else
            fs::create_symlink(target, file);
        const auto reply = call_opening("open_document_pdf", args(id));
        ASSERT_TRUE(reply.ok) << reply.text;
        // The target's text shows that nothing was written through the link. A link count of 1
        // shows that the PDF is a new file and no longer shares the target's data.
        EXPECT_EQ(read_file(target), "keep me");
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(fs::hard_link_count(file), 1u);
        EXPECT_TRUE(read_file(file).starts_with("%PDF-"));
        EXPECT_EQ(mode_of(file), 0600u);
        // Frees the name, as creating the next link would throw if something were still there.
        fs::remove(file);
    }
    // A folder in the way is not removed with what it holds.
    fs::create_directories(file / "inside");
    // The command has to fail here, since a folder that is not empty holds the file's name.
    EXPECT_FALSE(call_opening("open_document_pdf", args(id)).ok);
    EXPECT_TRUE(fs::exists(file / "inside"));
}

TEST_F(DocumentOutput, OpeningFallsBackToTmpdirAndMakesIt) {
    const std::int64_t id = save(document());
    // A runtime folder that does not exist is passed over, not created. The TMPDIR path is treated
    // differently: both of its missing levels are made.
    ScopedEnv runtime("XDG_RUNTIME_DIR", (outside() / "not-there").string());
    const fs::path tmp = outside() / "tmp" / "deeper";
    ScopedEnv tmpdir("TMPDIR", tmp.string());
    const auto reply = call_opening("open_document_pdf", args(id));
    ASSERT_TRUE(reply.ok) << reply.text;
    EXPECT_EQ(json::parse(reply.text), (tmp / "Tallyvane" / "Invoice INV-0001 - Ann.pdf").string());
}

TEST_F(DocumentOutput, PreviewGivesAtMostTwentyPagesAtTheirSize) {
    const json one = ok("preview_document", args(save(document())));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(png_size(one[0]), std::make_pair(952, 1347));

    json input = document();
    input["lines"] = json::array();
    // Enough lines for more than twenty pages. The preview then still succeeds and stops at
    // twenty, where a refusal would make ok fail.
    for (int i = 0; i < 800; ++i)
        input["lines"].push_back(line("1", "1.00"));
    const std::int64_t long_one = save(input);
    const json many = ok("preview_document", args(long_one));
    EXPECT_EQ(many.size(), 20u);
}

// The window serves the page images from its own scheme: the reply holds only their
// addresses, so a long document's pages no longer come as one reply of megabytes.
class ServingHandle final : public AppHandle {
  public:
    explicit ServingHandle(std::shared_ptr<state::AppState> state) : state_(std::move(state)) {}
    std::shared_ptr<state::AppState> app_state() const override { return state_; }
    void emit(std::string_view, const nlohmann::json&) override {}
    // A preview has nothing to open or reveal, so both of these answer with an error.
    std::expected<void, std::string> open_with_default(const std::string&) override {
        return std::unexpected(std::string("not here"));
    }
    std::expected<void, std::string> reveal(const fs::path&) override {
        return std::unexpected(std::string("not here"));
    }
    // Returning true is what makes preview_document hand its pages to keep_page_images and not put
    // them into the reply.
    bool serves_page_images() const override { return true; }
    // Each address is made from the count before the page is added, so the first is /kept/0 and
    // the number is also the page's index in kept. Later calls go on counting, as kept is not
    // emptied.
    std::vector<std::string> keep_page_images(
        std::vector<std::vector<std::uint8_t>> pages) override {
        std::vector<std::string> paths;
        for (auto& page : pages) {
            paths.push_back("/kept/" + std::to_string(kept.size()));
            kept.push_back(std::move(page));
        }
        return paths;
    }
    // Public, so that the test can compare the stored bytes with the pages of an ordinary reply.
    std::vector<std::vector<std::uint8_t>> kept;

  private:
    std::shared_ptr<state::AppState> state_;
};

TEST_F(DocumentOutput, AHostThatServesPageImagesIsAnsweredTheirAddresses) {
    json input = document();
    input["lines"] = json::array();
    // Sixty lines run past one page. With several pages the comparison also covers their order,
    // which the ASSERT below makes sure of.
    for (int i = 0; i < 60; ++i)
        input["lines"].push_back(line("1", "1.00"));
    const std::int64_t id = save(input);
    // The same document through the fixture's usual handle, which gets the images inside the
    // reply, serves as the measure for the other way.
    const json in_reply = ok("preview_document", args(id));
    ASSERT_GT(in_reply.size(), 1u);

    auto host = std::make_shared<ServingHandle>(state_);
    const auto served = tv_test::dispatch_and_wait("preview_document", args(id), host);
    ASSERT_TRUE(served.handled);
    ASSERT_TRUE(served.reply.ok) << served.reply.text;
    json addresses = json::array();
    for (std::size_t page = 0; page < in_reply.size(); ++page)
        addresses.push_back("/kept/" + std::to_string(page));
    EXPECT_EQ(json::parse(served.reply.text), addresses);
    ASSERT_EQ(host->kept.size(), in_reply.size());
    for (std::size_t page = 0; page < in_reply.size(); ++page) {
        SCOPED_TRACE(page);
        // Rebuilds the data URL from the raw bytes the host was given, so equality means both ways
        // carry the same image for the same page.
        std::string data_url = "data:image/png;base64,";
        tv_core::append_base64(
            data_url, std::string_view(reinterpret_cast<const char*>(host->kept[page].data()),
                                       host->kept[page].size()));
        EXPECT_EQ(data_url, in_reply[page].get<std::string>());
    }
}

// A stored logo that cannot be drawn once crashed every preview and PDF (a
// picture 40000 pixels wide), cost gigabytes per render (30000 x 30000, or an
// SVG holding 20000 x 20000 or much text), 41 s per preview (an SVG path of
// 20,000 crossing points), or failed them all (a text file): each is now
// drawn as no logo.
TEST_F(DocumentOutput, AStoredLogoThatCannotBeDrawnIsLeftOut) {
    // The PDF and preview made before any logo is set are the measure for all the cases below.
    const std::int64_t id = save(document());
    const fs::path pdf = outside() / "out.pdf";
    ok("save_document_pdf", args(id, {{"path", pdf.string()}}));
    const std::string without = read_file(pdf);
    const json preview_without = ok("preview_document", args(id));

    // Each entry goes wrong in its own way: by width, by area, by not being a picture, by file
    // size (one byte over 5 MiB), or by what an SVG holds.
    const std::pair<const char*, std::string> stored[] = {
        {"wide.png", tv_test::png_file(40000, 1, 1)},
        {"huge.png", tv_test::png_file(30000, 30000, 1)},
        {"fake.png", "not a picture"},
        {"big.png", tv_test::small_png_of_size(5 * 1024 * 1024 + 1)},
        {"holds-huge.svg", tv_test::svg_holding(tv_test::png_file(20000, 20000, 1))},
        {"much-text.svg", "<svg xmlns='http://www.w3.org/2000/svg'><text y='9'>" +
                              std::string(20000, 'A') + "</text></svg>"},
        {"tangled.svg", tv_test::tangled_svg()},
    };
    fs::create_directories(files_dir() / "logos");
    for (const auto& [name, bytes] : stored) {
        SCOPED_TRACE(name);
        // The file and its database path are written directly, so the picture is stored whatever
        // it holds. The path in the database is relative to files_dir().
        write_file(files_dir() / "logos" / name, bytes);
        exec("UPDATE businesses SET logo_path = ?1 WHERE id = ?2",
             {std::string("logos/") + name, business_});
        ok("save_document_pdf", args(id, {{"path", pdf.string()}}));
        // Equal bytes mean more than a successful save: the logo that was left out leaves no gap
        // or placeholder either.
        EXPECT_EQ(read_file(pdf), without);
        EXPECT_EQ(ok("preview_document", args(id)), preview_without);
    }

    // A usable one is drawn, an animation (which once ended every render) as its first
    // frame, an SVG that draws within the bounds as paths in the PDF, not as a picture.
    struct Usable {
        const char* name;
        std::string bytes;
        bool vector;
    };
    const Usable usable[] = {
        {"good.png", tv_test::small_png(), false},
        {"moving.webp", tv_test::animated_webp(8, 4, 3), false},
        {"shapes.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='20'><rect width='20' "
         "height='20' fill='#0f766e'/><circle cx='40' cy='10' r='9' fill='#f59e0b'/></svg>",
         true},
    };
    for (const Usable& u : usable) {
        SCOPED_TRACE(u.name);
        write_file(files_dir() / "logos" / u.name, u.bytes);
        exec("UPDATE businesses SET logo_path = ?1 WHERE id = ?2",
             {std::string("logos/") + u.name, business_});
        ok("save_document_pdf", args(id, {{"path", pdf.string()}}));
        const std::string with = read_file(pdf);
        // Needed along with the next check: a PDF whose SVG logo was dropped would hold no image
        // either, and would pass for one drawn as paths.
        EXPECT_NE(with, without);
        // Pictures made of pixels are stored in a PDF as objects of subtype Image, so finding none
        // means the logo was drawn as paths. That must hold for the SVG and must not for the other
        // two.
        EXPECT_EQ(with.find("/Subtype /Image") == std::string::npos, u.vector);
        EXPECT_NE(ok("preview_document", args(id)), preview_without);
    }
}

}  // namespace
