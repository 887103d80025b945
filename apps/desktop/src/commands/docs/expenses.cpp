#include "tv_app/commands/docs/expenses.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "tv_app/services/files.hpp"
#include "tv_core/date.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/expenses.hpp"

namespace commands::docs {

namespace fs = std::filesystem;

namespace {

// A receipt's path under files/ in its one spelling starts so.
constexpr std::string_view RECEIPTS_FOLDER = "receipts/";
// Names already taken are skipped rather than overwritten; this bounds the search.
constexpr int MAX_RECEIPT_NAME_TRIES = 1000;

std::int64_t now_millis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Copies the chosen file to a new receipts/ name and returns that relative path.
std::expected<std::string, AppError> copy_receipt(const fs::path& data_dir,
                                                  std::int64_t business_id,
                                                  const std::string& source) {
    const std::string extension = receipt_extension(source);
    std::int64_t millis = now_millis();
    for (int tries = 0; tries < MAX_RECEIPT_NAME_TRIES; ++tries, ++millis) {
        std::string rel = fmt::format("receipts/{}-{}.{}", business_id, millis, extension);
        // Never over another receipt: two saves in one millisecond would
        // otherwise leave both expenses pointing at the second file.
        if (TV_TRY(services::copy_into_files(data_dir, source, rel)))
            return rel;
    }
    return std::unexpected(AppError(std::make_error_code(std::errc::file_exists)));
}

// Removes a receipt file no expense names any more. A file that stays behind
// harms nothing, so a failure here is no error of the command.
void remove_receipt(const fs::path& data_dir, std::string_view rel) {
    if (auto path = services::data_file_path(data_dir, rel)) {
        std::error_code ec;
        fs::remove(*path, ec);
        tv_core::ignore_result(ec);
    }
}

}  // namespace

std::string receipt_extension(const fs::path& source) {
    // A backup writes a backslash as a folder separator, so the receipt of
    // "bill.p\df" would come back as the folder "….p" holding "df".
    std::string extension = services::file_extension(source).value_or("bin");
    std::replace(extension.begin(), extension.end(), '\\', '_');
    return extension;
}

bool is_receipt_path(std::string_view rel_path) {
    const auto rel = services::files_relative_path(rel_path);
    return rel && rel->starts_with(RECEIPTS_FOLDER);
}

std::expected<std::int64_t, AppError> save_expense(state::AppState& state, std::int64_t business_id,
                                                   std::optional<std::int64_t> id,
                                                   ExpenseInput input,
                                                   std::optional<std::string> receipt_source) {
    std::optional<std::string> receipt = tv_core::clean_optional(input.receipt_path);
    const bool copies = receipt_source && !receipt_source->empty();
    if (!copies && receipt) {
        // delete_expense removes the stored file: a path sent in must not
        // name a logo, another folder or anything outside files/.
        if (!is_receipt_path(*receipt))
            return std::unexpected(
                AppError::file(fmt::format("{} is not in the receipts folder", *receipt)));
        // One spelling per file ("receipts//a" is "receipts/a"), so that
        // delete_expense sees every other expense that shares it.
        receipt = services::files_relative_path(*receipt);
    }
    // Checked before the copy, so that a refused save leaves no file behind.
    TV_TRY(tv_db::expenses::check(input));
    if (!copies)
        return TV_TRY(state.db.run(tv_db::expenses::save, business_id, id, input, receipt));
    const std::string copy = TV_TRY(copy_receipt(state.data_dir, business_id, *receipt_source));
    auto saved = state.db.run(tv_db::expenses::save, business_id, id, input,
                              std::optional<std::string>(copy));
    if (!saved) {
        // No row names the new copy: it goes, and the write's error is the one reported.
        remove_receipt(state.data_dir, copy);
        return std::unexpected(AppError(std::move(saved).error()));
    }
    return *saved;
}

std::expected<void, AppError> delete_expense(state::AppState& state, std::int64_t business_id,
                                             std::int64_t id) {
    const auto unused = TV_TRY(state.db.run(tv_db::expenses::remove, business_id, id));
    // Only a file inside receipts/ is ever removed.
    if (!unused || !is_receipt_path(*unused))
        return {};
    remove_receipt(state.data_dir, *unused);
    return {};
}

std::expected<void, AppError> open_receipt(state::AppState& state, AppHandle& app,
                                           std::string rel_path) {
    const auto path = services::data_file_path(state.data_dir, rel_path);
    if (!path)
        return std::unexpected(AppError::message("Receipt file not found"));
    auto opened = app.open_with_default(path->string());
    if (!opened)
        return std::unexpected(AppError::message(std::move(opened).error()));
    return {};
}

}  // namespace commands::docs
