/*
 * Finds a newer release of the app, downloads it and installs it over the running copy. check asks
 * each endpoint in turn for a JSON manifest, and read_manifest turns the answer into a Release
 * when its version ranks above the current one and it names a package for this kind of install.
 * download_and_install then fetches that package, verifies its signature over the bytes as
 * received, and either replaces the AppImage file or hands a sealed copy of the .deb to an install
 * command. Network access goes through a Fetch callable, for which http_fetch supplies the libcurl
 * version.
 */
#include "tv_shell/updater.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "tv_certs/root_certificates.hpp"
#include "tv_core/file.hpp"
#include "tv_core/json_parse.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/timestamp.hpp"
#include "tv_mail/curl_library.hpp"
#include "tv_shell/package_install.hpp"

namespace shell::updater {

using tv_mail::libcurl;

namespace {

// Shared by read_manifest, for a manifest it cannot use, and check, for when no endpoint gave an
// answer.
constexpr std::string_view NO_RELEASE = "Could not fetch a valid release JSON from the remote";

bool is_allowed_url(const std::string& url, bool loopback_http) {
    // The match is on exact lower-case text, so a scheme in capitals is refused.
    if (url.starts_with("https://"))
        return true;
    // The colon or slash after the address is part of the match, so a longer host name that merely
    // begins with these digits is refused.
    return loopback_http &&
           (url.starts_with("http://127.0.0.1:") || url.starts_with("http://127.0.0.1/"));
}

// --- versions ---

bool all_digits(std::string_view s) {
    // An empty text does not count as digits, which is what makes number() refuse the middle part
    // of "1..2".
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// At most 18 digits are taken: the largest such value is below 10^18 and fits in 64 bits, so the
// sum below cannot wrap.
std::optional<std::uint64_t> number(std::string_view s) {
    if (!all_digits(s) || s.size() > 18)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s)
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    return v;
}

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// parts are views into `s`, so its text must outlive them.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = s.find(sep, start);
        // Without a further separator the length is npos, which takes all the rest.
        parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

// Orders two pre-release identifiers as -1, 0 or 1. compare_versions calls it for each pair in
// turn until one differs.
int compare_identifiers(const std::string& a, const std::string& b) {
    const bool an = all_digits(a), bn = all_digits(b);
    if (an && bn) {
        // Numbers of any length are ordered without converting them: fewer digits means smaller,
        // so "9" comes before "10", and equal lengths compare as text. This counts on there being
        // no leading zeros.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    // A numeric identifier ranks below one with letters: "1" comes before "beta".
    if (an != bn)
        return an ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// --- HTTP ---

std::once_flag curl_ready;

// Collects one answer for append_body. The text never grows past `limit`, and `over` tells
// curl_get that the bound, not some other write error, ended the transfer.
struct Body {
    std::string text;
    std::uint64_t limit = 0;
    bool over = false;
};

// A body that would pass its bound ends the transfer.
std::size_t append_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* body = static_cast<Body*>(user);
    const std::size_t n = size * count;
    // Compared with the room left instead of adding up, so nothing can overflow. With a limit of
    // 10 and 8 bytes held, 2 more are taken and 3 are refused.
    if (n > body->limit - body->text.size()) {
        body->over = true;
        // This makes easy_perform fail; no part of the refused piece is kept.
        return CURL_WRITEFUNC_ERROR;
    }
    body->text.append(data, n);
    return n;
}

// Performs one GET. An HTTP error status still counts as a Response, so callers must look at
// `status` themselves; the error side covers refused addresses, failed transfers and bodies past
// the bound.
std::expected<Response, std::string> curl_get(const std::string& url, const char* accept,
                                              const Transfer& bounds, bool loopback_http) {
    // libcurl must be set up before the first handle exists, and once only, even when several
    // threads start a download together.
    std::call_once(curl_ready, [] { libcurl().global_init(CURL_GLOBAL_DEFAULT); });
    if (!is_allowed_url(url, loopback_http))
        return std::unexpected(
            fmt::format("Refusing to download over anything but https: {}", url));
    std::unique_ptr<CURL, void (*)(CURL*)> curl(libcurl().easy_init(), libcurl().easy_cleanup);
    if (!curl)
        return std::unexpected(std::string("Could not start a download"));
    const auto roots = tv_certs::trusted_roots();
    // With NOCOPY libcurl reads the certificates straight from `roots`, so that must stay alive
    // until the transfer is over.
    curl_blob ca{const_cast<char*>(roots->data()), roots->size(), CURL_BLOB_NOCOPY};
    const std::string accept_header = std::string("Accept: ") + accept;
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(
        libcurl().slist_append(nullptr, accept_header.c_str()), libcurl().slist_free_all);
    // is_allowed_url sees only the first address. Setting the same protocols for redirects keeps
    // an https download from being sent on to plain http, unless loopback_http is set.
    const char* protocols = loopback_http ? "http,https" : "https";
    Response response;
    Body body{{}, bounds.max_bytes, false};
    char error[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    libcurl().easy_setopt(c, CURLOPT_URL, url.c_str());
    libcurl().easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    libcurl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocols);
    libcurl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    libcurl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    libcurl().easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    libcurl().easy_setopt(c, CURLOPT_CAINFO_BLOB, &ca);
    libcurl().easy_setopt(c, CURLOPT_USERAGENT, "tallyvane-updater");
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
    // other threads are running.
    libcurl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    libcurl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that drips its answer ends the transfer too: a bound on the
    // whole, and on how long it may stay below a speed.
    libcurl().easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(bounds.max_time.count()));
    // A max_time of 0 sets no bound on the whole, as download_and_install asks for. These two then
    // end a stalled transfer: one that stays below min_speed for slow_time.
    libcurl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, bounds.min_speed);
    libcurl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(bounds.slow_time.count()));
    // A declared length past the bound fails before the body comes.
    libcurl().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bounds.max_bytes));
    // A body that comes without a declared length is caught here, as it grows.
    libcurl().easy_setopt(c, CURLOPT_WRITEFUNCTION, append_body);
    libcurl().easy_setopt(c, CURLOPT_WRITEDATA, &body);
    libcurl().easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    const CURLcode rc = libcurl().easy_perform(c);
    // Tested before the general failure, because a body that ran over also shows up as a write
    // error. Callers compare against this exact text to recognise the case.
    if (body.over || rc == CURLE_FILESIZE_EXCEEDED)
        return std::unexpected(std::string(TOO_MUCH_DATA));
    // libcurl may leave the buffer empty, in which case the code's general description is used.
    if (rc != CURLE_OK)
        return std::unexpected(std::string(*error ? error : libcurl().easy_strerror(rc)));
    libcurl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(body.text);
    return response;
}

