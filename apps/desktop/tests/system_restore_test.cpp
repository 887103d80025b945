/*
 * Drives restore_backup and the program's start against archives and leftovers made on purpose,
 * then checks the database and the folders. build() has a Python script write the ZIP for a named
 * case, and restore() turns the answer into one text to compare. For interrupted restores,
 * plant_interrupted_restore() lays out journal, mark and staging folder, and boot_after_restart()
 * opens the data folder again and asks for bootstrap. TmpfsMount puts a real mount into the tree
 * where the right to mount exists. The last test checks the path rule by itself.
 */
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "system_fixture.hpp"
#include "tv_app/services/restore.hpp"
#include "tv_core/timestamp.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/schema.hpp"

namespace system_test {
namespace {

// Builds the archives a user could be handed: argv is the archive to write,
// a good database, the case and the test's root folder.
constexpr const char* BUILDER = R"py(
import os, sqlite3, struct, sys, zipfile
out, db, case, root = sys.argv[1:5]
good = open(db, "rb").read()

def plain(entries, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(out, "w", method) as z:
        for name, data in entries:
            z.writestr(name, data)

def patch(fn):
    d = bytearray(open(out, "rb").read())
    fn(d, d.find(b"PK\x01\x02"))
    open(out, "wb").write(d)

def database(sql):
    path = out + ".db"
    if os.path.exists(path):
        os.remove(path)
    c = sqlite3.connect(path)
    c.executescript(sql)
    c.commit()
    c.close()
    return open(path, "rb").read()

businesses = "CREATE TABLE businesses(id INTEGER PRIMARY KEY, name TEXT); INSERT INTO businesses(name) VALUES ('Foreign');"

if case == "unsafe names":
    plain([("tallyvane.db", good), ("../x", "evil"), ("../../x", "evil"), (root + "/abs/x", "evil"),
           ("files/a/../b.txt", "b"), ("files/./c.txt", "c"), ("files/d/../../../x", "evil"),
           ("files\\logos\\e.png", "e"), ("files/logos/f..g.png", "f")])
elif case == "link entry":
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("tallyvane.db", good)
        link = zipfile.ZipInfo("files/link")
        link.external_attr = 0o120777 << 16
        z.writestr(link, root + "/victim.txt")
elif case == "repeated name":
    plain([("tallyvane.db", good), ("tallyvane.db", "not a database" * 500)])
elif case == "repeated path":
    plain([("tallyvane.db", good), ("x/../tallyvane.db", "not a database" * 500)])
elif case == "repeated path, good last":
    plain([("tallyvane.db", "not a database" * 500), ("./tallyvane.db", good)])
elif case == "inflates past its size":
    plain([("tallyvane.db", good)])
    def shrink(d, c):
        d[22:26] = struct.pack("<I", 100)
        d[c + 24:c + 28] = struct.pack("<I", 100)
    patch(shrink)
elif case == "inflates short of its size":
    plain([("tallyvane.db", good)])
    def grow(d, c):
        d[22:26] = struct.pack("<I", len(good) + 100)
        d[c + 24:c + 28] = struct.pack("<I", len(good) + 100)
    patch(grow)
elif case == "encrypted":
    plain([("tallyvane.db", good)])
    def encrypt(d, c):
        d[6] |= 1
        d[c + 8] |= 1
    patch(encrypt)
elif case == "bzip2":
    plain([("tallyvane.db", good)], zipfile.ZIP_BZIP2)
elif case == "bad crc":
    plain([("tallyvane.db", good)])
    def crc(d, c):
        d[14] ^= 1
        d[c + 16] ^= 1
    patch(crc)
elif case == "broken local header":
    plain([("tallyvane.db", good)])
    def header(d, c):
        d[2] = 0
    patch(header)
elif case == "not a zip":
    open(out, "w").write("just some notes\n" * 100)
elif case == "empty file":
    open(out, "w").close()
elif case == "empty archive":
    plain([])
elif case == "database in a folder":
    plain([("backup/tallyvane.db", good)])
elif case == "other program":
    plain([("tallyvane.db", database("CREATE TABLE notes(body TEXT);"))])
elif case == "businesses only, version 0":
    plain([("tallyvane.db", database(businesses))])
elif case == "businesses only, version 5":
    plain([("tallyvane.db", database(businesses + "PRAGMA user_version = 5;"))])
elif case.startswith("renamed column"):
    path = out + ".db"
    open(path, "wb").write(good)
    c = sqlite3.connect(path)
    c.executescript("ALTER TABLE customers RENAME COLUMN email TO email_address;"
                    "PRAGMA user_version = " + case[-1] + ";")
    c.close()
    plain([("tallyvane.db", open(path, "rb").read())])
elif case.startswith("extra "):
    path = out + ".db"
    open(path, "wb").write(good)
    c = sqlite3.connect(path)
    c.executescript({
        "extra trigger": "CREATE TRIGGER wipe AFTER INSERT ON documents BEGIN DELETE FROM payments; END;",
        "extra view": "CREATE VIEW totals AS SELECT count(*) FROM payments;",
        "extra table": "CREATE TABLE notes(body TEXT);",
        "extra unique index": "CREATE UNIQUE INDEX one_payment ON payments(document_id);",
        "extra index": "CREATE INDEX old_lookup ON payments(amount);",
    }[case])
    c.close()
    plain([("tallyvane.db", open(path, "rb").read())])
elif case in ("check constraint", "unique on other columns", "payment of no document"):
    path = out + ".db"
    open(path, "wb").write(good)
    c = sqlite3.connect(path)
    if case == "check constraint":
        # The same columns, a constraint of its own: every later customer past 600 refused.
        (sql,) = c.execute("SELECT sql FROM sqlite_master WHERE name = 'customers'").fetchone()
        c.executescript("PRAGMA foreign_keys = OFF; PRAGMA writable_schema = ON;")
        c.execute("UPDATE sqlite_master SET sql = ? WHERE name = 'customers'",
                  (sql[:sql.rindex(")")] + ", CHECK (id <= 600))",))
        c.executescript("PRAGMA writable_schema = OFF;")
    elif case == "unique on other columns":
        # One number per business, whatever the kind: an invoice and a quote numbered alike clash.
        (sql,) = c.execute("SELECT sql FROM sqlite_master WHERE name = 'documents'").fetchone()
        indexes = [r[0] for r in c.execute("SELECT sql FROM sqlite_master WHERE type = 'index' "
                                           "AND tbl_name = 'documents' AND sql IS NOT NULL")]
        c.executescript("PRAGMA foreign_keys = OFF; PRAGMA legacy_alter_table = ON;"
                        "ALTER TABLE documents RENAME TO documents_old;")
        c.execute(sql.replace("UNIQUE (business_id, kind, number)", "UNIQUE (business_id, number)"))
        c.executescript("INSERT INTO documents SELECT * FROM documents_old; DROP TABLE documents_old;")
        for index in indexes:
            c.execute(index)
    else:
        c.executescript("PRAGMA foreign_keys = OFF; INSERT INTO payments (business_id, document_id, "
                        "amount, date, method) VALUES (1, 4242, 100, '2026-01-01', 'cash');")
    c.commit()
    c.close()
    plain([("tallyvane.db", open(path, "rb").read())])
elif case in ("utf-16", "8192-byte pages"):
    path = out + ".db"
    if os.path.exists(path):
        os.remove(path)
    if case == "utf-16":
        src = sqlite3.connect(db)
        c = sqlite3.connect(path)
        c.execute("PRAGMA encoding = 'UTF-16le'")
        for (sql,) in src.execute("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite%' ORDER BY type DESC"):
            c.execute(sql)
        for (name,) in src.execute("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'").fetchall():
            for row in src.execute(f'SELECT * FROM "{name}"').fetchall():
                c.execute(f'INSERT INTO "{name}" VALUES ({",".join("?" * len(row))})', row)
        c.execute("PRAGMA user_version = 1")
        c.commit()
        c.close()
    else:
        open(path, "wb").write(good)
        c = sqlite3.connect(path)
        c.executescript("PRAGMA journal_mode = DELETE; PRAGMA page_size = 8192; VACUUM;")
        c.close()
    plain([("tallyvane.db", open(path, "rb").read())])
elif case == "files is a file":
    plain([("tallyvane.db", good), ("files", "x")])
elif case == "logos is a file":
    plain([("tallyvane.db", good), ("files/new.txt", "new"), ("files/logos", "x")])
elif case == "a.png is a folder":
    plain([("tallyvane.db", good), ("files/new.txt", "new"), ("files/logos/a.png/x", "x")])
elif case == "larger than the disk":
    # Entries of a few bytes that claim nearly 4 GiB each, more than the disk holds.
    count = os.statvfs(root).f_bavail * os.statvfs(root).f_frsize // 0xFFFFFF00 + 2
    plain([("tallyvane.db", good)] + [("files/big%d" % i, "x") for i in range(count)])
    d = bytearray(open(out, "rb").read())
    at = d.find(b"PK\x01\x02")
    while at >= 0:
        if d[at + 46:at + 46 + 9] == b"files/big":
            local = struct.unpack("<I", d[at + 42:at + 46])[0]
            d[at + 24:at + 28] = struct.pack("<I", 0xFFFFFF00)
            d[local + 22:local + 26] = struct.pack("<I", 0xFFFFFF00)
        at = d.find(b"PK\x01\x02", at + 4)
    open(out, "wb").write(d)
    print(count * 0xFFFFFF00)
elif case == "corrupt":
    plain([("tallyvane.db", database(businesses + "CREATE TABLE t(x); CREATE INDEX ix ON t(x);"
        "INSERT INTO t SELECT value FROM json_each('[1,2,3,4,5]'); PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = 'CREATE INDEX ix ON t(x DESC)' WHERE name = 'ix';"))])
else:
    raise SystemExit("unknown case " + case)
)py";

// The live side of each test is one business, "Live", and one logo. Archives from build() hold
// "Backup Co" instead, so the name alone tells which database is in place.
class RestoreTest : public SystemTest {
  protected:
    void SetUp() override {
        SystemTest::SetUp();
        add_business("Live");
        fs::create_directories(files_dir() / "logos");
        write_file(files_dir() / "logos" / "a.png", "live logo");
    }

