#include "tv_app/lib.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "tv_app/scheduler/scheduler.hpp"
#include "tv_app/services/backup.hpp"
#include "tv_app/services/restore.hpp"
#include "tv_core/file.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/schema.hpp"
#include "tv_identity/identity.hpp"

namespace lib {

namespace {

std::optional<std::string> home_folder(const EnvLookup& env) {
    if (auto home = env("HOME"); home && !home->empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return std::string(found->pw_dir);
    return std::nullopt;
}

// Owner only: folders 0700, files without any group or other bits. Links are
// never followed, and what belongs to someone else is left alone.
void tighten(int parent, const char* name, bool top) {
    const tv_core::Fd fd(
        ::openat(parent, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (top ? 0 : O_NOFOLLOW)));
    if (!fd.is_open())
        return;
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid())
        return;
    if (S_ISDIR(st.st_mode)) {
        if ((st.st_mode & 07777) != 0700)
            ::fchmod(fd.get(), 0700);
        if (const auto children = tv_core::folder_names(fd.get()))
            for (const auto& child : *children)
                tighten(fd.get(), child.c_str(), false);
    } else if (S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        ::fchmod(fd.get(), st.st_mode & 07700);
    }
}

}  // namespace

std::optional<std::string> process_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::expected<std::filesystem::path, std::string> resolve_data_dir(const EnvLookup& env) {
    if (auto chosen = env("TALLYVANE_DATA_DIR"); chosen && tv_core::is_valid_utf8(*chosen))
        return std::filesystem::path(*chosen);
    std::filesystem::path data_home;
    if (auto xdg = env("XDG_DATA_HOME"); xdg && std::filesystem::path(*xdg).is_absolute()) {
        data_home = *xdg;
    } else if (auto home = home_folder(env)) {
        data_home = std::filesystem::path(*home) / ".local" / "share";
    } else {
        return std::unexpected(
            std::string("Could not find the user's data folder: neither XDG_DATA_HOME nor "
                        "HOME is set"));
    }
    return data_home / identity::APP_IDENTIFIER;
}

std::expected<std::shared_ptr<state::AppState>, std::string> open_state(
    const std::filesystem::path& data_dir) {
    std::error_code ec;
    // An empty folder is the working folder, which exists.
    if (!data_dir.empty())
        std::filesystem::create_directories(data_dir, ec);
    if (ec)
        return std::unexpected(ec.message());
    // The books are the user's alone, also in a folder an earlier start made
    // with the usual umask.
    tighten(AT_FDCWD, data_dir.c_str(), true);

    auto opened = tv_db::open_program_database(data_dir / state::DATABASE_FILE);
    if (!opened)
        return std::unexpected("Could not open database: " + opened.error().text());

    tv_db::SharedConnection db(std::move(*opened));
    // A restore that a kill or a power cut interrupted is finished or undone
    // before anything reads the data, and before files/ is made: an interrupted
    // swap of files/ may have none in place. One that cannot be settled is
    // kept for the next start, and the window says so.
    std::optional<std::string> notice;
    if (auto settled = services::settle_unfinished_restore(data_dir, db); !settled)
        notice = "Could not finish the interrupted restore: " + settled.error().error.display() +
                 (settled.error().files_in_place
                      ? ". Every file is in place; Tallyvane tries again when it next starts."
                      : ". Tallyvane tries again when it next starts; until then some files may "
                        "be missing.");
    std::filesystem::create_directories(data_dir / state::FILES_DIR, ec);
    // A restore left unsettled may have taken files/ aside, in a folder that
    // now takes no new name: the program still starts, and says why.
    if (ec && !notice)
        return std::unexpected(ec.message());
    auto state = std::make_shared<state::AppState>(data_dir, std::move(db));
    state->startup_notice = std::move(notice);
    return state;
}

std::expected<void, std::string> setup_app(const SetupHost& host) {
    auto data_dir = host.data_dir
                        ? std::expected<std::filesystem::path, std::string>(*host.data_dir)
                        : resolve_data_dir(process_env);
    if (!data_dir)
        return std::unexpected(data_dir.error());
    // Everything the program writes from here on (the database and its WAL,
    // files, archives, restored files) is for the user alone.
    ::umask(077);
    auto state = TV_TRY(open_state(*data_dir));
    host.manage(std::move(state));
    // Once the state is registered, so the scheduler finds it through the handle.
    if (host.app)
        scheduler::start(host.app);
    return {};
}

void shutdown() {
    services::stop_backups();
    scheduler::stop();
}

std::string setup_failure_line(std::string_view error) {
    return "Failed to setup app: error encountered during setup hook: " + std::string(error);
}

}  // namespace lib
