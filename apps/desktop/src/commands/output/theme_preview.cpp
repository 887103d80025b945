/*
 * Draws a sample document with a design that has not been saved and replies with a page image. The
 * business supplies its details, its logo and, when the caller gives none, the language; the
 * sample data then goes through the same services that draw pages elsewhere.
 */
#include "tv_app/commands/output/theme_preview.hpp"

#include "tv_app/services/pages.hpp"
#include "tv_app/services/theme_loading.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_pdf/data/sample.hpp"

namespace commands::output {

namespace {

// The language of the business's locale; "en" when it has none that matches.
std::string business_language(const nlohmann::json& business) {
    // A business without a locale is looked up as "en", so both cases take the same path through
    // find_locale.
    const std::string code = tv_core::json::text_member(business, "locale").value_or("en");
    return std::string(tv_core::locale::find_locale(code).lang);
}

}  // namespace

std::expected<tv_core::json::Written, AppError> preview_theme(state::AppState& state,
                                                              std::int64_t business_id,
                                                              tv_pdf::ThemeConfig config,
                                                              std::optional<std::string> kind,
                                                              std::optional<std::string> language) {
    const nlohmann::json business = TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    // A language given by the caller wins, and the business's locale is consulted only when there
    // is none.
    const std::string lang = language ? *language : business_language(business);
    // The sample still reads config here, so it may be moved only in the call after this one.
    nlohmann::json data =
        tv_pdf::data::sample_preview_data(business, lang, kind.value_or("invoice"), config);
    auto pages = TV_TRY(services::preview_pages(std::move(data), std::move(config),
                                                services::load_logo(state.data_dir, business),
                                                services::THEME_PREVIEW));
    // The reply is finished JSON text, so an empty string has to be written as two quote
    // characters.
    return pages.empty() ? tv_core::json::Written{"\"\""} : services::png_data_url(pages.back());
}

}  // namespace commands::output
