#include "tv_app/commands/core/businesses.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "tv_app/commands/core/files.hpp"
#include "tv_app/commands/core/settings.hpp"
#include "tv_app/commands/presets.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/settings.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"
#include "tv_identity/identity.hpp"

namespace commands::core {

namespace {

using tv_db::clean_optional;

constexpr std::string_view kActiveBusiness = "active_business_id";
constexpr std::string_view kLogoTypes[] = {"png", "jpg", "jpeg", "svg", "webp", "gif"};

std::expected<std::string, AppError> checked_name(const tv_core::BusinessInput& input) {
    std::string name(tv_db::trim(input.name));
    if (name.empty())
        return std::unexpected(AppError::message("Business name is required"));
    return name;
}

// The columns both the insert and the update write from the input as it is.
struct CleanedBusiness {
    std::string name;
    std::string extra_ids;
    std::string currency;
};

std::expected<CleanedBusiness, AppError> cleaned(const tv_core::BusinessInput& input) {
    return CleanedBusiness{
        TV_TRY(checked_name(input)),
        TV_TRY(tv_core::json::to_text(nlohmann::json(input.extra_ids))),
        tv_db::upper_case(input.currency),
    };
}

std::expected<void, tv_db::DbError> insert_preset_taxes(tv_db::Connection& conn,
                                                        std::int64_t business_id,
                                                        const CountryPreset& preset) {
    std::int64_t position = 0;
    for (const PresetTax& tax : preset.taxes) {
        TV_TRY(tv_db::execute(
            conn,
            "INSERT INTO tax_rates (business_id, name, rate, compound, "
            "is_default, sort) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            {business_id, tax.name, tax.rate, tax.compound, position == 0, position}));
        ++position;
    }
    return {};
}

std::expected<void, tv_db::DbError> insert_expense_categories(tv_db::Connection& conn,
                                                              std::int64_t business_id) {
    for (std::string_view name : DEFAULT_EXPENSE_CATEGORIES)
        TV_TRY(tv_db::execute(conn,
                              "INSERT INTO expense_categories (business_id, name) VALUES (?1, ?2)",
                              {business_id, name}));
    return {};
}

// The first business becomes the active one, and so does a business created
// when the stored choice is unreadable or every other business is archived.
std::expected<void, tv_db::DbError> claim_active_business(tv_db::Connection& conn,
                                                          std::int64_t business_id,
                                                          bool had_active_business) {
    const auto active = TV_TRY(tv_db::get_setting(conn, 0, kActiveBusiness));
    if (!active || !had_active_business)
        TV_TRY(upsert_setting(conn, 0, kActiveBusiness, nlohmann::json(business_id)));
    return {};
}

// The columns whose value create and update work out differently.
struct DerivedColumns {
    tv_db::Value tax_id_label;
    tv_db::Value date_format;
    tv_db::Value payment_terms_days;
    tv_db::Value quote_validity_days;
    tv_db::Value price_mode;
    tv_db::Value tax_rounding;
};

// The values of the columns name to default_footer, in column order.
tv_db::Params business_values(const CleanedBusiness& business, const tv_core::BusinessInput& input,
                              DerivedColumns derived) {
    return {business.name,
            clean_optional(input.legal_name),
            clean_optional(input.email),
            clean_optional(input.phone),
            clean_optional(input.website),
            clean_optional(input.address_line1),
            clean_optional(input.address_line2),
            clean_optional(input.city),
            clean_optional(input.region),
            clean_optional(input.postal_code),
            clean_optional(input.country),
            std::move(derived.tax_id_label),
            clean_optional(input.tax_id),
            business.extra_ids,
            business.currency,
            input.locale,
            std::move(derived.date_format),
            std::move(derived.payment_terms_days),
            std::move(derived.quote_validity_days),
            std::move(derived.price_mode),
            std::move(derived.tax_rounding),
            clean_optional(input.logo_path),
            clean_optional(input.payment_details),
            clean_optional(input.default_notes),
            clean_optional(input.default_terms),
            clean_optional(input.default_footer)};
}

std::int64_t unix_seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

std::expected<nlohmann::json, AppError> bootstrap(state::AppState& state) {
    tv_db::JsonRows businesses = TV_TRY(tv_db::list_businesses(state.db));
    nlohmann::json app_settings = without_passwords(TV_TRY(tv_db::all_settings(state.db, 0)));
    return nlohmann::json{
        {"app_settings", std::move(app_settings)},
        {"businesses", std::move(businesses)},
        {"data_dir", tv_db::utf8_lossy(state.data_dir.string())},
        {"platform", "linux"},
        {"version", identity::kVersion},
    };
}

std::expected<std::int64_t, AppError> create_business(state::AppState& state,
                                                      tv_core::BusinessInput input,
                                                      bool apply_preset) {
    const CleanedBusiness business = TV_TRY(cleaned(input));
    // The preset is matched on the country as typed, untrimmed.
    const CountryPreset* preset = input.country ? find_country_preset(*input.country) : nullptr;
    const std::string date_format =
        clean_optional(input.date_format)
            .value_or(std::string(tv_core::locale::find_locale(input.locale).date_format));
    std::optional<std::string> tax_id_label = clean_optional(input.tax_id_label);
    if (!tax_id_label && preset)
        tax_id_label = std::string(preset->tax_id_label);
    const std::string price_mode =
        clean_optional(input.price_mode)
            .value_or(preset ? std::string(preset->price_mode) : std::string("exclusive"));
    const std::string tax_rounding = clean_optional(input.tax_rounding).value_or("per_line");

    auto conn = state.db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    const bool had_active_business =
        TV_TRY(tv_db::query_row(
            *conn, "SELECT EXISTS (SELECT 1 FROM businesses WHERE archived_at IS NULL)", {},
            tv_db::first_int64)) != 0;
    TV_TRY(tv_db::execute(
        *conn,
        "INSERT INTO businesses (name, legal_name, email, phone, website, address_line1, "
        "address_line2, city, region, postal_code, country, tax_id_label, tax_id, extra_ids, "
        "currency, locale, date_format, payment_terms_days, quote_validity_days, price_mode, "
        "tax_rounding, logo_path, payment_details, default_notes, default_terms, default_footer) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
        "?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26)",
        business_values(business, input,
                        {tax_id_label, date_format, input.payment_terms_days.value_or(30),
                         input.quote_validity_days.value_or(30), price_mode, tax_rounding})));
    const std::int64_t id = conn->last_insert_rowid();
    if (apply_preset && preset)
        TV_TRY(insert_preset_taxes(*conn, id, *preset));
    TV_TRY(insert_expense_categories(*conn, id));
    TV_TRY(tv_db::log_activity(*conn, id, "business", id, "created", input.name));
    TV_TRY(claim_active_business(*conn, id, had_active_business));
    TV_TRY(tx.commit());
    return id;
}

std::expected<nlohmann::json, AppError> get_business(state::AppState& state,
                                                     std::int64_t business_id) {
    return TV_TRY(tv_db::get_business(state.db, business_id));
}

std::expected<void, AppError> update_business(state::AppState& state, std::int64_t business_id,
                                              tv_core::BusinessInput input) {
    const CleanedBusiness business = TV_TRY(cleaned(input));
    auto conn = state.db.lock();
    // A blank date format, price mode or tax rounding, and absent day counts,
    // keep what is stored.
    TV_TRY(tv_db::execute(
        *conn,
        "UPDATE businesses SET name = ?2, legal_name = ?3, email = ?4, phone = ?5, website = ?6, "
        "address_line1 = ?7, address_line2 = ?8, city = ?9, region = ?10, postal_code = ?11, "
        "country = ?12, tax_id_label = ?13, tax_id = ?14, extra_ids = ?15, currency = ?16, "
        "locale = ?17, date_format = COALESCE(?18, date_format), "
        "payment_terms_days = COALESCE(?19, payment_terms_days), "
        "quote_validity_days = COALESCE(?20, quote_validity_days), "
        "price_mode = COALESCE(?21, price_mode), tax_rounding = COALESCE(?22, tax_rounding), "
        "logo_path = ?23, payment_details = ?24, default_notes = ?25, default_terms = ?26, "
        "default_footer = ?27 WHERE id = ?1",
        tv_db::concat({business_id},
                      business_values(business, input,
                                      {clean_optional(input.tax_id_label),
                                       clean_optional(input.date_format), input.payment_terms_days,
                                       input.quote_validity_days, clean_optional(input.price_mode),
                                       clean_optional(input.tax_rounding)}))));
    return {};
}

std::expected<void, AppError> archive_business(state::AppState& state, std::int64_t business_id) {
    if (TV_TRY(tv_db::list_businesses(state.db)).size() < 2)
        return std::unexpected(AppError::message("You can't archive your only business"));
    TV_TRY(tv_db::set_business_archived(state.db, business_id));
    return {};
}

std::expected<std::optional<std::string>, AppError> set_business_logo(
    state::AppState& state, std::int64_t business_id, std::optional<std::string> source_path) {
    if (!source_path) {
        TV_TRY(tv_db::set_logo_path(state.db, business_id, std::nullopt));
        return std::nullopt;
    }
    // A file without a readable extension counts as a PNG.
    const std::string ext = file_extension(*source_path).value_or("png");
    if (std::ranges::find(kLogoTypes, ext) == std::end(kLogoTypes))
        return std::unexpected(
            AppError::message("Logo must be a PNG, JPG, SVG, WebP or GIF image"));
    struct stat info {};
    if (::stat(source_path->c_str(), &info) != 0)
        return std::unexpected(AppError(std::error_code(errno, std::system_category())));
    if (static_cast<std::uintmax_t>(info.st_size) > MAX_LOGO_BYTES)
        return std::unexpected(AppError::message("Logo must be smaller than 5 MB"));

    std::string rel = fmt::format("logos/business-{}-{}.{}", business_id, unix_seconds_now(), ext);
    TV_TRY(copy_into_files(state.data_dir, *source_path, rel, WhenTaken::replace));
    TV_TRY(tv_db::set_logo_path(state.db, business_id, rel));
    return rel;
}

}  // namespace commands::core
