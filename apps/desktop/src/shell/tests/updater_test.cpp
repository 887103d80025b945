/*
 * Exercises the updater from version strings to an installed package: ordering versions, choosing
 * a release from a manifest, verifying minisign signatures, taking an image out of a download, and
 * replacing the AppImage or handing a Debian package to a privileged step. The early tests feed
 * tables of cases to single functions; the later ones join them, with check fetching a manifest
 * from a local server and download_and_install acting on the Release it returns. Keys, packages
 * and served files live in dir_, a fresh folder for each test that uses the fixture. Expected
 * errors are spelled out, so a changed message fails here.
 */
#include "tv_shell/updater.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

#include "updater_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace shell::updater;
using namespace updater_test;

TEST(UpdaterVersions, FollowSemanticVersionOrder) {
    // Numeric prerelease parts compare as numbers, so 1.0.1-2 comes before 1.0.1-10 although it
    // would sort after it as text. A longer list of parts beats its own beginning (a.1 over a),
    // any prerelease is below the finished version, and a leading v or a build suffix changes
    // nothing.
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"1.0.1", "1.0.1", 0},
        {"1.0.2", "1.0.1", 1},
        {"1.0.10", "1.0.9", 1},
        {"2.0.0", "1.99.99", 1},
        {"v1.1.0", "1.0.1", 1},
        {"1.0.1-beta", "1.0.1", -1},
        {"1.0.1-alpha", "1.0.1-beta", -1},
        {"1.0.1-2", "1.0.1-10", -1},
        {"1.0.1-a.1", "1.0.1-a", 1},
        {"1.0.1+build.5", "1.0.1", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare_versions(c.a, c.b), c.order) << c.a << " vs " << c.b;
    // Each of these yields no order at all instead of an arbitrary one: a missing or non-numeric
    // part, an empty text, a hyphen with nothing after it, a word.
    for (const char* bad : {"1.0", "1.0.x", "", "1.0.1-", "latest"})
        EXPECT_EQ(compare_versions(bad, "1.0.0"), std::nullopt) << bad;
}

// The window's application info for WebDriver takes its numbers from here.
TEST(UpdaterVersions, ParseIntoTheirParts) {
    // Prerelease parts are split at the dots and stay text, so "rc.2" gives "rc" and "2". The
    // build suffix after the plus sign is dropped.
    const struct {
        const char* text;
        std::uint64_t major, minor, patch;
        std::vector<std::string> pre;
    } cases[] = {
        {"1.0.1", 1, 0, 1, {}},
        {"v12.34.5", 12, 34, 5, {}},
        {"1.0.17-rc.2+build.5", 1, 0, 17, {"rc", "2"}},
    };
    for (const auto& c : cases) {
        const auto version = parse_version(c.text);
        ASSERT_TRUE(version) << c.text;
        EXPECT_EQ(std::tuple(version->major, version->minor, version->patch, version->pre),
                  std::tuple(c.major, c.minor, c.patch, c.pre))
            << c.text;
    }
    EXPECT_EQ(parse_version("1.0"), std::nullopt);
}