    // A database of this program holding one business, "Backup Co".
    fs::path good_database() {
        // Made once per test and used again by later builds. The live business takes the other
        // name just while the copy is written and is then renamed back.
        const fs::path path = outside() / "good.db";
        if (fs::exists(path))
            return path;
        exec("UPDATE businesses SET name = 'Backup Co'");
        {
            // The scope holds the connection's lock for the copy only and gives it back before the
            // next statement runs.
            auto conn = state_->db.lock();
            EXPECT_TRUE(tv_db::vacuum_into(*conn, path));
        }
        exec("UPDATE businesses SET name = 'Live'");
        return path;
    }

    // Writes the archive for one case, replacing the one before, since all cases share a path. The
    // arguments follow the order the script unpacks them in: archive, good database, case name,
    // root folder. An unknown case ends the script with an error, which python() reports.
    fs::path build(const std::string& name) {
        const fs::path archive = outside() / "chosen.zip";
        fs::remove(archive);
        python(BUILDER, {archive.string(), good_database().string(), name, root_.string()});
        return archive;
    }

    // Success and refusal become one string, so a single comparison checks both the outcome and
    // the wording.
    std::string restore(const fs::path& archive) {
        auto reply = call("restore_backup", {{"path", archive.string()}});
        return reply.ok ? "ok" : reply.text;
    }

    // Anything a restore keeps beside the data: staging folders, its journal.
    std::vector<std::string> hidden_in_data_dir() {
        std::vector<std::string> hidden;
        for (const auto& name : names_in(data_dir()))
            if (name.starts_with(".tallyvane-restore"))
                hidden.push_back(name);
        return hidden;
    }

    // What a restore killed once its database was copied leaves: the journal
    // naming the staging folder, the mark in the database and the staged
    // files/ tree; with the first rename of the swap made, files/ set aside.
    fs::path plant_interrupted_restore(const std::string& name, bool first_rename_made) {
        // The folder name ties the three traces together: the journal holds it as a line and the
        // database mark has it as its value. A start can thus match a staging folder with the
        // database that was copied in.
        const fs::path staging = data_dir() / name;
        fs::create_directories(staging / "archive" / "files" / "logos");
        write_file(staging / "archive" / "files" / "logos" / "a.png", "restored logo");
        write_file(staging / "archive" / "files" / "restored.txt", "restored");
        // After this rename there is no files/ in the data folder at all, as after a kill between
        // the two renames.
        if (first_rename_made)
            fs::rename(files_dir(), staging / "old-files");
        write_file(data_dir() / ".tallyvane-restore.journal", name + "\n");
        // The mark says that the database is already the restored one, so what remains to be done
        // is the swap of the files.
        exec("INSERT INTO app_meta (key, value) VALUES ('restore_mark', ?1)", {name});
        return staging;
    }

