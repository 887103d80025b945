/*
 * Installs a Debian package handed over as an open descriptor. install_package drives the
 * sequence: stage copies the input into a fresh private folder, verify_staged checks that copy's
 * signature and header, check_dependencies compares its control fields with the package database,
 * and the configured command then receives the copy's path. The later steps never go back to the
 * input, so what was checked is what gets installed. The dpkg tools are run through run_program,
 * which captures their output, and failures travel back as text.
 */
#include "tv_shell/package_install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tv_core/file.hpp"
#include "tv_core/try.hpp"
#include "tv_shell/minisign.hpp"

namespace shell::package_install {

namespace {

namespace fs = std::filesystem;

// What the tools run as root get: no variable of the user's.
const std::vector<std::string> TOOL_ENVIRONMENT = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin",
                                                   "LC_ALL=C"};

// The whole file; it holds at most MAX_PACKAGE_BYTES, as it was copied.
std::expected<std::string, std::error_code> read_whole(const fs::path& path) {
    tv_core::Fd in(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.is_open())
        return std::unexpected(tv_core::last_system_error());
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(in.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(tv_core::last_system_error());
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string failure(std::string_view step, int code) {
    return fmt::format("{}: {} failed: {}", DEB_FAILED, step, std::strerror(code));
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(first, last - first + 1);
}

// Yields one trimmed part more than there are separators, empty ones included: "a, b,,c" at ','
// gives "a", "b", "", "c", and empty text gives one empty part. The column count in
// installed_packages relies on the empty ones. The parts are views into text and must not outlive
// it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(
            trimmed(text.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// One alternative of a dependency: "libzip5", "libc6 (>= 2.38)", "foo:any".
struct Relation {
    std::string name;
    std::string architecture;  // the qualifier after ':', if any
    std::string op;            // empty: any version
    std::string version;
};

// Parses by position: "libc6 (>= 2.38)" has its parenthesis at 6, which leaves the name "libc6";
// in the constraint ">= 2.38" the first character outside "<>=" is at 2, so op is ">=" and
// version, once trimmed, "2.38". Gives nullopt for an empty name, an unclosed parenthesis, or a
// constraint that lacks the operator or the version.
std::optional<Relation> read_relation(std::string_view text) {
    Relation relation;
    const std::size_t open = text.find('(');
    std::string_view name = trimmed(text.substr(0, open));
    if (const auto colon = name.find(':'); colon != std::string_view::npos) {
        relation.architecture = name.substr(colon + 1);
        name = name.substr(0, colon);
    }
    if (name.empty())
        return std::nullopt;
    relation.name = name;
    if (open == std::string_view::npos)
        return relation;
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::string_view constraint = trimmed(text.substr(open + 1, close - open - 1));
    const std::size_t version = constraint.find_first_not_of("<>=");
    if (version == 0 || version == std::string_view::npos)
        return std::nullopt;
    relation.op = constraint.substr(0, version);
    relation.version = trimmed(constraint.substr(version));
    return relation;
}

// A package the database holds unpacked and configured.
struct Installed {
    std::string version;
    std::string architecture;
    std::string multi_arch;
};

// What can meet a name: the packages of that name, and those that provide it
// (with the version they provide it at; empty when they give none).
struct Candidate {
    const Installed* package;
    std::string version;
};

// The two indexes hold positions in packages rather than pointers, because the vector may move its
// elements while it is being filled. Both are multimaps: one name can be installed for several
// architectures, and several packages can provide the same name.
struct Database {
    std::vector<Installed> packages;
    std::multimap<std::string, std::size_t> named;
    std::multimap<std::string, std::pair<std::size_t, std::string>> provided;
};

// Leaves the comparison to dpkg, whose version order is not text order ("1.10" is newer than
// "1.9"). It exits with 0 when the relation holds; if it cannot be run, the relation counts as not
// holding, so doubt refuses the package.
bool version_holds(const std::string& version, const std::string& op, const std::string& wanted) {
    const auto ran = run_program({"/usr/bin/dpkg", "--compare-versions", version, op, wanted}, -1,
                                 TOOL_ENVIRONMENT);
    return ran && ran->status == 0;
}

// dpkg's rule: an unqualified dependency takes a package of the depending one's
// architecture, one for all, or one that says it serves every architecture
// (Multi-Arch: foreign); ":any" takes one that allows it (Multi-Arch: allowed).
bool architecture_fits(const Installed& package, const Relation& relation,
                       const std::string& architecture) {
    if (relation.architecture == "any")
        return package.multi_arch == "allowed";
    if (!relation.architecture.empty())
        return package.architecture == relation.architecture;
    return architecture == "all" || package.architecture == architecture ||
           package.architecture == "all" || package.multi_arch == "foreign";
}

// Collects the installed packages of that name and those that provide it, then accepts the first
// that fits. The architecture and the empty operator are tested before version_holds, which starts
// a process for each comparison.
bool met(const Relation& relation, const Database& database, const std::string& architecture) {
    std::vector<Candidate> candidates;
    const auto [first, last] = database.named.equal_range(relation.name);
    for (auto it = first; it != last; ++it)
        candidates.push_back(
            {&database.packages[it->second], database.packages[it->second].version});
    // A virtual package meets a versioned dependency only with a version of its own.
    const auto [from, to] = database.provided.equal_range(relation.name);
    for (auto it = from; it != to; ++it)
        if (relation.op.empty() || !it->second.second.empty())
            candidates.push_back({&database.packages[it->second.first], it->second.second});
    for (const Candidate& candidate : candidates)
        if (architecture_fits(*candidate.package, relation, architecture) &&
            (relation.op.empty() ||
             version_holds(candidate.version, relation.op, relation.version)))
            return true;
    return false;
}

std::expected<Database, std::string> installed_packages(const fs::path& admindir) {
    std::vector<std::string> query = {"/usr/bin/dpkg-query"};
    if (!admindir.empty())
        query.push_back("--admindir=" + admindir.string());
    query.insert(query.end(), {"--show",
                               "--showformat=${db:Status-Abbrev}\t${Package}\t"
                               "${Version}\t${Architecture}\t${Multi-Arch}\t${Provides}\n"});
    const auto ran = TV_TRY(run_program(query, -1, TOOL_ENVIRONMENT));
    // Reported as a failure of its own; going on with an empty database would make installed
    // dependencies look unmet.
    if (ran.status != 0)
        return std::unexpected(
            fmt::format("{}: the package database could not be read", DEB_FAILED));
    Database database;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
        // The fields are views into line, which the next getline overwrites, so what is kept is
        // copied into strings. The status gives the wanted state, then the actual one: "ii" has
        // 'i' at index 1, while "rc", removed with its configuration left behind, is skipped.
        const auto fields = split(line, '\t');
        // Only a package unpacked and configured ("ii", "hi") meets a dependency.
        if (fields.size() < 6 || fields[0].size() < 2 || fields[0][1] != 'i')
            continue;
        const std::size_t index = database.packages.size();
        database.packages.push_back(
            {std::string(fields[2]), std::string(fields[3]), std::string(fields[4])});
        database.named.emplace(fields[1], index);
        if (fields[5].empty())
            continue;
        // A provision reads like a relation: "libfoo-abi (= 3)" is stored under "libfoo-abi" with
        // version "3", and a bare name with an empty version, which met passes over for a
        // versioned dependency. Provisions that cannot be parsed are left out.
        for (const auto provision : split(fields[5], ','))
            if (const auto relation = read_relation(provision))
                database.provided.emplace(relation->name, std::pair(index, relation->version));
    }
    return database;
}

// The control fields of a package, continuation lines joined.
std::expected<std::map<std::string, std::string>, std::string> control_fields(
    const fs::path& package) {
    const auto ran = TV_TRY(run_program({"/usr/bin/dpkg-deb", "--field", package.string(),
                                         "Architecture", "Pre-Depends", "Depends"},
                                        -1, TOOL_ENVIRONMENT));
    if (ran.status != 0)
        return std::unexpected(std::string(NOT_A_PACKAGE));
    std::map<std::string, std::string> fields;
    // The value that continuation lines extend; entries of a std::map stay in place when others
    // are added. Null until the first field, so a continuation line before it is dropped.
    std::string* value = nullptr;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        // Tested before the colon, because a continuation line may hold one too, as in " foo:any".
        // In a field line the first colon ends the name and later ones stay in the value.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (value != nullptr)
                *value += ' ' + std::string(trimmed(line));
        } else if (colon != std::string::npos) {
            value = &fields[line.substr(0, colon)];
            *value = trimmed(std::string_view(line).substr(colon + 1));
        }
    }
    return fields;
}

}  // namespace

