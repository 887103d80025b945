/*
 * Arranges the logo or business name opposite a filled title box, then a tinted panel with the
 * sender, the other parties and the meta data, then the body. The title box and the panel are
 * built as Block values and moved into nodes, so each must be fully set before its move. The
 * primary colour fills the table head and the accent colour the total.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

std::expected<Flow, std::string> corporate(Ctx& ctx) {
    const Color p = ctx.cfg.primary, a = ctx.cfg.accent;
    TableStyle style;
    style.head_fill = p;
    style.head_text = engine::WHITE;
    style.stripe = engine::luma(247);
    style.line = engine::luma(225);
    style.last_line = Stroke{1, p};
    style.total_fill = a;
    style.total_text = engine::WHITE;
    style.note_color = p;

    Flow out;
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));

    std::optional<Node> logo = TV_TRY(logo_img(ctx));
    Flow left;
    // The left cell holds the logo, or the business name when there is none.
    if (logo) {
        left.push_back(std::move(*logo));
    } else {
        left.push_back(
            par(ctx, {ctx.body.em(1.5).bold().fill(p)(text(member(ctx.d, "business"), "name"))}));
    }
    // The title is white, so it needs this fill behind it; the box fits its text and is not split
    // across pages.
    Block title;
    title.fit = true;
    title.breakable = false;
    title.fill = p;
    title.inset = Sides::xy(14, 8);
    title.body = {par(
        ctx,
        {ctx.body.em(1.5).bold().fill(engine::WHITE).track(0.06).upper()(text(ctx.d, "title"))})};
    Grid header = layout_grid(ctx, {Track::fr(), Track::automatic()}, 0);
    header.valign = VAlign::Middle;
    header.rows.push_back({{std::move(left), Flow{Node{std::move(title)}}}, std::nullopt, {}});
    out.push_back(Node{std::move(header)});

    out.push_back(vspace(10));
    Block panel;
    panel.fill = engine::luma(246);
    panel.inset = Sides::all(12);
    panel.radius = 2;
    panel.spacing = {ctx.em(1.2), ctx.em(1.2)};
    panel.body = {three_parties(ctx, {Track::fr(), Track::fr(), Track::automatic()}, 16,
                                from_block(ctx, p, 0.06), p,
                                Flow{meta_table(ctx, p, HAlign::Right, true)})};
    out.push_back(Node{std::move(panel)});
    out.push_back(vspace(14));
    for (Node& n : main_body(ctx, style))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
