// tallyvane-install-update SIGNATURE: installs the update package on its
// standard input, signed by SIGNATURE (base64 of the minisign signature file)
// with the key built into it. Run as root through pkexec by the program's
// updater; takes no option and reads no variable, so nothing a caller passes
// can change where it works, what it trusts or what it runs. A failure is one
// line on the standard output, the text the program shows, and exit status 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "tv_identity/identity.hpp"
#include "tv_shell/package_install.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tallyvane-install-update SIGNATURE < PACKAGE\n", stderr);
        return 2;
    }
    if (::geteuid() != 0) {
        std::puts("Authentication failed or was cancelled");
        return 1;
    }
    ::umask(077);
    const auto installed = shell::package_install::install_package(
        0, argv[1], identity::UPDATE_PUBLIC_KEY, shell::package_install::InstallRoot{});
    if (!installed) {
        std::puts(installed.error().c_str());
        return 1;
    }
    return 0;
}
