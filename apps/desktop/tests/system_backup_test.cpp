/*
 * Exercises the backup settings and the backup archives end to end, mostly by sending commands and
 * comparing the exact reply text, the stored settings row and the files on disk. The settings
 * tests plant a raw JSON row or save one through a command, then read it back; the archive tests
 * run a backup, open the zip and look at what is left in the backup folder and the temporary
 * folder. The tests share the fixture's folders, where outside() stands for places beyond the data
 * folder. The last test drives a separate executable and is compiled in only when its path is
 * defined.
 */
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>

#include "child_process.hpp"
#include "system_fixture.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_app/services/backup.hpp"
#include "tv_app/services/backup_config.hpp"
#include "tv_app/services/workers.hpp"
#include "tv_core/timestamp.hpp"

namespace system_test {
namespace {

using services::BackupConfig;

// The exact stored text of a default-constructed config. It is compared byte for byte, so moving a
// field fails a test even though the JSON would still mean the same.
constexpr const char* DEFAULT_STORED =
    R"({"enabled":false,"folder":"","frequency":"daily","keep":14,"last_run_at":null,"last_path":null,"last_error":null})";

class BackupConfigTest : public SystemTest {};

// One bad field discards the whole record, including the good fields beside it: keep -3 next to
// enabled true and folder /b reads as the plain default, not as a mix. Missing fields take their
// defaults, and an unknown key such as "Keep" changes nothing, so the last case still has the
// default keep.
TEST_F(BackupConfigTest, StoredValuesReadWholeOrAsTheDefault) {
    struct Case {
        // Null stands for no row at all, which differs from a row holding text that does not
        // parse.
        const char* stored;
        BackupConfig expected;
    };
    BackupConfig partial;
    partial.enabled = true;
    partial.folder = "/b";
    partial.last_error = "boom";
    const Case cases[] = {
        {nullptr, BackupConfig{}},
        {"not json", BackupConfig{}},
        {"[true, \"/b\"]", BackupConfig{}},
        {R"({"enabled":true,"folder":"/b","keep":-3})", BackupConfig{}},
        {R"({"enabled":true,"folder":"/b","keep":2.5})", BackupConfig{}},
        {R"({"enabled":"yes","folder":"/b"})", BackupConfig{}},
        {R"({"enabled":true,"folder":"/b","last_error":"boom","Keep":1})", partial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no row");
        // Removes the row of the case before, so that the null case really has nothing to read.
        exec("DELETE FROM settings");
        if (c.stored)
            store_backup_setting(c.stored);
        EXPECT_EQ(state_->db.run(services::load_backup_config), c.expected);
    }
}

TEST_F(BackupConfigTest, DefaultRecordIsStoredInDeclaredOrder) {
    ASSERT_TRUE(state_->db.run(services::store_backup_config, BackupConfig{}));
    EXPECT_EQ(stored_backup_setting(), DEFAULT_STORED);
}

// A refused save must leave the row byte for byte as it was. An accepted one replaces what the
// user sets but carries over last_run_at, last_path and last_error from the stored row.
TEST_F(BackupConfigTest, SavingRefusesAKeepOutOfRangeAndKeepsTheSchedulersFields) {
    const std::string before =
        R"({"enabled":false,"folder":"","frequency":"daily","keep":14,"last_run_at":"2026-03-07T09:00:00+00:00","last_path":"/old.zip","last_error":null})";
    store_backup_setting(before);
    // 0 and 366 lie one step outside the two ends of the range, and 1000 lies well beyond it.
    for (std::uint64_t given : {0, 366, 1000}) {
        const std::string text = refused(
            "save_backup_config",
            {{"config", {{"enabled", true}, {"folder", outside().string()}, {"keep", given}}}});
        EXPECT_EQ(text, "Enter a whole number from 1 to 365") << given;
        EXPECT_EQ(stored_backup_setting(), before) << given;
    }
    // Both ends of the range are accepted. The second pass saves over the row the first one wrote,
    // so the scheduler's fields have to survive two saves in a row.
    for (std::uint64_t stored : {1, 365}) {
        const std::uint64_t given = stored;
        // The three last_ values sent here are made up on purpose. The row expected below still
        // has the 09:00 run, /old.zip and a null error, which shows that the caller cannot
        // overwrite them.
        ok("save_backup_config", {{"config",
                                   {{"enabled", true},
                                    {"folder", outside().string()},
                                    {"frequency", "monthly"},
                                    {"keep", given},
                                    {"last_run_at", nullptr},
                                    {"last_path", "/elsewhere.zip"},
                                    {"last_error", "made up"}}}});
        EXPECT_EQ(
            stored_backup_setting(),
            R"({"enabled":true,"folder":")" + outside().string() +
                R"(","frequency":"monthly","keep":)" + std::to_string(stored) +
                R"(,"last_run_at":"2026-03-07T09:00:00+00:00","last_path":"/old.zip","last_error":null})");
    }
}

// The folder is checked only while backups are enabled: the missing folder is refused with enabled
// true and accepted with enabled false. A plain file does not count as a folder, but a link to a
// folder does.
TEST_F(BackupConfigTest, EnabledNeedsAnExistingFolder) {
    write_file(outside() / "plain.txt", "x");
    fs::create_directories(outside() / "real");
    fs::create_symlink(outside() / "real", outside() / "link");
    struct Case {
        json config;
        bool accepted;
    };
    const Case cases[] = {
        {{{"enabled", true}, {"folder", ""}}, false},
        {{{"enabled", true}}, false},
        {{{"enabled", true}, {"folder", (outside() / "missing").string()}}, false},
        {{{"enabled", true}, {"folder", (outside() / "plain.txt").string()}}, false},
        {{{"enabled", true}, {"folder", (outside() / "link").string()}}, true},
        {{{"enabled", false}, {"folder", ""}}, true},
        {{{"enabled", false}, {"folder", (outside() / "missing").string()}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config.dump());
        // Without a row beforehand, the check after a refusal shows that the refused save wrote
        // nothing.
        exec("DELETE FROM settings");
        auto reply = call("save_backup_config", {{"config", c.config}});
        EXPECT_EQ(reply.ok, c.accepted) << reply.text;
        if (!c.accepted) {
            EXPECT_EQ(reply.text, "Choose a folder that exists for scheduled backups");
            EXPECT_EQ(stored_backup_setting(), "");
        }
    }
}

// These values fail while the argument is being read, before the rules on its content apply. That
// is why keep -1 gets the "invalid args" text here, while keep 0 reaches the message about 1 to
// 365.
TEST_F(BackupConfigTest, ArgumentBreakingTheRulesIsRefusedByTheReader) {
    for (const json& config : {json(5), json{{"keep", -1}}, json{{"folder", 3}}}) {
        const std::string text = refused("save_backup_config", {{"config", config}});
        EXPECT_TRUE(text.starts_with("invalid args `config` for command `save_backup_config`: "))
            << text;
    }
    // When the argument is not an object at all, the text must also name the type that was
    // expected.
    EXPECT_NE(refused("save_backup_config", {{"config", 5}}).find("struct BackupConfig"),
              std::string::npos);
}

// The reply lists its keys in byte order, so last_error comes before last_path and last_run_at.
// The stored row uses the declared order instead, and the two texts cannot be compared with each
// other.
TEST_F(BackupConfigTest, GetBackupConfigGivesSettingsAndArchivesInByteOrder) {
    EXPECT_EQ(
        call("get_backup_config", json::object()).text,
        R"({"backups":[],"config":{"enabled":false,"folder":"","frequency":"daily","keep":14,"last_error":null,"last_path":null,"last_run_at":null}})");

    // A configured folder that does not exist gives an empty list and not an error, so the
    // settings can still be shown.
    store_backup_setting(R"({"enabled":false,"folder":")" + (outside() / "none").string() + "\"}");
    EXPECT_EQ(ok("get_backup_config")["backups"], json::array());

    fs::create_directories(backups_dir());
    write_file(backups_dir() / "Tallyvane-backup-2026-01-02_080000.zip", "abc");
    store_backup_setting(R"({"folder":")" + backups_dir().string() + "\"}");
    // The size is in bytes: 3 for the content "abc".
    EXPECT_EQ(ok("get_backup_config")["backups"],
              json::parse(R"([{"name":"Tallyvane-backup-2026-01-02_080000.zip","path":")" +
                          (backups_dir() / "Tallyvane-backup-2026-01-02_080000.zip").string() +
                          R"(","size":3}])"));
}