// --- packages ---

bool starts_with_bytes(std::string_view data, std::string_view magic) {
    // substr stops at the end of the data, so data shorter than the magic simply compares unequal.
    return data.substr(0, magic.size()) == magic;
}

// Returns the contents of the first regular file in the archive whose name ends in .AppImage. It
// works wholly in memory: an entry's path is read for its extension and is never used to write to
// disk.
std::expected<std::string, std::string> appimage_in_tarball(const std::string& bytes) {
    std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return std::unexpected(std::string("invalid updater binary format"));
    archive_entry* entry = nullptr;
    while (true) {
        const int next = archive_read_next_header(reader.get(), &entry);
        if (next == ARCHIVE_EOF)
            return std::unexpected(
                std::string("binary for the current target not found in the archive"));
        // A warning still leaves a readable header, so the entry is used; anything worse ends the
        // search.
        if (next != ARCHIVE_OK && next != ARCHIVE_WARN)
            return std::unexpected(std::string("invalid updater binary format"));
        const char* name = archive_entry_pathname(entry);
        // Folders and links are passed over even when their name fits. Asking for the next header
        // skips whatever data was left unread.
        if (archive_entry_filetype(entry) != AE_IFREG || !name ||
            std::filesystem::path(name).extension() != ".AppImage")
            continue;
        std::string image;
        char piece[64 * 1024];
        while (true) {
            const la_ssize_t got = archive_read_data(reader.get(), piece, sizeof piece);
            // Any negative result fails the whole read, so a damaged archive cannot yield part of
            // an image.
            if (got < 0)
                return std::unexpected(std::string("invalid updater binary format"));
            if (got == 0)
                return image;
            image.append(piece, static_cast<std::size_t>(got));
        }
    }
}

