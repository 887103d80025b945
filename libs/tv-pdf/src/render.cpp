/*
 * Runs a render from JSON data and theme to PDF or PNG bytes. compile_document lays the pages out
 * under the render lock and returns them in a CompiledDocument, from which the writers and the
 * page queries read. Failures come back as PdfError values: kind Template for fonts and layout,
 * kind Export for writing. TV_TRY passes each of them straight to the caller.
 */
#include "tv_pdf/render.hpp"

#include <cmath>

#include <fmt/format.h>

#include "engine/draw.hpp"
#include "template_engine.hpp"
#include "templates/main.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf {

namespace {

// Walks the items in the order the frame holds them and goes into groups where they stand. Each
// run ends with a newline, so "Total" and "10.00" give two lines even when drawn side by side;
// items of other kinds add nothing.
void collect_text(const engine::Frame& frame, std::string& out) {
    for (const auto& item : frame.items) {
        if (const auto* t = std::get_if<engine::TextItem>(&item)) {
            out += t->run->text;
            out += '\n';
        } else if (const auto* g = std::get_if<engine::GroupItem>(&item)) {
            collect_text(*g->frame, out);
        }
    }
}

Bytes to_bytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// The engine's failure text as a PdfError of the given kind.
template <typename T>
std::expected<T, PdfError> as_pdf_error(PdfError::Kind kind, std::expected<T, std::string> result) {
    if (!result)
        return std::unexpected(PdfError{kind, std::move(result).error()});
    return std::move(*result);
}

}  // namespace

std::size_t CompiledDocument::page_count() const {
    return impl_->pages.size();
}
// A page number out of range throws std::out_of_range here and in page_height, while page_text
// answers it with an empty string and render_png_page with an Export error.
double CompiledDocument::page_width(std::size_t page) const {
    return impl_->pages.at(page).width;
}
double CompiledDocument::page_height(std::size_t page) const {
    return impl_->pages.at(page).height;
}

std::string CompiledDocument::page_text(std::size_t page) const {
    std::string out;
    if (page < impl_->pages.size())
        collect_text(impl_->pages[page].frame, out);
    return out;
}

std::expected<engine::Fonts*, std::string> template_engine() {
    return engine::Fonts::instance();
}

// A function static is built on first use, even when several threads arrive together, so there is
// one mutex for all renders.
std::mutex& RENDER_LOCK() {
    static std::mutex lock;
    return lock;
}

std::expected<CompiledDocument, PdfError> compile_document(const nlohmann::json& data,
                                                           const ThemeConfig& config,
                                                           std::span<const std::uint8_t> logo) {
    // The theme is cleaned in a copy, as the caller's is const. Both texts are prepared before the
    // lock is taken, which keeps that work out of the time other renders wait.
    ThemeConfig cfg = config;
    sanitize_theme(cfg);
    // Text that is not UTF-8 prints as replacement characters instead of aborting the render.
    std::string data_text = tv_core::json::to_text_replacing(data);
    std::string cfg_text = theme_cfg_text(cfg);

    std::lock_guard guard(RENDER_LOCK());
    // Must be a named object, as it has to live until the layout is done. It is declared after the
    // guard and so destroyed before the lock is released.
    const engine::MatchingFontsHere matching;
    constexpr auto TEMPLATE = PdfError::Kind::Template;
    engine::Fonts* fonts = TV_TRY(as_pdf_error(TEMPLATE, template_engine()));
    auto impl = std::make_shared<CompiledDocument::Impl>();
    impl->pages =
        TV_TRY(as_pdf_error(TEMPLATE, templates::compile_main(*fonts, data_text, cfg_text, logo)));
    return CompiledDocument(std::move(impl));
}

std::expected<Bytes, PdfError> render_pdf(const nlohmann::json& data, const ThemeConfig& config,
                                          std::span<const std::uint8_t> logo) {
    const CompiledDocument doc = TV_TRY(compile_document(data, config, logo));
    return to_bytes(
        TV_TRY(as_pdf_error(PdfError::Kind::Export, engine::write_pdf(doc.impl().pages))));
}

std::expected<std::vector<Bytes>, PdfError> render_png_pages(const nlohmann::json& data,
                                                             const ThemeConfig& config,
                                                             std::span<const std::uint8_t> logo,
                                                             unsigned max_pages, float scale) {
    // The document is laid out once and its pages are drawn from that one layout. A max_pages of 0
    // gives an empty list, and one failed page fails the whole call.
    const CompiledDocument doc = TV_TRY(compile_document(data, config, logo));
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < doc.page_count() && i < max_pages; ++i)
        out.push_back(TV_TRY(render_png_page(doc, i, scale)));
    return out;
}

std::expected<Bytes, PdfError> render_png_page(const CompiledDocument& doc, std::size_t page,
                                               float scale) {
    if (page >= doc.page_count())
        return std::unexpected(PdfError{PdfError::Kind::Export, "no such page"});
    const engine::Page& p = doc.impl().pages[page];
    // Rounded to whole pixels and kept at 1 or more: a width of 612 gives 918 at scale 1.5, and a
    // tiny scale that rounds to 0 still gives 1.
    const int w = std::max(1, static_cast<int>(std::round(p.width * scale)));
    const int h = std::max(1, static_cast<int>(std::round(p.height * scale)));
    return to_bytes(
        TV_TRY(as_pdf_error(PdfError::Kind::Export, engine::write_png(p, w, h, scale))));
}

}  // namespace tv_pdf