class BackupArchiveTest : public SystemTest {
  protected:
    // A write posted to the calling worker behind the commands already there.
    void exec_later_on_worker(std::string sql) {
        // The lambda owns its copy of the text because it can run after this function has
        // returned. It also uses the fixture through this, so a test has to wait for later work on
        // the worker before it ends.
        services::calling_worker().post([this, sql = std::move(sql)] { exec(sql); });
    }
    // A successful backup_now replies with the archive's path as a JSON string. The call goes
    // through ok(), so this helper is for backups that are expected to succeed.
    fs::path backup_into(const fs::path& folder) {
        return ok("backup_now", {{"folder", folder.string()}}).get<std::string>();
    }
};

TEST_F(BackupArchiveTest, ArchiveHoldsManifestDatabaseAndFilesInTheFixedEntryForm) {
    // Fixes the process to UTC, and tzset makes the C library take up the change. The setting
    // holds for the whole process, so it is removed again at the end of the test.
    setenv("TZ", "UTC0", 1);
    tzset();
    add_business("Acme");
    fs::create_directories(files_dir() / "receipts" / "2026");
    // The expected names below have no entry for this folder: only files become entries, and a
    // folder shows up just as part of a file's path.
    fs::create_directories(files_dir() / "empty");
    write_file(files_dir() / "receipts" / "2026" / "r1.pdf", "%PDF receipt");
    write_file(files_dir() / "logo-1.png", std::string(100000, 'p'));
    // The file is 0600 on disk while its entry must say 0644, which shows that the mode in the
    // archive is fixed and not copied from the file.
    chmod((files_dir() / "logo-1.png").c_str(), 0600);

    const fs::path archive = backup_into(backups_dir());
    EXPECT_EQ(archive.parent_path(), backups_dir());
    const std::string name = archive.filename().string();
    // 38 is 17 characters of prefix, 17 of stamp such as 2026-01-02_080000, and 4 of ".zip". A
    // name with a counter after the stamp would be longer.
    EXPECT_TRUE(name.starts_with("Tallyvane-backup-") && name.ends_with(".zip") &&
                name.size() == 38)
        << name;

    const json listing = zip_listing(archive);
    EXPECT_TRUE(listing["bad"].is_null());
    std::vector<std::string> names;
    for (const auto& e : listing["entries"]) {
        names.push_back(e["name"]);
        // 1 January 1980 is the earliest date a zip entry can hold. With it fixed, file times do
        // not reach the archive.
        EXPECT_EQ(e["date_time"], json::parse("[1980,1,1,0,0,0]")) << e["name"];
        // Method 8 is deflate.
        EXPECT_EQ(e["method"], 8) << e["name"];
        EXPECT_EQ(e["mode"], 0100644) << e["name"];
        // System 3 is Unix, which tells unzip programs to read the mode above as Unix permissions.
        EXPECT_EQ(e["system"], 3) << e["name"];
        EXPECT_FALSE(e["zip64"].get<bool>()) << e["name"];
    }
    // Stops the test here if entries are missing, because the indexing and begin() + 2 below need
    // at least two.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "manifest.json");
    EXPECT_EQ(names[1], "tallyvane.db");
    // Only the first two places are fixed. The rest come from a folder walk, whose order the file
    // system decides, so they are sorted before comparing.
    std::sort(names.begin() + 2, names.end());
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              (std::vector<std::string>{"files/logo-1.png", "files/receipts/2026/r1.pdf"}));
    EXPECT_EQ(zip_member(archive, "files/receipts/2026/r1.pdf"), "%PDF receipt");

    const json manifest = json::parse(listing["manifest"].get<std::string>());
    // The raw text is kept beside the parsed manifest because parsing would lose the key order
    // that the next checks rely on.
    const std::string text = listing["manifest"];
    EXPECT_TRUE(text.starts_with(R"({"app":"Tallyvane","created_at":")")) << text;
    EXPECT_TRUE(text.ends_with(R"(+00:00","version":"1.0.1"})")) << text;
    EXPECT_TRUE(tv_core::timestamp::parse(manifest["created_at"].get<std::string>()));

    // The database entry is a complete database of the live data.
    const fs::path copy = outside() / "copy.db";
    // The copy has no log file beside it, so the business has to be in the database file itself
    // for the query to find it.
    write_file(copy, zip_member(archive, "tallyvane.db"));
    EXPECT_EQ(python("import sqlite3, sys\nprint(sqlite3.connect(sys.argv[1]).execute("
                     "'select name from businesses').fetchone()[0])",
                     {copy.string()}),
              "Acme\n");

    // Nothing is left behind in the temporary folder, and nothing but the archive in the folder.
    EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
    EXPECT_EQ(names_in(backups_dir()), std::vector<std::string>{name});
    unsetenv("TZ");
    tzset();
}