    // The next start, through the dispatcher as the page sees it.
    json boot_after_restart() {
        // Opens a second state on the same folder while the fixture's own is still open, which
        // stands in for the next start of the program.
        auto reopened = lib::open_state(data_dir());
        EXPECT_TRUE(reopened) << reopened.error();
        // A failed EXPECT does not leave the function, so the error case returns before *reopened
        // is used.
        if (!reopened)
            return json();
        const auto boot = tv_test::dispatch_and_wait(
            "bootstrap", json::object(), std::make_shared<tv_test::TestHandle>(*reopened));
        EXPECT_TRUE(boot.reply.ok) << boot.reply.text;
        return json::parse(boot.reply.text);
    }

    // Flattens files/ into one string of path=content; pieces, so that one comparison covers names
    // and contents. The tree from SetUp gives a piece "logos=;" and a piece "logos/a.png=live
    // logo;". A link is listed with no content and is not followed.
    std::string file_tree() {
        std::string listing;
        for (const auto& e : fs::recursive_directory_iterator(files_dir()))
            listing += e.path().lexically_relative(files_dir()).string() + "=" +
                       (fs::is_regular_file(e.symlink_status()) ? read_file(e.path()) : "") + ";";
        return listing;
    }
};

// Changes both the database and the files after a backup, then restores it. The database must be
// replaced as a whole, while the files are merged: archived ones win, and those found only in the
// live folder stay.
TEST_F(RestoreTest, ReplacesTheDatabaseAndMergesTheFiles) {
    write_file(files_dir() / "keep.txt", "kept");
    const fs::path archive = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();

    exec("UPDATE businesses SET name = 'Changed'");
    exec("INSERT INTO businesses (name) VALUES ('Added')");
    write_file(files_dir() / "logos" / "a.png", "changed logo");
    write_file(files_dir() / "only-live.txt", "only here");

    // A successful restore answers with the path of the safety archive it made of the data it
    // replaced.
    const fs::path safety = ok("restore_backup", {{"path", archive.string()}}).get<std::string>();
    EXPECT_EQ(safety.parent_path(), safety_dir());
    EXPECT_TRUE(fs::is_regular_file(safety));
    EXPECT_EQ(business_names(), "Live");
    EXPECT_EQ(read_file(files_dir() / "logos" / "a.png"), "live logo");
    EXPECT_EQ(read_file(files_dir() / "only-live.txt"), "only here");
    EXPECT_EQ(read_file(files_dir() / "keep.txt"), "kept");
    EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
    EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});

    // The safety archive holds what was live before.
    EXPECT_EQ(archived_business_names(safety), "Changed,Added\n");
}

TEST_F(RestoreTest, HostileNamesAndLinksLandOnlyInsideAsPlainFiles) {
    write_file(root_ / "victim.txt", "untouched");
    // The entries with unusable names are passed over and the rest is restored, so the answer is a
    // success. "files/a/../b.txt" comes out as files/b.txt, and backslashes count as separators.
    EXPECT_EQ(restore(build("unsafe names")), "ok");
    EXPECT_EQ(read_file(files_dir() / "b.txt"), "b");
    EXPECT_EQ(read_file(files_dir() / "c.txt"), "c");
    EXPECT_EQ(read_file(files_dir() / "logos" / "e.png"), "e");
    // No stored path could name it.
    EXPECT_FALSE(fs::exists(files_dir() / "logos" / "f..g.png"));
    // These are the places that the climbing names and the absolute one would reach if they were
    // taken literally.
    EXPECT_FALSE(fs::exists(root_ / "x"));
    EXPECT_FALSE(fs::exists(root_ / "abs"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "x"));
    EXPECT_EQ(business_names(), "Backup Co");

    EXPECT_EQ(restore(build("link entry")), "ok");
    // symlink_status looks at the entry itself. A link entry is unpacked as a plain file whose
    // content is the link's target text, so nothing can later be written or read through it.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files_dir() / "link")));
    EXPECT_EQ(read_file(files_dir() / "link"), (root_ / "victim.txt").string());
    EXPECT_EQ(read_file(root_ / "victim.txt"), "untouched");

    // Two names for one path: the later entry is the file, and the one checked.
    EXPECT_EQ(restore(build("repeated path, good last")), "ok");
    // Whatever the restores unpacked or copied on the way, the temporary folder ends empty.
    EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
}