constexpr std::string_view NOT_AN_APPIMAGE =
    "This copy of Tallyvane was not started from an AppImage and cannot update itself";

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}

// A mount table field with its octal escapes (\040 for a space) undone.
std::string unescape_mount_field(std::string_view field) {
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // All three digits must be there; a backslash without them is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) &&
            is_octal(field[i + 2]) && is_octal(field[i + 3])) {
            // For \040 this is 0*64 + 4*8 + 0 = 32, a space.
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// One line of the mount table. mount_at undoes the escapes in the point and the source, so they
// compare directly with real paths.
struct Mount {
    std::string point;
    std::string type;
    std::string source;
};

// The mount at `point` in a table of /proc/self/mountinfo's form.
std::optional<Mount> mount_at(const std::filesystem::path& table, const std::string& point) {
    // A table that cannot be opened gives no lines, and so no mount.
    std::ifstream in(table);
    std::string line;
    std::optional<Mount> found;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> before;
        std::string field;
        // The number of fields before the lone "-" varies, so they are gathered up to it. In "41
        // 30 0:52 / /tmp/m ro - fuse.x x ro" the point is before[4], "/tmp/m", and the type
        // "fuse.x" and source "x" follow the dash.
        while (fields >> field && field != "-")
            before.push_back(field);
        Mount mount;
        // A line without the dash has nothing left to read here and is skipped.
        if (before.size() < 5 || !(fields >> mount.type >> mount.source))
            continue;
        // Escapes are undone only after splitting, since a space in a path would otherwise break
        // the field in two.
        mount.point = unescape_mount_field(before[4]);
        mount.source = unescape_mount_field(mount.source);
        // A later mount over the same point hides the earlier one.
        if (mount.point == point)
            found = std::move(mount);
    }
    return found;
}

// Compares whole path components, so /tmp/ab is not under /tmp/a, and a folder is not under
// itself. Links are not followed: pass both paths in canonical form.
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (!f->empty() && (p == path.end() || *p != *f))
            return false;
    return p != path.end();
}

std::string install_error(int code) {
    return fmt::format("Could not install the update: {}", std::strerror(code));
}

// `path` and every folder above it belong to `owner`, or to root, and no one
// else can write them: a folder others may write into counts only when it is
// sticky, so that they cannot replace what is in it (/tmp).
bool owned_by(const std::filesystem::path& path, uid_t owner) {
    for (std::filesystem::path at = path;; at = at.parent_path()) {
        // lstat looks at a link itself. On Linux a link's mode lets everyone write, so a path with
        // a link in it is refused, and callers resolve the program first.
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || (st.st_uid != owner && st.st_uid != 0))
            return false;
        const bool others_write = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
        // The sticky exception holds for the folders above, not for `path` itself.
        if (others_write && !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) && at != path))
            return false;
        // The root is its own parent, which ends the climb. A relative path ends at an empty one
        // instead, where lstat fails.
        if (at == at.parent_path())
            return true;
    }
}

}  // namespace

// Reads "v1.4.0-beta.2+7" as 1, 4, 0 with the pre-release identifiers "beta" and "2". Anything
// that does not fit gives no value.
std::optional<Version> parse_version(std::string_view text) {
    if (text.starts_with('v'))
        text.remove_prefix(1);
    // Build metadata goes first because it may hold a dash of its own: "1.2.3+a-b" is plain 1.2.3.
    // It is not kept, so versions that differ only there compare as equal.
    if (const auto plus = text.find('+'); plus != std::string_view::npos)
        text = text.substr(0, plus);
    std::string_view pre;
    // The first dash splits; later ones belong to the pre-release, so "1.0.0-rc-1" has the single
    // identifier "rc-1".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        pre = text.substr(dash + 1);
        text = text.substr(0, dash);
        if (pre.empty())
            return std::nullopt;
    }
    const auto core = split(text, '.');
    if (core.size() != 3)
        return std::nullopt;
    Version v;
    const auto major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch)
        return std::nullopt;
    v.major = *major;
    v.minor = *minor;
    v.patch = *patch;
    if (!pre.empty())
        for (auto id : split(pre, '.')) {
            // An empty identifier, as in "1.0.0-a..b", makes the whole version invalid.
            if (id.empty())
                return std::nullopt;
            v.pre.emplace_back(id);
        }
    return v;
}

