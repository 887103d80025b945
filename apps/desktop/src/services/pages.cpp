#include "tv_app/services/pages.hpp"

#include <algorithm>
#include <exception>
#include <future>
#include <string_view>

#include "tv_app/services/workers.hpp"
#include "tv_core/base64.hpp"
#include "tv_core/try.hpp"

namespace services {

namespace {

constexpr std::string_view PNG_DATA_URL = "data:image/png;base64,";

// The page's text between quotes. Written straight: the prefix and the Base64
// alphabet hold nothing that JSON escapes.
void append_data_url(std::string& out, const tv_pdf::Bytes& page) {
    out += '"';
    out += PNG_DATA_URL;
    tv_core::append_base64(out, as_text(page));
    out += '"';
}

std::size_t data_url_size(const tv_pdf::Bytes& page) {
    return 2 + PNG_DATA_URL.size() + (page.size() + 2) / 3 * 4;
}

}  // namespace

tv_core::json::Written png_data_urls(std::vector<tv_pdf::Bytes> pages) {
    std::size_t size = 2 + pages.size();
    for (const auto& page : pages)
        size += data_url_size(page);
    tv_core::json::Written out;
    out.text.reserve(size);
    out.text += '[';
    for (auto& page : pages) {
        if (&page != &pages.front())
            out.text += ',';
        append_data_url(out.text, page);
        tv_pdf::Bytes().swap(page);
    }
    out.text += ']';
    return out;
}

tv_core::json::Written png_data_url(const tv_pdf::Bytes& page) {
    tv_core::json::Written out;
    out.text.reserve(data_url_size(page));
    append_data_url(out.text, page);
    return out;
}

std::expected<std::vector<tv_pdf::Bytes>, AppError> preview_pages(
    nlohmann::json data, tv_pdf::ThemeConfig theme, std::optional<std::vector<std::uint8_t>> logo,
    PreviewSize size) {
    auto compiled =
        run_blocking([data = std::move(data), theme = std::move(theme), logo = std::move(logo)] {
            return tv_pdf::compile_document(data, theme, logo_bytes(logo));
        });
    if (!compiled)
        return std::unexpected(AppError::message(std::move(compiled).error()));
    const tv_pdf::CompiledDocument doc = TV_TRY(std::move(*compiled));

    // Each page is its own job, so the pages are drawn and encoded side by
    // side; only this task waits for them, never a job of the same pool.
    const std::size_t count = std::min<std::size_t>(doc.page_count(), size.max_pages);
    using Page = std::expected<tv_pdf::Bytes, tv_pdf::PdfError>;
    std::vector<std::future<Page>> pages;
    pages.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::promise<Page> done;
        pages.push_back(done.get_future());
        blocking_pool().post([doc, i, scale = size.scale, done = std::move(done)]() mutable {
            try {
                done.set_value(tv_pdf::render_png_page(doc, i, scale));
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        });
    }
    std::vector<tv_pdf::Bytes> images;
    images.reserve(count);
    std::optional<AppError> failed;
    // Every page is waited for, even after a failure: no drawing outlives the command.
    for (auto& page : pages) {
        try {
            Page image = page.get();
            if (!image && !failed)
                failed = AppError(std::move(image).error());
            else if (image)
                images.push_back(std::move(*image));
        } catch (const std::exception& e) {
            if (!failed)
                failed = AppError::message(e.what());
        }
    }
    if (failed)
        return std::unexpected(std::move(*failed));
    return images;
}

}  // namespace services
