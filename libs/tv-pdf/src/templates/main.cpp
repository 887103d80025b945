/*
 * Turns a document's JSON data and its theme settings into laid-out pages. Both texts are parsed
 * first, then the settings are checked and read, then the data is checked against tables of
 * required members, so a problem in the settings is reported ahead of one in the data. One
 * validator walks those tables recursively and keeps the first error as text. Once everything has
 * passed, a context holding data, settings, logo and body style goes to the chosen theme, which
 * returns the content. Fonts are then provided for that content and the footer before the layout
 * runs, and a failing step ends the work with its message.
 */
#include "templates/main.hpp"

#include <array>
#include <span>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

#include "engine/image.hpp"
#include "templates/lib.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {
namespace {

// The shape of the data object and of the theme the templates read. Checking
// it up front gives one clear error for a missing or mistyped member instead
// of a half-built layout.
enum class Kind { Str, StrOrNull, Bool, Length, StrList, StrMap, Object, ObjectOrNull, List };

// A member the templates read; an object's members, or those of every entry
// of a list, follow in `members`.
struct Member {
    const char* key;
    Kind kind;
    // Empty for scalar kinds. The span points at another table here, so an inner table has to be
    // declared above the one that uses it.
    std::span<const Member> members = {};
};

constexpr Member LABEL_VALUE[] = {{"label", Kind::Str}, {"value", Kind::Str}};
constexpr Member LABEL_TEXT[] = {{"label", Kind::Str}, {"text", Kind::Str}};
// Shared by the summary rows of a statement and the totals of the other kinds, so a change here
// affects both.
constexpr Member SUM_ROW[] = {{"label", Kind::Str}, {"value", Kind::Str}, {"strong", Kind::Bool}};
constexpr Member STAMP[] = {{"text", Kind::Str}, {"color", Kind::Str}};
constexpr Member BUSINESS[] = {{"name", Kind::Str},
                               {"lines", Kind::StrList},
                               {"contact", Kind::StrList},
                               {"ids", Kind::StrList}};
constexpr Member CUSTOMER[] = {{"heading", Kind::Str},
                               {"name", Kind::Str},
                               {"lines", Kind::StrList},
                               {"contact", Kind::StrList},
                               {"ids", Kind::StrList}};
constexpr Member SHIPPING[] = {{"heading", Kind::Str}, {"lines", Kind::StrList}};
constexpr Member PAGE_LABELS[] = {{"page", Kind::Str}, {"of", Kind::Str}, {"from", Kind::Str}};

// What every kind of document has.
constexpr Member COMMON[] = {{"kind", Kind::Str},
                             {"lang", Kind::Str},
                             {"title", Kind::Str},
                             {"number", Kind::Str},
                             {"stamp", Kind::ObjectOrNull, STAMP},
                             {"business", Kind::Object, BUSINESS},
                             {"customer", Kind::ObjectOrNull, CUSTOMER},
                             {"shipping", Kind::ObjectOrNull, SHIPPING},
                             {"meta", Kind::List, LABEL_VALUE},
                             {"tax_note", Kind::StrOrNull},
                             {"payment", Kind::ObjectOrNull, LABEL_TEXT},
                             {"notes", Kind::ObjectOrNull, LABEL_TEXT},
                             {"terms", Kind::ObjectOrNull, LABEL_TEXT},
                             {"footer", Kind::StrOrNull},
                             {"labels", Kind::Object, PAGE_LABELS}};

// The headings of the statement table; the rows below carry the same keys plus `detail`, which has
// no heading of its own.
constexpr Member STATEMENT_COLUMNS[] = {{"date", Kind::Str},      {"type", Kind::Str},
                                        {"reference", Kind::Str}, {"debit", Kind::Str},
                                        {"credit", Kind::Str},    {"balance", Kind::Str}};
constexpr Member STATEMENT_ROW[] = {
    {"date", Kind::Str},  {"type", Kind::Str},   {"reference", Kind::Str}, {"detail", Kind::Str},
    {"debit", Kind::Str}, {"credit", Kind::Str}, {"balance", Kind::Str}};
constexpr Member STATEMENT_SECTION[] = {{"columns", Kind::Object, STATEMENT_COLUMNS},
                                        {"from_label", Kind::Str},
                                        {"opening_label", Kind::Str},
                                        {"opening", Kind::Str},
                                        {"rows", Kind::List, STATEMENT_ROW},
                                        {"summary", Kind::List, SUM_ROW}};
// A statement's own part.
constexpr Member STATEMENT[] = {{"statement", Kind::Object, STATEMENT_SECTION}};

constexpr Member ITEM_COLUMNS[] = {
    {"item", Kind::Str},     {"qty", Kind::Str}, {"unit", Kind::Str},  {"unit_price", Kind::Str},
    {"discount", Kind::Str}, {"tax", Kind::Str}, {"amount", Kind::Str}};
// Only these three columns have a switch. A line must still carry its `unit`, `discount` and `tax`
// strings when the switch is false.
constexpr Member SHOWN_COLUMNS[] = {
    {"unit", Kind::Bool}, {"discount_col", Kind::Bool}, {"tax_col", Kind::Bool}};
// The keys differ slightly from the headings: the price is `price` here but `unit_price` in
// ITEM_COLUMNS.
constexpr Member ITEM_LINE[] = {{"name", Kind::Str},  {"description", Kind::StrOrNull},
                                {"qty", Kind::Str},   {"unit", Kind::Str},
                                {"price", Kind::Str}, {"discount", Kind::Str},
                                {"tax", Kind::Str},   {"amount", Kind::Str}};
// An invoice's, quote's or credit note's own part.
constexpr Member ITEMS[] = {{"columns", Kind::Object, ITEM_COLUMNS},
                            {"show", Kind::Object, SHOWN_COLUMNS},
                            {"lines", Kind::List, ITEM_LINE},
                            {"totals", Kind::List, SUM_ROW}};

// Names for error messages. Signed and unsigned numbers share one name because the parser picks
// between them by value, and an object falls to the default branch.
std::string_view type_name(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "none";
        case json::value_t::boolean:
            return "boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
            return "integer";
        case json::value_t::number_float:
            return "float";
        case json::value_t::string:
            return "string";
        case json::value_t::array:
            return "array";
        default:
            return "dictionary";
    }
}