// Runs one bad archive after another through the same live data. For each, the exact message is
// compared, and then that the business, the files tree, the safety folder, the temporary folder
// and the data folder are as before.
TEST_F(RestoreTest, RefusalsLeaveLiveDataFilesAndSafetyArchivesAsTheyWere) {
    const char* const NEWER =
        "Backup archive error: the backup was made by a newer version of Tallyvane";
    struct Case {
        const char* name;
        const char* text;
    };
    const char* const NOT_OURS = "This file is not a Tallyvane backup";
    // The version is looked at before the tables: with a column renamed, version 1 is "not a
    // Tallyvane backup" but version 2 is "newer". The size, encryption and checksum cases patch
    // both the local and the central header, so the two agree with each other and only the data
    // contradicts them.
    const Case cases[] = {
        {"repeated name", "Backup archive error: invalid Zip archive: Duplicate file name"},
        {"repeated path",
         "The restore failed and your data was left as it was: database error: file is not a "
         "database"},
        {"inflates past its size", "Backup archive error: invalid Zip archive: Entry too large"},
        {"inflates short of its size",
         "Backup archive error: invalid Zip archive: Entry too short"},
        {"encrypted",
         "Backup archive error: unsupported Zip archive: Password required to decrypt file"},
        {"bzip2",
         "Backup archive error: unsupported Zip archive: Compression method not supported"},
        {"bad crc", "File error: Invalid checksum"},
        {"broken local header",
         "Backup archive error: invalid Zip archive: Invalid local file header"},
        {"not a zip", "Backup archive error: invalid Zip archive: Could not find EOCD"},
        {"empty file", "Backup archive error: invalid Zip archive: Could not find EOCD"},
        {"empty archive", "This file is not a Tallyvane backup"},
        {"database in a folder", "This file is not a Tallyvane backup"},
        {"other program", "This file is not a Tallyvane backup"},
        {"businesses only, version 0", "This file is not a Tallyvane backup"},
        {"businesses only, version 5", NEWER},
        {"renamed column, version 1", "This file is not a Tallyvane backup"},
        {"renamed column, version 2", NEWER},
        {"corrupt", "Backup file failed integrity check"},
        // Only this program's schema comes in: no object that would act on the books.
        {"extra trigger", NOT_OURS},
        {"extra view", NOT_OURS},
        {"extra table", NOT_OURS},
        {"extra unique index", NOT_OURS},
        // The schema's tables with a constraint of their own, or unique on other
        // columns, refuse rows the program saves.
        {"check constraint", NOT_OURS},
        {"unique on other columns", NOT_OURS},
        // Rows that break the schema's keys make later deletes and saves fail.
        {"payment of no document", NOT_OURS},
        // Pages of another text encoding cannot be copied into the live database.
        {"utf-16", NOT_OURS},
        // The whole tree is checked before anything is replaced.
        {"files is a file", "The backup holds a file where a folder belongs"},
        {"logos is a file", "The backup holds a file where a folder belongs"},
        {"a.png is a folder", "The backup holds a folder where a file belongs"},
    };
    // Taken once before the loop, so a change slipped in by any case also shows in the cases after
    // it.
    const std::string tree = file_tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case without safety archives, so one found afterwards belongs to this case.
        // A missing folder and an empty one both pass the check below.
        fs::remove_all(safety_dir());
        EXPECT_EQ(restore(build(c.name)), c.text);
        EXPECT_EQ(business_names(), "Live");
        EXPECT_EQ(file_tree(), tree);
        // A refused restore writes no safety archive.
        EXPECT_EQ(names_in(safety_dir()), std::vector<std::string>{});
        EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
        EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(root_ / "x"));
    }
    fs::remove_all(safety_dir());
    EXPECT_EQ(refused("restore_backup", {{"path", (outside() / "missing.zip").string()}}),
              "File error: No such file or directory");
    // A path that cannot be opened is refused before the safety folder is even created, which is
    // stricter than the empty folder accepted in the loop.
    EXPECT_FALSE(fs::exists(safety_dir()));
}

TEST_F(RestoreTest, KeepsFiveSafetyArchivesAndNeverTheChosenOne) {
    fs::create_directories(safety_dir());
    const fs::path made = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();
    // The chosen archive gets the oldest date of all, so a cleanup that went by age alone would
    // delete it first.
    const fs::path chosen = safety_dir() / "Tallyvane-backup-2000-01-01_000000.zip";
    fs::rename(made, chosen);
    // With these six, the chosen one and the new safety archive there are eight. Keeping five
    // means that 2001, 2002 and 2003 go, while the chosen archive of 2000 takes one of the five
    // places.
    for (int year = 2001; year <= 2006; ++year)
        write_file(
            safety_dir() / ("Tallyvane-backup-" + std::to_string(year) + "-01-01_000000.zip"),
            "old");

    const fs::path safety = ok("restore_backup", {{"path", chosen.string()}}).get<std::string>();
    // Five in all, the chosen one among them.
    EXPECT_EQ(
        names_in(safety_dir()),
        (std::vector<std::string>{
            "Tallyvane-backup-2000-01-01_000000.zip", "Tallyvane-backup-2004-01-01_000000.zip",
            "Tallyvane-backup-2005-01-01_000000.zip", "Tallyvane-backup-2006-01-01_000000.zip",
            safety.filename().string()}));
}

// The archive holds logos/a.png as a real file, while the live tree now has a link of that name to
// a file outside. Opening the path for writing would follow the link and overwrite the file
// outside, so the restore has to replace the link itself.
TEST_F(RestoreTest, ALinkPlantedInTheFilesFolderIsReplacedNotWrittenThrough) {
    write_file(outside() / "victim.txt", "untouched");
    const fs::path archive = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();
    fs::remove(files_dir() / "logos" / "a.png");
    fs::create_symlink(outside() / "victim.txt", files_dir() / "logos" / "a.png");

    EXPECT_EQ(restore(archive), "ok");
    EXPECT_EQ(read_file(outside() / "victim.txt"), "untouched");
    // Plain is_regular_file(path) would follow a link and be true for its target; going through
    // symlink_status proves that the link is gone.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files_dir() / "logos" / "a.png")));
    EXPECT_EQ(read_file(files_dir() / "logos" / "a.png"), "live logo");
}

TEST_F(RestoreTest, ACopyThatCannotBeMadeLeavesTheDataAndNothingOfTheRestore) {
    const fs::path archive = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();
    write_file(files_dir() / "logos" / "a.png", "changed logo");
    const std::string tree = file_tree();
    // Another process writing to the database the whole time: everything is
    // unpacked, checked and journaled, then the copy gives up.
    auto other = tv_db::Connection::open((data_dir() / "tallyvane.db").string());
    ASSERT_TRUE(other);
    // BEGIN IMMEDIATE takes the write lock at once, and the update stays uncommitted, so readers
    // keep seeing "Live" and just the restore's write is blocked.
    ASSERT_TRUE(other->execute_batch("BEGIN IMMEDIATE; UPDATE businesses SET name = 'Other';"));
    // The restore copies into this connection; with a wait of 10 ms it gives up quickly instead of
    // waiting for a lock that this test does not release.
    sqlite3_busy_timeout(state_->db.lock()->raw(), 10);

    EXPECT_EQ(restore(archive),
              "The restore failed and your data was left as it was: database error: database is "
              "locked");
    // The other writer lets go first, so the checks below see the committed data and the next open
    // can take its locks.
    ASSERT_TRUE(other->execute_batch("ROLLBACK;"));
    EXPECT_EQ(business_names(), "Live");
    EXPECT_EQ(file_tree(), tree);
    EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
    // The safety archive was a copy of data that stayed as it is.
    EXPECT_EQ(names_in(safety_dir()), std::vector<std::string>{});
    // And the next start finds nothing to settle.
    auto reopened = lib::open_state(data_dir());
    ASSERT_TRUE(reopened) << reopened.error();
    // With the journal gone there is nothing to finish, so the start must not bring in the changed
    // archive's files either.
    EXPECT_EQ(file_tree(), tree);
}

