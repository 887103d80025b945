/*
 * Gives a document's PDF three ways out: a suggested file name, a save to a path the caller names,
 * and a copy opened in the desktop's viewer. Saving renders, writes and then logs the activity.
 * Opening renders, prepares the private folder, clears the file name, writes, and only then starts
 * the viewer. Each step returns early on an error, so no later step builds on a failed one.
 */
#include "tv_app/commands/output/documents.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "tv_app/services/documents.hpp"
#include "tv_app/services/files.hpp"
#include "tv_app/services/pages.hpp"
#include "tv_core/file.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_db/rows.hpp"

namespace commands::output {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads errno, so call it straight after the failing call, before another one can change it.
std::error_code last_error() {
    return {errno, std::system_category()};
}

fs::path open_folder_base() {
    // An unset or empty variable, or one that names no directory, falls through to the temp
    // directory. The error_code overload keeps is_directory from throwing.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (fs::is_directory(runtime, ec))
            return runtime;
    }
    return tv_core::system_temp_dir();
}

// Someone else could have made the folder first to read what we write there,
// or put a link in its place to redirect our writes.
std::expected<void, AppError> make_private(const fs::path& folder) {
    const auto refused = [&] {
        return AppError::file(fmt::format("{} is not a private folder", folder.string()));
    };
    // O_NOFOLLOW refuses a link as the last part of the path. The checks below use this
    // descriptor, so they concern the folder that was opened even if the path is replaced
    // meanwhile.
    const tv_core::Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.is_open()) {
        // These codes mean that something unusable holds the name, such as a plain file, a link or
        // a folder we may not read. Other errors, such as running out of descriptors, are passed
        // on as they are.
        const bool foreign = errno == ENOTDIR || errno == ELOOP || errno == EACCES;
        return std::unexpected(foreign ? refused() : AppError(last_error()));
    }
    struct stat info {};
    const bool ours =
        ::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    if (!ours)
        return std::unexpected(refused());
    // mkdir's mode has no effect on a folder that already existed, so one left at 0755 is narrowed
    // to 0700 here.
    if (::fchmod(fd.get(), 0700) != 0)
        return std::unexpected(AppError(last_error()));
    return {};
}

}  // namespace

std::expected<fs::path, AppError> private_open_folder() {
    const fs::path base = open_folder_base();
    std::error_code ec;
    fs::create_directories(base, ec);
    if (ec)
        return std::unexpected(AppError(ec));
    const fs::path folder = base / "Tallyvane";
    // EEXIST is no failure here, because make_private then judges whatever holds the name.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(AppError(last_error()));
    TV_TRY(make_private(folder));
    return folder;
}

std::expected<std::string, AppError> suggested_pdf_name(state::AppState& state,
                                                        std::int64_t business_id, std::int64_t id) {
    return TV_TRY(services::document_pdf_inputs(state, business_id, id)).file_name;
}

std::expected<void, AppError> save_document_pdf(state::AppState& state, std::int64_t business_id,
                                                std::int64_t id, std::string path) {
    const services::RenderedDocument rendered =
        TV_TRY(services::render_document_pdf(state, business_id, id));
    // Writing comes before logging, so a failed write leaves no pdf_saved entry. If the logging
    // fails, the command reports an error although the file is already on disk.
    TV_TRY(services::write_whole_file(path, services::as_text(rendered.pdf)));
    // Quotes and credit notes are logged under "invoice" too.
    TV_TRY(state.db.run(tv_db::log_activity, business_id, "invoice", id, "pdf_saved", path));
    return {};
}

std::expected<std::string, AppError> open_document_pdf(AppHandle& app, state::AppState& state,
                                                       std::int64_t business_id, std::int64_t id) {
    const services::RenderedDocument rendered =
        TV_TRY(services::render_document_pdf(state, business_id, id));
    const fs::path file = TV_TRY(private_open_folder()) / rendered.file_name;
    // Whatever holds the name goes first: a hard link to someone else's file
    // would otherwise be written through, which no open flag prevents.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(AppError(last_error()));
    TV_TRY(services::write_whole_file(file, services::as_text(rendered.pdf), {0600, false, true}));
    const std::string path = tv_core::utf8_lossy(file.string());
    // A viewer that fails to start is reported as an error, but the written file stays in the
    // folder.
    if (auto opened = app.open_with_default(path); !opened)
        return std::unexpected(AppError::message(std::move(opened).error()));
    return path;
}

}  // namespace commands::output
