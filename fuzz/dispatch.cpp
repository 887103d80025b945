// The dispatcher: every command with fuzzed argument texts, on a throw-away
// data folder. The input is up to 8 lines, each a command name, a space and
// the JSON text of its arguments. Each input starts from the same data: one
// business with rates, customers, items, documents, payments, credit and
// expenses, so later lines can work on earlier results.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "check.hpp"
#include "png_fixture.hpp"
#include "snapshot.hpp"
#include "test_host.hpp"
#include "tv_app/commands/table.hpp"
#include "tv_app/lib.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_parse.hpp"
#include "tv_db/rows.hpp"

namespace {

namespace fs = std::filesystem;
using fuzz_support::copy_database;
using fuzz_support::Snapshot;
using nlohmann::json;

constexpr int MAX_CALLS = 8;

// What the fixture runs once, in the input's own format.
constexpr std::string_view FIXTURE =
    R"(create_business {"input":{"name":"Shop","currency":"EUR","locale":"en-IE"},"apply_preset":false}
save_tax {"business_id":1,"id":null,"input":{"name":"VAT","rate":"20"}}
save_tax {"business_id":1,"id":null,"input":{"name":"Levy","rate":"5","compound":true}}
save_customer {"business_id":1,"id":null,"input":{"name":"Ann","email":"ann@example.com"}}
save_customer {"business_id":1,"id":null,"input":{"name":"Bob"}}
save_item {"business_id":1,"id":null,"input":{"name":"Work","unit_price":"100.00","tax_ids":["1"]}}
save_document {"business_id":1,"id":null,"input":{"kind":"invoice","customer_id":1,"issue_date":"2025-03-10","currency":"EUR","status":"sent","lines":[{"name":"Work","quantity":"3","unit_price":"19.99","tax_ids":["1"]},{"name":"More","quantity":"1","unit_price":"50.00","tax_ids":["1","2"],"discount":{"kind":"percent","value":"10"}}],"discount":{"kind":"percent","value":"10"}}}
save_document {"business_id":1,"id":null,"input":{"kind":"quote","customer_id":2,"issue_date":"2025-03-10","currency":"EUR","lines":[{"name":"Work","quantity":"1","unit_price":"100.00","tax_ids":["1"]}]}}
save_document {"business_id":1,"id":null,"input":{"kind":"credit_note","customer_id":1,"issue_date":"2025-03-11","currency":"EUR","status":"sent","credit_for_id":1,"lines":[{"name":"Back","quantity":"1","unit_price":"10.00"}]}}
add_payment {"business_id":1,"document_id":1,"input":{"date":"2025-03-12","amount":5000,"method":"bank"}}
apply_credit {"business_id":1,"credit_note_id":3,"invoice_id":1,"amount":500}
save_expense_category {"business_id":1,"id":null,"name":"Travel"}
save_expense {"business_id":1,"id":null,"input":{"date":"2025-03-01","category_id":1,"amount":1200,"tax_amount":200,"currency":"EUR"},"receipt_source":null}
set_setting {"business_id":1,"key":"numbering.invoice","value":"INV-{YYYY}-{###}"})";

// Commands that reach the network, the desktop or the process itself.
bool is_denied(std::string_view name) {
    for (std::string_view word : {"email", "smtp", "update", "restart", "open_", "reveal", "backup",
                                  "restore", "data_folder"})
        if (name.find(word) != std::string_view::npos)
            return true;
    return false;
}

struct Sandbox {
    fs::path root;
    fs::path fixture() const { return root / "fixture"; }
    fs::path run() const { return root / "run"; }
    fs::path data() const { return run() / "data"; }
    fs::path outside() const { return run() / "outside"; }
};

std::shared_ptr<state::AppState> open(const fs::path& data_dir) {
    auto opened = lib::open_state(data_dir);
    if (!opened)
        fuzz_fail(__FILE__, __LINE__, "open_state", opened.error());
    return *opened;
}

// Paths the user picks point into the sandbox: one of a few files there, so the
// readers of logos, receipts and text files still meet good and bad files.
void confine_paths(json& args, const Sandbox& box) {
    static constexpr std::string_view CHOICES[] = {"logo.png", "notes.txt", "missing.pdf",
                                                   "folder",   "scan.JPG",  "pipe.csv",
                                                   "wide.png", "huge.png"};
    if (!args.is_object())
        return;
    for (const char* key : {"path", "source_path", "receipt_source", "folder"}) {
        auto it = args.find(key);
        if (it == args.end() || !it->is_string())
            continue;
        // A choice named as such is taken as named, so a seed can pick one.
        const std::string& named = it->get_ref<const std::string&>();
        const auto chosen = std::ranges::find(CHOICES, named);
        const std::size_t pick = chosen != std::end(CHOICES)
                                     ? static_cast<std::size_t>(chosen - std::begin(CHOICES))
                                     : std::hash<std::string>{}(named) % std::size(CHOICES);
        *it = (box.outside() / CHOICES[pick]).string();
    }
}