// Takes only the endpoints and the key from the JSON; the other settings keep their defaults. One
// endpoint that is not a string fails the whole, while an empty list passes and leaves check with
// nothing to ask.
std::expected<Settings, std::string> settings_from(const nlohmann::ordered_json& json) {
    Settings settings;
    if (!json.is_object() || !json.contains("endpoints") || !json["endpoints"].is_array() ||
        !json.contains("pubkey") || !json["pubkey"].is_string())
        return std::unexpected(std::string("the updater settings need endpoints and a pubkey"));
    for (const auto& e : json["endpoints"]) {
        if (!e.is_string())
            return std::unexpected(std::string("an updater endpoint is not a text"));
        settings.endpoints.push_back(e.get<std::string>());
    }
    settings.pubkey = json["pubkey"].get<std::string>();
    return settings;
}

std::expected<Settings, std::string> test_settings_from(std::string_view text) {
    // Text that does not parse becomes a null value, which the object test below turns into the
    // same error as a wrong shape.
    const auto json = tv_core::json::parse(text).value_or(nlohmann::json());
    if (!json.is_object() || !json.contains("endpoint") || !json["endpoint"].is_string() ||
        !json.contains("pubkey") || !json["pubkey"].is_string() ||
        (json.contains("mounts") && !json["mounts"].is_string()))
        return std::unexpected(fmt::format("{} must be {{\"endpoint\": URL, \"pubkey\": KEY}}",
                                           TEST_UPDATER_VARIABLE));
    Settings settings{{json["endpoint"].get<std::string>()},
                      json["pubkey"].get<std::string>(),
                      true,
                      std::nullopt};
    // Optional: without it running_image keeps its default mount table.
    if (json.contains("mounts"))
        settings.mounts = json["mounts"].get<std::string>();
    return settings;
}

// Gives -1, 0 or 1 as `a` is older than, equal to or newer than `b`, and no value when either
// fails to parse.
std::optional<int> compare_versions(std::string_view a, std::string_view b) {
    const auto x = parse_version(a), y = parse_version(b);
    if (!x || !y)
        return std::nullopt;
    for (auto [p, q] : {std::pair{x->major, y->major}, {x->minor, y->minor}, {x->patch, y->patch}})
        if (p != q)
            return p < q ? -1 : 1;
    // A finished release ranks above its own pre-releases: 1.0.0 is newer than 1.0.0-rc.1.
    if (x->pre.empty() || y->pre.empty())
        return x->pre.empty() == y->pre.empty() ? 0 : (x->pre.empty() ? 1 : -1);
    // The first identifier that differs decides. For rc.2 and rc.10, "rc" is equal and then 2 is
    // below 10, so rc.2 is older.
    for (std::size_t i = 0; i < std::min(x->pre.size(), y->pre.size()); ++i)
        if (const int c = compare_identifiers(x->pre[i], y->pre[i]); c != 0)
            return c;
    if (x->pre.size() == y->pre.size())
        return 0;
    // When one list runs out with all before it equal, the shorter is older: 1.0.0-rc comes before
    // 1.0.0-rc.1.
    return x->pre.size() < y->pre.size() ? -1 : 1;
}

// Lists manifest keys from the most specific to the most general, and read_manifest takes the
// first one present. For a deb with release "debian12" that is linux-x86_64-deb-debian12,
// linux-x86_64-deb, then linux-x86_64.
std::vector<std::string> targets(PackageKind kind, std::string_view release) {
    if (kind == PackageKind::appimage)
        return {"linux-x86_64-appimage", "linux-x86_64"};
    std::vector<std::string> keys;
    if (!release.empty())
        keys.push_back(fmt::format("linux-x86_64-deb-{}", release));
    keys.insert(keys.end(), {"linux-x86_64-deb", "linux-x86_64"});
    return keys;
}

// Joins the ID and VERSION_ID fields: ID=debian and VERSION_ID="12" give "debian12". The result is
// empty when the file or either field is missing, or a character falls outside the list below, and
// targets() then leaves out the release key.
std::string os_release(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string value = line.substr(equals + 1);
        // The length test keeps a lone quote character from being taken as both ends of a pair.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, equals)] = value;
    }
    const std::string key = values["ID"] + values["VERSION_ID"];
    const bool usable =
        !values["ID"].empty() && !values["VERSION_ID"].empty() &&
        key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-") == std::string::npos;
    return usable ? key : std::string();
}

