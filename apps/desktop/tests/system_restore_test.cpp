#include <sys/stat.h>

#include "system_fixture.hpp"
#include "tv_app/commands/system/restore.hpp"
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
           ("files/a/../b.txt", "b"), ("files/./c.txt", "c"), ("files/d/../../../x", "evil")])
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
elif case == "corrupt":
    plain([("tallyvane.db", database(businesses + "CREATE TABLE t(x); CREATE INDEX ix ON t(x);"
        "INSERT INTO t SELECT value FROM json_each('[1,2,3,4,5]'); PRAGMA writable_schema = ON;"
        "UPDATE sqlite_master SET sql = 'CREATE INDEX ix ON t(x DESC)' WHERE name = 'ix';"))])
else:
    raise SystemExit("unknown case " + case)
)py";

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
        const fs::path path = outside() / "good.db";
        if (fs::exists(path))
            return path;
        exec("UPDATE businesses SET name = 'Backup Co'");
        {
            auto conn = state_->db.lock();
            EXPECT_TRUE(tv_db::vacuum_into(*conn, path));
        }
        exec("UPDATE businesses SET name = 'Live'");
        return path;
    }

    fs::path build(const std::string& name) {
        const fs::path archive = outside() / "chosen.zip";
        fs::remove(archive);
        python(BUILDER, {archive.string(), good_database().string(), name, root_.string()});
        return archive;
    }

    std::string restore(const fs::path& archive) {
        auto reply = call("restore_backup", {{"path", archive.string()}});
        return reply.ok ? "ok" : reply.text;
    }

    std::string file_tree() {
        std::string listing;
        for (const auto& e : fs::recursive_directory_iterator(files_dir()))
            listing += e.path().lexically_relative(files_dir()).string() + "=" +
                       (fs::is_regular_file(e.symlink_status()) ? read_file(e.path()) : "") + ";";
        return listing;
    }
};

TEST_F(RestoreTest, ReplacesTheDatabaseAndMergesTheFiles) {
    write_file(files_dir() / "keep.txt", "kept");
    const fs::path archive = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();

    exec("UPDATE businesses SET name = 'Changed'");
    exec("INSERT INTO businesses (name) VALUES ('Added')");
    write_file(files_dir() / "logos" / "a.png", "changed logo");
    write_file(files_dir() / "only-live.txt", "only here");

    const fs::path safety = ok("restore_backup", {{"path", archive.string()}}).get<std::string>();
    EXPECT_EQ(safety.parent_path(), safety_dir());
    EXPECT_TRUE(fs::is_regular_file(safety));
    EXPECT_EQ(business_names(), "Live");
    EXPECT_EQ(read_file(files_dir() / "logos" / "a.png"), "live logo");
    EXPECT_EQ(read_file(files_dir() / "only-live.txt"), "only here");
    EXPECT_EQ(read_file(files_dir() / "keep.txt"), "kept");
    EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});

    // The safety archive holds what was live before.
    const fs::path before = outside() / "before.db";
    write_file(before, zip_member(safety, "tallyvane.db"));
    EXPECT_EQ(python("import sqlite3, sys\nprint(sqlite3.connect(sys.argv[1]).execute("
                     "'select group_concat(name) from businesses').fetchone()[0])",
                     {before.string()}),
              "Changed,Added\n");
}

TEST_F(RestoreTest, HostileNamesAndLinksLandOnlyInsideAsPlainFiles) {
    write_file(root_ / "victim.txt", "untouched");
    EXPECT_EQ(restore(build("unsafe names")), "ok");
    EXPECT_EQ(read_file(files_dir() / "b.txt"), "b");
    EXPECT_EQ(read_file(files_dir() / "c.txt"), "c");
    EXPECT_FALSE(fs::exists(root_ / "x"));
    EXPECT_FALSE(fs::exists(root_ / "abs"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "x"));
    EXPECT_EQ(business_names(), "Backup Co");

    EXPECT_EQ(restore(build("link entry")), "ok");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files_dir() / "link")));
    EXPECT_EQ(read_file(files_dir() / "link"), (root_ / "victim.txt").string());
    EXPECT_EQ(read_file(root_ / "victim.txt"), "untouched");

    // Two names for one path: the later entry is the file, and the one checked.
    EXPECT_EQ(restore(build("repeated path, good last")), "ok");
    EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
}

TEST_F(RestoreTest, RefusalsLeaveLiveDataFilesAndSafetyArchivesAsTheyWere) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"repeated name", "Backup archive error: invalid Zip archive: Duplicate file name"},
        {"repeated path", "database error: file is not a database"},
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
        {"businesses only, version 5", "This file is not a Tallyvane backup"},
        {"corrupt", "Backup file failed integrity check"},
    };
    const std::string tree = file_tree();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(safety_dir());
        EXPECT_EQ(restore(build(c.name)), c.text);
        EXPECT_EQ(business_names(), "Live");
        EXPECT_EQ(file_tree(), tree);
        EXPECT_EQ(names_in(safety_dir()).size(), 1u);
        EXPECT_EQ(names_in(tmp_dir()), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(root_ / "x"));
    }
    EXPECT_EQ(refused("restore_backup", {{"path", (outside() / "missing.zip").string()}}),
              "File error: No such file or directory");
}

TEST_F(RestoreTest, KeepsFiveSafetyArchivesAndNeverTheChosenOne) {
    fs::create_directories(safety_dir());
    const fs::path made = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();
    const fs::path chosen = safety_dir() / "Tallyvane-backup-2000-01-01_000000.zip";
    fs::rename(made, chosen);
    for (int year = 2001; year <= 2006; ++year)
        write_file(
            safety_dir() / ("Tallyvane-backup-" + std::to_string(year) + "-01-01_000000.zip"),
            "old");

    const fs::path safety = ok("restore_backup", {{"path", chosen.string()}}).get<std::string>();
    EXPECT_EQ(
        names_in(safety_dir()),
        (std::vector<std::string>{
            "Tallyvane-backup-2000-01-01_000000.zip", "Tallyvane-backup-2003-01-01_000000.zip",
            "Tallyvane-backup-2004-01-01_000000.zip", "Tallyvane-backup-2005-01-01_000000.zip",
            "Tallyvane-backup-2006-01-01_000000.zip", safety.filename().string()}));
}

TEST_F(RestoreTest, ALinkPlantedInTheFilesFolderIsReplacedNotWrittenThrough) {
    write_file(outside() / "victim.txt", "untouched");
    const fs::path archive = ok("backup_now", {{"folder", outside().string()}}).get<std::string>();
    fs::remove(files_dir() / "logos" / "a.png");
    fs::create_symlink(outside() / "victim.txt", files_dir() / "logos" / "a.png");

    EXPECT_EQ(restore(archive), "ok");
    EXPECT_EQ(read_file(outside() / "victim.txt"), "untouched");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(files_dir() / "logos" / "a.png")));
    EXPECT_EQ(read_file(files_dir() / "logos" / "a.png"), "live logo");
}

TEST(SafeRelativePath, ResolvesInsideAndRefusesEscapes) {
    using Parts = std::vector<std::string>;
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
        EXPECT_EQ(commands::system::safe_relative_path(name), parts) << name;
    EXPECT_EQ(commands::system::safe_relative_path(std::string("a\0b", 3)), std::nullopt);
}

}  // namespace
}  // namespace system_test
