#pragma once

// What the updater's tests share: files, commands, and a folder of their own
// with two minisign key pairs made by Debian's minisign.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace updater_test {

namespace fs = std::filesystem;

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << command << ": " << out;
    return out;
}

inline std::string base64_file(const fs::path& path) {
    std::string text = run("base64 -w0 '" + path.string() + "'");
    return text;
}

// A folder of its own with two minisign key pairs made by Debian's minisign.
class UpdaterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tv-updater-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        for (const char* key : {"ours", "other"})
            run("minisign -G -W -p '" + (dir_ / key).string() + ".pub' -s '" +
                (dir_ / key).string() + ".sec'");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string pubkey(const char* key = "ours") {
        return base64_file(dir_ / (std::string(key) + ".pub"));
    }

    // Base64 of the signature file of `file`, as a manifest carries it.
    std::string sign(const fs::path& file, const char* key = "ours", bool legacy = false) {
        const fs::path sig = file.string() + ".minisig";
        fs::remove(sig);
        run(std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" +
            (dir_ / (std::string(key) + ".sec")).string() + "' -m '" + file.string() +
            "' -t 'a release'");
        return base64_file(sig);
    }

    // A Debian package of the program, made by dpkg-deb, in `name`.deb.
    fs::path make_deb(const std::string& name, const std::string& depends,
                      const std::string& version = "1.1.0") {
        const fs::path tree = dir_ / (name + "-tree");
        fs::create_directories(tree / "DEBIAN");
        fs::create_directories(tree / "usr" / "bin");
        write_file(tree / "usr" / "bin" / "tallyvane", "#!/bin/sh\necho " + version + "\n");
        std::string control = "Package: tallyvane\nVersion: " + version +
                              "\nArchitecture: amd64\nMaintainer: Tallyvane <t@tallyvane.test>\n";
        if (!depends.empty())
            control += "Depends: " + depends + "\n";
        write_file(tree / "DEBIAN" / "control", control + "Description: invoicing\n");
        const fs::path package = dir_ / (name + ".deb");
        run("dpkg-deb --root-owner-group -Znone --build '" + tree.string() + "' '" +
            package.string() + "'");
        fs::remove_all(tree);
        return package;
    }

    // A package database (dpkg's status file) holding `stanzas`, each a package's
    // Package, Version and optional Provides lines, with its Status when it has none.
    fs::path package_database(const std::vector<std::string>& stanzas) {
        const fs::path admindir = dir_ / "dpkg";
        fs::create_directories(admindir);
        std::string status;
        for (const std::string& stanza : stanzas) {
            status += stanza;
            if (stanza.find("Status:") == std::string::npos)
                status += "Status: install ok installed\n";
            status +=
                "Maintainer: Debian <d@debian.test>\nArchitecture: amd64\nDescription: a "
                "library\n\n";
        }
        write_file(admindir / "status", status);
        return admindir;
    }

    static std::span<const std::uint8_t> bytes(const std::string& s) {
        return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
    }

    fs::path dir_;
};

}  // namespace updater_test
