/*
 * Passes links and paths on to the desktop through the app handle, once the caller's input has
 * been checked: a link by its scheme, a path by resolving it on disk. A refusal or a failed open
 * comes back as an AppError.
 */
#include "tv_app/commands/system/desktop.hpp"

#include <filesystem>
#include <string_view>

#include "tv_core/text.hpp"
#include "tv_core/utf8.hpp"

namespace commands::system {

namespace {

std::expected<void, AppError> opener_result(std::expected<void, std::string> opened) {
    if (!opened)
        return std::unexpected(AppError::message(std::move(opened).error()));
    return {};
}

}  // namespace

std::expected<void, AppError> open_url(AppHandle& app, std::string url) {
    // Byte for byte and case-sensitive: nothing else may reach a handler.
    const std::string_view link = url;
    if (!link.starts_with("https://") && !link.starts_with("mailto:"))
        return std::unexpected(AppError::message("Only https links can be opened"));
    return opener_result(app.open_with_default(url));
}

std::expected<void, AppError> reveal_path(AppHandle& app, std::string path) {
    std::error_code ec;
    // canonical fails for a path that does not exist, so the file manager is only asked to show
    // something found on disk.
    const std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    if (ec)
        return std::unexpected(AppError::message(ec.message()));
    return opener_result(app.reveal(resolved));
}

std::expected<void, AppError> open_data_folder(AppHandle& app, state::AppState& state) {
    return opener_result(app.open_with_default(tv_core::utf8_lossy(state.data_dir.string())));
}

}  // namespace commands::system
