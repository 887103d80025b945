/*
 * Gives the system tests a fixture whose desktop calls are recorded instead of carried out, and
 * helpers that look into archives with Python rather than with the program's own ZIP code. SetUp
 * wraps the state of the base class in a RecordingHandle and points TMPDIR at a folder under the
 * test's root; host() hands that handle to the commands, and a test reads its vectors afterwards.
 * The archive readers go through python(), which quotes its arguments and runs them with
 * run_output(). TearDown puts the old TMPDIR back.
 */
#pragma once

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "command_fixture.hpp"

namespace system_test {

namespace fs = std::filesystem;
using nlohmann::json;
using tv_test::read_file;
using tv_test::write_file;

// A host that records what the back end asked of the desktop.
class RecordingHandle final : public AppHandle {
  public:
    // The handle shares ownership of the state, so a test that wants the database closed has to
    // drop the handle as well.
    explicit RecordingHandle(std::shared_ptr<state::AppState> state) : state_(std::move(state)) {}
    std::shared_ptr<state::AppState> app_state() const override { return state_; }
    void emit(std::string_view event, const nlohmann::json& payload) override {
        // The lock lets commands on other threads record at the same time. The vectors are public
        // and read without it, so a test should look at them once its command has answered.
        std::lock_guard lock(mutex_);
        events.emplace_back(std::string(event), payload);
    }
    std::expected<void, std::string> open_with_default(const std::string& target) override {
        std::lock_guard lock(mutex_);
        opened.push_back(target);
        // The target is recorded even when the call is made to fail, so a test can see that the
        // host was asked.
        if (fail_with)
            return std::unexpected(*fail_with);
        return {};
    }
    std::expected<void, std::string> reveal(const fs::path& path) override {
        std::lock_guard lock(mutex_);
        revealed.push_back(path);
        return {};
    }

    std::vector<std::pair<std::string, nlohmann::json>> events;
    std::vector<std::string> opened;
    std::vector<fs::path> revealed;
    // While set, open_with_default() answers with this error; reveal() does not look at it.
    std::optional<std::string> fail_with;

  private:
    std::shared_ptr<state::AppState> state_;
    std::mutex mutex_;
};

// Output of a command run through the shell.
inline std::string run_output(const std::string& command, int* status = nullptr) {
    // Collects what the command writes to standard output; standard error is not captured unless
    // the command redirects it. The bytes are appended by count, so output with zero bytes in it
    // comes through whole.
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    const int rc = ::pclose(pipe);
    // A command ended by a signal has no exit status and gives -1.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// Wraps the text in single quotes, where the shell leaves everything as it is. A single quote
// inside has to close the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
inline std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// Runs Python (Debian's, with its zipfile) on a script; `args` become sys.argv[1:].
inline std::string python(const std::string& script, const std::vector<std::string>& args = {}) {
    std::string command = "/usr/bin/python3 -c " + shell_quote(script);
    for (const auto& a : args)
        command += " " + shell_quote(a);
    int status = 0;
    // Standard error joins the output, so a Python traceback appears in the failure message. A
    // warning would join it too and end up in the returned text.
    std::string out = run_output(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Every entry of an archive as Python's zipfile reads it, and the result of
// its own CRC check of every entry.
inline json zip_listing(const fs::path& archive) {
    // The script prints one JSON object: the entries, "bad" with the first entry that fails its
    // check or null, and the manifest's text, or null when there is none.
    return json::parse(python(R"py(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    entries = [{"name": i.filename, "date_time": list(i.date_time), "method": i.compress_type,
                "mode": i.external_attr >> 16, "system": i.create_system,
                "zip64": any(i.extra[k:k+2] == b"\x01\x00" for k in range(0, len(i.extra), 2)),
                "size": i.file_size} for i in z.infolist()]
    print(json.dumps({"entries": entries, "bad": z.testzip(),
                      "manifest": z.read("manifest.json").decode() if "manifest.json" in z.namelist() else None}))
)py",
                              {archive.string()}));
}

// Writes to the byte stream below sys.stdout, since print() would encode the data as text and
// spoil a binary member.
inline std::string zip_member(const fs::path& archive, const std::string& name) {
    return python(
        "import sys, "
        "zipfile\nsys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))",
        {archive.string(), name});
}

// Each test gets a fresh temporary folder as TMPDIR, so what the backup and
// the restore leave there can be seen.
class SystemTest : public tv_test::CommandTest {
  protected:
    // The base class goes first: tmp_dir() builds on its root_ and the recording host wraps its
    // state_.
    void SetUp() override {
        CommandTest::SetUp();
        if (const char* old = std::getenv("TMPDIR"))
            previous_tmp_ = old;
        fs::create_directories(tmp_dir());
        setenv("TMPDIR", tmp_dir().c_str(), 1);
        recording_ = std::make_shared<RecordingHandle>(state_);
    }
    void TearDown() override {
        // A TMPDIR that was not set before is removed again, not left empty, so the next test
        // starts from the same environment.
        if (previous_tmp_)
            setenv("TMPDIR", previous_tmp_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        CommandTest::TearDown();
    }

    fs::path tmp_dir() const { return root_ / "tmp"; }
    fs::path backups_dir() const { return root_ / "backups"; }
    fs::path safety_dir() const { return data_dir() / "safety-backups"; }

    // Commands reach the desktop through a host that records what was asked.
    std::shared_ptr<AppHandle> host() override { return recording_; }

    std::vector<std::string> names_in(const fs::path& folder) {
        std::vector<std::string> names;
        // With the error code a missing folder gives an empty list instead of an exception, so "no
        // such folder" and "nothing in it" look alike here.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            names.push_back(e.path().filename().string());
        // Directory order is not defined; sorting lets the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string stored_backup_setting() {
        auto found = rows("SELECT value FROM settings WHERE business_id = 0 AND key = 'backup'");
        return found.empty() ? std::string() : found[0]["value"].get<std::string>();
    }
    // Replaces the row when there is one, so a test may call it repeatedly.
    void store_backup_setting(const std::string& text) {
        exec(
            "INSERT INTO settings (business_id, key, value) VALUES (0, 'backup', ?1) "
            "ON CONFLICT (business_id, key) DO UPDATE SET value = excluded.value",
            {text});
    }
    void add_business(const std::string& name) {
        exec("INSERT INTO businesses (name) VALUES (?1)", {name});
    }
    std::string business_names() {
        auto found = rows(
            "SELECT group_concat(name, ',') AS names FROM "
            "(SELECT name FROM businesses ORDER BY id)");
        // group_concat over no rows still gives one row, holding null, and that is why null is
        // tested besides the empty result.
        return found.empty() || found[0]["names"].is_null() ? std::string()
                                                            : found[0]["names"].get<std::string>();
    }

    // The names of the businesses in an archive's database, in its order, read by Python's
    // sqlite3 from a copy outside the data folder.
    std::string archived_business_names(const fs::path& archive) {
        // One fixed copy that each call overwrites. The result ends with the line break that
        // print() adds, so the expected texts end with one too.
        const fs::path copy = outside() / "archived.db";
        write_file(copy, zip_member(archive, "tallyvane.db"));
        return python(
            "import sqlite3, sys\nprint(sqlite3.connect(sys.argv[1]).execute("
            "'select group_concat(name) from businesses').fetchone()[0])",
            {copy.string()});
    }

    std::shared_ptr<RecordingHandle> recording_;
    std::optional<std::string> previous_tmp_;
};

}  // namespace system_test