TEST(UpdaterManifest, FindsThePackageOfThisBuildOrSaysWhatIsMissing) {
    // Folds the three possible results into one string: the error, "none" for a manifest that
    // offers nothing newer, or the url and signature joined by a space.
    auto outcome = [](const std::expected<std::optional<Release>, std::string>& read) {
        return !read    ? read.error()
               : !*read ? std::string("none")
                        : (*read)->url + " " + (*read)->signature;
    };
    const json appimage = {{"url", "https://x/app.tar.gz"}, {"signature", "S1"}};
    const json plain = {{"url", "https://x/plain"}, {"signature", "S2"}};
    // The table also fixes the order of the checks. The older version has neither url nor
    // signature and still reads as "none", so versions are compared before those fields are
    // demanded; the bad date is reported although both are missing, so the date is examined before
    // them. Fields at the top level serve when there is no platforms object.
    const struct {
        const char* name;
        json manifest;
        std::string outcome;
    } cases[] = {
        {"both keys",
         {{"version", "1.1.0"},
          {"platforms", {{"linux-x86_64-appimage", appimage}, {"linux-x86_64", plain}}}},
         "https://x/app.tar.gz S1"},
        {"fallback key",
         {{"version", "1.1.0"}, {"platforms", {{"linux-x86_64", plain}}}},
         "https://x/plain S2"},
        {"top level",
         {{"version", "1.1.0"}, {"url", "https://x/top"}, {"signature", "S3"}},
         "https://x/top S3"},
        {"same version", {{"version", "1.0.1"}, {"url", "u"}, {"signature", "s"}}, "none"},
        {"older version", {{"version", "0.9.0"}}, "none"},
        {"no key",
         {{"version", "1.1.0"}, {"platforms", {{"darwin-aarch64", plain}}}},
         "None of the fallback platforms `[\"linux-x86_64-appimage\", \"linux-x86_64\"]` were "
         "found in the response `platforms` object"},
        {"no url",
         {{"version", "1.1.0"}, {"signature", "s"}},
         "the `url` field was not set on the updater response"},
        {"no signature",
         {{"version", "1.1.0"}, {"url", "u"}},
         "the `signature` field was not set on the updater response"},
        {"bad date",
         {{"version", "1.1.0"}, {"pub_date", "yesterday"}},
         "invalid value for `pub_date`: yesterday"},
        {"no version", {{"url", "u"}}, "Could not fetch a valid release JSON from the remote"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(read_manifest(c.manifest, "1.0.1", PackageKind::appimage)), c.outcome);
    }
    // The Debian package takes its own entry, never the AppImage's.
    const json deb = {{"url", "https://x/app.deb"}, {"signature", "S4"}};
    // A package of the system's own release comes first: one built on another has
    // other libraries' versions (Debian 13's needs libzip5 and libfmt10, 12's libzip4).
    const json debian12 = {{"url", "https://x/app-12.deb"}, {"signature", "S5"}};
    const struct {
        const char* name;
        json platforms;
        // Empty means that no key for a particular release is tried. With "debian12" the list of
        // keys gains linux-x86_64-deb-debian12 at its front, and an entry for debian13 is passed
        // over even when it is the only one.
        const char* system;
        std::string outcome;
    } deb_cases[] = {
        {"every key",
         {{"linux-x86_64-appimage", appimage}, {"linux-x86_64-deb", deb}, {"linux-x86_64", plain}},
         "",
         "https://x/app.deb S4"},
        {"fallback key",
         {{"linux-x86_64-appimage", appimage}, {"linux-x86_64", plain}},
         "",
         "https://x/plain S2"},
        {"AppImage only",
         {{"linux-x86_64-appimage", appimage}},
         "",
         "None of the fallback platforms `[\"linux-x86_64-deb\", \"linux-x86_64\"]` were "
         "found in the response `platforms` object"},
        {"the system's release",
         {{"linux-x86_64-deb-debian13", deb},
          {"linux-x86_64-deb-debian12", debian12},
          {"linux-x86_64-deb", plain}},
         "debian12",
         "https://x/app-12.deb S5"},
        {"no package of the system's release",
         {{"linux-x86_64-deb-debian13", debian12}, {"linux-x86_64-deb", deb}},
         "debian12",
         "https://x/app.deb S4"},
        {"another release only",
         {{"linux-x86_64-deb-debian13", debian12}},
         "debian12",
         "None of the fallback platforms `[\"linux-x86_64-deb-debian12\", \"linux-x86_64-deb\", "
         "\"linux-x86_64\"]` were found in the response `platforms` object"},
    };
    for (const auto& c : deb_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome(read_manifest({{"version", "1.1.0"}, {"platforms", c.platforms}}, "1.0.1",
                                        PackageKind::deb, c.system)),
                  c.outcome);
    }
    const auto found = read_manifest({{"version", "1.2.0"},
                                      {"notes", "Faster"},
                                      {"pub_date", "2026-03-07T09:00:00Z"},
                                      {"url", "u"},
                                      {"signature", "s"}},
                                     "1.0.1", PackageKind::appimage);
    // Both layers have to hold: no error, and a release newer than 1.0.1 inside the optional.
    ASSERT_TRUE(found && *found);
    // The 7 comes back as rid, notes becomes body, and rawJson repeats the manifest in full. The
    // current version is the one given to read_manifest, which the release remembers.
    EXPECT_EQ(
        update_object(**found, 7),
        json::parse(
            R"({"rid":7,"version":"1.2.0","currentVersion":"1.0.1","date":"2026-03-07T09:00:00Z","body":"Faster","rawJson":{"version":"1.2.0","notes":"Faster","pub_date":"2026-03-07T09:00:00Z","url":"u","signature":"s"}})"));
}

TEST_F(UpdaterTest, TheSystemsReleaseIsItsIdAndVersion) {
    // Id and version are joined with nothing between them, after quotes of either kind are taken
    // off. The result goes into a manifest key, as debian12 does in linux-x86_64-deb-debian12, so
    // an id like the one with slashes gives an empty text and is not passed on.
    const struct {
        const char* file;
        const char* release;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nVERSION_ID=\"12\"\nID=debian\n",
         "debian12"},
        {"ID='ubuntu'\nVERSION_ID='24.04'\n", "ubuntu24.04"},
        {"ID=debian\nVERSION_CODENAME=trixie\n", ""},  // testing has no version
        {"ID=\"Evil/../x\"\nVERSION_ID=1\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        write_file(dir_ / "os-release", c.file);
        EXPECT_EQ(os_release(dir_ / "os-release"), c.release) << c.file;
    }
    // A file that does not exist counts as one without the fields and is no error.
    EXPECT_EQ(os_release(dir_ / "none"), "");
}

TEST_F(UpdaterTest, SignaturesVerifyOnlyWithTheirOwnKeyAndUnchangedBytes) {
    const fs::path package = dir_ / "package.bin";
    // The literal is split after \x7f because a hex escape swallows all hex digits that follow it,
    // and the E of ELF is one. The other image contents below are split for the same reason.
    const std::string data =
        "\x7f"
        "ELF new image";
    write_file(package, data);
    // Each call to sign replaces the same .minisig file and returns its contents as text, so three
    // signatures of one package can be made in turn.
    const std::string good = sign(package);
    const std::string legacy = sign(package, "ours", true);
    const std::string other = sign(package, "other");
    std::string changed = data;
    // Flips the lowest bit of the last byte, turning the final "e" into "d". The length stays the
    // same, so only the content can give the change away.
    changed.back() ^= 1;
    // Prehashed and legacy signatures are both accepted. A signature by another key is told apart
    // from changed data, while an unreadable signature and an unreadable key share one message.
    const struct {
        const char* name;
        std::string key;
        std::string signature;
        std::string data;
        std::string outcome;
    } cases[] = {
        {"prehashed", pubkey(), good, data, "ok"},
        {"legacy", pubkey(), legacy, data, "ok"},
        {"other key", pubkey(), other, data,
         "The signature was created with a different key than the one provided"},
        {"changed byte", pubkey(), good, changed, "The signature verification failed"},
        {"bad base64", pubkey(), "not base64!", data, "Invalid encoding in minisign data"},
        {"bad key", "bm90IGEga2V5", good, data, "Invalid encoding in minisign data"},
    };
    for (const auto& c : cases) {
        const auto verified = verify_signature(c.key, c.signature, bytes(c.data));
        EXPECT_EQ(verified ? std::string("ok") : verified.error(), c.outcome) << c.name;
    }
}

