#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The privileged step of a Debian package's update, run as root through
// pkexec by the helper the package installs (install_update.cpp). It trusts
// nothing the user's side could have changed: it copies the package from its
// standard input into a folder of its own that no one else can enter, checks
// the signature and the package's header there with the key built into it,
// refuses a package whose dependencies this system lacks, and only then hands
// that copy to dpkg. Tests run it as themselves, in a folder of their own.
namespace shell::package_install {

using Outcome = std::expected<void, std::string>;

inline constexpr std::uint64_t MAX_PACKAGE_BYTES = 512 * 1024 * 1024;
inline constexpr std::string_view DEB_FAILED = "Failed to install .deb package";
inline constexpr std::string_view NOT_A_PACKAGE = "invalid updater binary format";

// Where the step works; the helper uses the system's own.
struct InstallRoot {
    // Its folders are made in here, each 0700 and its own.
    std::filesystem::path staging = "/var/cache/tallyvane";
    // The package database the dependencies are checked against; empty, the
    // system's own, which dpkg-query knows.
    std::filesystem::path admindir;
    // Given the checked copy's path last.
    std::vector<std::string> install = {"/usr/bin/dpkg", "-i"};
};

// A package copied into a folder of its own; both are removed with it.
class StagedPackage {
  public:
    StagedPackage(std::filesystem::path folder, std::filesystem::path file)
        : folder_(std::move(folder)), file_(std::move(file)) {}
    StagedPackage(StagedPackage&& other) noexcept;
    StagedPackage& operator=(StagedPackage&&) = delete;
    ~StagedPackage();
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path folder_;
    std::filesystem::path file_;
};

// Copies everything `input` holds, at most MAX_PACKAGE_BYTES, into a new
// folder under `staging`.
[[nodiscard]] std::expected<StagedPackage, std::string> stage(int input,
                                                              const std::filesystem::path& staging);

// The copy is what `signature` signed with `pubkey`, and a Debian package.
[[nodiscard]] Outcome verify_staged(const StagedPackage& package, std::string_view signature,
                                    std::string_view pubkey);

// Every dependency of the package (Pre-Depends, Depends) is met by a package
// the database at `admindir` (empty: the system's) holds installed, or one that provides it; the
// failure names the unmet ones as the package writes them.
[[nodiscard]] Outcome check_dependencies(const StagedPackage& package,
                                         const std::filesystem::path& admindir);

// The whole step: stage, verify, check, install. The failure is the text the
// program shows.
[[nodiscard]] Outcome install_package(int input, std::string_view signature,
                                      std::string_view pubkey, const InstallRoot& root);

// A program run by its absolute path (never looked up through PATH) with
// `input` as its standard input (-1: nothing), its standard error the
// caller's, and only `environment`.
struct Ran {
    int status = -1;  // the exit status; -1 when it did not exit
    std::string out;  // its standard output
};
[[nodiscard]] std::expected<Ran, std::string> run_program(
    const std::vector<std::string>& argv, int input, const std::vector<std::string>& environment);

}  // namespace shell::package_install
