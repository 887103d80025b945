/*
 * Keeps to thin rules and plain type, with no fills or stripe set in the table style. The header
 * holds just the logo, business name and title; the sender's details go into a column built here
 * by hand, beside the customer and the meta table. The shipping block, when shown, comes below
 * those columns instead of among them.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

std::expected<Flow, std::string> minimal(Ctx& ctx) {
    const Color p = ctx.cfg.primary;
    TableStyle style;
    style.head_text = MUTED;
    style.line = engine::luma(230);
    style.head_line = {0.6, engine::luma(180)};
    style.total_text = p;
    style.head_weight = 400;
    style.upper_head = true;

    Flow out;
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));

    const json& business = member(ctx.d, "business");
    Flow left;
    std::optional<Node> logo = TV_TRY(logo_img(ctx));
    // The logo goes above the name instead of replacing it, so the name is added either way.
    if (logo) {
        left.push_back(std::move(*logo));
        left.push_back(vspace(6));
    }
    left.push_back(par(ctx, {ctx.body.em(1.05).bold().fill(ctx.cfg.text)(text(business, "name"))}));
    Flow right{
        par(ctx, {ctx.heading().em(1.7).weight(400).track(0.04).fill(p)(text(ctx.d, "title"))})};
    Grid header = layout_grid(ctx, {Track::fr(), Track::automatic()}, 0);
    // Bottom alignment sets the title level with the business name even when a logo makes the left
    // cell taller.
    header.valign = VAlign::Bottom;
    header.rows.push_back({{std::move(left), std::move(right)}, std::nullopt, {}});
    out.push_back(Node{std::move(header)});

    out.push_back(vspace(4));
    out.push_back(rule(ctx, 0.4, engine::luma(200)));
    out.push_back(vspace(10));

    Flow from;
    from.push_back(
        par(ctx, {ctx.body.em(0.78).fill(MUTED).upper()(text(member(ctx.d, "labels"), "from"))}));
    from.push_back(vspace(3, true));
    // Lines, contact and ids form one list, in that order.
    std::vector<std::string> lines = texts(business, "lines");
    for (const char* key : {"contact", "ids"}) {
        for (auto& t : texts(business, key))
            lines.push_back(std::move(t));
    }
    // An empty list adds no paragraph, and the heading then stands alone.
    if (!lines.empty())
        from.push_back(par(ctx, join_lines(lines, ctx.body.em(0.92))));

    Grid parties = layout_grid(ctx, {Track::fr(), Track::fr(), Track::automatic()}, 16);
    parties.rows.push_back(
        {{std::move(from), party_block(ctx, member(ctx.d, "customer")), Flow{meta_table(ctx)}},
         std::nullopt,
         {}});
    out.push_back(Node{std::move(parties)});

    const json& shipping = member(ctx.d, "shipping");
    // Only an object counts: a null shipping value adds neither the block nor its gap.
    if (ctx.cfg.theme.show_shipping && shipping.is_object()) {
        out.push_back(vspace(8));
        for (Node& n : shipping_block(ctx, shipping))
            out.push_back(std::move(n));
    }
    out.push_back(vspace(18));
    for (Node& n : main_body(ctx, style))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
