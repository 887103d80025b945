#include "tv_app/commands/docs/expenses.hpp"

#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "tv_app/commands/core/files.hpp"
#include "tv_core/date.hpp"
#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/text.hpp"

namespace commands::docs {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RECEIPTS_DIR = "receipts";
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
        auto copied = core::copy_into_files(data_dir, source, rel, core::WhenTaken::refuse);
        if (copied)
            return rel;
        if (copied.error() != std::errc::file_exists)
            return std::unexpected(AppError(copied.error()));
    }
    return std::unexpected(AppError(std::make_error_code(std::errc::file_exists)));
}

std::expected<void, AppError> check_expense(const ExpenseInput& input) {
    if (input.amount < 1)
        return std::unexpected(AppError::message("Amount must be greater than zero"));
    if (input.tax_amount < 0 || input.tax_amount > input.amount)
        return std::unexpected(AppError::message("Tax must be between zero and the total amount"));
    // Stored as typed and compared as text by the list's bounds.
    if (!tv_core::Date::parse(input.date))
        return std::unexpected(AppError::message("Invalid date"));
    return {};
}

}  // namespace

std::string receipt_extension(const fs::path& source) {
    return core::file_extension(source).value_or("bin");
}

bool is_receipt_path(std::string_view rel_path) {
    const fs::path path(rel_path);
    if (path.has_root_path())
        return false;
    int parts = 0;
    for (const fs::path& part : path) {
        if (part == "..")
            return false;
        if (parts == 0 && part != RECEIPTS_DIR)
            return false;
        ++parts;
    }
    // "receipts/" and "receipts/." name the folder itself.
    return parts >= 2 && !path.filename().empty() && path.filename() != ".";
}

std::expected<nlohmann::json, AppError> list_expenses(state::AppState& state,
                                                      std::int64_t business_id,
                                                      std::optional<std::string> from,
                                                      std::optional<std::string> to,
                                                      std::optional<std::int64_t> category_id,
                                                      std::optional<std::string> search) {
    const std::string pattern = fmt::format("%{}%", tv_db::trim(search.value_or("")));
    auto conn = state.db.lock();
    return TV_TRY(tv_db::query_json(
        *conn,
        "SELECT e.*, ec.name AS category_name, c.name AS customer_name FROM expenses e "
        "LEFT JOIN expense_categories ec ON ec.id=e.category_id "
        "LEFT JOIN customers c ON c.id=e.customer_id "
        "WHERE e.business_id=?1 AND (?2 IS NULL OR e.date >= ?2) AND (?3 IS NULL OR e.date <= ?3) "
        "AND (?4 IS NULL OR e.category_id=?4) AND (IFNULL(e.vendor,'') LIKE ?5 OR "
        "IFNULL(e.description,'') LIKE ?5 OR IFNULL(e.reference,'') LIKE ?5) "
        "ORDER BY e.date DESC, e.id DESC",
        {business_id, from, to, category_id, pattern}));
}

std::expected<std::int64_t, AppError> save_expense(state::AppState& state, std::int64_t business_id,
                                                   std::optional<std::int64_t> id,
                                                   ExpenseInput input,
                                                   std::optional<std::string> receipt_source) {
    std::optional<std::string> receipt = tv_db::clean_optional(input.receipt_path);
    if (receipt_source && !receipt_source->empty()) {
        receipt = TV_TRY(copy_receipt(state.data_dir, business_id, *receipt_source));
    } else if (receipt) {
        // delete_expense removes the stored file: a path sent in must not
        // name a logo, another folder or anything outside files/.
        if (!is_receipt_path(*receipt))
            return std::unexpected(
                AppError::File{fmt::format("{} is not in the receipts folder", *receipt)});
        // One spelling per file ("receipts//a" is "receipts/a"), so that
        // delete_expense sees every other expense that shares it.
        receipt = fs::path(*receipt).lexically_normal().generic_string();
    }
    TV_TRY(check_expense(input));

    tv_db::Params values = {business_id,
                            input.date,
                            input.category_id,
                            tv_db::clean_optional(input.vendor),
                            tv_db::clean_optional(input.description),
                            input.amount,
                            input.tax_amount,
                            tv_db::upper_case(input.currency),
                            tv_db::clean_optional(input.payment_method),
                            tv_db::clean_optional(input.reference),
                            input.customer_id,
                            receipt,
                            tv_db::clean_optional(input.notes)};
    auto conn = state.db.lock();
    if (id) {
        values.emplace_back(*id);
        TV_TRY(tv_db::execute(*conn,
                              "UPDATE expenses SET date=?2, category_id=?3, vendor=?4, "
                              "description=?5, amount=?6, tax_amount=?7, currency=?8, "
                              "payment_method=?9, reference=?10, customer_id=?11, "
                              "receipt_path=?12, notes=?13 WHERE id=?14 AND business_id=?1",
                              values));
        return *id;
    }
    TV_TRY(tv_db::execute(*conn,
                          "INSERT INTO expenses (business_id, date, category_id, vendor, "
                          "description, amount, tax_amount, currency, payment_method, reference, "
                          "customer_id, receipt_path, notes) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,"
                          "?10,?11,?12,?13)",
                          values));
    return conn->last_insert_rowid();
}