// A missing files folder is no error: the archive then has just the manifest and the database.
TEST_F(BackupArchiveTest, DataFolderWithoutFilesGivesTwoEntries) {
    fs::remove_all(files_dir());
    const json listing = zip_listing(backup_into(backups_dir()));
    ASSERT_EQ(listing["entries"].size(), 2u);
}

TEST_F(BackupArchiveTest, LinksToParentFoldersDoNotMakeTheWalkEndless) {
    fs::create_directories(files_dir() / "logos");
    write_file(files_dir() / "logos" / "a.png", "a");
    // Following this link blindly would give logos/loop/logos/loop and so on without end. The
    // count of exactly 1 also rules out the same file being stored again under a longer path.
    fs::create_symlink(files_dir(), files_dir() / "logos" / "loop");
    const json listing = zip_listing(backup_into(backups_dir()));
    std::vector<std::string> names;
    for (const auto& e : listing["entries"])
        names.push_back(e["name"]);
    EXPECT_EQ(std::count(names.begin(), names.end(), "files/logos/a.png"), 1);
}

// Three outcomes are checked together. Links to places outside the backup are followed and stored
// under the link's own path, links that lead back into it add no second copy of a folder, and
// links to nothing are passed over without failing the backup.
TEST_F(BackupArchiveTest, LinksAreFollowedUnlessTheyLeadBackIntoTheBackup) {
    fs::create_directories(files_dir() / "logos");
    write_file(files_dir() / "logos" / "a.png", "a");
    write_file(outside() / "secret.txt", "kept elsewhere");
    // Receipts the user keeps on another folder, linked in at files/receipts and below it.
    fs::create_directories(outside() / "receipts");
    write_file(outside() / "receipts" / "r1.pdf", "r1");
    fs::create_directories(outside() / "2026");
    write_file(outside() / "2026" / "r2.pdf", "r2");
    fs::create_directory_symlink(outside() / "receipts", files_dir() / "receipts");
    // A link inside a linked folder, so r2.pdf is reached through two links. Its entry is
    // files/receipts/2026/r2.pdf, with no trace of where it really lies.
    fs::create_directory_symlink(outside() / "2026", outside() / "receipts" / "2026");
    // The root contains the data folder itself, so walking it would come back to files/. No entry
    // below files/root is expected.
    fs::create_symlink("/", files_dir() / "root");
    fs::create_symlink(outside() / "secret.txt", files_dir() / "secret.txt");
    // No row in the database names these two dangling links, so they are skipped. A missing file
    // that a row does name makes the backup fail, as the next test shows.
    fs::create_symlink(outside() / "gone", files_dir() / "dangling");
    fs::create_symlink(files_dir() / "gone", files_dir() / "dangling-inside");
    fs::create_directories(data_dir() / "extra");
    write_file(data_dir() / "extra" / "b.txt", "b");
    // A relative link is resolved from the folder it lies in, so this one reaches extra beside
    // files/. That is in the data folder but not in files/, so b.txt is stored as
    // files/inner/b.txt.
    fs::create_symlink("../extra", files_dir() / "inner");
    // A link to a single file is stored as a file of its own even when its target is already in
    // the archive. A link to a folder of files/, like also-logos below, is left out.
    fs::create_symlink("logos/a.png", files_dir() / "same.png");
    // Into the folder the archive is written to, and to a folder of files/ itself.
    fs::create_directories(backups_dir());
    // Following this one would make the backup pack the folder it is writing into, its own
    // unfinished archive included.
    fs::create_directory_symlink(backups_dir(), files_dir() / "backups");
    fs::create_directory_symlink(files_dir() / "logos", files_dir() / "also-logos");

    const json listing = zip_listing(backup_into(backups_dir()));
    std::vector<std::string> names;
    for (const auto& e : listing["entries"])
        names.push_back(e["name"]);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "files/inner/b.txt", "files/logos/a.png", "files/receipts/2026/r2.pdf",
                         "files/receipts/r1.pdf", "files/same.png", "files/secret.txt",
                         "manifest.json", "tallyvane.db"}));
}

