#include "tv_app/services/pages.hpp"

#include <algorithm>
#include <exception>
#include <future>

#include "tv_app/services/workers.hpp"
#include "tv_core/base64.hpp"
#include "tv_core/try.hpp"

namespace services {

std::vector<std::string> png_data_urls(std::vector<tv_pdf::Bytes> pages) {
    std::vector<std::string> out;
    out.reserve(pages.size());
    for (auto& page : pages) {
        out.push_back("data:image/png;base64," + tv_core::base64(as_text(page)));
        tv_pdf::Bytes().swap(page);  // each image goes as soon as its text exists
    }
    return out;
}

std::expected<std::vector<std::string>, AppError> preview_pages(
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
    return png_data_urls(std::move(images));
}

}  // namespace services
