// The privileged step of a Debian package's update, run as the test's own user
// in a root of its own: the real dpkg installs into that root, never into the
// system's.
#include "tv_shell/package_install.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "updater_fixture.hpp"

namespace {

using namespace shell::package_install;
using namespace updater_test;

class PackageInstall : public UpdaterTest {
  protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        root_ = dir_ / "root";
        admindir_ = root_ / "var" / "lib" / "dpkg";
        fs::create_directories(admindir_ / "info");
        fs::create_directories(admindir_ / "updates");
        fs::create_directories(root_ / "var" / "log");
    }

    // The step with the real dpkg, in the test's root.
    InstallRoot install_root() const {
        return {dir_ / "staging", admindir_,
                std::vector<std::string>{"/usr/bin/dpkg", "--root=" + root_.string(),
                                         "--log=" + (root_ / "var/log/dpkg.log").string(),
                                         "--force-not-root", "--force-bad-path", "-i"}};
    }

    // The libraries the test's system has, as dpkg's status file holds them.
    void libraries(const std::string& stanzas) { write_file(admindir_ / "status", stanzas); }

    Outcome install(const std::string& bytes, const std::string& signature,
                    const InstallRoot& where) {
        const fs::path input = dir_ / "input";
        write_file(input, bytes);
        const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        auto installed = install_package(fd, signature, pubkey(), where);
        ::close(fd);
        return installed;
    }

    // What the installed program says it is; none when there is no program.
    std::optional<std::string> installed_version() const {
        const fs::path program = root_ / "usr" / "bin" / "tallyvane";
        if (!fs::exists(program))
            return std::nullopt;
        std::string out = run("/bin/sh '" + program.string() + "'");
        if (out.ends_with('\n'))
            out.pop_back();
        return out;
    }

    fs::path root_, admindir_;
};

// A library of the test's system, as dpkg's status file holds it.
std::string library(const std::string& name, const std::string& version,
                    const std::string& more = "", const std::string& status = "installed") {
    return "Package: " + name + "\nStatus: install ok " + status + "\nVersion: " + version +
           "\nMaintainer: Debian <d@debian.test>\n" +
           (more.find("Architecture:") == std::string::npos ? "Architecture: amd64\n" : "") + more +
           "Description: a library\n\n";
}

