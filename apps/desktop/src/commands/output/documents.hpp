#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/state.hpp"

namespace commands::output {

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
// Where open_document_pdf leaves its files: "Tallyvane" in XDG_RUNTIME_DIR
// when that names a folder, else in TMPDIR, else in /tmp. Made (with its
// parents) when missing; mode 0700; an existing one must be a real folder of
// this user ("File error: {folder} is not a private folder").
[[nodiscard]] std::expected<std::filesystem::path, AppError> private_open_folder();

}  // namespace commands::output