StagedPackage::StagedPackage(StagedPackage&& other) noexcept
    : folder_(std::move(other.folder_)), file_(std::move(other.file_)) {
    // A moved-from path is left in an unspecified state, so it is emptied here: the destructor
    // takes an empty folder_ as owning nothing, and the folder is removed once, by the new owner.
    other.folder_.clear();
}

StagedPackage::~StagedPackage() {
    if (folder_.empty())
        return;
    std::error_code ec;
    fs::remove_all(folder_, ec);
}

std::expected<StagedPackage, std::string> stage(int input, const fs::path& staging) {
    std::error_code ec;
    fs::create_directories(staging, ec);
    if (ec)
        return std::unexpected(failure("making " + staging.string(), ec.value()));
    std::string pattern = (staging / "update-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)  // 0700: no one else can enter it
        return std::unexpected(failure("making a folder in " + staging.string(), errno));
    // Owns the folder from here on, so each early return below removes it with whatever was
    // copied.
    StagedPackage staged(pattern, fs::path(pattern) / "update.deb");
    tv_core::Fd out(
        ::open(staged.file().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.is_open())
        return std::unexpected(failure("copying the package", errno));
    char buffer[65536];
    std::uint64_t copied = 0;
    for (ssize_t n; (n = ::read(input, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::unexpected(failure("reading the package", errno));
        copied += static_cast<std::uint64_t>(n);
        // Checked before the write, so the copy never exceeds the limit: 536870912 bytes pass, and
        // the read that takes the count past that ends the copy.
        if (copied > MAX_PACKAGE_BYTES)
            return std::unexpected(std::string(NOT_A_PACKAGE));
        if (auto written = tv_core::write_all(out.get(), {buffer, static_cast<std::size_t>(n)});
            !written)
            return std::unexpected(failure("copying the package", written.error().value()));
    }
    // Closed by hand, because a file system may report a failed write only at close, and a
    // destructor could not return that error.
    if (auto closed = out.close(); !closed)
        return std::unexpected(failure("copying the package", closed.error().value()));
    return staged;
}

Outcome verify_staged(const StagedPackage& package, std::string_view signature,
                      std::string_view pubkey) {
    const auto bytes = read_whole(package.file());
    if (!bytes)
        return std::unexpected(failure("reading the copy", bytes.error().value()));
    // The signature covers the whole copy, read once, and the header test below looks at the same
    // bytes. A correctly signed file that does not begin as an ar archive with the member
    // "debian-binary" is still refused.
    TV_TRY(updater::verify_signature(
        pubkey, signature, {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()}));
    if (!bytes->starts_with("!<arch>\ndebian-binary"))
        return std::unexpected(std::string(NOT_A_PACKAGE));
    return {};
}

Outcome check_dependencies(const StagedPackage& package, const fs::path& admindir) {
    auto fields = TV_TRY(control_fields(package.file()));
    const Database database = TV_TRY(installed_packages(admindir));
    std::vector<std::string_view> unmet;
    // Either field may be missing from the package; operator[] then gives an empty string, and the
    // empty part it leaves is skipped below. The joined string needs a name because unmet keeps
    // views into it until the message is built.
    const std::string relations = fields["Pre-Depends"] + "," + fields["Depends"];
    for (const std::string_view dependency : split(relations, ',')) {
        if (dependency.empty())
            continue;
        bool any = false;
        // One alternative is enough: in "libzip5 | libzip4 (>= 1.7)" an installed libzip4 1.10 of
        // a fitting architecture meets the dependency. An alternative that cannot be parsed counts
        // as unmet.
        for (const std::string_view alternative : split(dependency, '|')) {
            const auto relation = read_relation(alternative);
            if (relation && met(*relation, database, fields["Architecture"])) {
                any = true;
                break;
            }
        }
        if (!any)
            unmet.push_back(dependency);
    }
    if (!unmet.empty())
        return std::unexpected(fmt::format("{}: it needs {}, which this system does not have",
                                           DEB_FAILED, fmt::join(unmet, ", ")));
    return {};
}

Outcome install_package(int input, std::string_view signature, std::string_view pubkey,
                        const InstallRoot& root) {
    // Lives until the function returns, so the copy is still there while the install command runs
    // and is removed afterwards, whether that succeeded or not.
    const StagedPackage staged = TV_TRY(stage(input, root.staging));
    TV_TRY(verify_staged(staged, signature, pubkey));
    // dpkg -i resolves nothing: a package whose libraries are missing would be
    // left unpacked and unconfigured, and the program it replaced unable to start.
    TV_TRY(check_dependencies(staged, root.admindir));
    std::vector<std::string> argv = root.install;
    argv.push_back(staged.file().string());
    const auto ran = TV_TRY(run_program(argv, -1, TOOL_ENVIRONMENT));
    if (ran.status != 0)
        return std::unexpected(std::string(DEB_FAILED));
    return {};
}

// Spawns the program, collects its output until the pipe ends, then waits for it. A nonzero exit
// status is a result, not an error, so callers have to check status themselves.
std::expected<Ran, std::string> run_program(const std::vector<std::string>& argv, int input,
                                            const std::vector<std::string>& environment) {
    int out[2];
    if (argv.empty() || ::pipe2(out, O_CLOEXEC) != 0)
        return std::unexpected(failure("starting a program", errno));
    tv_core::Fd reading(out[0]), writing(out[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writing.get(), 1);
    // Leaves the child just descriptors 0, 1 and 2. File actions run in the order they were added,
    // so this has to follow the dup2 calls, whose sources may be 3 or higher.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // posix_spawn takes pointers to mutable characters, so it gets copies. The pointer arrays
    // refer to the strings' own buffers, so args and env must not change before the call; a null
    // ends each array.
    std::vector<std::string> args = argv, env = environment;
    std::vector<char*> arg_pointers, env_pointers;
    for (std::string& a : args)
        arg_pointers.push_back(a.data());
    arg_pointers.push_back(nullptr);
    for (std::string& e : env)
        env_pointers.push_back(e.data());
    env_pointers.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, arg_pointers.data(),
                                     env_pointers.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return std::unexpected(failure("starting " + argv[0], failed));
    // The child holds its own copy of the writing end: with ours gone, the reads
    // below end when the child's output does, whatever the close said.
    tv_core::ignore_result(writing.close());
    Ran ran;
    char buffer[4096];
    // Read to the end before waiting: a child that has filled the pipe blocks until someone reads,
    // and would then never exit.
    for (ssize_t n; (n = ::read(reading.get(), buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        ran.out.append(buffer, static_cast<std::size_t>(n));
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

}  // namespace shell::package_install