TEST_F(UpdaterTest, TakesTheImageOrTheAppImageEntryOfATarball) {
    write_file(dir_ / "Tallyvane.AppImage",
               "\x7f"
               "ELF packed image");
    write_file(dir_ / "README", "read me");
    // README is packed first, so finding the image means going past an entry that is not one.
    run("cd '" + dir_.string() +
        "' && tar czf with.tar.gz README Tallyvane.AppImage && tar czf without.tar.gz README");
    // An entry named like a path: only its bytes are taken.
    run("cd '" + dir_.string() +
        "' && tar czf pathy.tar.gz --transform 's,^,../../evil/,' Tallyvane.AppImage");
    // The function gets bytes and no file name, so the content alone decides: an ELF image is
    // returned whole, a gzipped tarball is searched for its AppImage entry, and other data is
    // refused.
    const struct {
        const char* name;
        std::string download;
        std::string outcome;
    } cases[] = {
        {"image",
         "\x7f"
         "ELF raw image",
         "\x7f"
         "ELF raw image"},
        {"tarball", read_file(dir_ / "with.tar.gz"),
         "\x7f"
         "ELF packed image"},
        {"path entry", read_file(dir_ / "pathy.tar.gz"),
         "\x7f"
         "ELF packed image"},
        {"tarball without image", read_file(dir_ / "without.tar.gz"),
         "binary for the current target not found in the archive"},
        {"neither", "PK\x03\x04 zip", "invalid updater binary format"},
    };
    for (const auto& c : cases) {
        const auto image = appimage_from_download(c.download);
        EXPECT_EQ(image ? *image : image.error(), c.outcome) << c.name;
    }
    // The renamed entry is ../../evil/Tallyvane.AppImage. Unpacked by its path from dir_, it would
    // have made a folder "evil" two levels up.
    EXPECT_FALSE(fs::exists(dir_.parent_path().parent_path() / "evil"));
}

TEST_F(UpdaterTest, InstallReplacesTheImageInOneStepKeepingItsMode) {
    const fs::path image = dir_ / "Tallyvane.AppImage";
    write_file(image, "old image");
    // An unusual mode, so that neither the default for new files nor a common 0755 could pass for
    // the kept one.
    ASSERT_EQ(chmod(image.c_str(), 0751), 0);
    ASSERT_TRUE(install_appimage(image, "new image"));
    EXPECT_EQ(read_file(image), "new image");
    EXPECT_EQ(fs::status(image).permissions(), static_cast<fs::perms>(0751));
    for (const auto& e : fs::directory_iterator(dir_))  // no temporary file left beside it
        EXPECT_FALSE(e.path().filename().string().starts_with(".Tallyvane.AppImage.")) << e.path();
}

// An image, the folder the runtime mounted it on with the program inside, and
// a mount table.
struct MountedImage {
    // The folder "my mounts" has a space in its name on purpose: its line in the mount table then
    // needs an escape, which the code under test has to cope with. The table itself is not created
    // until mount is called.
    explicit MountedImage(const fs::path& dir)
        : image(dir / "Tallyvane.AppImage"),
          appdir(dir / "my mounts" / ".mount_TallyvAbC"),
          executable(appdir / "usr" / "bin" / "tallyvane"),
          mounts(dir / "mountinfo") {
        fs::create_directories(executable.parent_path());
        write_file(image,
                   "\x7f"
                   "ELF image");
        write_file(executable,
                   "\x7f"
                   "ELF program");
    }
    // One line of /proc/self/mountinfo for `point`, spaces escaped as the kernel does.
    void mount(const fs::path& point, const std::string& type, const std::string& source) {
        // A space is written as the four characters \040, so the folder appears as my\040mounts.
        std::string escaped;
        for (char c : point.string())
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        // Appending keeps the lines in the order of the calls. Two calls for one folder therefore
        // describe a second mount laid over the first.
        std::ofstream(mounts, std::ios::app)
            << "1200 28 0:71 / " << escaped << " ro,nosuid,nodev,relatime shared:601 - " << type
            << " " << source << " ro,user_id=1000,group_id=1000\n";
    }
    // Gathers what running_appimage judges: the values of APPIMAGE and APPDIR, the path of the
    // executable and the mount table. An empty appdir_value becomes a null pointer, which stands
    // for a variable that is not set.
    RunningImage running(const char* appimage_value, const fs::path& appdir_value,
                         const fs::path& exe) const {
        // The text is kept in a member because RunningImage receives a bare pointer to it. The
        // result is usable only while this object lives, and until running is called again with
        // another folder.
        appdir_text = appdir_value.string();
        return RunningImage{appimage_value, appdir_value.empty() ? nullptr : appdir_text.c_str(),
                            exe, mounts};
    }

    // The order matters: executable is built from appdir, and members are initialised in the order
    // they are declared.
    fs::path image, appdir, executable, mounts;
    // Mutable so that running can stay const while it stores this text.
    mutable std::string appdir_text;
};

