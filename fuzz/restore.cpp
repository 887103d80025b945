// Backup archives from outside. The input is the archive's bytes: the ZIP
// reader lists and reads every entry, and when the archive holds a readable
// tallyvane.db the whole restore runs into a throw-away data folder. Nothing
// may land outside the data folder, the unpacking folder must go, a refused
// restore must leave the data as it was, and after a restore the program
// must still start.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "snapshot.hpp"
#include "test_host.hpp"
#include "tv_app/lib.hpp"
#include "tv_app/services/restore.hpp"
#include "tv_app/services/zip_archive.hpp"
#include "tv_app/state.hpp"
#include "tv_db/rows.hpp"

namespace {

namespace fs = std::filesystem;
using fuzz_support::copy_database;
using fuzz_support::Snapshot;
namespace sys = services;
using nlohmann::json;

// The bytes one entry may hold here; the seeds are far smaller.
constexpr std::uint64_t kEntryLimit = 16 * 1024 * 1024;

void check_parts(std::string_view name) {
    const auto parts = sys::safe_relative_path(name);
    if (!parts)
        return;
    for (const std::string& part : *parts) {
        FUZZ_CHECK(!part.empty() && part != "." && part != "..", std::string(name));
        FUZZ_CHECK(part.find_first_of("/\\") == std::string::npos, std::string(name));
        FUZZ_CHECK(part.find('\0') == std::string::npos, std::string(name));
    }
}

// True when the archive lists a tallyvane.db entry that reads whole.
bool read_entries(const fs::path& archive) {
    auto reader = sys::ZipReader::open(archive);
    if (!reader)
        return false;
    bool database = false;
    for (std::uint64_t i = 0; i < reader->size(); ++i) {
        auto entry = reader->entry(i);
        if (!entry)
            continue;
        check_parts(entry->name);
        if (entry->size > kEntryLimit)
            continue;
        std::uint64_t got = 0;
        auto read = reader->read(
            *entry, [&got](std::span<const char> piece) -> std::expected<void, AppError> {
                FUZZ_CHECK(piece.size() <= 64 * 1024, std::to_string(piece.size()));
                got += piece.size();
                return {};
            });
        if (!read)
            continue;
        FUZZ_CHECK(got == entry->size, entry->name);
        database = database || entry->name == "tallyvane.db";
    }
    return database;
}

std::set<fs::path> listing(const fs::path& dir) {
    std::set<fs::path> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename());
    return names;
}

std::string books(state::AppState& state) {
    auto conn = state.db.lock();
    auto rows = tv_db::query_json(
        *conn, "SELECT name, currency FROM businesses UNION ALL SELECT name, email FROM customers",
        {});
    FUZZ_CHECK(rows.has_value(), rows.error().text());
    return json(*rows).dump();
}

// A data folder with one business and a customer, unpacking into tmp/ beside it.
struct World {
    fs::path root;
    Snapshot snapshot;
    std::shared_ptr<state::AppState> state;
    std::shared_ptr<tv_test::TestHandle> app;

    fs::path data() const { return root / "data"; }
    fs::path tmp() const { return root / "tmp"; }
    fs::path archive() const { return root / "archive.zip"; }

    World() {
        root = fuzz_support::make_temp_folder(fs::temp_directory_path(), "tv-fuzz-restore");
        fs::create_directories(tmp());
        setenv("TMPDIR", tmp().c_str(), 1);
        auto opened = lib::open_state(data());
        if (!opened)
            fuzz_fail(__FILE__, __LINE__, "open_state", opened.error());
        state = *opened;
        app = std::make_shared<tv_test::TestHandle>(state);
        for (auto [name, args] : {
                 std::pair{"create_business",
                           json{{"input", {{"name", "Shop"}, {"currency", "EUR"}}},
                                {"apply_preset", false}}},
                 std::pair{"save_customer",
                           json{{"business_id", 1}, {"id", nullptr}, {"input", {{"name", "Ann"}}}}},
             }) {
            auto done = tv_test::dispatch_and_wait(name, args, app);
            FUZZ_CHECK(done.handled && done.reply.ok, done.reply.text);
        }
        auto conn = state->db.lock();
        copy_database(conn->raw(), snapshot.db);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() {
        app.reset();
        state.reset();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

World& world() {
    static World w;
    return w;
}

void restore(World& w) {
    const std::string before = books(*w.state);
    const auto top = listing(w.root);
    auto restored = sys::restore_from_archive(*w.state, w.archive());

    // The unpacking folder went, and nothing appeared beside the data folder.
    for (const fs::path& name : listing(w.tmp()))
        FUZZ_CHECK(!name.string().starts_with("tallyvane-restore-"), name.string());
    FUZZ_CHECK(listing(w.root) == top, "a file landed outside the data folder");
    {
        auto conn = w.state->db.lock();
        auto check = tv_db::query_row(*conn, "PRAGMA integrity_check", {}, tv_db::first_text);
        FUZZ_CHECK(check && *check == "ok", check ? *check : check.error().text());
    }
    if (!restored) {
        FUZZ_CHECK(books(*w.state) == before, restored.error().display());
        return;
    }
    // Whatever the archive's settings hold, the program still starts: the
    // window's first call reads them all.
    auto started = tv_test::dispatch_and_wait("bootstrap", json::object(), w.app);
    FUZZ_CHECK(started.handled && started.reply.ok, started.reply.text);

    // Back to the fixture for the next input.
    {
        auto conn = w.state->db.lock();
        copy_database(w.snapshot.db, conn->raw());
    }
    fs::remove_all(w.data() / "files");
    fs::create_directories(w.data() / "files");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    std::ofstream(w.archive(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (read_entries(w.archive()))
        restore(w);
    return 0;
}
