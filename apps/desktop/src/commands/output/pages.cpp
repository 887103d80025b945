/*
 * Renders document data to PNG pages through run_blocking and turns the images into data URLs for
 * display.
 */
#include "tv_app/commands/output/pages.hpp"

#include "tv_app/commands/workers.hpp"
#include "tv_core/base64.hpp"
#include "tv_core/try.hpp"

namespace commands::output {

std::vector<std::string> png_data_urls(std::vector<tv_pdf::Bytes> pages) {
    std::vector<std::string> out;
    out.reserve(pages.size());
    for (auto& page : pages) {
        out.push_back("data:image/png;base64," + tv_core::base64(as_text(page)));
        // clear() would keep the capacity, while swapping with an empty temporary gives the buffer
        // back.
        tv_pdf::Bytes().swap(page);  // each image goes as soon as its text exists
    }
    return out;
}

std::expected<std::vector<std::string>, AppError> preview_pages(
    nlohmann::json data, tv_pdf::ThemeConfig theme, std::optional<std::vector<std::uint8_t>> logo,
    PreviewSize size) {
    // The job owns its inputs by move, so it does not refer to the caller's parameters.
    auto drawn = run_blocking([data = std::move(data), theme = std::move(theme),
                               logo = std::move(logo), size] {
        return tv_pdf::render_png_pages(data, theme, logo_bytes(logo), size.max_pages, size.scale);
    });
    // There are two layers of failure: this one is the job itself, and TV_TRY below unwraps the
    // renderer's own error.
    if (!drawn)
        return std::unexpected(AppError::message(std::move(drawn).error()));
    return png_data_urls(TV_TRY(std::move(*drawn)));
}

}  // namespace commands::output