TEST_F(UpdaterTest, OnlyTheImageTheProgramRunsFromIsReplaced) {
    // One text covers every refusal, so the traced case name is what tells a failure apart.
    const std::string refused =
        "This copy of Tallyvane was not started from an AppImage and cannot update itself";
    struct Case {
        const char* name;
        std::function<void(MountedImage&)> mounts;
        const char* appimage;  // null: the image; "unset"; otherwise the text
        std::function<fs::path(const MountedImage&)> appdir;
        std::function<fs::path(const MountedImage&)> executable;
        bool accepted;
    };
    // The table of a normal run: the root file system, then a FUSE mount on APPDIR whose source is
    // the image's file name.
    const auto ours = [](MountedImage& m) {
        m.mount("/", "ext4", "/dev/sda1");
        m.mount(m.appdir, "fuse.Tallyvane.AppImage", "Tallyvane.AppImage");
    };
    const auto appdir = [](const MountedImage& m) { return m.appdir; };
    const auto inside = [](const MountedImage& m) { return m.executable; };
    // The first case is accepted and each of the others alters one ingredient of it, so every
    // condition is shown to matter by itself: APPIMAGE names an existing file, APPDIR holds the
    // running executable, and what is mounted on APPDIR is a FUSE mount of that same image.
    const Case cases[] = {
        {"its own image", ours, nullptr, appdir, inside, true},
        {"no APPIMAGE", ours, "unset", appdir, inside, false},
        {"empty APPIMAGE", ours, "", appdir, inside, false},
        {"APPIMAGE names a folder", ours, "/tmp", appdir, inside, false},
        {"APPIMAGE names nothing", ours, "/nonexistent/Tallyvane.AppImage", appdir, inside, false},
        {"no APPDIR", ours, nullptr, [](const MountedImage&) { return fs::path(); }, inside, false},
        {"started from elsewhere (inherited variables)", ours, nullptr, appdir,
         [](const MountedImage& m) { return m.image; }, false},
        {"a folder beside APPDIR with its name as prefix", ours, nullptr,
         [](const MountedImage& m) {
             // The folder is really created, so the refusal cannot come from a missing path. The
             // executable lies in .mount_TallyvAbC, not in .mount_TallyvAbCx.
             fs::create_directories(m.appdir.string() + "x");
             return fs::path(m.appdir.string() + "x");
         },
         inside, false},
        {"APPDIR is not a mount", [](MountedImage& m) { m.mount("/", "ext4", "/dev/sda1"); },
         nullptr, appdir, inside, false},
        {"APPDIR holds another image",
         [](MountedImage& m) { m.mount(m.appdir, "fuse.Other.AppImage", "Other.AppImage"); },
         nullptr, appdir, inside, false},
        {"APPDIR is not a FUSE mount",
         [](MountedImage& m) { m.mount(m.appdir, "ext4", "/dev/sdb1"); }, nullptr, appdir, inside,
         false},
        {"another image mounted over it later",
         [](MountedImage& m) {
             // Both lines name the same folder and the first one matches. The later mount is what
             // the folder shows, so a search that stopped at the first match would wrongly accept
             // this.
             m.mount(m.appdir, "fuse.Tallyvane.AppImage", "Tallyvane.AppImage");
             m.mount(m.appdir, "fuse.Other.AppImage", "Other.AppImage");
         },
         nullptr, appdir, inside, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = dir_ / "case";
        // Mount lines are appended, so without a fresh folder each case would also see the table
        // of the one before.
        fs::remove_all(dir);
        fs::create_directories(dir);
        MountedImage m(dir);
        c.mounts(m);
        const fs::path folder = c.appdir(m);
        const char* appimage = c.appimage == nullptr                     ? m.image.c_str()
                               : std::string_view(c.appimage) == "unset" ? nullptr
                                                                         : c.appimage;
        const auto found = running_appimage(m.running(appimage, folder, c.executable(m)));
        EXPECT_EQ(found.has_value(), c.accepted);
        if (found)
            EXPECT_EQ(*found, m.image);
        else
            EXPECT_EQ(found.error(), refused);
    }
}

// A real HTTP server on the loopback address, serving one folder; "/none"
// answers 204, "/away" redirects to plain http, "/endless" sends without end,
// "/declared" declares a terabyte and "/drip/NAME" sends the file NAME a byte
// every 0.2 s.
class LocalServer {
  public:
    // Starts Python in a child process with its standard output on a pipe. The script binds port
    // 0, which lets the system pick a free port, and prints the number once the server is
    // listening. Waiting for that one line therefore yields the port and also ensures that the
    // first request finds a server.
    explicit LocalServer(const fs::path& root) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl("/usr/bin/python3", "python3", "-c", SCRIPT, root.c_str(), nullptr);
            // Reached only when exec fails. The child must not return from here, or it would go on
            // to run the tests a second time; _exit also skips the exit handlers and buffers
            // copied from the parent.
            _exit(127);
        }
        // With the parent's copy of the write end still open, a child that died before printing
        // would leave fgets waiting for ever, since the pipe would not reach its end.
        close(out[1]);
        FILE* lines = fdopen(out[0], "r");
        char line[64] = {};
        EXPECT_NE(fgets(line, sizeof line, lines), nullptr);
        fclose(lines);
        port_ = std::atoi(line);
    }
    ~LocalServer() {
        // Waiting after the signal reaps the child, so the server is gone before the fixture
        // deletes the folder it serves.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    // Requests for ordinary files are added to requests.log in the served folder before they are
    // answered; the special paths return earlier and leave no line there. OSError is ignored
    // because the client is expected to hang up in the middle of the endless and the slow answers.
    // Each request has its own thread, so one that is still sending does not hold up the next.
    static constexpr const char* SCRIPT = R"py(
import http.server, os, sys, time
root = sys.argv[1]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def log_message(self, *a):
        pass
    def do_GET(self):
        if self.path == "/none":
            self.send_response(204); self.end_headers(); return
        if self.path == "/away":
            self.send_response(302); self.send_header("Location", "http://example.invalid/x"); self.end_headers(); return
        if self.path.startswith("/drip/"):
            with open(os.path.join(root, self.path[6:]), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            try:
                for byte in data:
                    self.wfile.write(bytes([byte]))
                    self.wfile.flush()
                    time.sleep(0.2)
            except OSError:
                pass
            return
        if self.path in ("/endless", "/declared"):
            self.send_response(200)
            if self.path == "/declared":
                self.send_header("Content-Length", str(10**12))
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"[" * 65536)
            except OSError:
                pass
            return
        with open(os.path.join(root, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        super().do_GET()
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
)py";
    pid_t pid_ = -1;
    int port_ = 0;
};

TEST_F(UpdaterTest, ChecksAndInstallsFromALocalServer) {
    const fs::path site = dir_ / "site";
    fs::create_directories(site);
    // Started before the manifest is written, because the manifest's url has to contain the port.
    const LocalServer server(site);
    write_file(site / "good.AppImage",
               "\x7f"
               "ELF version 1.1.0");
    write_file(site / "other.AppImage",
               "\x7f"
               "ELF other key");
    const std::string good_sig = sign(site / "good.AppImage");
    const std::string other_sig = sign(site / "other.AppImage", "other");
    write_file(
        site / "latest.json",
        json{{"version", "1.1.0"},
             {"platforms",
              {{"linux-x86_64", {{"url", server.url("/good.AppImage")}, {"signature", good_sig}}}}}}
            .dump());
    write_file(site / "same.json", json{{"version", "1.0.1"}}.dump());
    write_file(site / "broken.json", "{not json");

    auto settings_for = [&](std::vector<std::string> endpoints) {
        // The true allows plain http to the loopback address, without which none of these requests
        // would be made.
        return Settings{std::move(endpoints), pubkey(), true, std::nullopt};
    };
    auto outcome = [&](const Settings& s) {
        // The result has three layers: an error, an empty optional when there is nothing newer, or
        // a release, shown here by its version.
        const auto found = check(s, "1.0.1", http_fetch(s));
        return !found ? found.error() : !*found ? std::string("none") : (*found)->version;
    };
    const std::string no_release = "Could not fetch a valid release JSON from the remote";
    // An answer of 204 and a manifest without a newer version both mean there is nothing to
    // install. A missing file or unreadable JSON counts as a failed endpoint, and the next one in
    // the list is then tried; the error remains only when none of them gives a release.
    EXPECT_EQ(outcome(settings_for({server.url("/latest.json")})), "1.1.0");
    EXPECT_EQ(outcome(settings_for({server.url("/none")})), "none");
    EXPECT_EQ(outcome(settings_for({server.url("/same.json")})), "none");
    EXPECT_EQ(outcome(settings_for({server.url("/missing.json")})), no_release);
    EXPECT_EQ(outcome(settings_for({server.url("/broken.json")})), no_release);
    EXPECT_EQ(outcome(settings_for({server.url("/missing.json"), server.url("/latest.json")})),
              "1.1.0");
    // Redirects and addresses other than the loopback's never go out over plain http.
    EXPECT_EQ(outcome(settings_for({server.url("/away")})), no_release);
    EXPECT_EQ(outcome(settings_for({"http://localhost:1/latest.json"})), no_release);
    EXPECT_EQ(outcome(Settings{{server.url("/latest.json")}, pubkey(), false, std::nullopt}),
              no_release);
    // An answer without end is cut off at its bound.
    const std::string too_much = "Update check failed: the update server sent too much data";
    EXPECT_EQ(outcome(settings_for({server.url("/endless")})), too_much);
    // This answer announces 10^12 bytes in its header, while the endless one gives no length, so
    // there the bytes have to be counted as they arrive.
    EXPECT_EQ(outcome(settings_for({server.url("/declared")})), too_much);

    const Settings settings = settings_for({server.url("/latest.json")});
    MountedImage mounted(dir_);
    mounted.mount(mounted.appdir, "fuse.Tallyvane.AppImage", "Tallyvane.AppImage");
    const fs::path image = mounted.image;
    // Replaces the contents written by the constructor with an old version that the comparisons
    // below can recognise.
    write_file(image,
               "\x7f"
               "ELF version 1.0.1");
    const RunningImage running = mounted.running(image.c_str(), mounted.appdir, mounted.executable);
    auto release = check(settings, "1.0.1", http_fetch(settings));
    ASSERT_TRUE(release && *release);

    // Not an AppImage: refused before anything is downloaded.
    fs::remove(site / "requests.log");
    // The check above left its own line in the log, hence the removal just before. A download of
    // /good.AppImage would bring the file back.
    EXPECT_EQ(
        download_and_install(**release, settings, http_fetch(settings), RunningImage{}).error(),
        "This copy of Tallyvane was not started from an AppImage and cannot update itself");
    EXPECT_FALSE(fs::exists(site / "requests.log"));

    // This package is signed correctly, but with the second key pair. It is downloaded, fails
    // verification against the key in the settings, and leaves the image alone.
    Release other = **release;
    other.url = server.url("/other.AppImage");
    other.signature = other_sig;
    EXPECT_EQ(download_and_install(other, settings, http_fetch(settings), running).error(),
              "The signature was created with a different key than the one provided");
    EXPECT_EQ(read_file(image),
              "\x7f"
              "ELF version 1.0.1");

    Release endless = **release;
    Settings bounded = settings;
    // A bound of 4 MiB ends the endless download quickly. It applies to the bytes received as well
    // as to the length declared in advance.
    bounded.max_package_bytes = 4 * 1024 * 1024;
    for (const char* path : {"/endless", "/declared"}) {
        endless.url = server.url(path);
        EXPECT_EQ(download_and_install(endless, bounded, http_fetch(bounded), running).error(),
                  "Update download failed: the update server sent too much data");
    }
    EXPECT_EQ(read_file(image),
              "\x7f"
              "ELF version 1.0.1");

    // The release that was refused without a running image now goes through. It comes last because
    // it changes the file that the earlier steps compare with.
    ASSERT_TRUE(download_and_install(**release, settings, http_fetch(settings), running));
    EXPECT_EQ(read_file(image),
              "\x7f"
              "ELF version 1.1.0");
}

// A manifest dripped a byte a second had no answer after 80 s, and a download
// at that speed ran on to its bound: a check ends within its time, a download
// once it stays too slow, with the texts of any other failure.
TEST_F(UpdaterTest, ADrippingServerEndsTheCheckAndTheDownload) {
    const fs::path site = dir_ / "site";
    fs::create_directories(site);
    const LocalServer server(site);
    write_file(site / "same.json", json{{"version", "1.0.1"}}.dump());
    write_file(site / "good.AppImage",
               "\x7f"
               "ELF version 1.1.0");
    Settings settings{{server.url("/drip/same.json")}, pubkey(), true, std::nullopt};
    // The manifest {"version":"1.0.1"} has 19 bytes, so at 0.2 s a byte the last one arrives after
    // about 3.6 s, well past this limit of one second.
    settings.check_time = std::chrono::milliseconds(1000);
    // The server sends about 5 bytes a second, far below 1024. The 18 bytes of the image would
    // take about 3.4 s, so the one second allowed for slowness runs out first.
    settings.min_download_speed = 1024;
    settings.slow_download_time = std::chrono::seconds(1);
    const auto found = check(settings, "1.0.1", http_fetch(settings));
    // "answered" would stand for any result without an error, including "nothing newer", which is
    // what this manifest gives when it is read to its end.
    EXPECT_EQ(found ? std::string("answered") : found.error(),
              "Could not fetch a valid release JSON from the remote");

    MountedImage mounted(dir_);
    mounted.mount(mounted.appdir, "fuse.Tallyvane.AppImage", "Tallyvane.AppImage");
    const std::string old_image =
        "\x7f"
        "ELF version 1.0.1";
    write_file(mounted.image, old_image);
    Release release;
    release.version = "1.1.0";
    release.url = server.url("/drip/good.AppImage");
    release.signature = sign(site / "good.AppImage");
    const auto installed = download_and_install(
        release, settings, http_fetch(settings),
        mounted.running(mounted.image.c_str(), mounted.appdir, mounted.executable));
    ASSERT_FALSE(installed);
    EXPECT_TRUE(installed.error().starts_with("Operation too slow")) << installed.error();
    // The bytes that did arrive must not have reached the image.
    EXPECT_EQ(read_file(mounted.image), old_image);
}

TEST_F(UpdaterTest, TheDebianPackageSaysSoBesideTheProgram) {
    const fs::path program = dir_ / "usr" / "bin" / "tallyvane";
    // The kind file is found from the program's own path: up from usr/bin to usr, then down into
    // share/tallyvane.
    const fs::path kind = dir_ / "usr" / "share" / "tallyvane" / PACKAGE_KIND_FILE;
    fs::create_directories(program.parent_path());
    fs::create_directories(kind.parent_path());
    write_file(program, "program");
    // The link lies directly in dir_, where no share folder is in the matching place. The kind
    // file is found only if the link is resolved to usr/bin/tallyvane first.
    fs::create_symlink(program, dir_ / "link");
    const struct {
        const char* name;
        const char* file;  // null: no file
        fs::path started;
        PackageKind expected;
    } cases[] = {
        {"no file", nullptr, program, PackageKind::appimage},
        {"deb", "deb\n", program, PackageKind::deb},
        {"through a link", "deb\n", dir_ / "link", PackageKind::deb},
        {"another kind", "rpm\n", program, PackageKind::appimage},
        {"no program", "deb\n", dir_ / "none", PackageKind::appimage},
    };
    for (const auto& c : cases) {
        fs::remove(kind);
        if (c.file)
            write_file(kind, c.file);
        // The second argument is the user who must own the files. Passing the test's own id lets
        // the accepted cases work without root.
        EXPECT_EQ(package_kind(c.started, ::geteuid()), c.expected) << c.name;
    }

    // Only where the package put it: a program copied with a kind file into a
    // folder someone else may write, or that is not root's, is not the system's
    // package, and never goes the road of its package tool.
    write_file(kind, "deb\n");
    const struct {
        const char* name;
        fs::path writable;  // made writable by the group and others
    } open_cases[] = {
        {"the kind file", kind},
        {"its folder", kind.parent_path()},
        {"a folder above the program", program.parent_path().parent_path()},
    };
    for (const auto& c : open_cases) {
        // Put back at the end of each round, so that one place at a time is writable and each
        // refusal has a single cause.
        const auto before = fs::status(c.writable).permissions();
        fs::permissions(c.writable, fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::add);
        EXPECT_EQ(package_kind(program, ::geteuid()), PackageKind::appimage) << c.name;
        fs::permissions(c.writable, before);
    }
    // With all modes restored the package is recognised again, so the last expectation below
    // depends on the owner alone.
    ASSERT_EQ(package_kind(program, ::geteuid()), PackageKind::deb);
    // A user's own copy, as the program judges it: trusted only when root's.
    if (::geteuid() == 0) {
        // When the tests run as root the files are root's and would be accepted, so the kind file
        // is first given to another user id.
        ASSERT_EQ(::lchown(kind.c_str(), 65534, 65534), 0);
    }
    EXPECT_EQ(package_kind(program), PackageKind::appimage);
}

// A stand-in for pkexec and the privileged step: it keeps its arguments, the
// package on its standard input and what TMPDIR held while it ran, says what a
// file says and exits with the status in another; the real ones need a
// desktop's authentication agent and root.
class PackageToolTest : public UpdaterTest {
  protected:
    void SetUp() override {
        UpdaterTest::SetUp();
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "tmp");
        stand_in_ = dir_ / "bin" / "pkexec";
        // The script moves into dir_, so its plain file names land there. It reads "said" and
        // "status" anew on each run, which lets a test choose the output and the exit code
        // beforehand, and it creates given.deb whenever it is started, even with nothing on its
        // input.
        write_file(stand_in_, "#!/bin/sh\ncd '" + dir_.string() +
                                  "'\necho \"$@\" > args\ncat > given.deb\n"
                                  "ls -A \"$TMPDIR\" > tmp-while\ncat said 2>/dev/null\n"
                                  "exit $(cat status)\n");
        fs::permissions(stand_in_, fs::perms::owner_all);
        const char* tmpdir = std::getenv("TMPDIR");
        // Copied into a string, because the pointer from getenv may no longer be good once the
        // variable is set again.
        saved_tmpdir_ = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
        // Comes after the base SetUp, which uses the former temporary folder to create dir_
        // itself.
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    }
    void TearDown() override {
        // Done before the base TearDown deletes dir_, so TMPDIR does not point at a folder that is
        // gone. A variable that was not set is removed again, not left empty.
        if (saved_tmpdir_)
            setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
        else
            unsetenv("TMPDIR");
        UpdaterTest::TearDown();
    }

    // The script takes the place of pkexec, and the real path of the helper is passed to it as its
    // first argument. The helper is not run; its path is only recorded in "args".
    std::vector<std::string> command() const {
        return {stand_in_.string(), std::string(INSTALL_HELPER)};
    }

    fs::path stand_in_;
    std::optional<std::string> saved_tmpdir_;
};

