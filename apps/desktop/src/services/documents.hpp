#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_text.hpp"
#include "tv_pdf/render.hpp"
#include "tv_pdf/theme.hpp"

namespace services {

// Everything one render of a saved document needs.
struct DocumentPdfInputs {
    tv_pdf::ThemeConfig theme;  // the business's, with the document's own choice; unsanitised
    std::string file_name;      // "{title} {number} - {customer}.pdf", made safe
    std::optional<std::vector<std::uint8_t>> logo;
    nlohmann::json data;      // the templates' data object
    nlohmann::json document;  // as tv_db::documents::load_for_print reads it
};

// "not found" for a document the business does not have; each storage read
// takes the connection's lock for itself only.
[[nodiscard]] std::expected<DocumentPdfInputs, AppError> document_pdf_inputs(
    state::AppState& state, std::int64_t business_id, std::int64_t document_id);

struct RenderedDocument {
    tv_pdf::Bytes pdf;
    std::string file_name;
    nlohmann::json document;
};

// The PDF that save_document_pdf writes, under the name suggested_pdf_name
// gives. Writes nothing anywhere.
[[nodiscard]] std::expected<RenderedDocument, AppError> render_document_pdf(
    state::AppState& state, std::int64_t business_id, std::int64_t document_id);

// The first pages of the document as page image texts: where the host serves the images,
// their addresses, otherwise data URLs.
[[nodiscard]] std::expected<tv_core::json::Written, AppError> preview_document(
    AppHandle& app, state::AppState& state, std::int64_t business_id, std::int64_t id);

}  // namespace services
