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
#include "tv_pdf/render.hpp"
#include "tv_pdf/theme.hpp"

namespace commands::output {

// Everything one render of a saved document needs.
struct DocumentPdfInputs {
    tv_pdf::ThemeConfig theme;  // the business's, with the document's own choice; unsanitised
    std::string file_name;      // "{title} {number} - {customer}.pdf", made safe
    std::optional<std::vector<std::uint8_t>> logo;
    nlohmann::json data;      // the templates' data object
    nlohmann::json document;  // as the document read returns it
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

// The commands.
[[nodiscard]] std::expected<std::string, AppError> suggested_pdf_name(state::AppState& state,
                                                                      std::int64_t business_id,
                                                                      std::int64_t id);
[[nodiscard]] std::expected<void, AppError> save_document_pdf(state::AppState& state,
                                                              std::int64_t business_id,
                                                              std::int64_t id, std::string path);
// Writes the PDF into the user's private "Tallyvane" folder for opened files
// and opens it with the desktop's viewer; replies the file's path.
[[nodiscard]] std::expected<std::string, AppError> open_document_pdf(AppHandle& app,
                                                                     state::AppState& state,
                                                                     std::int64_t business_id,
                                                                     std::int64_t id);
[[nodiscard]] std::expected<std::vector<std::string>, AppError> preview_document(
    state::AppState& state, std::int64_t business_id, std::int64_t id);

// Where open_document_pdf leaves its files: "Tallyvane" in XDG_RUNTIME_DIR
// when that names a folder, else in TMPDIR, else in /tmp. Made (with its
// parents) when missing; mode 0700; an existing one must be a real folder of
// this user ("File error: {folder} is not a private folder").
[[nodiscard]] std::expected<std::filesystem::path, AppError> private_open_folder();

}  // namespace commands::output
