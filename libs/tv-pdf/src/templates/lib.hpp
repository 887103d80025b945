#pragma once

// The page set-up and the blocks every theme shares.

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/content.hpp"
#include "engine/layout.hpp"
#include "tv_pdf/theme.hpp"

namespace tv_pdf::templates {

using engine::Align;
using engine::Block;
using engine::Color;
using engine::Flow;
using engine::Grid;
using engine::GridRow;
using engine::HAlign;
using engine::Node;
using engine::Par;
using engine::Sides;
using engine::Span;
using engine::Stroke;
using engine::TextStyle;
using engine::Track;
using engine::VAlign;
using nlohmann::json;

inline constexpr double MM = 72.0 / 25.4;

// The sanitised theme as the templates read it from `cfg`, its colours parsed.
struct Cfg {
    ThemeConfig theme;
    Color primary, accent, text;
};

// A text style under construction; sizes in em are relative to the style's own size.
struct Style {
    TextStyle t;
    Style em(double k) const {
        return with([&](TextStyle& s) { s.size *= k; });
    }
    Style pt(double p) const {
        return with([&](TextStyle& s) { s.size = p; });
    }
    Style weight(int w) const {
        return with([&](TextStyle& s) { s.weight = w; });
    }
    Style bold() const { return weight(700); }
    Style italic() const {
        return with([&](TextStyle& s) { s.italic = true; });
    }
    Style fill(Color c) const {
        return with([&](TextStyle& s) { s.color = c; });
    }
    Style track(double em) const {
        return with([&](TextStyle& s) { s.tracking = em * s.size; });
    }
    Style upper(bool on = true) const {
        return with([&](TextStyle& s) { s.upper = on; });
    }
    Style fonts(std::string list) const {
        return with([&](TextStyle& s) { s.fonts = std::move(list); });
    }
    Span operator()(std::string text) const { return {std::move(text), t}; }

  private:
    template <typename Fn>
    Style with(Fn&& fn) const {
        Style s = *this;
        fn(s.t);
        return s;
    }
};

// Everything one compile's templates read.
struct Ctx {
    const json& d;
    Cfg cfg;
    std::span<const unsigned char> logo;             // empty: no logo
    Style body;                                      // the body text of the document
    double cell_x = 6, cell_y = 5.5;                 // table cell inset
    std::shared_ptr<const engine::Picture> picture;  // the logo, decoded before the themes run

    bool is_statement() const;
    std::string heading_font() const;
    Style heading() const { return body.fonts(heading_font()); }
    double em(double k) const { return body.t.size * k; }
};

inline const Color MUTED = engine::luma(110);
inline const Color HAIR = engine::luma(215);

// The record a theme hands to the shared table, totals and notes blocks.
struct TableStyle {
    std::optional<Color> head_fill;
    Color head_text;
    std::optional<Color> stripe;
    Color line;
    Stroke head_line;                 // none when width is 0
    std::optional<Stroke> last_line;  // not given: 0.5 pt of `line`
    std::optional<Color> total_fill;
    Color total_text;
    Color label_color = MUTED;
    std::optional<Color> note_color;  // not given: muted
    int head_weight = 700;
    bool upper_head = false;
};

// Reading the data object; validation has made sure every member exists.
const json& member(const json& j, const char* key);
std::string text(const json& j, const char* key);
std::vector<std::string> texts(const json& j, const char* key);
bool is_blank(const json& j);

Node par(const Ctx& ctx, std::vector<Span> spans, std::optional<HAlign> align = std::nullopt);
Node vspace(double amount, bool weak = false);
Node rule(const Ctx& ctx, double thickness, Color color);
// A grid of layout columns (no cell inset).
Grid layout_grid(const Ctx& ctx, std::vector<Track> columns, double gutter);
Node block_of(const Ctx& ctx, Flow body);

// A text split at its line breaks; nullopt for a null or empty one.
std::optional<std::string> ml(const json& value);

std::vector<Span> join_lines(const std::vector<std::string>& lines, const Style& style);
engine::PageSetup page_setup(const Cfg& cfg);
engine::FooterFn footer(const Ctx& ctx);

[[nodiscard]] std::expected<std::optional<Node>, std::string> logo_img(
    Ctx& ctx, std::optional<double> height_pt = std::nullopt);
Flow business_block(const Ctx& ctx, double name_em = 1.25, std::optional<Color> color = {},
                    HAlign align_to = HAlign::Left, bool show_name = true);
Flow party_block(const Ctx& ctx, const json& p, Color label_color = MUTED);
Flow shipping_block(const Ctx& ctx, const json& s, Color label_color = MUTED);
Node meta_table(const Ctx& ctx, Color label_color = MUTED, HAlign align_to = HAlign::Right,
                bool strong_first = false);
std::optional<Node> stamp(const Ctx& ctx);
Node items_table(const Ctx& ctx, const TableStyle& style);
Node totals_block(const Ctx& ctx, const TableStyle& style, const json& rows);
Flow note_section(const Ctx& ctx, const json& title, const json& body, Color color = MUTED);
Flow notes_area(const Ctx& ctx, Color color = MUTED);
Node statement_table(const Ctx& ctx, const TableStyle& style);
Node statement_summary(const Ctx& ctx, const TableStyle& style);
Node parties_row(const Ctx& ctx, Color label_color = MUTED, bool with_meta = true,
                 Color meta_label = MUTED);
Flow main_body(const Ctx& ctx, const TableStyle& style);
// `labels.from` in capitals over the business block, as bold, corporate and creative show it.
Flow from_block(const Ctx& ctx, Color color, double tracking);
// The From block, the customer (with the shipping block below it when shown) and the meta table.
Node three_parties(const Ctx& ctx, std::vector<Track> columns, double gutter, Flow from,
                   Color label_color, Flow meta);
Node main_body_table_only(const Ctx& ctx, const TableStyle& style);
// The totals of a document or the summary of a statement.
Node totals_for_kind(const Ctx& ctx, const TableStyle& style);

bool logo_shown(const Ctx& ctx);

// The themes: each lays out the whole body of the document.
using Theme = std::expected<Flow, std::string> (*)(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> classic(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> modern(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> minimal(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> bold(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> elegant(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> corporate(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> compact(Ctx& ctx);
[[nodiscard]] std::expected<Flow, std::string> creative(Ctx& ctx);

}  // namespace tv_pdf::templates
