/*
 * Builds a page from the top down: a strip in the primary colour, the optional stamp, a heavy
 * upper-case title facing the logo, the number, three columns of parties and meta data, and the
 * body. The table style is filled first but used only by main_body at the end. A failed logo_img
 * ends the layout with its error.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

std::expected<Flow, std::string> bold(Ctx& ctx) {
    const Color p = ctx.cfg.primary, a = ctx.cfg.accent;
    TableStyle style;
    style.head_fill = engine::luma(25);
    style.head_text = engine::WHITE;
    style.stripe = engine::luma(246);
    style.line = engine::luma(230);
    style.total_fill = p;
    style.total_text = engine::WHITE;
    style.label_color = engine::luma(60);
    style.note_color = p;
    style.upper_head = true;

    Flow out;
    engine::Place bar;
    bar.page = true;
    bar.body = {Node{engine::Shape{engine::Shape::Rect, page_setup(ctx.cfg).width, 7 * MM, p}}};
    out.push_back(Node{std::move(bar)});
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));
    out.push_back(vspace(4 * MM));

    std::optional<Node> logo = TV_TRY(logo_img(ctx));
    Flow right;
    // Without a logo the business name goes into the right cell instead.
    if (logo) {
        right.push_back(std::move(*logo));
    } else {
        right.push_back(
            par(ctx, {ctx.body.em(1.3).bold()(text(member(ctx.d, "business"), "name"))}));
    }
    Flow left{par(ctx, {ctx.heading().em(3.4).weight(900).fill(p).track(-0.02).upper()(
                           text(ctx.d, "title"))})};
    // The automatic track takes the width of the logo or name, and the title gets what is left.
    Grid header = layout_grid(ctx, {Track::fr(), Track::automatic()}, 0);
    header.rows.push_back({{std::move(left), std::move(right)}, std::nullopt, {}});
    out.push_back(Node{std::move(header)});

    out.push_back(vspace(2));
    out.push_back(par(ctx, {ctx.body.em(1.15).bold().fill(a)(text(ctx.d, "number"))}));
    out.push_back(vspace(10));
    out.push_back(three_parties(ctx, {Track::fr(), Track::fr(), Track::fr()}, 14,
                                from_block(ctx, p, 0), p, Flow{meta_table(ctx, p)}));
    out.push_back(vspace(16));
    for (Node& n : main_body(ctx, style))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
