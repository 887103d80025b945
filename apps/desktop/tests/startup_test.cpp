/*
 * Checks how the program starts, from choosing the data folder, through creating or opening the
 * database in it, to handing the state to the host. The first tests call the library directly with
 * a made-up environment and temporary folders. The later ones, built only when TV_CMD_PATH is
 * defined, start the command-line program as a child process and compare its exit status, output
 * and files. That program takes one command from its arguments, or without one reads a JSON
 * request per line from standard input.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/lib.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/schema.hpp"
#include "tv_identity/identity.hpp"

namespace fs = std::filesystem;

namespace {

// Declare it before any state or connection that uses the folder: locals are destroyed in reverse
// order, so the database is closed before the folder is removed.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "tv-startup-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a buffer it can write to.
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        // The error code form keeps a failed removal from throwing out of the destructor, which
        // would end the test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A variable set to an empty string is returned as such and differs from one that is absent, which
// gives nullopt. The map is moved into the function, so the result can outlive the argument.
lib::EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        auto it = vars.find(name);
        if (it == vars.end())
            return std::nullopt;
        return it->second;
    };
}

TEST(DataFolder, ComesFromTheEnvironmentOrTheUsersDataFolder) {
    const std::string app(identity::APP_IDENTIFIER);
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
        fs::path expected;
    };
    // The order is TALLYVANE_DATA_DIR, then XDG_DATA_HOME, then .local/share under HOME. The first
    // is used exactly as given, even when empty, relative or padded with spaces, and without the
    // identifier appended. If it is not valid UTF-8 it is passed over: the byte ff never occurs in
    // UTF-8, and c0 af is a two-byte spelling of "/", which needs only one. A relative
    // XDG_DATA_HOME is passed over as well.
    const Case cases[] = {
        {"set", {{"TALLYVANE_DATA_DIR", "/srv/books"}, {"HOME", "/home/u"}}, "/srv/books"},
        {"kept unchanged", {{"TALLYVANE_DATA_DIR", " rel/dir "}}, " rel/dir "},
        {"empty is the working folder", {{"TALLYVANE_DATA_DIR", ""}}, ""},
        {"invalid UTF-8 is ignored",
         {{"TALLYVANE_DATA_DIR", "/srv/\xff"}, {"XDG_DATA_HOME", "/xdg"}},
         "/xdg/" + app},
        {"overlong UTF-8 is ignored",
         {{"TALLYVANE_DATA_DIR", "/srv/\xc0\xaf"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/" + app},
        {"non-ASCII UTF-8 is taken", {{"TALLYVANE_DATA_DIR", "/srv/Bücher"}}, "/srv/Bücher"},
        {"XDG data home", {{"XDG_DATA_HOME", "/xdg"}, {"HOME", "/home/u"}}, "/xdg/" + app},
        {"relative XDG data home is ignored",
         {{"XDG_DATA_HOME", "xdg"}, {"HOME", "/home/u"}},
         "/home/u/.local/share/" + app},
        {"home", {{"HOME", "/home/u"}}, "/home/u/.local/share/" + app},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto dir = lib::resolve_data_dir(env_of(c.env));
        ASSERT_TRUE(dir) << dir.error();
        EXPECT_EQ(*dir, c.expected);
    }
}

// Opens its own connection, so it can be called while a test holds the state's lock. It uses
// EXPECT because ASSERT works only in functions that return void. An unreadable value gives -1.
int user_version(const fs::path& db) {
    auto conn = tv_db::Connection::open_read_only(db);
    EXPECT_TRUE(conn);
    auto stmt = conn->prepare("PRAGMA user_version");
    EXPECT_TRUE(stmt);
    EXPECT_TRUE(stmt->step().value_or(false));
    return static_cast<int>(stmt->read_int64(0).value_or(-1));
}

TEST(OpenState, CreatesTheFolderFilesAndASchemaInWalMode) {
    TempDir tmp;
    const fs::path data = tmp.path() / "new" / "nested";
    auto state = lib::open_state(data);
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ((*state)->data_dir, data);
    EXPECT_TRUE(fs::is_directory(data / "files"));
    // Only the files folder is made at start; the logos folder inside it is not.
    EXPECT_FALSE(fs::exists(data / "files" / "logos"));
    auto conn = (*state)->db.lock();
    auto mode = conn->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode);
    ASSERT_TRUE(mode->step().value_or(false));
    EXPECT_EQ(mode->read_text(0).value_or(""), "wal");
    // SQLite keeps this setting per connection and not in the file, so it has to be read on the
    // state's own connection.
    auto fk = conn->prepare("PRAGMA foreign_keys");
    ASSERT_TRUE(fk && fk->step().value_or(false));
    EXPECT_EQ(fk->read_int64(0).value_or(0), 1);
}

TEST(OpenState, ASecondStartKeepsTheExistingDatabase) {
    TempDir tmp;
    {
        auto first = lib::open_state(tmp.path());
        ASSERT_TRUE(first) << first.error();
        auto conn = (*first)->db.lock();
        ASSERT_TRUE(
            conn->execute_batch("CREATE TABLE kept (x INTEGER); INSERT INTO kept VALUES (7);"));
    }
    auto second = lib::open_state(tmp.path());
    ASSERT_TRUE(second) << second.error();
    auto conn = (*second)->db.lock();
    auto stmt = conn->prepare("SELECT x FROM kept");
    ASSERT_TRUE(stmt && stmt->step().value_or(false));
    EXPECT_EQ(stmt->read_int64(0).value_or(0), 7);
    EXPECT_EQ(user_version(tmp.path() / "tallyvane.db"), 1);
}

TEST(OpenState, GivesAnOlderFileTheFasterIndexes) {
    TempDir tmp;
    {
        // A file that has had only the migration stands for one made before the index was added.
        auto conn = tv_db::Connection::open((tmp.path() / "tallyvane.db").string());
        ASSERT_TRUE(conn && tv_db::migrate(*conn));
    }
    auto state = lib::open_state(tmp.path());
    ASSERT_TRUE(state) << state.error();
    auto conn = (*state)->db.lock();
    auto stmt = conn->prepare(
        "SELECT count(*) FROM sqlite_master WHERE name = 'idx_documents_issue_totals'");
    ASSERT_TRUE(stmt && stmt->step().value_or(false));
    EXPECT_EQ(stmt->read_int64(0).value_or(0), 1);
    // The version stays at 1, so the index has to be added without relying on the version number
    // to tell whether it is there.
    EXPECT_EQ(user_version(tmp.path() / "tallyvane.db"), 1);
}

TEST(OpenState, RefusesAFileThatIsNotADatabase) {
    TempDir tmp;
    // SQLite finds no valid header in these bytes. The later read checks that the refused file was
    // not overwritten or replaced by an empty database.
    write_file(tmp.path() / "tallyvane.db", std::string(4096, 'x'));
    auto state = lib::open_state(tmp.path());
    ASSERT_FALSE(state);
    EXPECT_EQ(state.error(), "Could not open database: database error: file is not a database");
    EXPECT_EQ(read_file(tmp.path() / "tallyvane.db"), std::string(4096, 'x'));
}

TEST(OpenState, StopsAtTheFilesFolderWhenTheFolderCannotBeWritten) {
    TempDir tmp;
    write_file(tmp.path() / "plain", "x");
    auto state = lib::open_state(tmp.path() / "plain" / "data");
    ASSERT_FALSE(state);
    // The message lacks the "Could not open database" prefix, which shows that start-up ended at
    // the folder, before the database was tried.
    EXPECT_EQ(state.error(), "Not a directory");
}

TEST(SetupApp, RegistersTheStateWithTheHost) {
    TempDir tmp;
    std::shared_ptr<state::AppState> managed;
    // The path given here decides the data folder, so this test does not depend on the environment
    // of the machine.
    auto result = lib::setup_app(lib::SetupHost{
        [&](std::shared_ptr<state::AppState> s) { managed = std::move(s); }, nullptr, tmp.path()});
    ASSERT_TRUE(result) << result.error();
    ASSERT_NE(managed, nullptr);
    EXPECT_EQ(managed->data_dir, tmp.path());
}

#ifdef TV_CMD_PATH

struct ProcessRun {
    // Stays at -1 when the program was ended by a signal, so a crash cannot be mistaken for an
    // exit status.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs tv-cmd with extra environment (an empty value unsets the variable
// when `unset` names it), standard input from `input`, in `cwd`.
ProcessRun run_tv_cmd(const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env,
                      const std::vector<std::string>& unset, const std::string& input,
                      const fs::path& cwd) {
    // Input and output go through files and not pipes. A large output therefore cannot fill a pipe
    // and block the child while the parent waits for it to end.
    TempDir io;
    const fs::path in = io.path() / "in", out = io.path() / "out", err = io.path() / "err";
    write_file(in, input);

    std::vector<std::string> argv_text{TV_CMD_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    // These pointers refer to the strings in argv_text, which must not grow or change from here
    // on. execve needs the null pointer at the end, and envp follows the same two rules.
    std::vector<char*> argv;
    for (auto& a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // Only the first "=" separates name and value, so a value that contains one stays whole.
        auto eq = entry.find('=');
        vars[entry.substr(0, eq)] = eq == std::string::npos ? "" : entry.substr(eq + 1);
    }
    // Removal comes before the additions, so a name given in both ends up set. That is how a test
    // passes an empty TALLYVANE_DATA_DIR whatever the machine had.
    for (const auto& name : unset)
        vars.erase(name);
    for (const auto& [k, v] : env)
        vars[k] = v;
    std::vector<std::string> env_text;
    for (const auto& [k, v] : vars)
        env_text.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env_text)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The strings are made before the fork so that the child does not allocate memory. If another
    // thread held the allocator's lock at the fork, the child would wait for it forever.
    const std::string dir = cwd.string(), in_s = in.string(), out_s = out.string(),
                      err_s = err.string();
    pid_t pid = fork();
    if (pid == 0) {
        int fd_in = open(in_s.c_str(), O_RDONLY);
        int fd_out = open(out_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int fd_err = open(err_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd_in < 0 || fd_out < 0 || fd_err < 0 || dup2(fd_in, 0) < 0 || dup2(fd_out, 1) < 0 ||
            dup2(fd_err, 2) < 0 || chdir(dir.c_str()) != 0)
            _exit(127);
        // execve does not search PATH, so TV_CMD_PATH must lead to the program from the new
        // working folder.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    ProcessRun run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_file(out);
    run.err = read_file(err);
    return run;
}

// With empty args only the data folder is passed, and the program then reads its requests from
// input. The rest of the environment is the test program's own.
ProcessRun run_in(const fs::path& data, const std::vector<std::string>& args,
                  const std::string& input = "") {
    std::vector<std::string> all{"--data-dir", data.string()};
    all.insert(all.end(), args.begin(), args.end());
    return run_tv_cmd(all, {}, {}, input, fs::current_path());
}

TEST(TvCmd, StartsOnAFreshFolderAndAnswersOneCommand) {
    TempDir tmp;
    const fs::path data = tmp.path() / "fresh";
    ProcessRun run = run_in(data, {"dev_report", R"({"id": 1, "value": "x"})"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "null\n");
    EXPECT_TRUE(fs::is_directory(data / "files"));
    EXPECT_TRUE(fs::is_regular_file(data / "tallyvane.db"));
    EXPECT_EQ(user_version(data / "tallyvane.db"), 1);

    // A second start finds the database as it is.
    ProcessRun again = run_in(data, {"dev_report", R"({"id": 1, "value": "x"})"});
    EXPECT_EQ(again.status, 0) << again.err;
}

TEST(TvCmd, ExitStatusTellsSuccessFailureAndUsage) {
    TempDir tmp;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    // Status 1 means that the command ran and failed, with the error as a JSON string on standard
    // output. Status 2 means that the call itself was malformed, and then standard output stays
    // empty so that a caller never reads a usage message as an answer.
    const Case cases[] = {
        {{"no_such"}, 1, "\"Command no_such not found\"\n"},
        {{"dev_report", R"({"id":-1,"value":"x"})"},
         1,
         "\"invalid args `id` for command `dev_report`: invalid value: integer `-1`, expected "
         "u64\"\n"},
        {{"dev_report", "{not json"}, 2, ""},
        {{"dev_report", "{}", "extra"}, 2, ""},
        {{"--bogus"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        ProcessRun run = run_in(tmp.path(), c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
}

TEST(TvCmd, AnswersEachInputLineInOneProcess) {
    TempDir tmp;
    const std::string input =
        "{\"cmd\":\"dev_report\",\"args\":{\"id\":5,\"value\":\"a\"}}\n"
        "\n"
        "{\"cmd\":\"x\",\"args\":{}}\n"
        "{\"cmd\":\"dev_report\"}\n"
        "not json\n";
    // Five lines give four answers, because the blank one is skipped. A request without args is
    // treated as having none and fails on the missing key. Bad lines are answered in their place
    // and do not stop the later ones, and the exit status is still 0.
    ProcessRun run = run_in(tmp.path(), {}, input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"ok\":null}\n"
              "{\"err\":\"Command x not found\"}\n"
              "{\"err\":\"invalid args `id` for command `dev_report`: command dev_report missing "
              "required key id\"}\n"
              "{\"err\":\"invalid request: expected one JSON object per line\"}\n");
}

// Requests nested this deep once overflowed the stack while they were read.
TEST(TvCmd, RefusesRequestsNestedTooDeeply) {
    TempDir tmp;
    const std::string line = "{\"cmd\":\"set_app_setting\",\"args\":{\"key\":\"k\",\"value\":" +
                             std::string(100'000, '[') + std::string(100'000, ']') + "}}\n";
    // The second request proves that the process survived the first and is still answering.
    ProcessRun lines =
        run_in(tmp.path(), {}, line + "{\"cmd\":\"get_settings\",\"args\":{\"business_id\":0}}\n");
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.out, "{\"err\":\"JSON is nested too deeply\"}\n{\"ok\":{}}\n");

    // Shorter than the nesting above because Linux limits a single argument to 128 KiB with 4 KiB
    // pages: 60,000 brackets each way are about 120,000 bytes, while 200,000 would keep the
    // program from starting.
    ProcessRun argv = run_in(
        tmp.path(), {"set_app_setting", "{\"key\":\"k\",\"value\":" + std::string(60'000, '[') +
                                            std::string(60'000, ']') + "}"});
    EXPECT_EQ(argv.status, 2);
    EXPECT_TRUE(argv.err.starts_with("tv-cmd: JSON is nested too deeply\n")) << argv.err;
}

TEST(TvCmd, PrintsTheReferenceDataAsOneLine) {
    TempDir tmp;
    ProcessRun single = run_in(tmp.path(), {"reference_data"});
    EXPECT_EQ(single.status, 0) << single.err;
    ASSERT_FALSE(single.out.empty());
    // The first line break is also the last character, so the output is a single line.
    EXPECT_EQ(single.out.find('\n'), single.out.size() - 1);
    auto data = nlohmann::json::parse(single.out);
    EXPECT_EQ(data["presets"].size(), 42u);

    ProcessRun lines = run_in(tmp.path(), {}, "{\"cmd\":\"reference_data\",\"args\":{}}\n");
    EXPECT_EQ(lines.status, 0) << lines.err;
    // Both ways of calling must give the same bytes. Dropping the final line break leaves the
    // value that the line form wraps in "ok".
    EXPECT_EQ(lines.out, "{\"ok\":" + single.out.substr(0, single.out.size() - 1) + "}\n");
}

// tv-cmd ends without closing the database; a long write-ahead log left
// behind once made every later write fold all of it into the file again.
TEST(TvCmd, FoldsALongWriteAheadLogBeforeItEnds) {
    TempDir tmp;
    const fs::path data = tmp.path() / "data";
    std::string writes =
        R"({"cmd":"create_business","args":{"input":{"name":"Shop","currency":"EUR"},)"
        R"("apply_preset":false}})"
        "\n";
    // The names of 200 characters make the log long. Their letter repeats after 26, so customers 0
    // and 26 share a name and both must still be stored.
    for (int i = 0; i < 150; ++i)
        writes += R"({"cmd":"save_customer","args":{"business_id":1,"id":null,"input":{"name":")" +
                  std::string(200, 'a' + i % 26) + R"("}}})" + "\n";
    ProcessRun made = run_in(data, {}, writes);
    ASSERT_EQ(made.status, 0) << made.err;
    // The log file is still there but empty, so its content has been copied into the database and
    // the log cut to nothing.
    EXPECT_EQ(fs::file_size(data / "tallyvane.db-wal"), 0u);

    // A short log stays for the next start, which reads it, and nothing is lost.
    ProcessRun one =
        run_in(data, {"save_customer", R"({"business_id":1,"id":null,"input":{"name":"B"}})"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_GT(fs::file_size(data / "tallyvane.db-wal"), 0u);
    ProcessRun listed = run_in(data, {"list_customers", R"({"business_id":1})"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    // 150 customers from the first process and one from the second, which was still in the log
    // when this third process started.
    EXPECT_EQ(nlohmann::json::parse(listed.out).size(), 151u);
}

// A document saved again, by another process, is the same file byte for byte.
TEST(TvCmd, SavesTheSamePdfInTwoProcesses) {
    TempDir tmp;
    const fs::path data = tmp.path() / "data";
    // The database is new, so each first row gets id 1, and the later requests can name business 1
    // and customer 1 before any answer has been read.
    const std::string setup =
        R"({"cmd":"create_business","args":{"input":{"name":"Shop","currency":"EUR"},)"
        R"("apply_preset":true}})"
        "\n"
        R"({"cmd":"save_customer","args":{"business_id":1,"id":null,"input":{"name":"Ann"}}})"
        "\n"
        R"({"cmd":"save_document","args":{"business_id":1,"id":null,"input":{"kind":"invoice",)"
        R"("customer_id":1,"issue_date":"2025-03-10","currency":"EUR","lines":[{"name":"Work",)"
        R"("quantity":"2","unit_price":"99.50","tax_ids":[]}]}}})"
        "\n";
    ProcessRun made = run_in(data, {}, setup);
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(made.out, "{\"ok\":1}\n{\"ok\":1}\n{\"ok\":1}\n");
    std::vector<std::string> files;
    for (const char* name : {"first.pdf", "second.pdf"}) {
        const fs::path path = tmp.path() / name;
        const nlohmann::json args = {{"business_id", 1}, {"id", 1}, {"path", path.string()}};
        ProcessRun saved = run_in(data, {"save_document_pdf", args.dump()});
        ASSERT_EQ(saved.status, 0) << saved.err;
        EXPECT_EQ(saved.out, "null\n");
        files.push_back(read_file(path));
    }
    // Without this check two equal files that are not PDFs, such as two empty ones, would pass.
    EXPECT_TRUE(files[0].starts_with("%PDF-"));
    EXPECT_EQ(files[0], files[1]);
}

TEST(TvCmd, StartUpFailuresPrintTheProgramsLine) {
    TempDir tmp;
    write_file(tmp.path() / "plain", "x");
    const fs::path not_db = tmp.path() / "notdb";
    fs::create_directories(not_db);
    write_file(not_db / "tallyvane.db", std::string(4096, 'x'));
    struct Case {
        fs::path data;
        std::string err;
    };
    // Both failures come before any command runs, so they give status 2 and nothing on standard
    // output. The first is a file that is not a database, the second a data folder placed below a
    // regular file.
    const Case cases[] = {
        {not_db,
         "Failed to setup app: error encountered during setup hook: Could not open database: "
         "database error: file is not a database\n"},
        {tmp.path() / "plain" / "data",
         "Failed to setup app: error encountered during setup hook: Not a directory\n"},
    };
    for (const auto& c : cases) {
        ProcessRun run = run_in(c.data, {"dev_report", R"({"id":1,"value":"x"})"});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(tmp.path() / "plain" / "data"));
}

TEST(TvCmd, TakesTheDataFolderFromTheEnvironment) {
    TempDir tmp;
    const std::vector<std::string> args{"dev_report", R"({"id":1,"value":"x"})"};
    // Cleared so that settings of the machine running the test cannot decide the folder. These
    // runs call run_tv_cmd directly, since run_in would name the folder with --data-dir.
    const std::vector<std::string> unset{"TALLYVANE_DATA_DIR", "XDG_DATA_HOME"};

    ProcessRun named = run_tv_cmd(args, {{"TALLYVANE_DATA_DIR", (tmp.path() / "named").string()}},
                                  unset, "", tmp.path());
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(fs::is_directory(tmp.path() / "named" / "files"));

    // Empty: the working folder is the data folder.
    const fs::path cwd = tmp.path() / "cwd";
    fs::create_directories(cwd);
    ProcessRun empty = run_tv_cmd(args, {{"TALLYVANE_DATA_DIR", ""}}, unset, "", cwd);
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_TRUE(fs::is_directory(cwd / "files"));
    EXPECT_TRUE(fs::is_regular_file(cwd / "tallyvane.db"));

    // Here the identifier is added below the given folder, unlike with TALLYVANE_DATA_DIR. HOME
    // may still be set, but XDG_DATA_HOME comes before it.
    ProcessRun xdg =
        run_tv_cmd(args, {{"XDG_DATA_HOME", (tmp.path() / "xdg").string()}}, unset, "", tmp.path());
    EXPECT_EQ(xdg.status, 0) << xdg.err;
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / "xdg" / std::string(identity::APP_IDENTIFIER) /
                                    "tallyvane.db"));
}

#endif

}  // namespace
