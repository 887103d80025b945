#include "templates/main.hpp"

#include <array>
#include <functional>
#include <string_view>

#include <fmt/format.h>

#include "templates/lib.hpp"

namespace tv_pdf::templates {
namespace {

// The shape of the data object the templates read. Checking it up front
// gives one clear error for a missing or mistyped member instead of a
// half-built layout.
enum class Kind { Str, StrOrNull, Bool, StrList };

struct Check {
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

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

class Validator {
  public:
    // Returns the member, or null with the error recorded.
    const json* get(const json& obj, std::string_view path, const char* key) {
        if (!error.empty())
            return nullptr;
        if (!obj.is_object()) {
            fail(path, fmt::format("expected dictionary, found {}", type_name(obj)));
            return nullptr;
        }
        auto it = obj.find(key);
        if (it == obj.end()) {
            fail(path, fmt::format("dictionary does not contain key \"{}\"", key));
            return nullptr;
        }
        return &*it;
    }

    void expect(const json& obj, std::string_view path, const char* key, Kind kind) {
        const json* v = get(obj, path, key);
        if (!v)
            return;
        std::string at = fmt::format("{}.{}", path, key);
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
            case Kind::StrList:
                if (!v->is_array()) {
                    wrong(at, "array", *v);
                    break;
                }
                for (const json& e : *v) {
                    if (!e.is_string()) {
                        wrong(at, "string", e);
                        break;
                    }
                }
                break;
        }
    }

    void fields(const json& obj, std::string_view path,
                std::initializer_list<std::pair<const char*, Kind>> list) {
        for (const auto& [key, kind] : list)
            expect(obj, path, key, kind);
    }

    // An object member (or null when allowed) whose fields are checked by `inner`.
    void object(const json& obj, std::string_view path, const char* key, bool nullable,
                const std::function<void(const json&, const std::string&)>& inner) {
        const json* v = get(obj, path, key);
        if (!v)
            return;
        std::string at = fmt::format("{}.{}", path, key);
        if (v->is_null() && nullable)
            return;
        if (!v->is_object()) {
            wrong(at, nullable ? "dictionary or none" : "dictionary", *v);
            return;
        }
        inner(*v, at);
    }

    void list(const json& obj, std::string_view path, const char* key,
              std::initializer_list<std::pair<const char*, Kind>> entry) {
        const json* v = get(obj, path, key);
        if (!v)
            return;
        std::string at = fmt::format("{}.{}", path, key);
        if (!v->is_array()) {
            wrong(at, "array", *v);
            return;
        }
        for (const json& e : *v) {
            if (!e.is_object()) {
                wrong(at, "dictionary", e);
                return;
            }
            fields(e, at, entry);
            if (!error.empty())
                return;
        }
    }

    std::string error;