// The bytes the step installs are the ones it verified itself, on a copy no one
// else can reach; the program's check is not taken on trust. The installing
// once ran on a file of the user's, which a program of the user's rewrote
// while the prompt waited.
TEST_F(PackageInstall, InstallsOnlyTheSignedPackageFromACopyOfItsOwn) {
    libraries(library("libc6", "2.36-9"));
    const fs::path package = make_deb("release", "libc6 (>= 2.30)");
    const std::string bytes = read_file(package);
    const std::string signature = sign(package);
    std::string changed = bytes;
    changed[changed.size() / 2] ^= 1;
    const fs::path image = dir_ / "image";
    write_file(image,
               "\x7f"
               "ELF signed image");
    const fs::path other = make_deb("other", "");
    struct Case {
        const char* what;
        std::string bytes;
        std::string signature;
        std::string outcome;
    };
    const Case cases[] = {
        {"changed after it was signed", changed, signature, "The signature verification failed"},
        {"cut short", bytes.substr(0, bytes.size() - 1), signature,
         "The signature verification failed"},
        {"signed with another key", read_file(other), sign(other, "other"),
         "The signature was created with a different key than the one provided"},
        {"signed, but no package", read_file(image), sign(image), "invalid updater binary format"},
        {"signed", bytes, signature, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallRoot where = install_root();
        // The install sees its copy where no one else can enter.
        const fs::path seen = dir_ / "seen";
        fs::remove(seen);
        const std::vector<std::string> real = where.install;
        where.install = {"/bin/sh", "-c",
                         "for copy; do :; done; stat -c '%a %u' \"$(dirname \"$copy\")\" > '" +
                             seen.string() + "' && exec \"$0\" \"$@\"",
                         real[0]};
        where.install.insert(where.install.end(), real.begin() + 1, real.end());
        const auto installed = install(c.bytes, c.signature, where);
        EXPECT_EQ(installed ? std::string("ok") : installed.error(), c.outcome);
        EXPECT_EQ(installed_version(),
                  installed ? std::optional<std::string>("1.1.0") : std::nullopt);
        if (installed)
            EXPECT_EQ(read_file(seen), "700 " + std::to_string(::geteuid()) + "\n");
        else
            EXPECT_FALSE(fs::exists(seen));
        EXPECT_TRUE(fs::is_empty(dir_ / "staging"));  // the copy goes with the step
    }
}

// dpkg -i resolves no dependency: a package built on another release, or one
// that needs a new library, was left unpacked and unconfigured, and the
// program it replaced failed to start. Such an update is refused before dpkg,
// naming what is missing, and the installed version stays as it was. dpkg
// itself judges each case the same way: it configures what is let through and
// leaves unconfigured what is refused.
TEST_F(PackageInstall, APackageWhoseDependenciesTheSystemLacksChangesNothing) {
    libraries(library("libc6", "2.36-9", "Multi-Arch: same\n") + library("libzip4", "1.7.3-1") +
              library("libfmt10", "10.1.1-1", "", "unpacked") +
              library("dbus-user-session", "1.14.10-1",
                      "Provides: dbus-session-bus, default-dbus-session-bus (= 1.0)\n") +
              library("perl", "5.36.0-7", "Multi-Arch: allowed\n") +
              library("libgl1", "1.6.0-1", "Architecture: i386\nMulti-Arch: same\n"));
    const fs::path first = make_deb("installed", "libc6 (>= 2.30)", "1.0.1");
    ASSERT_TRUE(install(read_file(first), sign(first), install_root()));
    ASSERT_EQ(installed_version(), "1.0.1");

    const std::string needs = "Failed to install .deb package: it needs ";
    const std::string lacking = ", which this system does not have";
    struct Case {
        const char* depends;
        std::string refusal;  // empty: installed
    };
    const Case cases[] = {
        {"libc6 (>= 2.38)", needs + "libc6 (>= 2.38)" + lacking},
        {"libzip5, libfmt10 (>= 10.1.0), libc6 (>= 2.36)",
         needs + "libzip5, libfmt10 (>= 10.1.0)" + lacking},  // one only unpacked meets nothing
        {"dbus-session-bus (>= 1.0)", needs + "dbus-session-bus (>= 1.0)" + lacking},
        {"libc6:any", needs + "libc6:any" + lacking},              // a library of one architecture
        {"libgl1 (>= 1.0)", needs + "libgl1 (>= 1.0)" + lacking},  // another architecture's
        {"libzip5 | libzip4, libc6 (>= 2.36)", ""},
        {"dbus-session-bus, default-dbus-session-bus (>= 1.0)", ""},
        {"perl:any (>= 5.30), libgl1:i386", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depends);
        const std::string status = read_file(admindir_ / "status");
        const fs::path package = make_deb("release", c.depends);
        const auto installed = install(read_file(package), sign(package), install_root());
        if (!c.refusal.empty()) {
            ASSERT_FALSE(installed);
            EXPECT_EQ(installed.error(), c.refusal);
            EXPECT_EQ(read_file(admindir_ / "status"), status);
            EXPECT_EQ(installed_version(), "1.0.1");
            // What dpkg alone makes of it, in a copy of the root.
            const fs::path copy = dir_ / "copy";
            fs::remove_all(copy);
            fs::copy(root_, copy, fs::copy_options::recursive);
            const auto alone =
                run_program({"/usr/bin/dpkg", "--root=" + copy.string(),
                             "--log=" + (copy / "var/log/dpkg.log").string(), "--force-not-root",
                             "--force-bad-path", "-i", package.string()},
                            -1, {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"});
            ASSERT_TRUE(alone);
            EXPECT_NE(alone->status, 0);
            fs::remove_all(copy);
        } else {
            EXPECT_TRUE(installed) << installed.error();
            EXPECT_EQ(installed_version(), "1.1.0");
        }
    }
}

// The tools the step runs are never looked up through PATH: a dpkg of the
// user's earlier on it would run as root.
TEST_F(PackageInstall, ProgramsAreRunByTheirOwnPathOnly) {
    fs::create_directories(dir_ / "bin");
    write_file(dir_ / "bin" / "dpkg", "#!/bin/sh\ntouch '" + (dir_ / "ran").string() + "'\n");
    fs::permissions(dir_ / "bin" / "dpkg", fs::perms::owner_all);
    const auto bare = run_program({"dpkg", "--version"}, -1, {"PATH=" + (dir_ / "bin").string()});
    EXPECT_FALSE(bare && bare->status == 0);
    EXPECT_FALSE(fs::exists(dir_ / "ran"));
    const auto whole = run_program({"/usr/bin/dpkg", "--compare-versions", "2.38", "gt", "2.36"},
                                   -1, {"PATH=" + (dir_ / "bin").string()});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 0);
    EXPECT_FALSE(fs::exists(dir_ / "ran"));
}

}  // namespace