// The package once went to `pkexec dpkg -i` as a file of the user's in TMPDIR,
// which a program of the user's rewrote while the prompt waited: the step now
// gets the verified bytes on its standard input and the signature to verify
// them again itself, and nothing lies in a folder the user can write.
TEST_F(PackageToolTest, TheDebianPackageGoesToThePrivilegedStep) {
    EXPECT_EQ(
        Settings{}.install_command,
        (std::vector<std::string>{"/usr/bin/pkexec", "/usr/libexec/tallyvane/install-update"}));
    // The opening !<arch> marks an ar archive, the container of a Debian package. The rest need
    // not be a valid package, since dpkg plays no part in this test.
    const std::string package = "!<arch>\ndebian-binary   version 1.1.0";
    // pkexec exits with 126 when the prompt is dismissed and 127 when authorisation is not
    // obtained. With status 1 the step's own words are passed on without their newline; status 1
    // with no words, or another status such as 3 even with output, gives the general message.
    const struct {
        const char* name;
        std::string bytes;
        const char* status;
        const char* said;
        std::string outcome;
    } cases[] = {
        {"installed", package, "0", "", "ok"},
        {"prompt dismissed", package, "126", "", "Authentication failed or was cancelled"},
        {"not authorised", package, "127", "", "Authentication failed or was cancelled"},
        {"refused by the step", package, "1", "The signature verification failed\n",
         "The signature verification failed"},
        {"dpkg failed", package, "1", "", "Failed to install .deb package"},
        {"the step ended otherwise", package, "3", "a\nb\n", "Failed to install .deb package"},
        {"not a package",
         "\x7f"
         "ELF image",
         "0", "", "invalid updater binary format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed each time, so that finding the file afterwards proves that this case started the
        // step.
        fs::remove(dir_ / "given.deb");
        write_file(dir_ / "status", c.status);
        write_file(dir_ / "said", c.said);
        const auto installed = install_deb(c.bytes, "SIG", command());
        EXPECT_EQ(installed ? std::string("ok") : installed.error(), c.outcome);
        if (c.bytes == package) {
            EXPECT_EQ(read_file(dir_ / "args"), std::string(INSTALL_HELPER) + " SIG\n");
            EXPECT_EQ(read_file(dir_ / "given.deb"), package);
            // The listing was taken while the step ran, so it shows that no copy of the package
            // lay in TMPDIR at that moment; the check after the branches covers what is left
            // behind.
            EXPECT_EQ(read_file(dir_ / "tmp-while"), "");
        } else {
            // Data of another format has to be refused before any process is started, or the
            // script would have created this file.
            EXPECT_FALSE(fs::exists(dir_ / "given.deb"));
        }
        EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
    }

    // A bare name is never looked up through PATH, where a program of the user's
    // could stand first.
    write_file(dir_ / "status", "0");
    const std::string saved_path = std::getenv("PATH");
    // PATH now leads only to the folder that holds the script named pkexec. A lookup would find
    // and start it, and given.deb would appear.
    setenv("PATH", (dir_ / "bin").c_str(), 1);
    fs::remove(dir_ / "given.deb");
    const auto bare = install_deb(package, "SIG", {"pkexec", std::string(INSTALL_HELPER)});
    // Restored at once, since the later signing finds its tools through PATH.
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(bare ? std::string("ok") : bare.error(), "Failed to install .deb package");
    EXPECT_FALSE(fs::exists(dir_ / "given.deb"));

    // The whole road: no AppImage is needed, and the signed download is what is handed on.
    const fs::path site = dir_ / "site";
    fs::create_directories(site);
    const LocalServer server(site);
    write_file(site / "app.deb", package);
    const std::string signature = sign(site / "app.deb");
    // The last field makes check look for the linux-x86_64-deb entry and sends the download to
    // install_command.
    Settings settings{{server.url("/latest.json")}, pubkey(), true, std::nullopt, PackageKind::deb};
    settings.install_command = command();
    write_file(
        site / "latest.json",
        json{{"version", "1.1.0"},
             {"platforms",
              {{"linux-x86_64-deb", {{"url", server.url("/app.deb")}, {"signature", signature}}}}}}
            .dump());
    fs::remove(dir_ / "given.deb");
    const auto release = check(settings, "1.0.1", http_fetch(settings));
    ASSERT_TRUE(release && *release);
    EXPECT_TRUE(download_and_install(**release, settings, http_fetch(settings), RunningImage{}));
    EXPECT_EQ(read_file(dir_ / "given.deb"), package);
    // The signature from the manifest is handed on unchanged, as one argument after the path of
    // the helper.
    EXPECT_EQ(read_file(dir_ / "args"), std::string(INSTALL_HELPER) + " " + signature + "\n");
}

// The road through the real privileged step, run as the test's own user into a
// root of its own with the real dpkg: its refusal reaches the page unchanged,
// and the installed version still starts.
TEST_F(UpdaterTest, AnUpdateWhoseDependenciesTheSystemLacksLeavesTheProgramAsItWas) {
    const fs::path root = dir_ / "root";
    fs::create_directories(root / "var" / "lib" / "dpkg" / "updates");
    fs::create_directories(root / "var" / "log");
    // A dpkg database with a single installed package, libc6 2.36-9. It satisfies libc6 (>= 2.30)
    // but not (>= 2.38), and there is no libzip5.
    write_file(root / "var" / "lib" / "dpkg" / "status",
               "Package: libc6\nStatus: install ok installed\nVersion: 2.36-9\n"
               "Maintainer: Debian <d@debian.test>\nArchitecture: amd64\nDescription: libc\n\n");
    const fs::path site = dir_ / "site";
    fs::create_directories(site);
    const LocalServer server(site);
    Settings settings{{server.url("/latest.json")}, pubkey(), true, std::nullopt, PackageKind::deb};
    // The step is started directly, without pkexec, and is told which root to install into and
    // which key to verify with. The signature is added after these arguments.
    settings.install_command = {TV_INSTALL_STEP, root.string(), pubkey()};
    auto release_of = [&](const std::string& version, const std::string& depends) {
        // The packed program is a script that prints its own version, which is how the test knows
        // which package is in place.
        const fs::path package = make_deb("app-" + version, depends, version);
        fs::rename(package, site / package.filename());
        Release release;
        release.version = version;
        release.url = server.url("/" + package.filename().string());
        release.signature = sign(site / package.filename());
        return release;
    };
    // The helper run also expects exit status 0, so a program that is missing fails the test
    // instead of giving an empty answer.
    auto running = [&root] {
        return run("/bin/sh '" + (root / "usr/bin/tallyvane").string() + "'");
    };

    // This install has to succeed first: it shows that the whole road works, so the refusal that
    // follows can only come from the dependencies.
    ASSERT_TRUE(download_and_install(release_of("1.0.1", "libc6 (>= 2.30)"), settings,
                                     http_fetch(settings), RunningImage{}));
    ASSERT_EQ(running(), "1.0.1\n");
    const auto refused = download_and_install(release_of("1.1.0", "libc6 (>= 2.38), libzip5"),
                                              settings, http_fetch(settings), RunningImage{});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              "Failed to install .deb package: it needs libc6 (>= 2.38), libzip5, which this "
              "system does not have");
    // Still the old output, so the refusal came before the new files were unpacked over the
    // installed ones.
    EXPECT_EQ(running(), "1.0.1\n");
}