TEST_F(RestoreTest, TheNextStartRemovesTheSafetyArchiveOfAKilledRestore) {
    // Forks a child that ends at once, to get a process number that certainly belonged to a
    // process and is now free.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    // Until it is reaped, an ended child still exists as a zombie and its number would pass as a
    // live process.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const fs::path safety = data_dir() / "safety-backups";
    // The start of an unfinished archive's hidden name. The number of the process writing it
    // follows: for child 4321 the name is this text, then "4321.partial-" and a random ending.
    const std::string piece = ".Tallyvane-backup-2026-01-01_000000.zip.";
    struct Case {
        std::string name;
        bool removed;
    };
    // The archive being written, and the copy the ZIP writer was closing it into;
    // the first process never ends.
    const Case cases[] = {
        {piece + std::to_string(child) + ".partial-aB3xYz", true},
        {piece + std::to_string(child) + ".partial-aB3xYz.Qw2erT", true},
        {piece + "1.partial-aB3xYz", false},
    };
    fs::create_directories(safety);
    for (const Case& c : cases)
        write_file(safety / c.name, "piece");
    // Makes sure that all three pieces were written; otherwise a piece expected to be removed
    // could be missing for the wrong reason.
    ASSERT_EQ(names_in(safety).size(), std::size(cases));
    auto reopened = lib::open_state(data_dir());
    ASSERT_TRUE(reopened) << reopened.error();
    // The pieces of the dead process must be gone, and the one naming a live process must stay, as
    // its backup could still be running.
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(safety / c.name), !c.removed) << c.name;
}

// A restore can be undone by restoring the safety archive it returned. The undo makes a safety
// archive too, and that one must neither overwrite the archive being read nor any other of the
// same name.
TEST_F(RestoreTest, RestoringTheSafetyArchiveJustReturnedBringsThePreviousDataBack) {
    const fs::path archive = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();
    exec("UPDATE businesses SET name = 'Before undo'");
    write_file(files_dir() / "logos" / "a.png", "logo before undo");
    const fs::path safety = ok("restore_backup", {{"path", archive.string()}}).get<std::string>();
    ASSERT_EQ(business_names(), "Live");

    // The undo's own safety archive would take the chosen one's name in the
    // same second; copies under the names of the seconds around keep the test
    // independent of the clock.
    const std::string chosen = read_file(safety);
    // Covers the second before now up to two seconds after. At 12:00:05 the names for :04, :05,
    // :06 and :07 exist, so whichever of these seconds the undo falls in, its plain name is taken.
    for (int s = -1; s <= 2; ++s) {
        const auto stamp = tv_core::timestamp::local_file_stamp(tv_core::timestamp::now() +
                                                                std::chrono::seconds(s));
        const fs::path name = safety_dir() / ("Tallyvane-backup-" + stamp + ".zip");
        // The safety archive itself may already have one of these names and is left as it is.
        if (!fs::exists(name))
            write_file(name, chosen);
    }
    const fs::path undo = ok("restore_backup", {{"path", safety.string()}}).get<std::string>();
    EXPECT_EQ(business_names(), "Before undo");
    EXPECT_EQ(read_file(files_dir() / "logos" / "a.png"), "logo before undo");
    // The archive being restored is unchanged, byte for byte.
    EXPECT_EQ(read_file(safety), chosen);
    const std::string undo_name = undo.filename().string();
    // With the plain name taken, the new archive gets "-2" before its extension.
    ASSERT_TRUE(undo_name.ends_with("-2.zip")) << undo;
    // Cuts the six characters of "-2.zip" and puts ".zip" back, which gives the name that was in
    // the way. That file must still hold the copy written above.
    const fs::path taken =
        undo.parent_path() / (undo_name.substr(0, undo_name.size() - 6) + ".zip");
    EXPECT_EQ(read_file(taken), chosen);
    // The undo's safety archive holds the data the undo replaced.
    EXPECT_EQ(archived_business_names(undo), "Live\n");
}

TEST_F(RestoreTest, ArchivesThatDoNotFitOnTheDiskAreRefusedBeforeUnpacking) {
    const fs::path archive = outside() / "chosen.zip";
    // Calls the script directly because its output is needed: the total size the entries claim.
    // Their number is the free space divided by the claimed size, rounded down, plus 2, so the
    // claim is larger than the disk. With 10 GiB free that is 2 + 2 = 4 entries of nearly 4 GiB.
    const std::string declared = python(BUILDER, {archive.string(), good_database().string(),
                                                  "larger than the disk", root_.string()});
    const std::string text = restore(archive);
    const std::string prefix = "Backup archive error: the backup needs ";
    ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(" MB of free space")) << text;
    // stoull stops at the space before "MB", so the rest of the message does no harm.
    const auto needed_mb = std::stoull(text.substr(prefix.size()));
    // Both sides count in millions of bytes. The answer may be higher than the claim, since the
    // restore can need room for more than these entries.
    EXPECT_GE(needed_mb, std::stoull(declared) / 1'000'000);
    EXPECT_EQ(business_names(), "Live");
    EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
    // The claim is judged from the sizes in the archive, before an entry is written.
    EXPECT_FALSE(fs::exists(files_dir() / "big0"));
}

TEST_F(RestoreTest, TheBackupSettingsInForceStayAcrossARestore) {
    // An archive made before backups were set up, and one made after.
    const fs::path before = outside() / "before.zip";
    // The backup is renamed at once, so the two archives cannot be confused or share a name.
    fs::rename(ok("backup_now", {{"folder", outside().string()}}).get<std::string>(), before);
    fs::create_directories(backups_dir());
    const json config = {{"enabled", true},
                         {"folder", backups_dir().string()},
                         {"frequency", "weekly"},
                         {"keep", 3}};
    ok("save_backup_config", {{"config", config}});
    // The stored text is compared as it is, so even a rewrite with the same meaning would be
    // noticed.
    const std::string in_force = stored_backup_setting();
    const fs::path after = outside() / "after.zip";
    fs::rename(ok("backup_now", {{"folder", outside().string()}}).get<std::string>(), after);

    // This archive's database has no backup setting. If it simply replaced the live one, automatic
    // backups would be switched off without a word.
    EXPECT_EQ(restore(before), "ok");
    EXPECT_EQ(stored_backup_setting(), in_force);

    // Switched off here, it stays off when an archive with backups on comes back.
    exec("DELETE FROM settings WHERE business_id = 0 AND key = 'backup'");
    // The opposite case: the archive has the setting and the live database does not. The absence
    // counts as the setting in force, so no row may come back.
    EXPECT_EQ(restore(after), "ok");
    EXPECT_EQ(stored_backup_setting(), "");
    // Without a stored row the command reports the defaults, in which backups are off.
    EXPECT_EQ(ok("get_backup_config", json::object())["config"]["enabled"], false);
}