// Checks members one at a time and keeps the first problem.
class Validator {
  public:
    // Calls itself through `object` and `list` for nested tables, so the depth follows the tables
    // and not the input. Members of the data that no table lists are ignored.
    void members(const json& obj, std::string_view path, std::span<const Member> list) {
        for (const Member& m : list)
            member(obj, path, m.key, m.kind, m.members);
    }

    // Checks one member and, for an object or list, what lies inside it. The path grows on the way
    // down: with `business.name` set to 5, the walk goes from `d` to `d.business` and then
    // `d.business.name`, giving "expected string, found integer (reading d.business.name)".
    void member(const json& obj, std::string_view path, std::string_view key, Kind kind,
                std::span<const Member> inner = {}) {
        const json* v = get(obj, path, key);
        // Null means the problem is already recorded, or an earlier one has stopped the checks.
        if (!v)
            return;
        const std::string at = fmt::format("{}.{}", path, key);
        switch (kind) {
            case Kind::Str:
                if (!v->is_string())
                    wrong(at, "string", *v);
                break;
            case Kind::StrOrNull:
                if (!v->is_string() && !v->is_null())
                    wrong(at, "string or none", *v);
                break;
            case Kind::Bool:
                if (!v->is_boolean())
                    wrong(at, "boolean", *v);
                break;
            case Kind::Length:
                // Integers pass as well as fractions; both convert to double when the settings are
                // read.
                if (!v->is_number())
                    wrong(at, "length", *v);
                break;
            case Kind::StrList:
                if (!v->is_array())
                    wrong(at, "array", *v);
                else
                    all_strings(at, *v);
                break;
            case Kind::StrMap:
                if (!v->is_object())
                    wrong(at, "dictionary", *v);
                else
                    all_strings(at, *v);
                break;
            case Kind::Object:
            case Kind::ObjectOrNull:
                object(at, *v, kind == Kind::ObjectOrNull, inner);
                break;
            case Kind::List:
                list(at, *v, inner);
                break;
        }
    }

    const std::string& error() const { return error_; }

