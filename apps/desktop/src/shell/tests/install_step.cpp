// install_step ROOT PUBKEY SIGNATURE < PACKAGE: the privileged step of an
// update as the tests run it, as their own user, into ROOT with the real dpkg,
// and answering as the installed helper does.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tv_shell/package_install.hpp"

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::filesystem::path root = argv[1];
    const shell::package_install::InstallRoot where{
        root / "staging",
        root / "var" / "lib" / "dpkg",
        {"/usr/bin/dpkg", "--root=" + root.string(),
         "--log=" + (root / "var" / "log" / "dpkg.log").string(), "--force-not-root",
         "--force-bad-path", "-i"}};
    const auto installed = shell::package_install::install_package(0, argv[3], argv[2], where);
    if (!installed) {
        std::puts(installed.error().c_str());
        return 1;
    }
    return 0;
}