// Logos and receipts named in the database must be readable, or the backup is refused with a
// count, one example and the reason. Each case breaks one thing, checks that nothing was left
// behind, and then repairs it for the next case.
TEST_F(BackupArchiveTest, ABackupHoldsEveryFileTheBooksNameOrSaysWhichItCouldNotRead) {
    exec("INSERT INTO businesses (name, logo_path) VALUES ('Logo Co', 'logos/logo-1.png')");
    // The highest id is that of the business just inserted.
    const auto business = count("SELECT max(id) FROM businesses");
    // Adds an expense that names a receipt by its path relative to files/, the same form the
    // refusal text shows.
    const auto receipt = [&](const std::string& path) {
        exec(
            "INSERT INTO expenses (business_id, date, amount, currency, receipt_path) "
            "VALUES (?1, '2026-01-01', 100, 'EUR', ?2)",
            {business, path});
    };
    fs::create_directories(files_dir() / "logos");
    write_file(files_dir() / "logos" / "logo-1.png", "logo");
    const fs::path elsewhere = outside() / "receipts";
    fs::create_directories(elsewhere / "2026");
    for (int i = 1; i <= 3; ++i) {
        write_file(elsewhere / "2026" / ("r" + std::to_string(i) + ".pdf"), "receipt");
        receipt("receipts/2026/r" + std::to_string(i) + ".pdf");
    }
    // The receipts are reached only through this link, so the backup that follows shows that
    // linked files count as present.
    fs::create_directory_symlink(elsewhere, files_dir() / "receipts");
    EXPECT_TRUE(fs::is_regular_file(backup_into(backups_dir())));

    struct Case {
        const char* name;
        std::function<void()> change;
        std::string text;
    };
    const std::string such_as = "The backup could not read ";
    // The wording follows what is missing: receipts alone give "3 receipts" or "1 receipt", while
    // a logo together with a receipt gives "2 files".
    const Case cases[] = {
        {"a link that leads nowhere",
         [&] {
             // This removes the link and not its target, so the receipts in elsewhere are still
             // there for later cases. All three paths break at once, hence the count of 3.
             fs::remove(files_dir() / "receipts");
             fs::create_directory_symlink(outside() / "unplugged", files_dir() / "receipts");
         },
         such_as + "3 receipts, such as receipts/2026/r1.pdf: No such file or directory"},
        {"a receipt deleted by hand", [&] { fs::remove(elsewhere / "2026" / "r2.pdf"); },
         such_as + "1 receipt, such as receipts/2026/r2.pdf: No such file or directory"},
        {"a logo and a receipt",
         [&] {
             fs::remove(elsewhere / "2026" / "r2.pdf");
             fs::remove(files_dir() / "logos" / "logo-1.png");
         },
         such_as + "2 files, such as logos/logo-1.png: No such file or directory"},
        {"a folder where the receipt belongs",
         [&] {
             fs::remove(elsewhere / "2026" / "r3.pdf");
             // The path exists but is a folder, so there is no system error to report and the text
             // gives its own reason.
             fs::create_directories(elsewhere / "2026" / "r3.pdf");
         },
         such_as + "1 receipt, such as receipts/2026/r3.pdf: it is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Clears out archives from before, so the count of 0 below speaks only of the refused
        // backup.
        fs::remove_all(backups_dir());
        EXPECT_EQ(refused("backup_now", {{"folder", backups_dir().string()}}), c.text);
        EXPECT_EQ(services::list_backup_files(backups_dir()).size(), 0u);
        EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
        // Put back as it was.
        fs::remove(files_dir() / "receipts");
        fs::create_directory_symlink(elsewhere, files_dir() / "receipts");
        // r3.pdf may be a folder after the last case, and a file could not be written over it.
        fs::remove_all(elsewhere / "2026" / "r3.pdf");
        for (int i = 1; i <= 3; ++i)
            write_file(elsewhere / "2026" / ("r" + std::to_string(i) + ".pdf"), "receipt");
        write_file(files_dir() / "logos" / "logo-1.png", "logo");
    }
    // A receipt whose expense went is no loss.
    exec("UPDATE expenses SET receipt_path = NULL WHERE receipt_path = 'receipts/2026/r2.pdf'");
    fs::remove(elsewhere / "2026" / "r2.pdf");
    EXPECT_TRUE(fs::is_regular_file(backup_into(backups_dir())));
}

// A backup has two stages: it takes its copy of the data in its turn on the worker, then writes
// the archive under the backup lock. Holding that lock here stops the second stage, and a read
// sent afterwards must still be answered.
TEST_F(BackupArchiveTest, ReadsAfterABackupDoNotWaitForItsArchive) {
    add_business("Before");
    // The promises carry each reply from its callback to this thread. They are declared outside
    // the block below because the backup's callback runs after that block has ended.
    std::promise<commands::Reply> backed_up;
    std::future<commands::Reply> backup_reply = backed_up.get_future();
    std::promise<commands::Reply> read;
    std::future<commands::Reply> read_reply = read.get_future();
    {
        // Another backup of this process is writing: this one's archive waits for it.
        auto writing = services::lock_backups();
        ASSERT_TRUE(commands::dispatch(commands::Call{
            "backup_now", json{{"folder", backups_dir().string()}}, host(),
            [&backed_up](commands::Reply r) { backed_up.set_value(std::move(r)); }}));
        // Runs after the backup's turn on the worker, and changes what it holds no more.
        exec_later_on_worker("UPDATE businesses SET name = 'After'");
        ASSERT_TRUE(commands::dispatch(
            commands::Call{"get_backup_config", json::object(), host(),
                           [&read](commands::Reply r) { read.set_value(std::move(r)); }}));
        // A guard against a hang, not a measure: the read waits for nothing here.
        EXPECT_EQ(read_reply.wait_for(std::chrono::seconds(60)), std::future_status::ready);
        // A wait of zero seconds only looks. A timeout means that the backup is still unfinished
        // although the read sent after it has been answered.
        EXPECT_EQ(backup_reply.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    }
    EXPECT_TRUE(read_reply.get().ok);
    const commands::Reply done = backup_reply.get();
    ASSERT_TRUE(done.ok) << done.text;
    const fs::path archive = json::parse(done.text).get<std::string>();
    // The rename to After was queued ahead of the read, so it ran before the archive could be
    // written. Finding Before shows that the contents were settled in the backup's own turn.
    EXPECT_EQ(archived_business_names(archive), "Before\n");
}

TEST_F(BackupArchiveTest, WithoutAnyFolderNothingIsWritten) {
    EXPECT_EQ(refused("backup_now", {{"folder", ""}}), "Choose a folder for the backup");
    EXPECT_EQ(refused("backup_now", {{"folder", nullptr}}), "Choose a folder for the backup");
    EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
}

TEST_F(BackupArchiveTest, UsesTheSettingsFolderWhenNoneIsGiven) {
    // The row does not set enabled, so a manual backup uses the stored folder even while scheduled
    // backups are off.
    store_backup_setting(R"({"folder":")" + backups_dir().string() + "\"}");
    const fs::path archive = ok("backup_now").get<std::string>();
    EXPECT_EQ(archive.parent_path(), backups_dir());
}

// The two cases fail at different stages, one on making the folder and one on adding a file.
// Neither may leave anything in the temporary folder or the backup folder.
TEST_F(BackupArchiveTest, FailuresLeaveNoArchiveNoPartialAndNoSnapshot) {
    write_file(outside() / "plain", "x");
    fs::create_directories(files_dir());
    struct Case {
        const char* name;
        std::function<void()> prepare;
        fs::path folder;
        std::string text;
    };
    // plain is a regular file, so no folder can be made below it and the system's own error text
    // is passed on.
    const Case cases[] = {
        {"folder under a file", [] {}, outside() / "plain" / "sub", "File error: Not a directory"},
        {"file past the entry limit",
         [&] {
             // Sparse: the size is refused before a byte is read.
             write_file(files_dir() / "huge.bin", "");
             // 0x100000000 is 4294967296 bytes, one more than the largest size a 32-bit zip field
             // can hold. Truncate only sets the length, so the file takes up next to no disk
             // space.
             ASSERT_EQ(truncate((files_dir() / "huge.bin").c_str(), 0x100000000LL), 0);
         },
         backups_dir(), "File error: Large file option has not been set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(refused("backup_now", {{"folder", c.folder.string()}}), c.text);
        EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
        EXPECT_EQ(names_in(backups_dir()), std::vector<std::string>{});
    }
}

// Writing through one of these links would replace the content of victim.txt, so the snapshot must
// be created as a new file and not opened under a name that already exists.
TEST_F(BackupArchiveTest, APlantedSnapshotLinkIsNeverFollowed) {
    // Links under every name of the next seconds, with and without this
    // process's id: the snapshot takes a name of its own beside them.
    const fs::path victim = outside() / "victim.txt";
    write_file(victim, "keep me");
    const auto start = tv_core::timestamp::now();
    std::vector<std::string> planted;
    // Names carry a stamp to the second, and the backup may begin a little after start. Five
    // seconds in two forms give ten links, enough to cover the name it would otherwise choose.
    for (int s = 0; s < 5; ++s) {
        const std::string stamp =
            tv_core::timestamp::local_file_stamp(start + std::chrono::seconds(s));
        for (const std::string& name :
             {"tallyvane-snapshot-" + stamp + ".db",
              "tallyvane-snapshot-" + stamp + "." + std::to_string(getpid()) + "-000000.db"}) {
            fs::create_symlink(victim, tmp_dir() / name);
            planted.push_back(name);
        }
    }
    backup_into(backups_dir());
    EXPECT_EQ(read_file(victim), "keep me");
    std::sort(planted.begin(), planted.end());
    // Exactly the planted links remain: the backup's own snapshot is gone, and it has not removed
    // links that it did not make.
    EXPECT_EQ(names_in(tmp_dir()), planted);
}

// Unfinished pieces carry the id of the process that wrote them. The next backup removes a piece
// only if its name has the full expected form and that process no longer runs.
TEST_F(BackupArchiveTest, PiecesOfBackupsWhoseProcessHasGoneAreRemovedByTheNextBackup) {
    // A process that has ended, and one that runs (the first process never ends).
    const pid_t child = fork();
    // The child ends at once. _exit skips the exit handlers and buffered output it inherited from
    // the test process.
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    // Until it is waited for, an ended child still occupies its process id and would look as if it
    // were running.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string gone = std::to_string(child);
    const std::string alive = "1";
    fs::create_directories(backups_dir());
    struct Case {
        fs::path path;
        bool removed;
    };
    // The first three have a finished process and a known form, so they go. The next two belong to
    // a running process. The last three lack part of the form: the .partial ending, the leading
    // dot, or the .db ending.
    const Case cases[] = {
        {backups_dir() / (".Tallyvane-backup-2026-01-01_000000.zip." + gone + ".partial-aB3xYz"),
         true},
        {backups_dir() / (".Tallyvane-backup-2026-01-01_000000.zip." + gone + "-4.partial"), true},
        {tmp_dir() / ("tallyvane-snapshot-2026-01-01_000000." + gone + "-aB3xYz.db"), true},
        {backups_dir() / (".Tallyvane-backup-2026-01-01_000000.zip." + alive + ".partial-aB3xYz"),
         false},
        {tmp_dir() / ("tallyvane-snapshot-2026-01-01_000000." + alive + "-aB3xYz.db"), false},
        {backups_dir() / (".Tallyvane-backup-2026-01-01_000000.zip." + gone + ".kept"), false},
        {backups_dir() / ("Tallyvane-backup-2026-01-01_000000.zip." + gone + ".partial"), false},
        {tmp_dir() / ("tallyvane-snapshot-2026-01-01_000000." + gone), false},
    };
    for (const auto& c : cases)
        write_file(c.path, "piece");
    backup_into(backups_dir());
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path.filename();
    // Only the new archive is listed, so the pieces that stayed are not taken for archives.
    EXPECT_EQ(services::list_backup_files(backups_dir()).size(), 1u);
}

// Listing goes by name alone, while pruning also looks at what the entry is. A folder or a link
// named like an archive is listed, yet it is neither deleted nor followed.
TEST_F(BackupArchiveTest, ListsOnlyArchiveNamesNewestFirstAndPrunesOnlyRealArchives) {
    fs::create_directories(backups_dir() / "Tallyvane-backup-2020-01-01_000000.zip");
    for (const char* name :
         {"Tallyvane-backup-2026-01-02_080000.zip", "Tallyvane-backup-2025-12-31_235959.zip",
          "notes.txt", "tallyvane-backup-2026-02-01_000000.zip", "Tallyvane-backup-notes.zip"})
        write_file(backups_dir() / name, name);
    write_file(outside() / "elsewhere.zip", "precious");
    fs::create_symlink(outside() / "elsewhere.zip",
                       backups_dir() / "Tallyvane-backup-2019-01-01_000000.zip");

    std::vector<std::string> listed;
    for (const auto& e : services::list_backup_files(backups_dir()))
        listed.push_back(e.name);
    // Newest first is the reverse order of the names. The letters of "notes" sort above digits, so
    // that file leads although it has no date.
    EXPECT_EQ(listed, (std::vector<std::string>{"Tallyvane-backup-notes.zip",
                                                "Tallyvane-backup-2026-01-02_080000.zip",
                                                "Tallyvane-backup-2025-12-31_235959.zip",
                                                "Tallyvane-backup-2020-01-01_000000.zip",
                                                "Tallyvane-backup-2019-01-01_000000.zip"}));

    services::prune_backups(backups_dir(), 5);
    // All seven are still there: five files, the folder and the link.
    EXPECT_EQ(names_in(backups_dir()).size(), 7u);
    // Only the archive of 2025-12-31 goes, which leaves six. The one of 2026-01-02 stays as the
    // newest, so the undated notes archive does not use up the single place.
    services::prune_backups(backups_dir(), 1);
    const auto left = names_in(backups_dir());
    EXPECT_EQ(std::count(left.begin(), left.end(), "Tallyvane-backup-2025-12-31_235959.zip"), 0);
    EXPECT_EQ(left.size(), 6u);
    // The link's target must be unharmed by the pruning.
    EXPECT_EQ(read_file(outside() / "elsewhere.zip"), "precious");
    EXPECT_TRUE(fs::is_directory(backups_dir() / "Tallyvane-backup-2020-01-01_000000.zip"));
    // keep 0 still keeps the newest.
    services::prune_backups(backups_dir(), 0);
    EXPECT_TRUE(fs::exists(backups_dir() / "Tallyvane-backup-2026-01-02_080000.zip"));
}

// The counter after the stamp is compared as a number, with no counter as the oldest. Plain text
// order would put -10 before -2 and both before the bare name, so pruning by it could delete the
// newest archive of that second.
TEST_F(BackupArchiveTest, AnArchiveNamedAfterOneOfTheSameSecondIsListedAsTheNewer) {
    fs::create_directories(backups_dir());
    for (const char* name :
         {"Tallyvane-backup-2026-03-07_091502.zip", "Tallyvane-backup-2026-03-07_091502-2.zip",
          "Tallyvane-backup-2026-03-07_091502-10.zip", "Tallyvane-backup-2026-03-07_091503.zip"})
        write_file(backups_dir() / name, name);
    std::vector<std::string> listed;
    for (const auto& e : services::list_backup_files(backups_dir()))
        listed.push_back(e.name);
    EXPECT_EQ(listed, (std::vector<std::string>{"Tallyvane-backup-2026-03-07_091503.zip",
                                                "Tallyvane-backup-2026-03-07_091502-10.zip",
                                                "Tallyvane-backup-2026-03-07_091502-2.zip",
                                                "Tallyvane-backup-2026-03-07_091502.zip"}));
    // Keeps 091503 and 091502-10, the first two of the list above.
    services::prune_backups(backups_dir(), 2);
    EXPECT_EQ(names_in(backups_dir()),
              (std::vector<std::string>{"Tallyvane-backup-2026-03-07_091502-10.zip",
                                        "Tallyvane-backup-2026-03-07_091503.zip"}));
}

// Keep is applied after a manual backup only when scheduled backups are enabled for that folder.
// With enabled false, the four old archives and the new one all stay, making five.
TEST_F(BackupArchiveTest, ManualBackupPrunesOnlyTheEnabledScheduledFolder) {
    fs::create_directories(backups_dir());
    for (const char* name :
         {"Tallyvane-backup-2026-01-01_000000.zip", "Tallyvane-backup-2026-01-02_000000.zip",
          "Tallyvane-backup-2026-01-03_000000.zip", "Tallyvane-backup-2026-01-04_000000.zip"})
        write_file(backups_dir() / name, "old");
    store_backup_setting(R"({"enabled":false,"keep":3,"folder":")" + backups_dir().string() +
                         "\"}");
    backup_into(backups_dir());
    EXPECT_EQ(names_in(backups_dir()).size(), 5u);

    std::vector<std::string> before = names_in(backups_dir());

    store_backup_setting(R"({"enabled":true,"keep":3,"folder":")" + backups_dir().string() + "\"}");
    const fs::path newest = backup_into(backups_dir());
    // The three newest stay; the first backup is one of them unless both fell in one second.
    before.push_back(newest.filename().string());
    std::sort(before.begin(), before.end());
    before.erase(std::unique(before.begin(), before.end()), before.end());
    // The stamps sort as text in order of time, so the last three of the sorted names are the
    // three newest.
    EXPECT_EQ(names_in(backups_dir()), std::vector<std::string>(before.end() - 3, before.end()));
}

