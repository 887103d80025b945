/*
 * Turns a stored document into a PDF for saving or mailing, or into page images for a preview.
 * Both ways start from document_pdf_inputs, which reads the document and its business, settles the
 * theme and builds the templates' data, so a preview and the finished PDF rest on the same inputs.
 * Those inputs are not kept between calls: each call reads the document and the business again.
 */
#include "tv_app/services/documents.hpp"

#include <fmt/format.h>

#include "tv_app/services/pages.hpp"
#include "tv_app/services/theme_loading.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/rows.hpp"
#include "tv_pdf/data/document.hpp"

namespace services {

namespace {

using nlohmann::json;

// The title comes from the templates' data, the number and customer from the stored document.
// Title "Invoice", number "12" and customer "Acme" give "Invoice 12 - Acme", which pdf_file_name
// then turns into the file name. A missing part becomes empty text and its separators stay.
std::string document_file_name(const json& data, const json& document) {
    using tv_core::json::member_or_null;
    using tv_core::json::text_member;
    return tv_pdf::pdf_file_name(
        fmt::format("{} {} - {}", text_member(data, "title").value_or(""),
                    text_member(document, "number").value_or(""),
                    text_member(member_or_null(document, "customer"), "name").value_or("")));
}

}  // namespace

std::expected<DocumentPdfInputs, AppError> document_pdf_inputs(state::AppState& state,
                                                               std::int64_t business_id,
                                                               std::int64_t document_id) {
    json document =
        TV_TRY(state.db.run(tv_db::documents::load_for_print, business_id, document_id));
    const json business = TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    tv_pdf::ThemeConfig theme = apply_theme_choice(load_theme(state, business_id),
                                                   tv_core::json::text_member(document, "theme"));
    // The order matters: the data needs the theme with the document's own choice applied, and the
    // file name needs the title inside the data. Both must be ready before the moves below empty
    // the theme, the data and the document.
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

std::expected<tv_core::json::Written, AppError> preview_document(AppHandle& app,
                                                                 state::AppState& state,
                                                                 std::int64_t business_id,
                                                                 std::int64_t id) {
    DocumentPdfInputs in = TV_TRY(document_pdf_inputs(state, business_id, id));
    // Theme, data and logo can be moved out because nothing here uses them afterwards.
    auto pages = TV_TRY(preview_pages(std::move(in.data), std::move(in.theme), std::move(in.logo),
                                      DOCUMENT_PREVIEW));
    if (app.serves_page_images())
        return tv_core::json::Written{json(app.keep_page_images(std::move(pages))).dump()};
    return png_data_urls(std::move(pages));
}

}  // namespace services
