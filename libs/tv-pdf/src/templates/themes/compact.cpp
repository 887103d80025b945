/*
 * Fits a document into little space: it lowers the text size and sets the cell padding in ctx,
 * then lays out a three-column header, a rule, the parties and the body. The ctx changes come
 * first because later text is built from ctx.body, and they stay in ctx after the return.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

std::expected<Flow, std::string> compact(Ctx& ctx) {
    // Caps the size at 9: a theme size of 11 becomes 9, while 8 stays 8.
    ctx.body = ctx.body.pt(std::min(ctx.cfg.theme.size, 9.0));
    ctx.cell_x = 4;
    ctx.cell_y = 3.5;
    const Color p = ctx.cfg.primary;
    TableStyle style;
    style.head_fill = engine::lighten(p, 0.90);
    style.head_text = p;
    style.stripe = engine::luma(248);
    style.line = engine::luma(232);
    style.head_line = {0.6, p};
    style.total_fill = engine::lighten(p, 0.88);
    style.total_text = p;
    style.note_color = p;

    Flow out;
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));

    // The logo gets 70% of the set height, so 20 mm becomes 14 mm.
    std::optional<Node> logo = TV_TRY(logo_img(ctx, 0.7 * ctx.cfg.theme.logo_height * MM));
    Flow first;
    // With no logo the cell stays empty but is still pushed, which keeps the other two in their
    // columns.
    if (logo)
        first.push_back(std::move(*logo));
    engine::Align last;
    last.h = HAlign::Right;
    last.body.push_back(par(ctx, {ctx.body.em(1.5).bold().fill(p)(text(ctx.d, "title"))}));
    last.body.push_back(vspace(2));
    last.body.push_back(meta_table(ctx));
    Grid header = layout_grid(ctx, {Track::automatic(), Track::fr(), Track::automatic()}, 12);
    header.column_align = {HAlign::Left, HAlign::Left, HAlign::Right};
    header.rows.push_back(
        {{std::move(first), business_block(ctx, 1.1), Flow{Node{std::move(last)}}},
         std::nullopt,
         {}});
    out.push_back(Node{std::move(header)});

    out.push_back(vspace(6));
    out.push_back(rule(ctx, 0.8, p));
    out.push_back(vspace(4));

    const json& shipping = member(ctx.d, "shipping");
    Flow customer = party_block(ctx, member(ctx.d, "customer"), p);
    // The customer shares a row only with a shipping object the theme wants shown; otherwise its
    // nodes use the full width.
    if (ctx.cfg.theme.show_shipping && shipping.is_object()) {
        Grid parties = layout_grid(ctx, {Track::fr(), Track::fr()}, 14);
        parties.rows.push_back(
            {{std::move(customer), shipping_block(ctx, shipping, p)}, std::nullopt, {}});
        out.push_back(Node{std::move(parties)});
    } else {
        for (Node& n : customer)
            out.push_back(std::move(n));
    }
    out.push_back(vspace(8));
    for (Node& n : main_body(ctx, style))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