std::expected<void, AppError> delete_expense(state::AppState& state, std::int64_t business_id,
                                             std::int64_t id) {
    std::optional<std::string> receipt;
    {
        auto conn = state.db.lock();
        auto stored = tv_db::query_optional_row(
            *conn, "SELECT receipt_path FROM expenses WHERE id=?1 AND business_id=?2",
            {id, business_id}, [](const tv_db::Statement& s) { return s.read_optional_text(0); });
        if (stored && *stored)
            receipt = **stored;
        TV_TRY(tv_db::execute(*conn, "DELETE FROM expenses WHERE id=?1 AND business_id=?2",
                              {id, business_id}));
        // A receipt another expense still names (of any business: files/ is
        // shared) stays; so does anything outside receipts/.
        if (receipt) {
            auto users =
                tv_db::query_row(*conn, "SELECT COUNT(*) FROM expenses WHERE receipt_path=?1",
                                 {*receipt}, tv_db::first_int64);
            if (!users || *users > 0 || !is_receipt_path(*receipt))
                receipt.reset();
        }
    }
    if (receipt) {
        if (auto path = core::data_file_path(state.data_dir, *receipt)) {
            std::error_code ec;
            fs::remove(*path, ec);
            // The expense is gone; a receipt file that stays behind harms nothing.
            tv_core::ignore_result(ec);
        }
    }
    return {};
}

std::expected<void, AppError> open_receipt(state::AppState& state, AppHandle& app,
                                           std::string rel_path) {
    const auto path = core::data_file_path(state.data_dir, rel_path);
    if (!path)
        return std::unexpected(AppError::message("Receipt file not found"));
    auto opened = app.open_with_default(path->string());
    if (!opened)
        return std::unexpected(AppError::message(std::move(opened).error()));
    return {};
}

std::expected<nlohmann::json, AppError> list_expense_categories(state::AppState& state,
                                                                std::int64_t business_id) {
    auto conn = state.db.lock();
    return TV_TRY(tv_db::query_json_by_id(
        *conn, "SELECT * FROM expense_categories WHERE business_id=?1 ORDER BY name COLLATE NOCASE",
        business_id));
}

std::expected<std::int64_t, AppError> save_expense_category(state::AppState& state,
                                                            std::int64_t business_id,
                                                            std::optional<std::int64_t> id,
                                                            std::string name) {
    const std::string trimmed(tv_db::trim(name));
    if (trimmed.empty())
        return std::unexpected(AppError::message("Category name is required"));
    auto conn = state.db.lock();
    if (id) {
        TV_TRY(tv_db::execute(
            *conn, "UPDATE expense_categories SET name=?3 WHERE id=?1 AND business_id=?2",
            {*id, business_id, trimmed}));
        return *id;
    }
    TV_TRY(tv_db::execute(*conn,
                          "INSERT INTO expense_categories (business_id, name) VALUES (?1,?2)",
                          {business_id, trimmed}));
    return conn->last_insert_rowid();
}

std::expected<void, AppError> delete_expense_category(state::AppState& state,
                                                      std::int64_t business_id, std::int64_t id) {
    auto conn = state.db.lock();
    TV_TRY(tv_db::execute(*conn, "DELETE FROM expense_categories WHERE id=?1 AND business_id=?2",
                          {id, business_id}));
    return {};
}

}  // namespace commands::docs
