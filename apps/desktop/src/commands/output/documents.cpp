#include "tv_app/commands/output/documents.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "tv_app/commands/core/files.hpp"
#include "tv_app/commands/output/pages.hpp"
#include "tv_app/commands/output/theme_loading.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/rows.hpp"
#include "tv_pdf/data/document.hpp"

namespace commands::output {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string document_file_name(const json& data, const json& document) {
    using tv_core::json::member_or_null;
    using tv_core::json::text_member;
    return tv_pdf::pdf_file_name(
        fmt::format("{} {} - {}", text_member(data, "title").value_or(""),
                    text_member(document, "number").value_or(""),
                    text_member(member_or_null(document, "customer"), "name").value_or("")));
}

std::error_code last_error() {
    return {errno, std::system_category()};
}

fs::path open_folder_base() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        std::error_code ec;
        if (fs::is_directory(runtime, ec))
            return runtime;
    }
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
}

// Someone else could have made the folder first to read what we write there,
// or put a link in its place to redirect our writes.
std::expected<void, AppError> make_private(const fs::path& folder) {
    const auto refused = [&] {
        return AppError::file(fmt::format("{} is not a private folder", folder.string()));
    };
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const bool foreign = errno == ENOTDIR || errno == ELOOP || errno == EACCES;
        return std::unexpected(foreign ? refused() : AppError(last_error()));
    }
    struct stat info {};
    const bool ours =
        ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
    const bool made_private = ours && ::fchmod(fd, 0700) == 0;
    const std::error_code error = ours && !made_private ? last_error() : std::error_code();
    ::close(fd);
    if (!ours)
        return std::unexpected(refused());
    if (error)
        return std::unexpected(AppError(error));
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
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(AppError(last_error()));
    TV_TRY(make_private(folder));
    return folder;
}

std::expected<DocumentPdfInputs, AppError> document_pdf_inputs(state::AppState& state,
                                                               std::int64_t business_id,
                                                               std::int64_t document_id) {
    json document = TV_TRY(state.db.run(tv_db::documents::load, business_id, document_id));
    const json business = TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    tv_pdf::ThemeConfig theme = apply_theme_choice(load_theme(state, business_id),
                                                   tv_core::json::text_member(document, "theme"));
    json data = tv_pdf::data::build_document_data(document, business, theme);
    std::string file_name = document_file_name(data, document);
    return DocumentPdfInputs{std::move(theme), std::move(file_name),
                             load_logo(state.data_dir, business), std::move(data),
                             std::move(document)};
}

std::expected<RenderedDocument, AppError> render_document_pdf(state::AppState& state,
                                                              std::int64_t business_id,
                                                              std::int64_t document_id) {
    DocumentPdfInputs in = TV_TRY(document_pdf_inputs(state, business_id, document_id));
    tv_pdf::Bytes pdf = TV_TRY(tv_pdf::render_pdf(in.data, in.theme, logo_bytes(in.logo)));
    return RenderedDocument{std::move(pdf), std::move(in.file_name), std::move(in.document)};
}

std::expected<std::string, AppError> suggested_pdf_name(state::AppState& state,
                                                        std::int64_t business_id, std::int64_t id) {
    return TV_TRY(document_pdf_inputs(state, business_id, id)).file_name;
}

std::expected<void, AppError> save_document_pdf(state::AppState& state, std::int64_t business_id,
                                                std::int64_t id, std::string path) {
    const RenderedDocument rendered = TV_TRY(render_document_pdf(state, business_id, id));
    TV_TRY(core::write_whole_file(path, as_text(rendered.pdf)));
    // Quotes and credit notes are logged under "invoice" too.
    TV_TRY(state.db.run(tv_db::log_activity, business_id, "invoice", id, "pdf_saved", path));
    return {};
}

std::expected<std::string, AppError> open_document_pdf(AppHandle& app, state::AppState& state,
                                                       std::int64_t business_id, std::int64_t id) {
    const RenderedDocument rendered = TV_TRY(render_document_pdf(state, business_id, id));
    const fs::path file = TV_TRY(private_open_folder()) / rendered.file_name;
    // Whatever holds the name goes first: a hard link to someone else's file
    // would otherwise be written through, which no open flag prevents.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return std::unexpected(AppError(last_error()));
    TV_TRY(core::write_whole_file(file, as_text(rendered.pdf), {0600, false, true}));
    const std::string path = tv_core::utf8_lossy(file.string());
    if (auto opened = app.open_with_default(path); !opened)
        return std::unexpected(AppError::message(std::move(opened).error()));
    return path;
}

std::expected<std::vector<std::string>, AppError> preview_document(state::AppState& state,
                                                                   std::int64_t business_id,
                                                                   std::int64_t id) {
    DocumentPdfInputs in = TV_TRY(document_pdf_inputs(state, business_id, id));
    return preview_pages(std::move(in.data), std::move(in.theme), std::move(in.logo),
                         DOCUMENT_PREVIEW);
}

}  // namespace commands::output