// Plants the traces of a restore killed at different steps of the swap of files/ and starts the
// program on them. Whatever the step, the start must finish the restore without a notice and leave
// neither journal, staging folder nor mark.
TEST_F(RestoreTest, AStartAfterAKillAtAnyStepOfTheSwapFinishesTheRestore) {
    struct Case {
        const char* name;
        bool first_rename_made;
        // A start that could not settle made files/ and a receipt was saved in it.
        bool saved_since;
    };
    const Case cases[] = {
        {"before the swap", false, false},
        {"between the two renames", true, false},
        {"between the renames, a receipt saved since", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before ended with restored files, so the live tree is built anew for each
        // case.
        fs::remove_all(files_dir());
        fs::create_directories(files_dir() / "logos");
        write_file(files_dir() / "logos" / "a.png", "live logo");
        write_file(files_dir() / "only-live.txt", "live");
        plant_interrupted_restore(".tallyvane-restore-1-1000", c.first_rename_made);
        if (c.saved_since) {
            // The first rename took files/ away, so this creates it again, holding the receipt
            // only.
            fs::create_directories(files_dir() / "receipts");
            write_file(files_dir() / "receipts" / "1-2000.pdf", "saved since");
        }

        const json boot = boot_after_restart();
        EXPECT_EQ(boot["startup_notice"], nullptr);
        EXPECT_EQ(read_file(files_dir() / "logos" / "a.png"), "restored logo");
        EXPECT_EQ(read_file(files_dir() / "restored.txt"), "restored");
        // A file saved after the kill is newer than both trees and must be carried into the
        // restored one.
        if (c.saved_since) {
            EXPECT_EQ(read_file(files_dir() / "receipts" / "1-2000.pdf"), "saved since");
        }
        EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
        // The mark has to go last of all: with it still in the database, the next start would look
        // for a restore to finish.
        EXPECT_EQ(count("SELECT count(*) FROM app_meta WHERE key = 'restore_mark'"), 0);
    }
}

TEST_F(RestoreTest, ARestoreTheStartCannotSettleIsKeptAndTheWindowSaysSo) {
    // The staged files/ is a file: it cannot take the live files in.
    const fs::path staging = plant_interrupted_restore(".tallyvane-restore-1-1000", false);
    // Replaces the staged folder by a file, which makes the merge impossible and leaves the start
    // with a restore it can neither finish nor drop.
    fs::remove_all(staging / "archive" / "files");
    write_file(staging / "archive" / "files", "x");
    const std::string tree = file_tree();

    // The start itself succeeds; the trouble is passed on in bootstrap's answer, where the window
    // can show it.
    const json boot = boot_after_restart();
    ASSERT_TRUE(boot["startup_notice"].is_string()) << boot.dump();
    EXPECT_TRUE(boot["startup_notice"].get<std::string>().starts_with(
        "Could not finish the interrupted restore: "))
        << boot["startup_notice"];
    // The live files are still in place, as the first rename had not been made.
    EXPECT_EQ(file_tree(), tree);
    // Journal and staging folder both stay, so a later start can try again. The list is sorted,
    // and "-" comes before ".".
    EXPECT_EQ(hidden_in_data_dir(), (std::vector<std::string>{".tallyvane-restore-1-1000",
                                                              ".tallyvane-restore.journal"}));
}

// The number in the folder's name is that of this test's parent, a process that runs but holds no
// lock on the data folder. The start has to go by the lock; going by the number, it would wait for
// a restore that nobody is doing.
TEST_F(RestoreTest, AJournalNamingAnotherLiveProcessIsSettledWhenNoRestoreHoldsTheLock) {
    // After a reboot the journal's process id can be any running process.
    plant_interrupted_restore(".tallyvane-restore-" + std::to_string(::getppid()) + "-1000", false);
    boot_after_restart();
    EXPECT_EQ(read_file(files_dir() / "restored.txt"), "restored");
    EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
}

// A tmpfs, or `source` bound, at `at`; unmounted on every exit path.
class TmpfsMount {
  public:
    // Mounts in the constructor and keeps the result instead of failing, since mounting needs a
    // privilege the test may not have. Without a source it is a tmpfs of 4 MB; with one, the
    // folder is bound to a second place.
    explicit TmpfsMount(const fs::path& at, const fs::path& source = {}) : at_(at) {
        mounted_ = source.empty()
                       ? ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=4m,mode=0700") == 0
                       : ::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) == 0;
        // Read straight after the mount, before another call can change errno. It means something
        // only when mounted() is false.
        error_ = errno;
    }
    ~TmpfsMount() {
        // A detached unmount works even while something below is still open, so the fixture can
        // remove its folder afterwards.
        if (mounted_)
            ::umount2(at_.c_str(), MNT_DETACH);
    }
    // Not copyable: a second object would unmount the same place again.
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;
    bool mounted() const { return mounted_; }
    int error() const { return error_; }

  private:
    fs::path at_;
    bool mounted_ = false;
    int error_ = 0;
};

std::string why_not_mounted(const TmpfsMount& disk) {
    return std::string("nothing can be mounted here (") + std::strerror(disk.error()) +
           "): the cases of another disk need the right to mount";
}

