/*
 * Turns requests about businesses into database calls and, for logos, into file work under the
 * data directory. TV_TRY ends a function early with the error of the step that failed, so the
 * order of steps decides what has already changed by then. Creating a business fills gaps in the
 * input from a country preset, the locale and fixed defaults, while updating passes the gaps on to
 * the database. A logo is checked and copied before its relative path is stored, and drawing later
 * starts from the business row to load that copy.
 */
#include "tv_app/commands/core/businesses.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "tv_app/commands/core/settings.hpp"
#include "tv_app/commands/presets.hpp"
#include "tv_app/services/files.hpp"
#include "tv_app/services/theme_loading.hpp"
#include "tv_core/base64.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/one_of.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/references.hpp"
#include "tv_db/settings.hpp"
#include "tv_identity/identity.hpp"
#include "tv_pdf/logo.hpp"

namespace commands::core {

namespace {

using tv_core::clean_optional;

// These judge only the file name. The content is checked separately by check_logo, and the
// accepted extension becomes that of the stored copy.
constexpr std::string_view LOGO_TYPES[] = {"png", "jpg", "jpeg", "svg", "webp", "gif"};

// A new business's columns that fall back on its preset, its locale and the
// defaults of a new business.
tv_db::businesses::Derived new_business_columns(const tv_core::BusinessInput& input,
                                                const CountryPreset* preset) {
    std::optional<std::string> tax_id_label = clean_optional(input.tax_id_label);
    // A typed label wins over the preset's. With neither, the label stays empty, the one column
    // here without a final default.
    if (!tax_id_label && preset)
        tax_id_label = std::string(preset->tax_id_label);
    // The values are matched to the fields of Derived by position. Swapping the two day counts, or
    // two of the texts, would still compile. An entered 0 days is kept, since 30 replaces only an
    // absent count.
    return {
        std::move(tax_id_label),
        clean_optional(input.date_format)
            .value_or(std::string(tv_core::locale::find_locale(input.locale).date_format)),
        input.payment_terms_days.value_or(30),
        input.quote_validity_days.value_or(30),
        clean_optional(input.price_mode)
            .value_or(preset ? std::string(preset->price_mode) : std::string("exclusive")),
        clean_optional(input.tax_rounding).value_or("per_line"),
    };
}

// The preset's rates in its order, the first the default.
std::vector<tv_db::tax_rates::TaxInput> preset_taxes(const CountryPreset& preset) {
    std::vector<tv_db::tax_rates::TaxInput> taxes;
    // taxes.empty() is evaluated before the push, so it is true for the first rate alone: two
    // rates get true, then false. A preset without rates gives an empty list and so no default.
    for (const PresetTax& tax : preset.taxes)
        taxes.push_back(
            {std::string(tax.name), std::string(tax.rate), tax.compound, taxes.empty()});
    return taxes;
}

std::int64_t unix_seconds_now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string logo_refusal(tv_pdf::LogoProblem problem) {
    // not_an_image leaves the switch for the final return, whose text is the same as the refusal
    // of an unlisted extension.
    switch (problem) {
        case tv_pdf::LogoProblem::too_large:
            return "Logo image is too large (at most 8000 × 8000 pixels)";
        case tv_pdf::LogoProblem::too_costly:
            return "This SVG logo takes too long to draw; simplify it or use a PNG";
        case tv_pdf::LogoProblem::not_checked:
            return "The logo could not be checked just now; try again";
        case tv_pdf::LogoProblem::not_an_image:
            break;
    }
    return "Logo must be a PNG, JPG, SVG, WebP or GIF image";
}

}  // namespace

std::expected<nlohmann::json, AppError> bootstrap(state::AppState& state) {
    tv_db::JsonRows businesses = TV_TRY(state.db.run(tv_db::businesses::list));
    nlohmann::json app_settings = without_passwords(TV_TRY(state.db.run(tv_db::settings::all, 0)));
    // The keys have to match BOOT_MEMBERS in the header. The path goes through utf8_lossy because
    // a Linux path may hold bytes that are not UTF-8, on which the JSON library throws when it
    // writes text. Without a startup notice the member is still present, as null.
    return nlohmann::json{
        {"app_settings", std::move(app_settings)},
        {"businesses", std::move(businesses)},
        {"data_dir", tv_core::utf8_lossy(state.data_dir.string())},
        {"platform", "linux"},
        {"startup_notice",
         state.startup_notice ? nlohmann::json(*state.startup_notice) : nlohmann::json()},
        {"version", identity::VERSION},
    };
}

std::expected<std::int64_t, AppError> create_business(state::AppState& state,
                                                      tv_core::BusinessInput input,
                                                      bool apply_preset) {
    // The preset is matched on the country as typed, untrimmed.
    const CountryPreset* preset = input.country ? find_country_preset(*input.country) : nullptr;
    // apply_preset governs the tax rates only. When it is false, a matching preset still supplies
    // the tax label and price mode.
    const std::vector<tv_db::tax_rates::TaxInput> taxes =
        apply_preset && preset ? preset_taxes(*preset) : std::vector<tv_db::tax_rates::TaxInput>();
    return TV_TRY(state.db.run(tv_db::businesses::create, input,
                               new_business_columns(input, preset),
                               tv_db::businesses::Starter{taxes, DEFAULT_EXPENSE_CATEGORIES}));
}

// Unlike creation, this consults neither preset nor locale, so changing the country alone does not
// replace the stored tax label or price mode.
std::expected<void, AppError> update_business(state::AppState& state, std::int64_t business_id,
                                              tv_core::BusinessInput input) {
    // Blank texts and absent day counts keep what is stored.
    const tv_db::businesses::Derived columns{
        clean_optional(input.tax_id_label), clean_optional(input.date_format),
        input.payment_terms_days,           input.quote_validity_days,
        clean_optional(input.price_mode),   clean_optional(input.tax_rounding)};
    TV_TRY(state.db.run(tv_db::businesses::update, business_id, input, columns));
    return {};
}

std::expected<void, AppError> archive_business(state::AppState& state, std::int64_t business_id) {
    // Checked first, so an unknown id gets its own error rather than the one about the only
    // business.
    TV_TRY(state.db.run(tv_db::references::require_business, business_id));
    if (TV_TRY(state.db.run(tv_db::businesses::list)).size() < 2)
        return std::unexpected(AppError::message("You can't archive your only business"));
    TV_TRY(state.db.run(tv_db::businesses::set_archived, business_id));
    return {};
}

// The checks run from cheap to costly: extension, size, file kind, then decoding. The source is
// read once, and the bytes that were checked are the bytes written, so a later change to the
// source cannot slip in unchecked.
std::expected<std::optional<std::string>, AppError> set_business_logo(
    state::AppState& state, std::int64_t business_id, std::optional<std::string> source_path) {
    // No file is copied for a business that is not there.
    TV_TRY(state.db.run(tv_db::references::require_business, business_id));
    if (!source_path) {
        TV_TRY(state.db.run(tv_db::businesses::set_logo_path, business_id, std::nullopt));
        return std::nullopt;
    }
    // A file without a readable extension counts as a PNG.
    const std::string ext = services::file_extension(*source_path).value_or("png");
    if (!tv_core::one_of(LOGO_TYPES, ext))
        return std::unexpected(
            AppError::message("Logo must be a PNG, JPG, SVG, WebP or GIF image"));
    struct stat info {};
    // errno is read at once, before another call can overwrite it. stat follows symbolic links, so
    // a link to a regular file is accepted.
    if (::stat(source_path->c_str(), &info) != 0)
        return std::unexpected(AppError(std::error_code(errno, std::system_category())));
    if (static_cast<std::uintmax_t>(info.st_size) > MAX_LOGO_BYTES)
        return std::unexpected(AppError::message("Logo must be smaller than 5 MB"));
    // This has to come before the read: opening a named pipe that has no writer, for example,
    // would block.
    if (!S_ISREG(info.st_mode))
        return std::unexpected(
            AppError::file(fmt::format("{} is not a regular file", *source_path)));
    // What the documents will draw: the picture must decode, within its pixel bounds.
    const std::optional<std::string> bytes =
        TV_TRY(services::read_file_up_to(*source_path, MAX_LOGO_BYTES));
    // The size is limited again here because the file may have grown since stat.
    if (!bytes)
        return std::unexpected(AppError::message("Logo must be smaller than 5 MB"));
    if (auto checked = tv_pdf::check_logo(
            {reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
        !checked)
        return std::unexpected(AppError::message(logo_refusal(checked.error())));

    // Business 7 with a PNG at second 1700000000 gives "logos/business-7-1700000000.png", relative
    // to the files folder.
    std::string rel = fmt::format("logos/business-{}-{}.{}", business_id, unix_seconds_now(), ext);
    // Written before the path is stored, so a failed write leaves the business with its previous
    // logo.
    TV_TRY(services::write_into_files(state.data_dir, rel, *bytes));
    if (auto stored = state.db.run(tv_db::businesses::set_logo_path, business_id, rel); !stored) {
        // The business went in between: its copy would be a file nothing names.
        std::error_code ignored;
        // The error_code overload does not throw on a failed removal, so the caller still receives
        // the database error.
        std::filesystem::remove(state.data_dir / "files" / rel, ignored);
        return std::unexpected(AppError(std::move(stored).error()));
    }
    return rel;
}

std::expected<std::optional<std::string>, AppError> draw_business_logo(state::AppState& state,
                                                                       std::int64_t business_id,
                                                                       std::uint64_t width,
                                                                       std::uint64_t height) {
    const nlohmann::json business = TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    const auto logo = services::load_logo(state.data_dir, business);
    // A missing logo and one that cannot be drawn both give an empty result, while a failed
    // business lookup is an error.
    if (!logo)
        return std::nullopt;
    // Clamping comes before narrowing. A width of 4294967297 cast directly to 32 bits would become
    // 1, but here it becomes the maximum side.
    auto side = [](std::uint64_t pixels) {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(pixels, tv_pdf::MAX_LOGO_DRAWING_SIDE));
    };
    const auto png = tv_pdf::draw_logo_png(*logo, side(width), side(height));
    if (!png)
        return std::nullopt;
    return "data:image/png;base64," + tv_core::base64(*png);
}

}  // namespace commands::core