// Answers deb only on proof, and appimage in every other case. For /usr/bin/app the proof is a
// file in /usr/share/app whose first word is "deb".
PackageKind package_kind(const std::filesystem::path& executable, uid_t trusted_owner) {
    std::error_code ec;
    const auto program = std::filesystem::canonical(executable, ec);
    if (ec)
        return PackageKind::appimage;
    const auto file =
        program.parent_path().parent_path() / "share" / program.filename() / PACKAGE_KIND_FILE;
    // Both the program and the file must pass, so a marker that another user could have written is
    // not believed. A missing file fails here as well.
    if (!owned_by(program, trusted_owner) || !owned_by(file, trusted_owner))
        return PackageKind::appimage;
    std::ifstream in(file);
    std::string kind;
    in >> kind;
    return kind == "deb" ? PackageKind::deb : PackageKind::appimage;
}

// Three outcomes: an error for a manifest that cannot be used, an empty value when nothing newer
// is offered, or the release. The package fields are looked at only for a newer version, so their
// absence goes unreported otherwise.
std::expected<std::optional<Release>, std::string> read_manifest(const nlohmann::json& manifest,
                                                                 std::string_view current,
                                                                 PackageKind kind,
                                                                 std::string_view system) {
    // A missing field and one of the wrong type look alike to the caller.
    auto text = [&](const nlohmann::json& object, const char* key) -> std::optional<std::string> {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    if (!manifest.is_object())
        return std::unexpected(std::string(NO_RELEASE));
    const auto version = text(manifest, "version");
    // The comparison's result does not matter here; it has a value exactly when the version
    // parses.
    if (!version || !compare_versions(*version, "0.0.0"))
        return std::unexpected(std::string(NO_RELEASE));
    const auto date = text(manifest, "pub_date");
    // A null date counts as absent, but any other value must be a string that parses as a
    // timestamp.
    if (manifest.contains("pub_date") && !manifest["pub_date"].is_null() &&
        (!date || !tv_core::timestamp::parse(*date)))
        return std::unexpected(
            fmt::format("invalid value for `pub_date`: {}",
                        date ? *date : tv_core::json::to_text_replacing(manifest["pub_date"])));
    const auto newer = compare_versions(*version, current);
    // The manifest's version is known to parse by now, so no result means `current` does not, and
    // that is reported as no update.
    if (!newer || *newer <= 0)
        return std::optional<Release>{};

    Release release{*version, std::string(current), date, text(manifest, "notes"), manifest, {},
                    {}};
    // Without a `platforms` object the url and signature are read from the top level of the
    // manifest.
    const nlohmann::json* package = &manifest;
    if (auto platforms = manifest.find("platforms");
        platforms != manifest.end() && platforms->is_object()) {
        package = nullptr;
        const std::vector<std::string> keys = targets(kind, system);
        // The first key present decides, even if its value then turns out not to be an object.
        for (const std::string& target : keys)
            if (auto found = platforms->find(target); found != platforms->end()) {
                package = &*found;
                break;
            }
        if (!package || !package->is_object())
            return std::unexpected(
                fmt::format("None of the fallback platforms `[\"{}\"]` were found in the response "
                            "`platforms` object",
                            fmt::join(keys, "\", \"")));
    }
    const auto url = text(*package, "url");
    if (!url)
        return std::unexpected(std::string("the `url` field was not set on the updater response"));
    const auto signature = text(*package, "signature");
    if (!signature)
        return std::unexpected(
            std::string("the `signature` field was not set on the updater response"));
    release.url = *url;
    release.signature = *signature;
    return std::optional<Release>(std::move(release));
}

Fetch http_fetch(const Settings& settings) {
    // The flag is copied into the callable, which can therefore outlive the settings.
    const bool loopback = settings.allow_loopback_http;
    return [loopback](const std::string& url, const char* accept, const Transfer& bounds) {
        return curl_get(url, accept, bounds, loopback);
    };
}

// Bad addresses, failed transfers, statuses outside 2xx and bodies that are not JSON move on to
// the next endpoint. An oversized body, a 204 or any parsed manifest ends the check, even when
// read_manifest reports an error.
std::expected<std::optional<Release>, std::string> check(const Settings& settings,
                                                         std::string_view current,
                                                         const Fetch& fetch) {
    // One deadline for the whole list, so a slow endpoint uses up the time of those after it.
    const auto deadline = std::chrono::steady_clock::now() + settings.check_time;
    for (const auto& endpoint : settings.endpoints) {
        if (!is_allowed_url(endpoint, settings.allow_loopback_http))
            continue;
        // Rounded up so that a last fraction of a millisecond becomes 1 and not 0, which libcurl
        // would take as no time limit at all.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0))
            break;
        const auto response = fetch(endpoint, "application/json", {MAX_MANIFEST_BYTES, left});
        if (!response && response.error() == TOO_MUCH_DATA)
            return std::unexpected(fmt::format("Update check failed: {}", TOO_MUCH_DATA));
        if (!response || response->status < 200 || response->status > 299)
            continue;
        // No update is offered. This must come before parsing, as a 204 has no body.
        if (response->status == 204)
            return std::optional<Release>{};
        const auto manifest = tv_core::json::parse(response->body);
        if (!manifest)
            continue;
        return read_manifest(*manifest, current, settings.package, settings.release);
    }
    // Reached when the list is empty, every endpoint was passed over, or the time ran out.
    return std::unexpected(std::string(NO_RELEASE));
}

// Goes by the first bytes and not by the file name: gzip data is searched as a tarball, and an ELF
// file is taken as the image itself.
std::expected<std::string, std::string> appimage_from_download(std::string bytes) {
    if (starts_with_bytes(bytes, "\x1f\x8b"))
        return appimage_in_tarball(bytes);
    // The literal is split because the E would otherwise be read as another hex digit of the
    // escape.
    if (starts_with_bytes(bytes,
                          "\x7f"
                          "ELF"))
        return bytes;
    return std::unexpected(std::string("invalid updater binary format"));
}

RunningImage running_image(const Settings& settings) {
    // Either pointer is null when its variable is not set; running_appimage tests for that.
    RunningImage running{std::getenv("APPIMAGE"), std::getenv("APPDIR")};
    if (settings.mounts)
        running.mounts = *settings.mounts;
    return running;
}

// Child processes inherit APPIMAGE and APPDIR, so the variables alone do not show that this
// program came from that image. The executable must also lie inside APPDIR, and APPDIR must be a
// FUSE mount that points back to the image.
std::expected<std::filesystem::path, std::string> running_appimage(const RunningImage& running) {
    const auto refused = std::unexpected(std::string(NOT_AN_APPIMAGE));
    struct stat st {};
    if (!running.appimage || !*running.appimage || ::stat(running.appimage, &st) != 0 ||
        !S_ISREG(st.st_mode) || !running.appdir || !*running.appdir)
        return refused;
    std::error_code ec;
    // The mount table lists resolved paths and lies_under compares components, so both paths are
    // made canonical first.
    const auto appdir = std::filesystem::canonical(running.appdir, ec);
    if (ec)
        return refused;
    const auto executable = std::filesystem::canonical(running.executable, ec);
    if (ec || !lies_under(executable, appdir))
        return refused;
    // The runtime names its FUSE mount after the image file.
    const std::filesystem::path image(running.appimage);
    const std::string name = image.filename().string();
    const auto mount = mount_at(running.mounts, appdir.string());
    // One sign of the image is enough: its full path as the source, "fuse." plus its file name as
    // the type, or a source with the same file name.
    if (!mount || !mount->type.starts_with("fuse") ||
        !(mount->source == running.appimage || mount->type == "fuse." + name ||
          std::filesystem::path(mount->source).filename() == name))
        return refused;
    return image;
}

Outcome install_appimage(const std::filesystem::path& image, std::string_view bytes) {
    // Shared by all calls, so two installs in this process cannot replace the file at the same
    // time.
    static std::mutex installing;
    std::lock_guard lock(installing);
    struct stat st {};
    if (::stat(image.c_str(), &st) != 0)
        return std::unexpected(install_error(errno));
    // The new image keeps the running one's mode, so it stays executable.
    if (auto replaced = tv_core::replace_file(image, bytes, st.st_mode & 07777); !replaced)
        return std::unexpected(install_error(replaced.error().value()));
    return {};
}

// Runs `command` with the signature added as its last argument and the package on an open
// descriptor, then turns the exit status into a message.
Outcome install_deb(std::string_view bytes, std::string_view signature,
                    const std::vector<std::string>& command) {
    // A .deb is an ar archive whose first member is debian-binary; anything else stops here,
    // before a prompt can appear.
    if (!bytes.starts_with("!<arch>\ndebian-binary"))
        return std::unexpected(std::string(package_install::NOT_A_PACKAGE));
    // Held in memory and sealed: no file of the user's that another program could
    // rewrite while the prompt waits, and no byte that changes after the check.
    tv_core::Fd package(::memfd_create("tallyvane-update", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!package.is_open())
        return std::unexpected(install_error(errno));
    if (auto written = tv_core::write_all(package.get(), bytes); !written)
        return std::unexpected(install_error(written.error().value()));
    // The seals can go on only after the bytes are written, and the last one keeps the set of
    // seals from changing. Writing left the offset at the end, so it goes back to 0 for the
    // reader.
    if (::fcntl(package.get(), F_ADD_SEALS,
                F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
        ::lseek(package.get(), 0, SEEK_SET) != 0)
        return std::unexpected(install_error(errno));
    std::vector<std::string> argv = command;
    argv.emplace_back(signature);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.emplace_back(*variable);
    const auto ran = package_install::run_program(argv, package.get(), environment);
    if (!ran)
        return std::unexpected(std::string(package_install::DEB_FAILED));
    if (ran->status == 0)
        return {};
    // pkexec's own: 126 when the prompt was dismissed, 127 when the rights were refused.
    if (ran->status == 126 || ran->status == 127)
        return std::unexpected(std::string("Authentication failed or was cancelled"));
    // The step's own failure is its one line.
    std::string said = ran->out;
    if (said.ends_with('\n'))
        said.pop_back();
    // Passed on only when it is a single line: "Disk full\n" is shown without its line end, while
    // output of several lines gives way to the general message.
    if (ran->status == 1 && !said.empty() && said.find('\n') == std::string::npos)
        return std::unexpected(said);
    return std::unexpected(std::string(package_install::DEB_FAILED));
}

Outcome download_and_install(const Release& release, const Settings& settings, const Fetch& fetch,
                             const RunningImage& running) {
    const bool deb = settings.package == PackageKind::deb;
    // A package needs no image to replace.
    const auto image =
        deb ? std::expected<std::filesystem::path, std::string>() : running_appimage(running);
    // For a deb the value above is an empty path, which counts as success, so only an AppImage can
    // be refused here. That happens before any download starts.
    if (!image)
        return std::unexpected(image.error());
    const auto response = fetch(release.url, "application/octet-stream",
                                {settings.max_package_bytes, std::chrono::milliseconds(0),
                                 settings.min_download_speed, settings.slow_download_time});
    if (!response && response.error() == TOO_MUCH_DATA)
        return std::unexpected(fmt::format("Update download failed: {}", TOO_MUCH_DATA));
    if (!response)
        return std::unexpected(response.error());
    if (response->status < 200 || response->status > 299)
        return std::unexpected(
            fmt::format("Download request failed with status: {}", response->status));
    const auto& body = response->body;
    // The signature covers the body exactly as received, a tarball included, so this must come
    // before anything unpacks or installs it.
    if (auto verified = verify_signature(
            settings.pubkey, release.signature,
            std::span(reinterpret_cast<const std::uint8_t*>(body.data()), body.size()));
        !verified)
        return verified;
    if (deb)
        return install_deb(body, release.signature, settings.install_command);
    auto new_image = appimage_from_download(body);
    if (!new_image)
        return std::unexpected(new_image.error());
    return install_appimage(*image, *new_image);
}

nlohmann::json update_object(const Release& release, std::int64_t rid) {
    // An absent date or body is written as null, so the keys are there in each object.
    auto optional = [](const std::optional<std::string>& t) {
        return t ? nlohmann::json(*t) : nlohmann::json(nullptr);
    };
    // A list made up of pairs that each begin with a string becomes a JSON object, not an array.
    return {{"rid", rid},
            {"version", release.version},
            {"currentVersion", release.current_version},
            {"date", optional(release.date)},
            {"body", optional(release.body)},
            {"rawJson", release.raw_json}};
}

}  // namespace shell::updater
