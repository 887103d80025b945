/*
 * Centres a letterhead of logo, name and joined details above a double rule, then adds the title,
 * the parties and the body. The font list in ctx.body is replaced first, since the text below is
 * built from it, and the change stays in ctx after the return.
 */
#include "templates/lib.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::templates {

std::expected<Flow, std::string> elegant(Ctx& ctx) {
    const Color p = ctx.cfg.primary;
    // The heading font leads: a heading font A and a font B give "A,B,Noto Serif".
    ctx.body =
        ctx.body.fonts(ctx.cfg.theme.heading_font + "," + ctx.cfg.theme.font + ",Noto Serif");
    TableStyle style;
    style.head_text = p;
    style.line = engine::luma(225);
    style.head_line = {0.8, p};
    style.last_line = Stroke{0.8, p};
    style.total_text = p;
    style.note_color = p;
    style.head_weight = 700;

    Flow out;
    if (auto s = stamp(ctx))
        out.push_back(std::move(*s));

    const json& business = member(ctx.d, "business");
    engine::Align letterhead;
    letterhead.h = HAlign::Center;
    std::optional<Node> logo = TV_TRY(logo_img(ctx));
    if (logo) {
        letterhead.body.push_back(std::move(*logo));
        letterhead.body.push_back(vspace(4));
    }
    // Lines, contact and ids become one list in this order; three parts are joined by two
    // separators.
    std::vector<std::string> parts = texts(business, "lines");
    for (const char* key : {"contact", "ids"}) {
        for (auto& t : texts(business, key))
            parts.push_back(std::move(t));
    }
    std::string details;
    for (std::size_t i = 0; i < parts.size(); ++i)
        details += (i > 0 ? "  ·  " : "") + parts[i];
    std::vector<Span> head{ctx.body.em(1.5).bold().track(0.08).upper()(text(business, "name"))};
    // The line break belongs to the details, so a business without them gets no empty second line.
    if (!details.empty())
        head.push_back(ctx.body.em(0.86).italic().fill(MUTED)("\n" + details));
    letterhead.body.push_back(par(ctx, std::move(head)));
    out.push_back(Node{std::move(letterhead)});

    out.push_back(vspace(8));
    out.push_back(rule(ctx, 0.6, p));
    // Moving back up by 8 sets the thinner rule close to the first.
    out.push_back(vspace(-8));
    out.push_back(rule(ctx, 0.3, p));
    out.push_back(vspace(6));
    out.push_back(
        par(ctx, {ctx.body.em(1.9).italic().fill(p)(text(ctx.d, "title"))}, HAlign::Center));
    out.push_back(vspace(10));
    out.push_back(parties_row(ctx, p, true, p));
    out.push_back(vspace(16));
    for (Node& n : main_body(ctx, style))
        out.push_back(std::move(n));
    return out;
}

}  // namespace tv_pdf::templates