void write_outside_files(const Sandbox& box) {
    fs::create_directories(box.outside() / "folder");
    // The smallest PNG: one transparent pixel.
    static constexpr unsigned char PNG[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0d, 0x0a, 0x2d, 0xb4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    std::ofstream(box.outside() / "logo.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(PNG), sizeof PNG);
    // Pictures bounded in bytes but not in pixels: 40000 wide, and one whose
    // header claims 30000 x 30000.
    static const std::string wide = tv_test::png_file(40000, 1, 1);
    static const std::string huge = tv_test::png_file(30000, 30000, 1);
    std::ofstream(box.outside() / "wide.png", std::ios::binary) << wide;
    std::ofstream(box.outside() / "huge.png", std::ios::binary) << huge;
    std::ofstream(box.outside() / "notes.txt") << "Customer notes\n";
    std::ofstream(box.outside() / "scan.JPG") << "not really a picture";
    // A named pipe nobody writes: a reader that waited on it would hang.
    ::mkfifo((box.outside() / "pipe.csv").c_str(), 0600);
}

// False when the call was refused (or not made).
bool call(const std::shared_ptr<tv_test::TestHandle>& app, std::string_view line,
          const Sandbox& box) {
    const auto space = line.find(' ');
    const std::string name(line.substr(0, space));
    if (is_denied(name))
        return false;
    // Read as the window and tv-cmd read a request: a text nested too deeply never arrives.
    const auto parsed = space == std::string_view::npos
                            ? std::expected<json, tv_core::CoreError>(json::object())
                            : tv_core::json::parse(line.substr(space + 1));
    if (!parsed)
        return false;
    json args = *parsed;
    confine_paths(args, box);
    auto result = tv_test::dispatch_and_wait(name, std::move(args), app);
    FUZZ_CHECK(result.handled == (commands::find_command(name) != nullptr), name);
    if (!result.handled)
        return false;
    if (!result.reply.ok) {
        FUZZ_CHECK(!result.reply.text.empty(), name);
        return false;
    }
    FUZZ_CHECK(json::accept(result.reply.text), name + ": " + result.reply.text);
    return true;
}

std::int64_t scalar(state::AppState& state, const std::string& sql) {
    auto conn = state.db.lock();
    auto value = tv_db::query_row(*conn, sql, {}, tv_db::first_int64);
    FUZZ_CHECK(value.has_value(), sql + ": " + value.error().text());
    return *value;
}

// What every sequence of commands must leave true of the stored figures.
void check_books(state::AppState& state) {
    FUZZ_CHECK(scalar(state,
                      "SELECT COUNT(*) FROM documents d WHERE paid_total != (SELECT "
                      "COALESCE(SUM(amount),0) FROM payments WHERE document_id=d.id)") == 0,
               "paid_total is the sum of the payments");
    FUZZ_CHECK(scalar(state,
                      "SELECT COUNT(*) FROM documents d WHERE credited_total != (SELECT "
                      "COALESCE(SUM(amount),0) FROM credit_applications WHERE "
                      "(d.kind='credit_note' AND credit_note_id=d.id) OR (d.kind!='credit_note' "
                      "AND invoice_id=d.id))") == 0,
               "credited_total is the sum of the credit applications");
    FUZZ_CHECK(scalar(state,
                      "SELECT COUNT(*) FROM documents WHERE kind='invoice' AND paid_total + "
                      "credited_total > total") == 0,
               "no invoice is settled beyond its total");
    FUZZ_CHECK(scalar(state,
                      "SELECT COUNT(*) FROM documents WHERE kind='credit_note' AND "
                      "credited_total > total") == 0,
               "no credit note gives more than its total");
    FUZZ_CHECK(scalar(state, "SELECT COUNT(*) FROM pragma_foreign_key_check") == 0,
               "foreign keys hold");
}

// Runs the lines; `all_ok` makes every refusal a failure (the fixture).
void run_lines(const std::shared_ptr<tv_test::TestHandle>& app, std::string_view text,
               const Sandbox& box, int max_calls, bool all_ok = false) {
    for (int calls = 0; calls < max_calls && !text.empty(); ++calls) {
        const auto newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        const bool ok = call(app, line, box);
        FUZZ_CHECK(ok || !all_ok, std::string(line));
        text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    }
}

Sandbox make_sandbox() {
    const fs::path tmp = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    return Sandbox{fuzz_support::make_temp_folder(tmp, "tv-fuzz-dispatch")};
}

// The sandbox with the fixture run once, and the data folder the inputs use.
struct World {
    Sandbox box = make_sandbox();
    Snapshot snapshot;
    std::shared_ptr<state::AppState> state;
    std::shared_ptr<tv_test::TestHandle> app;

    World() {
        write_outside_files(box);
        {
            auto fixture = open(box.fixture() / "data");
            auto fixture_app = std::make_shared<tv_test::TestHandle>(fixture);
            run_lines(fixture_app, FIXTURE, box, 1000, true);
            check_books(*fixture);
        }
        fs::copy(box.fixture(), box.run(), fs::copy_options::recursive);
        state = open(box.data());
        app = std::make_shared<tv_test::TestHandle>(state);
        auto conn = state->db.lock();
        copy_database(conn->raw(), snapshot.db);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World() {
        app.reset();
        state.reset();
        std::error_code ignored;
        fs::remove_all(box.root, ignored);
    }
};

World& world() {
    static World w;
    return w;
}

std::int64_t changes(World& w) {
    auto conn = w.state->db.lock();
    return sqlite3_total_changes64(conn->raw());
}

// Back to the fixture: its database (when an input changed it; most inputs are
// refused before they write), its files, and the files outside.
void reset(World& w, std::int64_t& clean) {
    if (changes(w) != clean) {
        auto conn = w.state->db.lock();
        copy_database(w.snapshot.db, conn->raw());
        clean = sqlite3_total_changes64(conn->raw());
    }
    const fs::path files = w.box.data() / "files";
    fs::remove_all(files);
    fs::copy(w.box.fixture() / "data" / "files", files, fs::copy_options::recursive);
    fs::remove_all(w.box.outside());
    write_outside_files(w.box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& w = world();
    static std::int64_t clean = -1;
    reset(w, clean);
    run_lines(w.app, std::string_view(reinterpret_cast<const char*>(data), size), w.box, MAX_CALLS);
    if (changes(w) != clean)
        check_books(*w.state);
    return 0;
}