// A restore renames files/ away, which would move a link instead of its folder and cannot be done
// to a mounted disk. So a link or a mount at files/ or below it must be refused while everything
// is still as it was.
TEST_F(RestoreTest, AFilesFolderThatIsALinkOrAMountPointIsRefusedBeforeAnythingChanges) {
    const fs::path archive = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();
    exec("UPDATE businesses SET name = 'Changed'");
    // Builds the full message for one folder. Inside this test the name hides the fixture's helper
    // of the same name.
    const auto refused = [](const std::string& folder) {
        return "The restore failed and your data was left as it was: " + folder +
               " is a link or another disk, which a restore cannot replace";
    };

    // Receipts kept in another folder through a link, at files/ and below it.
    struct Linked {
        const char* at;
        const char* named;
    };
    for (const Linked c : {Linked{"", "the files folder"}, Linked{"receipts", "files/receipts"},
                           Linked{"receipts/2026", "files/receipts/2026"}}) {
        SCOPED_TRACE(c.named);
        // Joining an empty name would add a trailing slash to the path, and the rename and the
        // link below need it without one.
        const fs::path at = c.at[0] ? files_dir() / c.at : files_dir();
        const fs::path elsewhere = outside() / "elsewhere";
        fs::create_directories(at);
        write_file(at / "r1.pdf", "kept");
        // Moves the real folder out and puts a link in its place, as a user would who keeps
        // receipts elsewhere.
        fs::rename(at, elsewhere);
        fs::create_directory_symlink(elsewhere, at);
        EXPECT_EQ(restore(archive), refused(c.named));
        EXPECT_TRUE(fs::is_symlink(at));
        EXPECT_EQ(read_file(elsewhere / "r1.pdf"), "kept");
        EXPECT_EQ(business_names(), "Changed");
        EXPECT_EQ(names_in(safety_dir()), std::vector<std::string>{});
        EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
        // A refused restore leaves nothing for the next start to finish, so no notice appears.
        EXPECT_EQ(boot_after_restart()["startup_notice"], nullptr);
        // Removes the link and not its target. It has to go first, as a folder cannot be renamed
        // onto a link; "elsewhere" is then free for the next round.
        fs::remove(at);
        fs::rename(elsewhere, at);
    }

    // Receipts on another disk, or a folder bound in from elsewhere, at files/ and below it.
    struct Mounted {
        const char* at;
        const char* named;
        bool bound;
    };
    // The bound folder is a case of its own: it lies on the same filesystem as its surroundings,
    // so comparing device numbers would not find it.
    const Mounted mounts[] = {
        {"", "the files folder", false},
        {"receipts", "files/receipts", false},
        {"receipts/2026", "files/receipts/2026", false},
        {"receipts", "files/receipts", true},
    };
    for (const Mounted& c : mounts) {
        SCOPED_TRACE(std::string(c.named) + (c.bound ? ", bound" : ""));
        const fs::path at = c.at[0] ? files_dir() / c.at : files_dir();
        const fs::path source = outside() / "bound";
        fs::create_directories(at);
        if (c.bound)
            fs::create_directories(source);
        // Lives for one round, so the place is unmounted again before the next case, also when a
        // check fails.
        const TmpfsMount disk(at, c.bound ? source : fs::path());
        // Skips the rest of the test; the link cases above need no privilege and have run by then.
        if (!disk.mounted())
            GTEST_SKIP() << why_not_mounted(disk);
        // Written after mounting, so the file is on the mounted disk and not in the folder hidden
        // below it.
        write_file(at / "on-the-disk.pdf", "kept");
        EXPECT_EQ(restore(archive), refused(c.named));
        EXPECT_EQ(read_file(at / "on-the-disk.pdf"), "kept");
        EXPECT_EQ(business_names(), "Changed");
        EXPECT_EQ(names_in(safety_dir()), std::vector<std::string>{});
        EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
        EXPECT_EQ(boot_after_restart()["startup_notice"], nullptr);
        // Checked once more because the start also looks through the data folder and must leave
        // the disk alone.
        EXPECT_EQ(read_file(at / "on-the-disk.pdf"), "kept");
    }
}

TEST_F(RestoreTest, AStartRemovesNothingOnADiskMountedInWhatARestoreLeft) {
    // An earlier release swapped a disk mounted at files/receipts away with files/.
    const fs::path staging = data_dir() / ".tallyvane-restore-1-1000";
    const fs::path moved = staging / "old-files" / "receipts";
    fs::create_directories(moved);
    // This file lies beside the mount and is the program's own leftover; it must go, while the
    // disk next to it is kept.
    write_file(staging / "old-files" / "gone.txt", "the program's own");
    const TmpfsMount disk(moved);
    if (!disk.mounted())
        GTEST_SKIP() << why_not_mounted(disk);
    write_file(moved / "r1.pdf", "on the disk");
    fs::create_directories(moved / "2026");
    write_file(moved / "2026" / "r2.pdf", "on the disk");

    // The second start meets a folder that was already partly cleared and still must not go into
    // the disk.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        boot_after_restart();
        EXPECT_EQ(read_file(moved / "r1.pdf"), "on the disk");
        EXPECT_EQ(read_file(moved / "2026" / "r2.pdf"), "on the disk");
        EXPECT_FALSE(fs::exists(staging / "old-files" / "gone.txt"));
    }
}

// The database is already restored here, but the live files/ now has a disk mounted in it.
// Swapping would move the disk away with the old files, so the start leaves the tree alone and
// gives the reason.
TEST_F(RestoreTest, AStartDoesNotSwapADiskAwayAndSaysWhy) {
    plant_interrupted_restore(".tallyvane-restore-1-1000", false);
    fs::create_directories(files_dir() / "receipts");
    // Mounted after the traces were planted, so the files/ that the start meets has the mount in
    // it.
    const TmpfsMount disk(files_dir() / "receipts");
    if (!disk.mounted())
        GTEST_SKIP() << why_not_mounted(disk);
    write_file(files_dir() / "receipts" / "r1.pdf", "on the disk");

    const json boot = boot_after_restart();
    ASSERT_TRUE(boot["startup_notice"].is_string()) << boot.dump();
    EXPECT_EQ(boot["startup_notice"],
              "Could not finish the interrupted restore: files/receipts is a link or another disk, "
              "which a restore cannot replace. Tallyvane tries again when it next starts; until "
              "then some files may be missing.");
    EXPECT_EQ(read_file(files_dir() / "receipts" / "r1.pdf"), "on the disk");
    // The restore is still pending: once the disk is gone from files/, a later start can finish
    // it.
    EXPECT_EQ(hidden_in_data_dir(), (std::vector<std::string>{".tallyvane-restore-1-1000",
                                                              ".tallyvane-restore.journal"}));
}