TEST_F(BackupArchiveTest, AClockSetBackDeletesNoGoodArchive) {
    // Two archives named while the clock was ahead, the one before this
    // backup and an older one.
    fs::create_directories(backups_dir());
    const std::vector<std::string> earlier = {
        "Tallyvane-backup-2999-01-01_000000.zip", "Tallyvane-backup-2999-01-02_000000.zip",
        "Tallyvane-backup-2000-01-02_000000.zip", "Tallyvane-backup-2000-01-01_000000.zip"};
    for (const auto& name : earlier)
        write_file(backups_dir() / name, "earlier");
    // With keep 2, counting by name alone would keep the two archives of 2999 and delete the
    // backup just written. Counting starts at the new archive and goes back in time, so only the
    // one of 2000-01-01 goes.
    store_backup_setting(R"({"enabled":true,"keep":2,"folder":")" + backups_dir().string() + "\"}");
    const fs::path written = backup_into(backups_dir());
    // The future ones stay without counting; keep 2 is this one and the one before.
    std::vector<std::string> expected = {earlier[0], earlier[1], earlier[2],
                                         written.filename().string()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(backups_dir()), expected);
}

TEST_F(BackupArchiveTest, OverlappingBackupsIntoOneFolderEachFinishWhole) {
    // The dispatcher runs one command at a time; the scheduler and the command
    // meet here, so they are called side by side directly.
    add_business("Acme");
    std::vector<std::future<std::expected<std::string, AppError>>> running;
    // launch::async starts each call on a thread of its own. The default policy may put a call off
    // until get(), and then nothing would overlap.
    for (int i = 0; i < 4; ++i)
        running.push_back(std::async(std::launch::async, [this] {
            return services::backup_now(*state_, backups_dir().string());
        }));
    for (auto& r : running) {
        auto archive = r.get();
        ASSERT_TRUE(archive) << archive.error().display();
        if (fs::exists(*archive)) {
            EXPECT_TRUE(zip_listing(*archive)["bad"].is_null());
        }
    }
    // Unfinished pieces begin with a dot, so this also catches a partial file left in the folder.
    for (const auto& name : names_in(backups_dir()))
        EXPECT_TRUE(name.starts_with("Tallyvane-backup-")) << name;
    EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
}