TEST(UpdaterSettings, TestSettingsNeedEndpointAndKey) {
    // A single endpoint given as text becomes a list of one, and plain http to the loopback is
    // switched on. The built-in settings further down go through settings_from, which takes a list
    // and leaves that switched off.
    const auto good =
        test_settings_from(R"({"endpoint":"http://127.0.0.1:9/latest.json","pubkey":"K"})");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->endpoints, std::vector<std::string>{"http://127.0.0.1:9/latest.json"});
    EXPECT_TRUE(good->allow_loopback_http);
    EXPECT_EQ(good->mounts, std::nullopt);
    const auto mounted = test_settings_from(
        R"({"endpoint":"http://127.0.0.1:9/latest.json","pubkey":"K","mounts":"/t/mountinfo"})");
    ASSERT_TRUE(mounted);
    EXPECT_EQ(mounted->mounts, fs::path("/t/mountinfo"));
    // Without a key there are no settings at all, so an update cannot be tried with nothing to
    // verify against.
    EXPECT_FALSE(test_settings_from(R"({"endpoint":"x"})"));
    const auto builtin = settings_from(
        nlohmann::ordered_json{{"endpoints", {"https://a/latest.json"}}, {"pubkey", "K"}});
    ASSERT_TRUE(builtin);
    EXPECT_FALSE(builtin->allow_loopback_http);
}

}  // namespace
