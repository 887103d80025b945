/*
 * Sets the content over three pale circles that reach outside the margins, with the title and a
 * number pill in one row and the item table in a rounded frame. Only the table goes inside that
 * frame, so this layout does not call main_body: it appends the table, the totals and the notes
 * itself, in that order. The circles come first in the flow, ahead of the content.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

namespace {

// The node is a square box of twice the radius, so dx and dy shift that box from its anchor, not
// the circle's centre.
Node circle(double radius, Color fill, HAlign h, VAlign v, double dx, double dy) {
    engine::Place place;
    place.h = h;
    place.v = v;
    place.dx = dx;
    place.dy = dy;
    place.body = {Node{engine::Shape{engine::Shape::Circle, 2 * radius, 2 * radius, fill}}};
    return Node{std::move(place)};
}

}  // namespace

std::expected<Flow, std::string> creative(Ctx& ctx) {
    const Color p = ctx.cfg.primary, a = ctx.cfg.accent;
    TableStyle style;
    style.head_fill = p;
    style.head_text = engine::WHITE;
    style.stripe = engine::lighten(p, 0.95);
    style.line = engine::lighten(p, 0.85);
    style.last_line = Stroke{};
    style.total_fill = a;
    style.total_text = engine::WHITE;
    style.note_color = a;

    // The left margin serves for both axes. Adding m to a shift carries a box across the margin:
    // the first circle, 96 mm wide, ends 22 mm beyond a page edge whose margin is m.
    const double m = page_setup(ctx.cfg).left;
    Flow out;
    out.push_back(circle(48 * MM, engine::lighten(p, 0.82), HAlign::Right, VAlign::Top, m + 22 * MM,
                         -(m + 30 * MM)));
    out.push_back(circle(20 * MM, engine::lighten(a, 0.65), HAlign::Right, VAlign::Top, m + 4 * MM,
                         -(m + 6 * MM)));
    out.push_back(circle(30 * MM, engine::lighten(a, 0.85), HAlign::Left, VAlign::Bottom,
                         -(m + 18 * MM), m + 26 * MM));
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));

    std::optional<Node> logo = TV_TRY(logo_img(ctx));
    // No name stands in for a missing logo here, and the gap below it is left out too.
    if (logo) {
        out.push_back(std::move(*logo));
        out.push_back(vspace(6));
    }

    Block pill;
    pill.fit = true;
    pill.breakable = false;
    pill.fill = a;
    pill.radius = 10;
    pill.inset = Sides::xy(9, 4);
    pill.body = {par(ctx, {ctx.body.em(0.95).bold().fill(engine::WHITE)(text(ctx.d, "number"))})};
    engine::InlineRow title;
    title.gap = 8;
    title.items.push_back(par(ctx, {ctx.heading().em(2.8).bold().fill(p)(text(ctx.d, "title"))}));
    title.items.push_back(Node{std::move(pill)});
    title.spacing = {ctx.em(0.9), ctx.em(0.9)};
    out.push_back(Node{std::move(title)});

    out.push_back(vspace(12));
    Block meta;
    meta.fill = engine::lighten(p, 0.92);
    meta.inset = Sides::all(10);
    meta.radius = 8;
    meta.breakable = false;
    meta.body = {meta_table(ctx, p)};
    out.push_back(three_parties(ctx, {Track::fr(), Track::fr(), Track::automatic()}, 14,
                                from_block(ctx, a, 0.06), a, Flow{Node{std::move(meta)}}));

    out.push_back(vspace(16));
    // Clipping cuts the table's square corners to the rounding of the frame.
    Block table;
    table.radius = 8;
    table.clip = true;
    table.stroke = {0.6, engine::lighten(p, 0.70)};
    table.body = {main_body_table_only(ctx, style)};
    table.spacing = {ctx.em(1.2), ctx.em(1.2)};
    out.push_back(Node{std::move(table)});

    out.push_back(vspace(6));
    // A copy, so the muted label colour applies to the totals and leaves style unchanged.
    TableStyle totals = style;
    totals.label_color = MUTED;
    out.push_back(totals_for_kind(ctx, totals));
    out.push_back(vspace(14));
    for (Node& n : notes_area(ctx, a))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