  private:
    // The member, or null with the problem recorded.
    const json* get(const json& obj, std::string_view path, std::string_view key) {
        // After the first error every later lookup ends here, so callers can go on through their
        // tables without testing for failure and cannot replace the message.
        if (!error_.empty())
            return nullptr;
        if (!obj.is_object()) {
            fail(path, fmt::format("expected dictionary, found {}", type_name(obj)));
            return nullptr;
        }
        // A nullable member must still be present: leaving out `stamp` is an error, while
        // `"stamp": null` passes. The path reported is that of the enclosing object, as the member
        // itself has none.
        auto it = obj.find(key);
        if (it == obj.end()) {
            fail(path, fmt::format("dictionary does not contain key \"{}\"", key));
            return nullptr;
        }
        return &*it;
    }

    // Serves arrays and objects alike, since iterating a JSON object yields its values. An empty
    // one passes.
    void all_strings(std::string_view at, const json& values) {
        for (const json& e : values) {
            if (!e.is_string()) {
                wrong(at, "string", e);
                return;
            }
        }
    }

    void object(std::string_view at, const json& v, bool nullable, std::span<const Member> inner) {
        // A null object is accepted whole, so its inner members are not looked for; code reading
        // it has to test for null first.
        if (v.is_null() && nullable)
            return;
        if (!v.is_object()) {
            wrong(at, nullable ? "dictionary or none" : "dictionary", v);
            return;
        }
        members(v, at, inner);
    }

    // Entries are reported under the list's own path without an index: a `meta` entry lacking
    // `value` gives a message ending in "(reading d.meta)". An empty list passes.
    void list(std::string_view at, const json& v, std::span<const Member> entry) {
        if (!v.is_array()) {
            wrong(at, "array", v);
            return;
        }
        for (const json& e : v) {
            if (!e.is_object()) {
                wrong(at, "dictionary", e);
                return;
            }
            members(e, at, entry);
            // Stops a long list at its first bad entry instead of walking the rest with checks
            // that no longer do anything.
            if (!error_.empty())
                return;
        }
    }

    void fail(std::string_view path, std::string message) {
        // The first message wins; the non-empty string is also the flag that halts further checks,
        // so a message must never be empty.
        if (error_.empty())
            error_ = fmt::format("{} (reading {})", message, path);
    }
    void wrong(std::string_view at, std::string_view expected, const json& v) {
        fail(at, fmt::format("expected {}, found {}", expected, type_name(v)));
    }

    std::string error_;
};

// The data object: what every document has, then the part of its kind.
[[nodiscard]] std::expected<void, std::string> validate(const json& d) {
    if (!d.is_object())
        return std::unexpected(
            fmt::format("expected dictionary, found {} (reading d)", type_name(d)));
    Validator v;
    v.members(d, "d", COMMON);
    // `kind` may be read only after the common part has passed: indexing a const JSON object with
    // a missing key is undefined. Every value other than "statement" is checked against ITEMS.
    if (v.error().empty())
        v.members(d, "d",
                  d["kind"] == "statement" ? std::span<const Member>(STATEMENT)
                                           : std::span<const Member>(ITEMS));
    if (!v.error().empty())
        return std::unexpected(v.error());
    return {};
}

