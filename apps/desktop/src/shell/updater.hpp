#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_shell/minisign.hpp"

// The signed self-update without the window: the release manifest, the
// package's minisign signature and the replacement of the running AppImage or
// the installation of the Debian package. Every failure is the text the page
// shows unchanged.
namespace shell::updater {

using Outcome = std::expected<void, std::string>;

// How the running program was packaged: it picks the release's package and the
// way it is installed. The program is built as an AppImage.
enum class PackageKind { appimage, deb };

// Platform keys in the order they are tried. A Debian package looks first for
// one built on its own release (`release`, such as "debian12", from
// os_release), whose libraries it can have.
[[nodiscard]] std::vector<std::string> targets(PackageKind kind, std::string_view release = {});

// The system and its version as os-release(5) at `path` names them, "debian12"
// for ID=debian and VERSION_ID="12"; empty when either is missing or holds
// anything but lower-case letters, digits, '.', '_' and '-'.
[[nodiscard]] std::string os_release(const std::filesystem::path& path = "/etc/os-release");

// The Debian package installs this file, holding "deb", in the program's shared
// folder (/usr/share/tallyvane for /usr/bin/tallyvane); without it the program is
// the AppImage it was built as. It counts only where the package put it: the
// program, the file and every folder above them owned by `trusted_owner` (root)
// and writable by no one else, so a copy of the program in a folder the user
// can write never goes the road of the system's package tool.
inline constexpr std::string_view PACKAGE_KIND_FILE = "package-kind";
[[nodiscard]] PackageKind package_kind(const std::filesystem::path& executable,
                                       uid_t trusted_owner = 0);

// The privileged step of a Debian package's update, run by absolute path: the
// helper the package installs, through pkexec.
inline constexpr std::string_view INSTALL_HELPER = "/usr/libexec/tallyvane/install-update";

// No answer is taken past its bound: the manifest's, the package's (unless
// the settings give a smaller one).
inline constexpr std::uint64_t MAX_MANIFEST_BYTES = 1024 * 1024;
inline constexpr std::uint64_t MAX_PACKAGE_BYTES = 512 * 1024 * 1024;
inline constexpr std::string_view TOO_MUCH_DATA = "the update server sent too much data";

// A check ends within this time, whatever the server does; a download fails
// once it stays below the speed for the time.
inline constexpr std::chrono::milliseconds CHECK_TIME_LIMIT{30'000};
inline constexpr long MIN_DOWNLOAD_SPEED = 4096;  // bytes a second
inline constexpr std::chrono::seconds SLOW_DOWNLOAD_LIMIT{30};

struct Settings {
    std::vector<std::string> endpoints;
    // Base64 of the minisign public key file.
    std::string pubkey;
    // Test runs only: plain http to 127.0.0.1 is allowed too.
    bool allow_loopback_http = false;
    // Test runs only: the mount table read instead of the process's own.
    std::optional<std::filesystem::path> mounts;
    PackageKind package = PackageKind::appimage;
    std::uint64_t max_package_bytes = MAX_PACKAGE_BYTES;
    // The running system's release (os_release), for its own Debian package.
    std::string release = {};
    std::chrono::milliseconds check_time = CHECK_TIME_LIMIT;
    long min_download_speed = MIN_DOWNLOAD_SPEED;
    std::chrono::seconds slow_download_time = SLOW_DOWNLOAD_LIMIT;
    // The privileged step, given the signature last and the package on its
    // standard input; tests give their own.
    std::vector<std::string> install_command = {"/usr/bin/pkexec", std::string(INSTALL_HELPER)};
};

// The built-in settings ({"endpoints": [...], "pubkey": "..."}).
[[nodiscard]] std::expected<Settings, std::string> settings_from(
    const nlohmann::ordered_json& json);

// With --automation only: {"endpoint": URL, "pubkey": KEY} from this variable
// replaces the built-in endpoint and key, so no test reaches the real server;
// an optional "mounts" names a file read as the process's mount table.
inline constexpr const char* TEST_UPDATER_VARIABLE = "TALLYVANE_TEST_UPDATER";
[[nodiscard]] std::expected<Settings, std::string> test_settings_from(std::string_view text);

// A semantic version's parts; build metadata is not kept.
struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string> pre;
};

// The version in `text` ("v" allowed before it, "+build" after it); none for
// text that is not a semantic version.
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

// Semantic-version order; none for text that is not a version ("v" allowed before it).
[[nodiscard]] std::optional<int> compare_versions(std::string_view a, std::string_view b);

// A release newer than the running version.
struct Release {
    std::string version;
    std::string current_version;
    std::optional<std::string> date;
    std::optional<std::string> body;
    nlohmann::json raw_json;
    std::string url;
    std::string signature;
};

// Reads a manifest: none when its version is not newer than `current`; the
// package is the one for `kind` on `system` (the release of targets).
[[nodiscard]] std::expected<std::optional<Release>, std::string> read_manifest(
    const nlohmann::json& manifest, std::string_view current, PackageKind kind,
    std::string_view system = {});

// One HTTP answer.
struct Response {
    long status = 0;
    std::string body;
};
// What one transfer may take.
struct Transfer {
    std::uint64_t max_bytes = 0;
    std::chrono::milliseconds max_time{0};  // the whole transfer; 0: no bound
    long min_speed = 1;                     // bytes a second, which it may stay below...
    std::chrono::seconds slow_time{60};     // ...for this long
};
// Fails with TOO_MUCH_DATA, the transfer ended, once the body would pass `max_bytes`.
using Fetch = std::function<std::expected<Response, std::string>(
    const std::string& url, const char* accept, const Transfer& bounds)>;

// libcurl with the embedded root certificates; redirects stay on https (and,
// in test runs, loopback http).
[[nodiscard]] Fetch http_fetch(const Settings& settings);

// Asks each endpoint in turn: 204 means no update, another success is the
// manifest; none usable within the settings' check time is "Could not fetch a
// valid release JSON from the remote". A manifest past MAX_MANIFEST_BYTES ends
// the check with "Update check failed: " and TOO_MUCH_DATA.
[[nodiscard]] std::expected<std::optional<Release>, std::string> check(const Settings& settings,
                                                                       std::string_view current,
                                                                       const Fetch& fetch);

// The new image: the download itself, or the ".AppImage" entry of a gzip
// tar archive (only its bytes are used, never its name).
[[nodiscard]] std::expected<std::string, std::string> appimage_from_download(std::string bytes);

// What the AppImage runtime tells the program it was started from.
struct RunningImage {
    // $APPIMAGE: the image file.
    const char* appimage = nullptr;
    // $APPDIR: where the runtime mounted the image.
    const char* appdir = nullptr;
    std::filesystem::path executable = "/proc/self/exe";
    std::filesystem::path mounts = "/proc/self/mountinfo";
};
// The process's own, with the mount table of `settings` in test runs.
[[nodiscard]] RunningImage running_image(const Settings& settings);

// $APPIMAGE, only when it is this program's own image: the running executable
// lies under $APPDIR, and $APPDIR is the FUSE mount the runtime made of that
// image. A variable inherited from another AppImage'd program is refused.
[[nodiscard]] std::expected<std::filesystem::path, std::string> running_appimage(
    const RunningImage& running);

// Writes the new image beside the old one with its mode, syncs it and renames
// it over the old one in one step. One install at a time.
[[nodiscard]] Outcome install_appimage(const std::filesystem::path& image, std::string_view bytes);

// Hands a downloaded Debian package, verified, to the privileged step
// (`command`, by absolute path): the bytes on its standard input, sealed so
// that nothing can change them, and `signature` as its last argument. The step
// verifies them again on a copy of its own, checks their dependencies and
// installs them with the system's package tool, with the administrator rights
// the user grants in the desktop's authentication prompt.
[[nodiscard]] Outcome install_deb(std::string_view bytes, std::string_view signature,
                                  const std::vector<std::string>& command);

// Fetch, verify, unpack and install, as the running program was packaged. A
// package past the settings' bound fails with "Update download failed: " and
// TOO_MUCH_DATA.
[[nodiscard]] Outcome download_and_install(const Release& release, const Settings& settings,
                                           const Fetch& fetch, const RunningImage& running);

// What the page gets for a found update.
[[nodiscard]] nlohmann::json update_object(const Release& release, std::int64_t rid);

}  // namespace shell::updater