#ifdef TV_CMD_PATH
// Runs a backup and then a restore in a separate process, since the data folder's own permissions
// are put right there. Afterwards folders must be 0700 and files 0600, whatever they were before.
TEST_F(BackupArchiveTest, TheDataIsTheUsersAlone) {
    // A data folder an earlier start left readable by everyone, as the usual
    // umask makes it.
    const mode_t umask_before = umask(022);
    fs::create_directories(files_dir() / "logos");
    fs::create_directories(safety_dir());
    write_file(files_dir() / "logos" / "a.png", "logo");
    write_file(safety_dir() / "Tallyvane-backup-2026-01-01_000000.zip", "old");
    // The iterator below visits what is in the data folder but not the folder itself, so that one
    // is changed separately.
    ASSERT_EQ(chmod(data_dir().c_str(), 0755), 0);
    for (const auto& e : fs::recursive_directory_iterator(data_dir()))
        ASSERT_EQ(chmod(e.path().c_str(), e.is_directory() ? 0755 : 0644), 0) << e.path();

    // A command is one line of JSON on standard input, and the newline ends it.
    std::string input =
        json{{"cmd", "backup_now"}, {"args", {{"folder", backups_dir().string()}}}}.dump() + "\n";
    auto run = tv_test::run_process({TV_CMD_PATH, "--data-dir", data_dir().string()}, {}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    const fs::path archive = json::parse(run.out)["ok"].get<std::string>();
    // Restoring the archive just made writes the data anew, so the checks below cover restored
    // files as well as those that were already there.
    input = json{{"cmd", "restore_backup"}, {"args", {{"path", archive.string()}}}}.dump() + "\n";
    run = tv_test::run_process({TV_CMD_PATH, "--data-dir", data_dir().string()}, {}, input);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(json::parse(run.out).contains("ok")) << run.out;
    umask(umask_before);

    auto mode_of = [](const fs::path& path) {
        // lstat describes the path itself, so a link would be reported as a link and not as its
        // target.
        struct stat st {};
        EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
        // The mask drops the file type and keeps the permission bits, together with setuid, setgid
        // and sticky, so a stray special bit would also fail the comparison.
        return st.st_mode & 07777;
    };
    EXPECT_EQ(mode_of(data_dir()), 0700u);
    EXPECT_EQ(mode_of(backups_dir()), 0700u);
    EXPECT_EQ(mode_of(archive), 0600u);
    // Counted so that the loop cannot pass simply by finding too few files to check.
    std::size_t files = 0;
    for (const auto& e : fs::recursive_directory_iterator(data_dir())) {
        EXPECT_EQ(mode_of(e.path()), e.is_directory() ? 0700u : 0600u) << e.path();
        files += e.is_regular_file() ? 1 : 0;
    }
    // The database and its log, the logo as restored, the old and the new safety archive.
    EXPECT_GE(files, 5u);
    EXPECT_EQ(mode_of(files_dir() / "logos" / "a.png"), 0600u);
}
#endif

}  // namespace
}  // namespace system_test