  private:
    void fail(std::string_view path, std::string message) {
        if (error.empty())
            error = fmt::format("{} (reading {})", message, path);
    }
    void wrong(std::string_view at, std::string_view expected, const json& v) {
        fail(at, fmt::format("expected {}, found {}", expected, type_name(v)));
    }
};

constexpr std::initializer_list<std::pair<const char*, Kind>> LABEL_VALUE{{"label", Kind::Str},
                                                                          {"value", Kind::Str}};

std::string validate(const json& d) {
    Validator v;
    if (!d.is_object())
        return fmt::format("expected dictionary, found {} (reading d)", type_name(d));
    v.fields(
        d, "d",
        {{"kind", Kind::Str}, {"lang", Kind::Str}, {"title", Kind::Str}, {"number", Kind::Str}});
    v.object(d, "d", "stamp", true, [&](const json& s, const std::string& at) {
        v.fields(s, at, {{"text", Kind::Str}, {"color", Kind::Str}});
    });
    v.object(d, "d", "business", false, [&](const json& b, const std::string& at) {
        v.fields(b, at,
                 {{"name", Kind::Str},
                  {"lines", Kind::StrList},
                  {"contact", Kind::StrList},
                  {"ids", Kind::StrList}});
    });
    v.object(d, "d", "customer", true, [&](const json& c, const std::string& at) {
        v.fields(c, at,
                 {{"heading", Kind::Str},
                  {"name", Kind::Str},
                  {"lines", Kind::StrList},
                  {"contact", Kind::StrList},
                  {"ids", Kind::StrList}});
    });
    v.object(d, "d", "shipping", true, [&](const json& s, const std::string& at) {
        v.fields(s, at, {{"heading", Kind::Str}, {"lines", Kind::StrList}});
    });
    v.list(d, "d", "meta", LABEL_VALUE);
    v.expect(d, "d", "tax_note", Kind::StrOrNull);
    for (const char* key : {"payment", "notes", "terms"}) {
        v.object(d, "d", key, true, [&](const json& s, const std::string& at) {
            v.fields(s, at, {{"label", Kind::Str}, {"text", Kind::Str}});
        });
    }
    v.expect(d, "d", "footer", Kind::StrOrNull);
    v.object(d, "d", "labels", false, [&](const json& l, const std::string& at) {
        v.fields(l, at, {{"page", Kind::Str}, {"of", Kind::Str}, {"from", Kind::Str}});
    });
    if (!v.error.empty())
        return v.error;

    if (d["kind"] == "statement") {
        v.object(d, "d", "statement", false, [&](const json& s, const std::string& at) {
            v.object(s, at, "columns", false, [&](const json& c, const std::string& cat) {
                v.fields(c, cat,
                         {{"date", Kind::Str},
                          {"type", Kind::Str},
                          {"reference", Kind::Str},
                          {"debit", Kind::Str},
                          {"credit", Kind::Str},
                          {"balance", Kind::Str}});
            });
            v.fields(
                s, at,
                {{"from_label", Kind::Str}, {"opening_label", Kind::Str}, {"opening", Kind::Str}});
            v.list(s, at, "rows",
                   {{"date", Kind::Str},
                    {"type", Kind::Str},
                    {"reference", Kind::Str},
                    {"detail", Kind::Str},
                    {"debit", Kind::Str},
                    {"credit", Kind::Str},
                    {"balance", Kind::Str}});
            v.list(s, at, "summary",
                   {{"label", Kind::Str}, {"value", Kind::Str}, {"strong", Kind::Bool}});
        });
    } else {
        v.object(d, "d", "columns", false, [&](const json& c, const std::string& at) {
            v.fields(c, at,
                     {{"item", Kind::Str},
                      {"qty", Kind::Str},
                      {"unit", Kind::Str},
                      {"unit_price", Kind::Str},
                      {"discount", Kind::Str},
                      {"tax", Kind::Str},
                      {"amount", Kind::Str}});
        });
        v.object(d, "d", "show", false, [&](const json& s, const std::string& at) {
            v.fields(s, at,
                     {{"unit", Kind::Bool}, {"discount_col", Kind::Bool}, {"tax_col", Kind::Bool}});
        });
        v.list(d, "d", "lines",
               {{"name", Kind::Str},
                {"description", Kind::StrOrNull},
                {"qty", Kind::Str},
                {"unit", Kind::Str},
                {"price", Kind::Str},
                {"discount", Kind::Str},
                {"tax", Kind::Str},
                {"amount", Kind::Str}});
        v.list(d, "d", "totals",
               {{"label", Kind::Str}, {"value", Kind::Str}, {"strong", Kind::Bool}});
    }
    return v.error;
}

bool valid_lang(std::string_view lang) {
    if (lang.size() < 2 || lang.size() > 3)
        return false;
    return std::all_of(lang.begin(), lang.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

Result<Cfg> read_cfg(const json& c) {
    Validator v;
    v.fields(c, "cfg",
             {{"theme", Kind::Str},
              {"primary", Kind::Str},
              {"accent", Kind::Str},
              {"text_color", Kind::Str},
              {"font", Kind::Str},
              {"heading_font", Kind::Str},
              {"paper", Kind::Str},
              {"margin", Kind::Str},
              {"show_logo", Kind::Bool},
              {"show_shipping", Kind::Bool},
              {"show_item_description", Kind::Bool},
              {"show_payment_details", Kind::Bool},
              {"show_status_stamp", Kind::Bool},
              {"show_page_numbers", Kind::Bool}});
    for (const char* key : {"size", "logo_height"}) {
        if (const json* n = v.get(c, "cfg", key); n && !n->is_number()) {
            v.error = fmt::format("expected length, found {} (reading cfg.{})", type_name(*n), key);
        }
    }
    if (!v.error.empty())
        return std::unexpected(v.error);
    Cfg cfg;
    cfg.theme = c["theme"];
    auto color = [&](const char* key) -> Result<Color> {
        auto parsed = engine::parse_hex(c[key].get<std::string>());
        if (!parsed)
            return std::unexpected(
                fmt::format("invalid color {} (reading cfg.{})", c[key].dump(), key));
        return *parsed;
    };
    auto primary = color("primary");
    if (!primary)
        return std::unexpected(primary.error());
    auto accent = color("accent");
    if (!accent)
        return std::unexpected(accent.error());
    auto text = color("text_color");
    if (!text)
        return std::unexpected(text.error());
    cfg.primary = *primary;
    cfg.accent = *accent;
    cfg.text = *text;
    cfg.font = c["font"];
    cfg.heading_font = c["heading_font"];
    cfg.size = c["size"];
    cfg.paper = c["paper"];
    cfg.margin = c["margin"];
    cfg.logo_height = c["logo_height"];
    cfg.show_logo = c["show_logo"];
    cfg.show_shipping = c["show_shipping"];
    cfg.show_item_description = c["show_item_description"];
    cfg.show_payment_details = c["show_payment_details"];
    cfg.show_status_stamp = c["show_status_stamp"];
    cfg.show_page_numbers = c["show_page_numbers"];
    return cfg;
}

struct ThemeEntry {
    std::string_view id;
    Theme render;
};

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

Result<json> parse(const std::string& text, std::string_view what) {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded())
        return std::unexpected(fmt::format("failed to parse {} as JSON", what));
    return value;
}

}  // namespace

std::expected<std::vector<engine::Page>, std::string> compile_main(
    engine::Fonts& fonts, const std::string& data, const std::string& cfg_text,
    std::span<const unsigned char> logo) {
    auto d = parse(data, "sys.inputs.data");
    if (!d)
        return std::unexpected(d.error());
    auto c = parse(cfg_text, "sys.inputs.cfg");
    if (!c)
        return std::unexpected(c.error());
    auto cfg = read_cfg(*c);
    if (!cfg)
        return std::unexpected(cfg.error());
    if (auto problem = validate(*d); !problem.empty())
        return std::unexpected(problem);
    if (!valid_lang((*d)["lang"].get_ref<const std::string&>())) {
        return std::unexpected("expected two or three letter language code (ISO 639-1/2/3)");
    }

    Ctx ctx{*d, *cfg, logo, {}, 6, 5.5, nullptr};
    ctx.body.t.fonts = cfg->font + ",Noto Sans";
    ctx.body.t.size = cfg->size;
    ctx.body.t.color = cfg->text;

    Theme render = classic;
    for (const auto& t : THEMES) {
        if (t.id == cfg->theme)
            render = t.render;
    }
    auto body = render(ctx);
    if (!body)
        return std::unexpected(body.error());
    return engine::layout_document(fonts, *body, page_setup(ctx.cfg), footer(ctx));
}

}  // namespace tv_pdf::templates
