/*
 * Puts the logo and the business details side by side, then the title over a rule, the parties and
 * the body, with the primary colour for the accents. Nodes are appended in reading order, and an
 * error from logo_img is returned before any of the header is built.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

std::expected<Flow, std::string> classic(Ctx& ctx) {
    const Color p = ctx.cfg.primary;
    TableStyle style;
    style.head_fill = engine::lighten(p, 0.88);
    style.head_text = p;
    style.line = HAIR;
    style.head_line = {1, p};
    style.total_fill = engine::lighten(p, 0.88);
    style.total_text = p;
    style.note_color = p;

    Flow out;
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));

    std::optional<Node> logo = TV_TRY(logo_img(ctx));
    Grid header = layout_grid(ctx, {Track::fr(), Track::fr()}, 0);
    GridRow row;
    // The business name stands in this cell only when no logo does.
    if (logo) {
        row.cells.push_back({std::move(*logo)});
    } else {
        row.cells.push_back({par(
            ctx, {ctx.heading().em(1.6).bold().fill(p)(text(member(ctx.d, "business"), "name"))})});
    }
    row.cells.push_back(business_block(ctx, 1.25, {}, HAlign::Right, logo_shown(ctx)));
    header.rows.push_back(std::move(row));
    out.push_back(Node{std::move(header)});

    out.push_back(vspace(14));
    out.push_back(par(ctx, {ctx.heading().em(2.1).bold().fill(p)(text(ctx.d, "title"))}));
    // The negative gap draws the rule up towards the title.
    out.push_back(vspace(-4));
    out.push_back(rule(ctx, 1.2, p));
    out.push_back(vspace(8));
    out.push_back(parties_row(ctx, p));
    out.push_back(vspace(14));
    for (Node& n : main_body(ctx, style))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