// Two or three letters, as the language codes of ISO 639 are.
[[nodiscard]] std::expected<void, std::string> check_language(const json& d) {
    // Needs `validate` to have run, because taking a string reference from another type throws.
    const auto& lang = d["lang"].get_ref<const std::string&>();
    const bool letters = std::all_of(lang.begin(), lang.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    // The length test also rejects an empty code, for which the letter test is true. "en" and
    // "deu" pass; "en-US" fails on both length and hyphen.
    if (lang.size() < 2 || lang.size() > 3 || !letters)
        return std::unexpected("expected two or three letter language code (ISO 639-1/2/3)");
    return {};
}

// Maps a settings field's C++ type to the check it needs. Any type other than bool, double and
// string counts as a map of strings, so a field of a new type needs its own branch here.
template <typename T>
constexpr Kind kind_of() {
    if constexpr (std::is_same_v<T, bool>)
        return Kind::Bool;
    else if constexpr (std::is_same_v<T, double>)
        return Kind::Length;
    else if constexpr (std::is_same_v<T, std::string>)
        return Kind::Str;
    else
        return Kind::StrMap;
}

// `key` is used only in the message and is the name in the settings, hence "text_color" for the
// colour stored as `text`.
[[nodiscard]] std::expected<Color, std::string> read_color(std::string_view key,
                                                           const std::string& hex) {
    auto parsed = engine::parse_hex(hex);
    if (!parsed)
        return std::unexpected(fmt::format("invalid color {} (reading cfg.{})",
                                           tv_core::json::to_text_replacing(json(hex)), key));
    return *parsed;
}

// The theme from its `cfg` text: every member checked, then read, then the
// colours parsed.
[[nodiscard]] std::expected<Cfg, std::string> read_cfg(const json& c) {
    // The whole settings object is checked in a first pass, since the second one indexes by key
    // and converts without testing.
    Validator v;
    tv_core::json::for_each_field<ThemeConfig>([&](const auto& field) {
        v.member(c, "cfg", field.name, kind_of<typename std::decay_t<decltype(field)>::Value>());
    });
    if (!v.error().empty())
        return std::unexpected(v.error());
    Cfg cfg;
    tv_core::json::for_each_field<ThemeConfig>([&](const auto& field) {
        using T = typename std::decay_t<decltype(field)>::Value;
        cfg.theme.*field.member = c[field.name].template get<T>();
    });
    cfg.primary = TV_TRY(read_color("primary", cfg.theme.primary));
    cfg.accent = TV_TRY(read_color("accent", cfg.theme.accent));
    cfg.text = TV_TRY(read_color("text_color", cfg.theme.text_color));
    return cfg;
}

struct ThemeEntry {
    std::string_view id;
    Theme render;
};

// The ids are matched exactly, case included. The array size is written out, so adding a theme
// means raising it too.
constexpr std::array<ThemeEntry, 8> THEMES{{
    {"classic", classic},
    {"modern", modern},
    {"minimal", minimal},
    {"bold", bold},
    {"elegant", elegant},
    {"corporate", corporate},
    {"compact", compact},
    {"creative", creative},
}};

[[nodiscard]] std::expected<json, std::string> parse(const std::string& text,
                                                     std::string_view what) {
    // With exceptions turned off, malformed text comes back as a discarded value, which is turned
    // into an error here.
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::unexpected(fmt::format("failed to parse {} as JSON", what));
    return value;
}

}  // namespace

std::expected<std::vector<engine::Page>, std::string> compile_main(
    engine::Fonts& fonts, const std::string& data, const std::string& cfg_text,
    std::span<const unsigned char> logo) {
    const json d = TV_TRY(parse(data, "sys.inputs.data"));
    const json c = TV_TRY(parse(cfg_text, "sys.inputs.cfg"));
    const Cfg cfg = TV_TRY(read_cfg(c));
    TV_TRY(validate(d));
    TV_TRY(check_language(d));

    // The context refers to `d` and to the logo bytes without owning them, so both must outlive
    // the theme and layout calls; the settings are copied in. The values follow the field order of
    // Ctx, and the body style starts empty.
    Ctx ctx{d, cfg, logo, {}, 6, 5.5, nullptr};
    // A logo that cannot be drawn (not an image, too large) leaves the layout
    // as it is without one: a stored file must never stop the documents.
    if (logo_shown(ctx)) {
        if (auto picture = engine::decode_picture(logo))
            ctx.picture = *picture;
        else
            ctx.logo = {};
    }
    // The body style must be complete before the theme runs, because headings and em sizes derive
    // from it: at a size of 10, `ctx.em(1.25)` is 12.5. Noto Sans is put last in the font list,
    // after the theme's own font.
    ctx.body.t.fonts = cfg.theme.font + ",Noto Sans";
    ctx.body.t.size = cfg.theme.size;
    ctx.body.t.color = cfg.text;

    // Stays in place when no id matches, so an unknown theme name renders as classic instead of
    // failing.
    Theme render = classic;
    for (const auto& t : THEMES) {
        if (t.id == cfg.theme.theme)
            render = t.render;
    }
    const Flow body = TV_TRY(render(ctx));
    const engine::FooterFn page_footer = footer(ctx);
    // Takes the footer as well as the body, so that text found only in the footer is covered
    // before the layout uses the fonts.
    TV_TRY(engine::provide_fonts(fonts, body, page_footer));
    return engine::layout_document(fonts, body, page_setup(ctx.cfg), page_footer);
}

}  // namespace tv_pdf::templates
