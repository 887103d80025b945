/*
 * Paints a band in the primary colour across the top, with the sender, title and number on it in
 * white or lightened text, then adds the parties and the body below. The header is built from the
 * inside out: the cells are filled, moved into the grid, and the grid is moved into the band, so
 * nothing can be added to a cell after that.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

namespace {

// Puts sep between the parts, with none before the first or after the last. An empty list gives an
// empty text, which the layout below tests for.
std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? sep : "") + parts[i];
    return out;
}

}  // namespace

std::expected<Flow, std::string> modern(Ctx& ctx) {
    const Color p = ctx.cfg.primary, a = ctx.cfg.accent;
    TableStyle style;
    style.head_fill = a;
    style.head_text = engine::WHITE;
    style.stripe = engine::lighten(a, 0.93);
    style.line = engine::luma(232);
    style.total_fill = p;
    style.total_text = engine::WHITE;
    style.note_color = a;
    style.upper_head = true;

    Flow out;
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));

    const json& business = member(ctx.d, "business");
    Flow left;
    // The logo gets 80% of the set height, so 20 mm becomes 16 mm.
    std::optional<Node> logo = TV_TRY(logo_img(ctx, 0.8 * ctx.cfg.theme.logo_height * MM));
    if (logo) {
        // A white box separates the logo from the band's fill, whatever colours the logo has.
        Block box;
        box.fit = true;
        box.breakable = false;
        box.fill = engine::WHITE;
        box.inset = Sides::all(5);
        box.radius = 3;
        box.body = {std::move(*logo)};
        box.spacing = {ctx.em(1.2), ctx.em(1.2)};
        left.push_back(Node{std::move(box)});
        left.push_back(vspace(6));
    }
    std::vector<Span> name{
        ctx.heading().em(1.3).bold().fill(engine::WHITE)(text(business, "name"))};
    left.push_back(par(ctx, std::move(name)));
    // Small print is a lighter tint of the band's own colour.
    Style small = ctx.body.em(0.85).fill(engine::lighten(p, 0.75));
    std::vector<std::string> contact = texts(business, "contact");
    for (const auto& id : texts(business, "ids"))
        contact.push_back(id);
    std::vector<Span> details;
    std::string lines = joined(texts(business, "lines"), ", ");
    std::string second = joined(contact, "  ·  ");
    if (!lines.empty())
        details.push_back(small(lines));
    // The break is added only after a first line: "A, B" and "C" give two lines, while "C" alone
    // starts at the top.
    if (!second.empty())
        details.push_back(small((lines.empty() ? "" : "\n") + second));
    if (!details.empty())
        left.push_back(par(ctx, std::move(details)));

    Flow right;
    right.push_back(
        par(ctx, {ctx.heading().em(2.4).bold().upper().fill(engine::WHITE)(text(ctx.d, "title"))}));
    right.push_back(
        par(ctx, {ctx.body.em(1.1).fill(engine::lighten(p, 0.70))(text(ctx.d, "number"))}));

    Grid header = layout_grid(ctx, {Track::fr(), Track::automatic()}, 16);
    header.rows.push_back({{std::move(left), std::move(right)}, std::nullopt, {}});

    // The band's fill reaches the page edges: it grows by the margin on three sides.
    double m = page_setup(ctx.cfg).left;
    Block band;
    band.fill = p;
    band.breakable = false;
    // The zero is the bottom edge, where the inset of 14 below gives the text room inside the fill
    // instead.
    band.outset = {m, m, m, 0};
    band.inset = {0, 0, 0, 14};
    band.body = {Node{std::move(header)}};
    band.spacing = {ctx.em(1.2), ctx.em(1.2)};
    out.push_back(Node{std::move(band)});

    out.push_back(vspace(4));
    out.push_back(vspace(10));
    out.push_back(parties_row(ctx, a));
    out.push_back(vspace(14));
    for (Node& n : main_body(ctx, style))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
