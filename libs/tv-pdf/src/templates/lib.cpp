/*
 * Builds the shared pieces of a document's layout, such as parties, tables, totals, notes and
 * footer, as nodes and flows for the templates to arrange. The pieces read their data from ctx.d
 * through member, text and texts, which answer absent or wrongly typed fields with null or empty
 * values, so most pieces shrink or vanish instead of failing. Styles derive from ctx.body and
 * ctx.heading, and the theme's show_ switches decide what appears. Grids are filled row by row,
 * and their cells must match the order of the columns; table rows are striped and ruled last, once
 * their number is known.
 */
#include "templates/lib.hpp"

#include <fmt/format.h>

namespace tv_pdf::templates {

using engine::Image;
using engine::Place;
using engine::Rule;
using engine::Space;
using engine::Spacing;

// A missing or non-string kind reads as empty, so such a document is treated as one with items and
// totals.
bool Ctx::is_statement() const {
    return text(d, "kind") == "statement";
}

// A comma-separated list in order of preference: the heading font, the text font, then Noto Sans
// as the last resort.
std::string Ctx::heading_font() const {
    return cfg.theme.heading_font + "," + cfg.theme.font + ",Noto Sans";
}

// The result is a reference into j or to a shared null, so calls can be chained through missing
// levels without a check. j must outlive it: do not pass a temporary and keep the result.
const json& member(const json& j, const char* key) {
    static const json null_value;
    if (!j.is_object())
        return null_value;
    auto it = j.find(key);
    return it == j.end() ? null_value : *it;
}

// A number is not converted: 12 reads as an empty string, while "12" reads as itself.
std::string text(const json& j, const char* key) {
    const json& v = member(j, key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Looping over null gives no elements, so a missing key yields an empty list, and a lone string is
// visited once, as a list of one. Elements that are not strings are skipped.
std::vector<std::string> texts(const json& j, const char* key) {
    std::vector<std::string> out;
    for (const json& v : member(j, key)) {
        if (v.is_string())
            out.push_back(v.get<std::string>());
    }
    return out;
}

// A missing key counts as blank because member gives null for it. The type test has to come first,
// since get_ref throws on a value that is not a string.
bool is_blank(const json& j) {
    return j.is_null() || (j.is_string() && j.get_ref<const std::string&>().empty());
}

Node par(const Ctx& ctx, std::vector<Span> spans, std::optional<HAlign> align) {
    // Leading and paragraph spacing follow the paragraph's own size when all
    // of it shares one, the surrounding text size otherwise.
    double size = ctx.body.t.size;
    if (!spans.empty() && std::all_of(spans.begin(), spans.end(), [&](const Span& s) {
            return s.style.size == spans.front().style.size;
        })) {
        // Read before the spans are moved into the paragraph below. At size 10 the leading is 6
        // and the spacing 9.
        size = spans.front().style.size;
    }
    Par p;
    p.spans = std::move(spans);
    p.align = align;
    p.leading = 0.6 * size;
    p.spacing = {0.9 * size, 0.9 * size};
    // May be empty; shaping then goes on with the language the Pango context already has.
    p.lang = text(ctx.d, "lang");
    return Node{std::move(p)};
}

Node vspace(double amount, bool weak) {
    return Node{Space{amount, weak}};
}

// Rules and images are blocks: they keep block spacing from their neighbours.
Node rule(const Ctx& ctx, double thickness, Color color) {
    double s = ctx.em(1.2);
    return Node{Rule{Stroke{thickness, color}, {s, s}}};
}

// Gives the columns and the outer spacing only; callers add rows, and set insets and alignment
// where they need them.
Grid layout_grid(const Ctx& ctx, std::vector<Track> columns, double gutter) {
    Grid g;
    g.columns = std::move(columns);
    g.column_gutter = gutter;
    g.spacing = {ctx.em(1.2), ctx.em(1.2)};
    return g;
}

Node block_of(const Ctx& ctx, Flow body) {
    Block b;
    b.body = std::move(body);
    b.spacing = {ctx.em(1.2), ctx.em(1.2)};
    return Node{std::move(b)};
}

// Folds missing, wrongly typed and empty values into nullopt, so callers can leave out a whole
// piece, with its heading, on one test.
std::optional<std::string> ml(const json& value) {
    if (!value.is_string())
        return std::nullopt;
    const auto& s = value.get_ref<const std::string&>();
    if (s.empty())
        return std::nullopt;
    return s;
}

// The break goes before each line but the first: {"a", "b"} gives the spans "a" and "\nb". All
// lines then form one paragraph, with its leading between them and not its paragraph spacing.
std::vector<Span> join_lines(const std::vector<std::string>& lines, const Style& style) {
    std::vector<Span> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out.push_back(style((i > 0 ? "\n" : "") + lines[i]));
    }
    return out;
}

engine::PageSetup page_setup(const Cfg& cfg) {
    // Millimetres, kept for any margin name other than the two below.
    double m = 18;
    if (cfg.theme.margin == "narrow")
        m = 12;
    if (cfg.theme.margin == "wide")
        m = 24;
    engine::PageSetup s;
    // US Letter is given in points, 8.5 by 11 inches at 72 to the inch. Any other paper name falls
    // to A4.
    if (cfg.theme.paper == "us-letter") {
        s.width = 612;
        s.height = 792;
    } else {
        s.width = 210 * MM;
        s.height = 297 * MM;
    }
    s.left = s.right = s.top = m * MM;
    // The bottom margin is 6 mm more than the others: 18 for narrow, 24 for the default and 30 for
    // wide.
    s.bottom = (m + 6) * MM;
    return s;
}

engine::FooterFn footer(const Ctx& ctx) {
    Style small = ctx.body.pt(7.5).fill(MUTED);
    auto note = ml(member(ctx.d, "footer"));
    const json& labels = member(ctx.d, "labels");
    std::string page = text(labels, "page"), of = text(labels, "of");
    bool numbers = ctx.cfg.theme.show_page_numbers;
    Ctx copy = ctx;
    // The function runs after footer has returned, so it captures its own copies of the style, the
    // note and the labels instead of references to locals.
    return [copy, small, note, page, of, numbers](int n, int total) {
        Grid g = layout_grid(copy, {Track::fr(), Track::automatic()}, 8);
        GridRow row;
        // Both cells are made even when they stay empty, so that the page number keeps to the
        // second column when there is no note.
        row.cells.emplace_back();
        row.cells.emplace_back();
        if (note)
            row.cells[0].push_back(par(copy, {small(*note)}));
        // A document of a single page gets no number. With the labels "Page" and "of", the second
        // of five pages prints "Page 2 of 5".
        if (numbers && total > 1) {
            row.cells[1].push_back(
                par(copy, {small(fmt::format("{} {} {} {}", page, n, of, total))}));
        }
        g.rows.push_back(std::move(row));
        return Flow{Node{std::move(g)}};
    };
}

bool logo_shown(const Ctx& ctx) {
    return !ctx.logo.empty() && ctx.cfg.theme.show_logo;
}

std::expected<std::optional<Node>, std::string> logo_img(Ctx& ctx,
                                                         std::optional<double> height_pt) {
    // A logo that is turned off or has no picture is not an error: the result is a success holding
    // no node.
    if (!logo_shown(ctx) || !ctx.picture)
        return std::optional<Node>{};
    // A height passed in is in points, while the theme's is in millimetres and is converted.
    double h = height_pt.value_or(ctx.cfg.theme.logo_height * MM);
    double s = ctx.em(1.2);
    return std::optional<Node>{Node{Image{ctx.picture, h, {s, s}}}};
}

Flow business_block(const Ctx& ctx, double name_em, std::optional<Color> color, HAlign align_to,
                    bool show_name) {
    const json& b = member(ctx.d, "business");
    std::vector<Span> spans;
    if (show_name) {
        // Without a colour of its own the name takes the theme's text colour and the lines below
        // take MUTED; a given colour, say for use on a dark band, replaces both.
        spans.push_back(
            ctx.heading().em(name_em).bold().fill(color.value_or(ctx.cfg.text))(text(b, "name")));
    }
    std::vector<std::string> lines = texts(b, "lines");
    for (const char* key : {"contact", "ids"}) {
        auto more = texts(b, key);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    Style small = ctx.body.em(0.9).fill(color.value_or(MUTED));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line brings the break before it. Without the name the first line must not, or the
        // paragraph would open with an empty line.
        spans.push_back(small((i > 0 || show_name ? "\n" : "") + lines[i]));
    }
    // Reached only with the name hidden and no lines given. An empty flow spares the caller an
    // empty paragraph and its spacing.
    if (spans.empty())
        return {};
    return {par(ctx, std::move(spans), align_to)};
}

namespace {

Node caps_heading(const Ctx& ctx, const std::string& heading, Color color) {
    return par(ctx, {ctx.body.em(0.78).bold().fill(color).track(0.06).upper()(heading)});
}

}  // namespace

Flow party_block(const Ctx& ctx, const json& p, Color label_color) {
    // A missing party gives an empty flow, which callers still place in its cell so that the
    // columns beside it do not shift.
    if (!p.is_object())
        return {};
    Flow out;
    out.push_back(caps_heading(ctx, text(p, "heading"), label_color));
    out.push_back(vspace(3, true));
    // The name span is present even when its text is empty, so each line after it can start with a
    // break without a test for the first.
    std::vector<Span> spans{ctx.body.bold()(text(p, "name"))};
    std::vector<std::string> lines = texts(p, "lines");
    for (const char* key : {"contact", "ids"}) {
        auto more = texts(p, key);
        lines.insert(lines.end(), more.begin(), more.end());
    }
    Style small = ctx.body.em(0.92);
    for (const auto& line : lines)
        spans.push_back(small("\n" + line));
    out.push_back(par(ctx, std::move(spans)));
    return out;
}

// Works like party_block but has no name or contact details. The heading stays even when there are
// no address lines.
Flow shipping_block(const Ctx& ctx, const json& s, Color label_color) {
    if (!s.is_object())
        return {};
    Flow out;
    out.push_back(caps_heading(ctx, text(s, "heading"), label_color));
    out.push_back(vspace(3, true));
    auto lines = texts(s, "lines");
    if (!lines.empty())
        out.push_back(par(ctx, join_lines(lines, ctx.body.em(0.92))));
    return out;
}

Node meta_table(const Ctx& ctx, Color label_color, HAlign align_to, bool strong_first) {
    Grid g = layout_grid(ctx, {Track::automatic(), Track::automatic()}, 14);
    g.row_gutter = 5;
    g.column_align = {HAlign::Left, HAlign::Right};
    g.align = align_to;
    bool first = true;
    for (const json& row : member(ctx.d, "meta")) {
        GridRow r;
        r.cells.push_back({par(ctx, {ctx.body.em(0.92).fill(label_color)(text(row, "label"))})});
        // Only the first row's value can be bold, and only when the caller asks for it; the labels
        // keep their style throughout.
        Style value = first && strong_first ? ctx.body.bold() : ctx.body;
        r.cells.push_back({par(ctx, {value(text(row, "value"))})});
        g.rows.push_back(std::move(r));
        first = false;
    }
    return Node{std::move(g)};
}

std::optional<Node> stamp(const Ctx& ctx) {
    const json& s = member(ctx.d, "stamp");
    if (!s.is_object() || !ctx.cfg.theme.show_status_stamp)
        return std::nullopt;
    // A missing or unreadable colour falls back to the theme's text colour, so the stamp is still
    // drawn.
    Color color = engine::parse_hex(text(s, "color")).value_or(ctx.cfg.text);
    Block box;
    // The frame closes around the word instead of taking the full width, and it is not split
    // across two pages.
    box.fit = true;
    box.breakable = false;
    box.stroke = {2.2, color};
    box.inset = Sides::xy(10, 6);
    box.radius = 4;
    box.body = {par(ctx, {ctx.body.pt(22).bold().track(0.12).fill(color)(text(s, "text"))})};
    Place p;
    p.h = HAlign::Right;
    p.v = VAlign::Top;
    p.dx = -4 * MM;
    p.dy = 30 * MM;
    p.rotate = -14;
    // A status word hidden under a header band or panel would be no stamp at all.
    p.foreground = true;
    p.body = {Node{std::move(box)}};
    return Node{std::move(p)};
}

namespace {

// The columns are left to the caller. The first row added must be the header, because header_rows
// is 1 and style_body_rows starts after it.
Grid table_grid(const Ctx& ctx) {
    Grid g = layout_grid(ctx, {}, 0);
    g.cell_inset = Sides::xy(ctx.cell_x, ctx.cell_y);
    g.header_rows = 1;
    return g;
}

// Body row n counts from 1 below the header: every second one is striped, and
// the last one takes the closing rule.
void style_body_rows(Grid& g, const TableStyle& style, bool last_like_others) {
    Stroke line{0.5, style.line};
    // Call this after the last row is added, as the last one is found from the row count. It
    // starts at 1 to leave the header's own fill and rule alone; with three body rows, row 2 is
    // striped and row 3 takes the closing rule.
    for (std::size_t i = 1; i < g.rows.size(); ++i) {
        GridRow& r = g.rows[i];
        if (i % 2 == 0 && style.stripe)
            r.fill = style.stripe;
        bool last = i + 1 == g.rows.size();
        // The closing rule falls back to the common line when the style sets none.
        r.rule_below = last && !last_like_others ? style.last_line.value_or(line) : line;
    }
}

GridRow header_row(const Ctx& ctx, const TableStyle& style, const std::vector<std::string>& heads,
                   const std::vector<HAlign>& aligns, int weight, double tracking) {
    GridRow r;
    Style s = ctx.body.em(0.86).fill(style.head_text).weight(weight).upper(style.upper_head);
    // Letters are spaced out only in capitals; a tracking of 0 leaves them as they are even then.
    if (style.upper_head && tracking > 0)
        s = s.track(tracking);
    // heads and aligns run in parallel, so aligns needs an entry for each head.
    for (std::size_t i = 0; i < heads.size(); ++i) {
        r.cells.push_back({par(ctx, {s(heads[i])}, aligns[i])});
    }
    r.fill = style.head_fill;
    r.rule_below = style.head_line;
    return r;
}

}  // namespace

Node items_table(const Ctx& ctx, const TableStyle& style) {
    const json& cols = member(ctx.d, "columns");
    const json& show = member(ctx.d, "show");
    // Comparing with true makes null, a missing key, the number 1 and the string "true" all count
    // as off.
    bool unit = member(show, "unit") == true;
    bool discount = member(show, "discount_col") == true;
    bool tax = member(show, "tax_col") == true;

    Grid g = table_grid(ctx);
    std::vector<std::string> heads;
    // Adds width, alignment and head together, so the three lists keep the same length and order.
    // Between four and seven columns result, depending on the three switches.
    auto column = [&](const char* key, Track t, HAlign a) {
        g.columns.push_back(t);
        g.column_align.push_back(a);
        heads.push_back(text(cols, key));
    };
    column("item", Track::fr(), HAlign::Left);
    column("qty", Track::automatic(), HAlign::Right);
    if (unit)
        column("unit", Track::automatic(), HAlign::Left);
    column("unit_price", Track::automatic(), HAlign::Right);
    if (discount)
        column("discount", Track::automatic(), HAlign::Right);
    if (tax)
        column("tax", Track::automatic(), HAlign::Right);
    column("amount", Track::automatic(), HAlign::Right);
    g.rows.push_back(header_row(ctx, style, heads, g.column_align, style.head_weight, 0.05));

    // The cells below must follow the order and the switches of the column calls above. A column
    // added, moved or made optional there needs the same change here, or the values land under the
    // wrong heads.
    for (const json& line : member(ctx.d, "lines")) {
        GridRow r;
        std::vector<Span> item{ctx.body.weight(500)(text(line, "name"))};
        const json& desc = member(line, "description");
        // The description is part of the name's paragraph, after a break. Its smaller size makes
        // the sizes differ, so par takes the leading from the body size.
        if (ctx.cfg.theme.show_item_description && !is_blank(desc)) {
            item.push_back(ctx.body.em(0.86).fill(MUTED)("\n" + desc.get<std::string>()));
        }
        auto cell = [&](std::vector<Span> spans, HAlign a) {
            r.cells.push_back({par(ctx, std::move(spans), a)});
        };
        cell(std::move(item), HAlign::Left);
        cell({ctx.body(text(line, "qty"))}, HAlign::Right);
        if (unit)
            cell({ctx.body(text(line, "unit"))}, HAlign::Left);
        cell({ctx.body(text(line, "price"))}, HAlign::Right);
        if (discount)
            cell({ctx.body(text(line, "discount"))}, HAlign::Right);
        if (tax)
            cell({ctx.body.em(0.9)(text(line, "tax"))}, HAlign::Right);
        cell({ctx.body.weight(500)(text(line, "amount"))}, HAlign::Right);
        g.rows.push_back(std::move(r));
    }
    // Comes after the loop because the closing rule needs the final row count.
    style_body_rows(g, style, false);
    return Node{std::move(g)};
}

Node totals_block(const Ctx& ctx, const TableStyle& style, const json& rows) {
    Grid g = layout_grid(ctx, {Track::fr(), Track::automatic()}, 0);
    g.cell_inset = Sides::xy(6, 4.5);
    g.column_align = {HAlign::Left, HAlign::Right};
    // Null gives no passes, so missing totals leave an empty grid inside the block.
    for (const json& row : rows) {
        GridRow r;
        bool strong = member(row, "strong") == true;
        Style label = strong ? ctx.body.em(1.08).bold().fill(style.total_text)
                             : ctx.body.fill(style.label_color);
        // In a strong row the value shares the label's size, weight and colour; in others it is
        // plain body text beside a coloured label.
        Style value = strong ? label : ctx.body;
        r.cells.push_back({par(ctx, {label(text(row, "label"))}, HAlign::Left)});
        r.cells.push_back({par(ctx, {value(text(row, "value"))}, HAlign::Right)});
        if (strong)
            r.fill = style.total_fill;
        g.rows.push_back(std::move(r));
    }
    Block b;
    b.width_frac = 0.48;
    b.align = HAlign::Right;
    // Keeps the rows together, so that the grand total is not parted from the sums above it by a
    // page break.
    b.breakable = false;
    b.body = {Node{std::move(g)}};
    b.spacing = {ctx.em(1.2), ctx.em(1.2)};
    return Node{std::move(b)};
}

Flow note_section(const Ctx& ctx, const json& title, const json& body, Color color) {
    auto content = ml(body);
    // A note without text is left out with its heading, so no title stands over nothing.
    if (!content)
        return {};
    Block b;
    Node heading = par(ctx, {ctx.body.em(0.8).bold().fill(color).track(0.05).upper()(
                                title.is_string() ? title.get<std::string>() : "")});
    // Keeps the heading from being left alone at the foot of a page. The std::get is sound because
    // par builds a Par in every case.
    std::get<Par>(heading.v).keep_with_next = true;
    b.body.push_back(std::move(heading));
    b.body.push_back(vspace(3, true));
    b.body.push_back(par(ctx, {ctx.body.em(0.92)(*content)}));
    b.spacing = {ctx.em(1.2), 10};
    return {Node{std::move(b)}};
}

Flow notes_area(const Ctx& ctx, Color color) {
    Flow out;
    const json& tax_note = member(ctx.d, "tax_note");
    if (!is_blank(tax_note)) {
        out.push_back(
            par(ctx, {ctx.body.em(0.88).italic().fill(MUTED)(tax_note.get<std::string>())}));
        out.push_back(vspace(8));
    }
    // The data holds each section as an object with a label and a text. One that is missing is
    // skipped, and one with an empty text is dropped by note_section.
    auto section = [&](const char* key) {
        const json& s = member(ctx.d, key);
        if (!s.is_object())
            return;
        for (Node& n : note_section(ctx, member(s, "label"), member(s, "text"), color)) {
            out.push_back(std::move(n));
        }
    };
    // Only the payment details have a switch in the theme. The order of these calls is the order
    // on the page.
    if (ctx.cfg.theme.show_payment_details)
        section("payment");
    section("notes");
    section("terms");
    return out;
}

Node statement_table(const Ctx& ctx, const TableStyle& style) {
    const json& st = member(ctx.d, "statement");
    const json& cols = member(st, "columns");
    Grid g = table_grid(ctx);
    // Six columns, in the same order as the alignments, the heads and the cells of each row below.
    // The text columns are left-aligned and the amounts right-aligned.
    g.columns = {Track::automatic(), Track::automatic(), Track::fr(),
                 Track::automatic(), Track::automatic(), Track::automatic()};
    g.column_align = {HAlign::Left,  HAlign::Left,  HAlign::Left,
                      HAlign::Right, HAlign::Right, HAlign::Right};
    std::vector<std::string> heads;
    for (const char* key : {"date", "type", "reference", "debit", "credit", "balance"}) {
        heads.push_back(text(cols, key));
    }
    g.rows.push_back(header_row(ctx, style, heads, g.column_align, 700, 0));

    auto row = [&](std::vector<std::vector<Span>> cells) {
        GridRow r;
        // Aligns each cell by its position, so a row must have no more cells than column_align has
        // entries.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            r.cells.push_back({par(ctx, std::move(cells[i]), g.column_align[i])});
        }
        g.rows.push_back(std::move(r));
    };
    // The opening balance is a row of its own before the entries. Its empty cells hold the places
    // of type, debit and credit, so the amount lands under balance. It counts as body row 1, which
    // makes the first entry row 2, the first one to be striped.
    row({{ctx.body.fill(MUTED)(text(st, "from_label"))},
         {},
         {ctx.body.italic()(text(st, "opening_label"))},
         {},
         {},
         {ctx.body.weight(500)(text(st, "opening"))}});
    for (const json& e : member(st, "rows")) {
        const std::string number = text(e, "reference");
        std::vector<Span> reference{ctx.body(number)};
        std::string detail = text(e, "detail");
        // Reference "A-1" with detail "late fee" prints "A-1 · late fee"; with either of them
        // missing, the other stands alone.
        if (!detail.empty()) {
            // The separator only stands between two parts.
            if (!number.empty())
                reference.push_back(ctx.body(" · "));
            reference.push_back(ctx.body.em(0.85).fill(MUTED)(detail));
        }
        row({{ctx.body(text(e, "date"))},
             {ctx.body(text(e, "type"))},
             std::move(reference),
             {ctx.body(text(e, "debit"))},
             {ctx.body(text(e, "credit"))},
             {ctx.body.weight(500)(text(e, "balance"))}});
    }
    // The last entry keeps the common rule here, so style.last_line has no effect on statements.
    style_body_rows(g, style, true);
    return Node{std::move(g)};
}

Node statement_summary(const Ctx& ctx, const TableStyle& style) {
    return totals_block(ctx, style, member(member(ctx.d, "statement"), "summary"));
}

Node totals_for_kind(const Ctx& ctx, const TableStyle& style) {
    return ctx.is_statement() ? statement_summary(ctx, style)
                              : totals_block(ctx, style, member(ctx.d, "totals"));
}

// Columns and cells are added in pairs, so the row has one to three columns and no gap where
// shipping or the meta table is left out.
Node parties_row(const Ctx& ctx, Color label_color, bool with_meta, Color meta_label) {
    const json& shipping = member(ctx.d, "shipping");
    bool ship = ctx.cfg.theme.show_shipping && shipping.is_object();
    Grid g = layout_grid(ctx, {Track::fr()}, 16);
    GridRow r;
    r.cells.push_back(party_block(ctx, member(ctx.d, "customer"), label_color));
    if (ship) {
        g.columns.push_back(Track::fr());
        r.cells.push_back(shipping_block(ctx, shipping, label_color));
    }
    if (with_meta) {
        g.columns.push_back(Track::automatic());
        r.cells.push_back({meta_table(ctx, meta_label)});
    }
    g.rows.push_back(std::move(r));
    return Node{std::move(g)};
}

Node main_body_table_only(const Ctx& ctx, const TableStyle& style) {
    return ctx.is_statement() ? statement_table(ctx, style) : items_table(ctx, style);
}

// The table and the totals each choose their form by the document's kind, while the notes below
// are built the same way for both.
Flow main_body(const Ctx& ctx, const TableStyle& style) {
    Flow out;
    out.push_back(main_body_table_only(ctx, style));
    out.push_back(vspace(ctx.is_statement() ? 10 : 6));
    out.push_back(totals_for_kind(ctx, style));
    out.push_back(vspace(14));
    for (Node& n : notes_area(ctx, style.note_color.value_or(MUTED)))
        out.push_back(std::move(n));
    return out;
}

// The From block, customer (with shipping) and meta table side by side.
Node three_parties(const Ctx& ctx, std::vector<Track> columns, double gutter, Flow from,
                   Color label_color, Flow meta) {
    Flow customer = party_block(ctx, member(ctx.d, "customer"), label_color);
    const json& shipping = member(ctx.d, "shipping");
    if (ctx.cfg.theme.show_shipping && shipping.is_object()) {
        // Shipping goes under the customer in the same cell, unlike in parties_row, where it has a
        // column of its own. The grid keeps three cells either way, so columns must hold three
        // tracks.
        customer.push_back(vspace(8));
        for (Node& n : shipping_block(ctx, shipping, label_color))
            customer.push_back(std::move(n));
    }
    Grid g = layout_grid(ctx, std::move(columns), gutter);
    g.rows.push_back({{std::move(from), std::move(customer), std::move(meta)}, std::nullopt, {}});
    return Node{std::move(g)};
}

// The heading matches caps_heading except for its letter spacing, which the caller sets. The
// business lines below it use the default colours, not the colour passed in.
Flow from_block(const Ctx& ctx, Color color, double tracking) {
    Flow from;
    from.push_back(par(ctx, {ctx.body.em(0.78).bold().fill(color).track(tracking).upper()(
                                text(member(ctx.d, "labels"), "from"))}));
    from.push_back(vspace(3, true));
    for (Node& n : business_block(ctx, 1.0))
        from.push_back(std::move(n));
    return from;
}

}  // namespace tv_pdf::templates