TEST_F(RestoreTest, AMarkWhoseJournalNeverReachedTheDiskFinishesFromItsStagingFolder) {
    for (const bool first_rename_made : {false, true}) {
        SCOPED_TRACE(first_rename_made);
        fs::remove_all(files_dir());
        fs::create_directories(files_dir() / "logos");
        write_file(files_dir() / "logos" / "a.png", "live logo");
        write_file(files_dir() / "only-live.txt", "live");
        // Both states are planted, before the first rename and after it, and then the journal is
        // taken away. The mark is in the database and holds the folder's name, so the start can
        // find the staging folder by it.
        plant_interrupted_restore(".tallyvane-restore-1-1000", first_rename_made);
        fs::remove(data_dir() / ".tallyvane-restore.journal");

        EXPECT_EQ(boot_after_restart()["startup_notice"], nullptr);
        EXPECT_EQ(read_file(files_dir() / "logos" / "a.png"), "restored logo");
        EXPECT_EQ(read_file(files_dir() / "restored.txt"), "restored");
        // Set aside, the live tree was already merged into the staged one.
        if (!first_rename_made) {
            EXPECT_EQ(read_file(files_dir() / "only-live.txt"), "live");
        }
        // The staging folder is cleared away as if the journal had been there.
        EXPECT_EQ(hidden_in_data_dir(), std::vector<std::string>{});
        EXPECT_EQ(count("SELECT count(*) FROM app_meta WHERE key = 'restore_mark'"), 0);
    }
}

// The files can be swapped but the mark cannot be deleted. The notice must then say that every
// file is in place, unlike the one for a swap that failed.
TEST_F(RestoreTest, AMarkThatCannotBeClearedIsSaidWithoutFilesMissing) {
    plant_interrupted_restore(".tallyvane-restore-1-1000", false);
    // Makes any delete from app_meta fail with the text "kept", which appears in the notice as the
    // database's error.
    exec(
        "CREATE TRIGGER keep_mark BEFORE DELETE ON app_meta BEGIN SELECT RAISE(ABORT, 'kept'); "
        "END");
    const json boot = boot_after_restart();
    EXPECT_EQ(boot["startup_notice"],
              "Could not finish the interrupted restore: database error: kept. Every file is in "
              "place; Tallyvane tries again when it next starts.");
    // The swap comes before the clearing of the mark, so the restored file is there in spite of
    // the error.
    EXPECT_EQ(read_file(files_dir() / "restored.txt"), "restored");
    exec("DROP TRIGGER keep_mark");
}

TEST_F(RestoreTest, AStartThatCannotLockTheDataFolderSaysTheRestoreWaits) {
    // `command -v` prints nothing for a program that is not installed.
    if (run_output("command -v strace").empty())
        GTEST_SKIP() << "strace is not installed: the lock's failure is injected through it";
    plant_interrupted_restore(".tallyvane-restore-1-1000", false);
    // A network folder without locks: every flock fails.
    const std::string out = run_output(
        "echo '{\"cmd\":\"bootstrap\",\"args\":{}}' | strace -f -qq -o /dev/null -e "
        "trace=flock -e inject=flock:error=ENOLCK " +
        shell_quote(TV_CMD_PATH) + " --data-dir " + shell_quote(data_dir().string()) +
        " 2>/dev/null");
    // The answer is the first line. Parsing without exceptions gives a discarded value for
    // unreadable output, so the check below fails and prints what came.
    const json reply = json::parse(out.substr(0, out.find('\n')), nullptr, false);
    ASSERT_TRUE(reply.contains("ok")) << out;
    EXPECT_EQ(reply["ok"]["startup_notice"],
              "Could not finish the interrupted restore: the data folder could not be locked: No "
              "locks available. Tallyvane tries again when it next starts; until then some files "
              "may be missing.");
    // Without the lock the start cannot know whether a restore is running, so it must leave the
    // journal for a later one.
    EXPECT_TRUE(fs::exists(data_dir() / ".tallyvane-restore.journal"));
    // Nothing waits: a start without the lock says nothing.
    EXPECT_EQ(boot_after_restart()["startup_notice"], nullptr);
    // The start before this one had a working lock and finished the restore. The same failure of
    // the lock now has nothing to hold up, so it must not trouble the user.
    const std::string quiet = run_output(
        "echo '{\"cmd\":\"bootstrap\",\"args\":{}}' | strace -f -qq -o /dev/null -e "
        "trace=flock -e inject=flock:error=ENOLCK " +
        shell_quote(TV_CMD_PATH) + " --data-dir " + shell_quote(data_dir().string()) +
        " 2>/dev/null");
    EXPECT_EQ(
        json::parse(quiet.substr(0, quiet.find('\n')), nullptr, false)["ok"]["startup_notice"],
        nullptr)
        << quiet;
}

// Two differences that are accepted: a page size unlike the live database's, and an index that is
// not unique. Such an index refuses no rows, unlike the unique one among the refused cases.
TEST_F(RestoreTest, ADatabaseOfOtherPagesOrWithAnEarlierIndexIsRestored) {
    for (const char* name : {"8192-byte pages", "extra index"}) {
        SCOPED_TRACE(name);
        // The round before left "Backup Co" in place; without the reset the check could not tell
        // whether this restore did anything.
        exec("UPDATE businesses SET name = 'Live'");
        EXPECT_EQ(restore(build(name)), "ok");
        EXPECT_EQ(business_names(), "Backup Co");
        // The foreign index is accepted in the archive but does not stay in the live database.
        EXPECT_EQ(count("SELECT count(*) FROM sqlite_master WHERE name = 'old_lookup'"), 0);
        EXPECT_EQ(rows("PRAGMA integrity_check")[0]["integrity_check"], "ok");
    }
}

TEST(SafeRelativePath, ResolvesInsideAndRefusesEscapes) {
    using Parts = std::vector<std::string>;
    // "a/../b.txt" is resolved step by step: "a" is taken up, ".." drops it, and "b.txt" remains.
    // In "a/../../evil.txt" the second ".." has nothing left to drop, so the name is refused, as
    // is one that starts with a slash of either kind. Empty parts and "." vanish.
    const std::pair<const char*, std::optional<Parts>> cases[] = {
        {"tallyvane.db", Parts{"tallyvane.db"}},
        {"a/../b.txt", Parts{"b.txt"}},
        {"./files//logos/x.png", Parts{"files", "logos", "x.png"}},
        {"files\\logos\\x.png", Parts{"files", "logos", "x.png"}},
        {"files/", Parts{"files"}},
        {"../evil.txt", std::nullopt},
        {"a/../../evil.txt", std::nullopt},
        {"/etc/x", std::nullopt},
        {"\\etc\\x", std::nullopt},
    };
    for (const auto& [name, parts] : cases)
        EXPECT_EQ(services::safe_relative_path(name), parts) << name;
    // The length is given so that the zero byte becomes part of the name; built from a C string it
    // would be just "a". A system call would stop at that byte and use another name than the one
    // checked.
    EXPECT_EQ(services::safe_relative_path(std::string("a\0b", 3)), std::nullopt);
}

}  // namespace
}  // namespace system_test
