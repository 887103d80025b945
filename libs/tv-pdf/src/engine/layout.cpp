/*
 * Turns a flow of nodes into positioned frames, one for each page region, and joins these with
 * margins and footers into pages. A FlowBuilder stacks frames downwards and opens a new region
 * when one doesn't fit, while an Engine measures nodes and builds the frames. The two call each
 * other: the builder asks for lines, rows and blocks, and the engine runs nested builders for
 * bodies and cells. Entries gathered for the open region become a frame when it closes, so
 * finish() comes last. Font provision walks the same kinds of flow but lays out nothing.
 */
#include "engine/layout.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/text.hpp"

namespace tv_pdf::engine {
namespace {

// As a height it means that nothing is ever broken, as a width that a grid is measured without a
// limit.
constexpr double INF = std::numeric_limits<double>::infinity();
// Heights are sums of rounded numbers, so without this tolerance a frame that exactly fills a
// region could be moved to the next one.
constexpr double EPS = 1e-6;

// Spacing weakness, lowest wins when weak spacings meet: 0 strong, 1 an
// explicit weak space, 4 the spacing around paragraphs and blocks, 5 leading
// and row gutters (dropped only at a page break).
constexpr int WEAK_V = 1;
constexpr int BLOCK_SPACING = 4;
constexpr int LEADING = 5;

// The shaped paragraphs kept between layouts: about four statements of twenty
// pages, a few MiB.
constexpr std::size_t KEPT_PARAGRAPHS = 8192;

// Heights of the region a builder starts in and of every later one. They differ when the start
// lies partway down a page.
struct Regions {
    double first = INF;
    double rest = INF;
};

struct PageAnchor {
    double x = 0, y = 0, width = 0, height = 0;  // the page relative to the content area
};

using FramePtr = std::shared_ptr<const Frame>;

// The offset turns negative when the content is wider than the room: 140 centred in 100 starts at
// -20 and hangs over equally on both sides.
double x_for(HAlign align, double avail, double w) {
    switch (align) {
        case HAlign::Center:
            return (avail - w) / 2;
        case HAlign::Right:
            return avail - w;
        default:
            return 0;
    }
}

// Declared ahead because builder and engine refer to each other; the builder's members that call
// the engine are defined after it.
class Engine;

class FlowBuilder {
  public:
    FlowBuilder(Engine& engine, double width, Regions regions,
                std::optional<PageAnchor> page = std::nullopt)
        : engine_(engine), width_(width), regions_(regions), height_(regions.first), page_(page) {}

    void push_flow(const Flow& flow, HAlign align) {
        for (std::size_t i = 0; i < flow.size(); ++i) {
            // A heading that can't stand here together with the first line after it moves on
            // before any of it is placed. This has to be decided now, as placed entries are not
            // taken back.
            if (const auto* heading = std::get_if<Par>(&flow[i].v);
                heading && heading->keep_with_next && !empty() &&
                !fits(kept_height(*heading, flow, i + 1)))
                next_region();
            push(flow[i], align);
        }
    }
    void push(const Node& node, HAlign align);
    // Closes the last region even when nothing was pushed, so the result has at least one frame.
    // The frames are moved out, which ends the builder's use.
    std::vector<Frame> finish() {
        close_region();
        return std::move(done_);
    }

  private:
    struct Entry {
        double amount = 0;
        int weakness = 0;
        FramePtr frame;  // null for spacing
        double x = 0;
        // Points into the flow being laid out and is read when the region closes, so that flow
        // must live until then. Null for ordinary frames and spacing.
        const Place* place = nullptr;
    };

    // Summed anew on each call, because keep_spacing() may change the amount of an earlier entry.
    // Placed items take no room.
    double used() const {
        double u = 0;
        for (const auto& e : entries_) {
            if (e.place)
                continue;
            u += e.frame ? e.frame->height : e.amount;
        }
        return u;
    }
    double avail() const { return height_ - used(); }
    // A region with only spacing and placed items still counts as empty.
    bool empty() const {
        return std::none_of(entries_.begin(), entries_.end(),
                            [](const Entry& e) { return e.frame && !e.place; });
    }
    // An empty region accepts a frame of any height: moving it on would only leave a blank page
    // behind and meet the same problem there.
    bool fits(double h) const { return empty() || h <= avail() + EPS; }

    void spacing(double amount, int weakness) {
        if (weakness > 0 && !keep_spacing(amount, weakness))
            return;
        entries_.push_back({amount, weakness, nullptr, 0, nullptr});
    }

    // A weak spacing collapses into the weak spacing before it (the weaker one
    // gives way, equals keep the larger) and vanishes at the top of a region.
    bool keep_spacing(double amount, int weakness) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->place)
                continue;
            if (it->frame)
                return true;
            // A strong space doesn't end the search, so weak spacings on both sides of it merge
            // into the earlier one: 10, strong 5 and 12, with equal weakness, come to 12 and 5.
            if (it->weakness == 0)
                continue;
            // With these weaknesses, an explicit weak space of 3 after a paragraph's 10 leaves 3,
            // as 1 beats 4, while a block's 14 after the same 10 leaves 14.
            if (weakness <= it->weakness && (weakness < it->weakness || amount > it->amount)) {
                it->amount = amount;
                it->weakness = weakness;
            }
            return false;
        }
        return false;
    }

    void add(FramePtr frame, double x) { entries_.push_back({0, 0, std::move(frame), x, nullptr}); }

    void next_region() {
        close_region();
        height_ = regions_.rest;
    }

    // The heading's lines with the spacing and the first line of the
    // paragraph after it (at `next` in the flow), spacing counted in full.
    double kept_height(const Par& heading, const Flow& flow, std::size_t next);

    void close_region();
    void push_par(const Par& par, HAlign align);
    void push_grid(const Grid& grid, HAlign align);
    void push_decorated(const Block& block, HAlign align);

    Engine& engine_;
    double width_;
    Regions regions_;
    double height_;
    // Given only to the builder of the document body. In a nested builder it is empty, and a Place
    // that asks for the page is then set within the region.
    std::optional<PageAnchor> page_;
    std::vector<Entry> entries_;
    std::vector<Frame> done_;
};

// Keeps no layout state of its own beyond the shape cache, so nested builders can share one engine
// in the middle of a layout.
class Engine {
  public:
    explicit Engine(Fonts& fonts) : shapes_(ShapeCache::of(fonts)) {}

    double measure(const Node& node);
    double measure(const Flow& flow) {
        double w = 0;
        for (const Node& n : flow)
            w = std::max(w, measure(n));
        return w;
    }

    // Lays out a flow with no height limit into one frame.
    Frame flow_frame(const Flow& flow, double width, HAlign align) {
        // Both heights are infinite here, so everything fits, no region is opened after the first,
        // and front() is the whole flow.
        FlowBuilder b(*this, width, {});
        b.push_flow(flow, align);
        auto frames = b.finish();
        Frame f = std::move(frames.front());
        return f;
    }

    // The natural shape, made with width 0, is kept in the paragraph and serves every width it
    // fits in; only narrower widths need a shape of their own.
    std::shared_ptr<const Par::Shaped> shaped(const Par& par, double width) {
        if (!par.natural)
            par.natural = shapes_.shape(par, 0);
        // The small allowance covers rounding: a column sized from this very measure, with insets
        // added and taken off again, must not wrap its text.
        if (par.natural->max_width <= width + 0.01)
            return par.natural;
        return shapes_.shape(par, width);
    }

    // The frame ends at the baseline, as height and baseline are both the cap height. Descenders
    // therefore hang below it into the leading, and the last line's into the spacing that follows.
    Frame line_frame(const ShapedLine& line, double width, HAlign align) {
        Frame f;
        f.width = width;
        f.height = line.cap;
        f.baseline = line.cap;
        double dx = x_for(align, width, line.width);
        for (const auto& [x, run] : line.runs)
            f.items.push_back(TextItem{dx + x, line.cap, run});
        return f;
    }

    // An explicit width wins over a fraction, and that over fitting the content; a block with none
    // of them takes all the room. Only the fitted width is held to the room available.
    double block_width(const Block& b, double avail) {
        if (b.width)
            return *b.width;
        if (b.width_frac)
            return *b.width_frac * avail;
        if (b.fit)
            return std::min(avail, measure(b.body) + b.inset.left + b.inset.right);
        return avail;
    }

    // The decorations of a block around an already laid out body.
    Frame decorate(const Block& b, Frame body, double width) {
        Frame f;
        f.width = width;
        f.height = body.height + b.inset.top + b.inset.bottom;
        f.baseline = b.inset.top + body.baseline;
        // The outset enlarges the drawn rectangle but not the frame, so neighbours don't move. A
        // body of 20 with insets of 8 above and below gives a frame of 36; outsets of 3 draw a
        // rectangle 42 high, starting at -3.
        RectItem back{-b.outset.left,
                      -b.outset.top,
                      width + b.outset.left + b.outset.right,
                      f.height + b.outset.top + b.outset.bottom,
                      b.fill,
                      {},
                      b.radius};
        if (b.fill)
            f.items.push_back(back);
        auto inner = std::make_shared<Frame>();
        inner->width = width;
        inner->height = f.height;
        // The body goes into a group of its own, so that clipping with the block's radius applies
        // to it and not to the background or the border.
        inner->add(b.inset.left, b.inset.top, std::make_shared<Frame>(std::move(body)));
        f.items.push_back(GroupItem{0, 0, inner, 0, b.clip, b.radius});
        // Drawn after the body so that the border lies on top. The rectangle is used again without
        // its fill, which would otherwise cover the content.
        if (b.stroke) {
            back.fill.reset();
            back.stroke = b.stroke;
            f.items.push_back(back);
        }
        return f;
    }

    Frame block_frame(const Block& b, double avail, HAlign align) {
        double w = block_width(b, avail);
        Frame body = flow_frame(b.body, w - b.inset.left - b.inset.right, align);
        return decorate(b, std::move(body), w);
    }

    // The width of each column, cell insets included, and of the whole grid with its gutters.
    struct GridPlan {
        std::vector<double> widths;
        double width = 0;
    };

    // Fixed columns take their value and automatic ones their widest cell; Fr columns share the
    // remainder by weight. With 300 available, three gutters of 5, a fixed 60 and an automatic 90,
    // 135 is left, so 1fr and 2fr get 45 and 90.
    GridPlan plan(const Grid& g, double avail) {
        std::size_t n = g.columns.size();
        GridPlan p;
        p.widths.assign(n, 0);
        double gutters = g.column_gutter * (n > 0 ? double(n - 1) : 0);
        double fixed = 0, autos = 0, fr = 0;
        for (std::size_t c = 0; c < n; ++c) {
            const Track& t = g.columns[c];
            if (t.kind == Track::Fixed) {
                p.widths[c] = t.value;
                fixed += t.value;
            } else if (t.kind == Track::Fr) {
                fr += t.value;
            } else {
                double w = 0;
                for (const GridRow& r : g.rows) {
                    // A row may have fewer cells than the grid has columns.
                    if (c < r.cells.size()) {
                        w = std::max(w,
                                     measure(r.cells[c]) + g.cell_inset.left + g.cell_inset.right);
                    }
                }
                p.widths[c] = w;
                autos += w;
            }
        }
        double left = avail - gutters - fixed - autos;
        if (left < 0 && autos > 0) {
            // Too wide: columns narrower than a fair share of the room keep their
            // width, the others split what is left equally.
            double room = std::max(0.0, avail - gutters - fixed);
            std::vector<std::size_t> wide;
            for (std::size_t c = 0; c < n; ++c) {
                if (g.columns[c].kind == Track::Auto)
                    wide.push_back(c);
            }
            // Automatic columns of 40, 200 and 160 in a room of 300: the fair share is 100, so 40
            // is kept and 260 is left; the share is now 130, no further column fits in it, and
            // both others get 130.
            for (bool changed = true; changed && !wide.empty();) {
                changed = false;
                // The share stays fixed during a pass while the room shrinks. That is sound
                // because each column taken out uses no more than the share, so the share of the
                // rest can only grow.
                double fair = room / double(wide.size());
                for (auto it = wide.begin(); it != wide.end();) {
                    if (p.widths[*it] <= fair) {
                        room -= p.widths[*it];
                        it = wide.erase(it);
                        changed = true;
                    } else {
                        ++it;
                    }
                }
            }
            for (std::size_t c : wide)
                p.widths[c] = room / double(wide.size());
            // The automatic columns have used up the room, so Fr columns get no width.
            left = 0;
        }
        if (fr > 0) {
            for (std::size_t c = 0; c < n; ++c) {
                if (g.columns[c].kind == Track::Fr)
                    p.widths[c] = std::max(0.0, left) * g.columns[c].value / fr;
            }
        }
        p.width = gutters;
        for (double w : p.widths)
            p.width += w;
        return p;
    }

    Frame row_frame(const Grid& g, const GridPlan& p, const GridRow& row) {
        std::vector<Frame> cells;
        for (std::size_t c = 0; c < p.widths.size(); ++c) {
            cells.push_back(c < row.cells.size()
                                ? flow_frame(row.cells[c], cell_width(g, p, c), cell_align(g, c))
                                : Frame{});
        }
        return assemble_row(g, p, row, std::move(cells), row.rule_below);
    }

    // A row taller than a whole page, cut into one piece per page; only the
    // last piece keeps the rule under the row.
    std::vector<Frame> row_pieces(const Grid& g, const GridPlan& p, const GridRow& row,
                                  double first, double rest);

    // Insets wider than the column give 0 rather than a negative width.
    static double cell_width(const Grid& g, const GridPlan& p, std::size_t c) {
        return std::max(0.0, p.widths[c] - g.cell_inset.left - g.cell_inset.right);
    }
    static HAlign cell_align(const Grid& g, std::size_t c) {
        return c < g.column_align.size() ? g.column_align[c] : HAlign::Left;
    }

    // Makes the row as high as its tallest cell with insets and sets the others within that
    // height. Whole rows and the pieces of a cut row both come through here, so each piece is
    // filled, inset and aligned as a row of its own.
    Frame assemble_row(const Grid& g, const GridPlan& p, const GridRow& row,
                       std::vector<Frame> cells, Stroke rule) {
        double h = 0;
        for (const Frame& cell : cells) {
            h = std::max(h, cell.height + g.cell_inset.top + g.cell_inset.bottom);
        }
        Frame f;
        f.width = p.width;
        f.height = h;
        double x = 0;
        // One rectangle when the cells touch, so no seams show between them.
        if (row.fill && g.column_gutter == 0) {
            f.items.push_back(RectItem{0, 0, p.width, h, row.fill, {}, 0});
        } else if (row.fill) {
            // With gutters each cell gets its own rectangle, and the gaps stay unpainted.
            for (std::size_t c = 0; c < cells.size(); ++c) {
                f.items.push_back(RectItem{x, 0, p.widths[c], h, row.fill, {}, 0});
                x += p.widths[c] + g.column_gutter;
            }
        }
        x = 0;
        bool first = true;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            Frame& cell = cells[c];
            // What the cell leaves of the height inside the insets. In a row of 30 with insets of
            // 5, a cell of 12 has 8 free: it starts at 5, in the middle at 9, at the bottom at 13.
            double free = h - g.cell_inset.top - g.cell_inset.bottom - cell.height;
            double y = g.cell_inset.top;
            if (g.valign == VAlign::Middle)
                y += free / 2;
            if (g.valign == VAlign::Bottom)
                y += free;
            // The first column alone gives the row its baseline, which matters when the grid
            // stands in an inline row.
            if (first) {
                f.baseline = y + cell.baseline;
                first = false;
            }
            f.add(x + g.cell_inset.left, y, std::make_shared<Frame>(std::move(cell)));
            x += p.widths[c] + g.column_gutter;
        }
        // Lies on the bottom edge and adds no height, so the next row starts at the same y.
        if (rule)
            f.items.push_back(LineItem{0, h, p.width, h, rule});
        return f;
    }

    // Puts the items side by side on a common baseline. Heights of 10 and 20 with baselines at 8
    // and 12 give an ascent of 12 and a descent of 8, so the row is 20 high and the first item
    // starts at 4.
    Frame inline_row(const InlineRow& row, double avail, HAlign align) {
        std::vector<Frame> items;
        double ascent = 0, descent = 0, total = 0;
        for (const Node& n : row.items) {
            double w = std::min(avail, measure(n));
            Frame f = flow_frame(Flow{n}, w, HAlign::Left);
            f.width = w;
            ascent = std::max(ascent, f.baseline);
            descent = std::max(descent, f.height - f.baseline);
            total += w;
            items.push_back(std::move(f));
        }
        total += row.gap * (items.empty() ? 0 : double(items.size() - 1));
        Frame out;
        // The frame spans the whole width with the alignment already worked into x, so push() adds
        // it at 0.
        out.width = avail;
        out.height = ascent + descent;
        out.baseline = ascent;
        double x = x_for(align, avail, total);
        for (Frame& f : items) {
            double w = f.width;
            out.add(x, ascent - f.baseline, std::make_shared<Frame>(std::move(f)));
            x += w + row.gap;
        }
        return out;
    }

    Frame shape_frame(const Shape& s) {
        Frame f;
        f.width = s.width;
        f.height = s.height;
        if (s.kind == Shape::Circle) {
            f.items.push_back(CircleItem{s.width / 2, s.height / 2, s.width / 2, s.fill});
        } else {
            f.items.push_back(RectItem{0, 0, s.width, s.height, s.fill, {}, 0});
        }
        return f;
    }

    Frame image_frame(const Image& img) {
        Frame f;
        // Only the height is given, and the width follows from the picture's proportions: one of
        // 200 by 50 drawn 20 high becomes 80 wide. A picture without height is taken as square
        // instead of dividing by zero.
        double ratio = img.picture->height() > 0 ? img.picture->width() / img.picture->height() : 1;
        f.height = img.height;
        f.width = img.height * ratio;
        f.baseline = f.height;
        f.items.push_back(PictureItem{0, 0, f.width, f.height, img.picture});
        return f;
    }

    ShapeCache& shapes_;
};

// Gives the width a node would take if nothing limited it, calling itself through the flow
// overload for nested bodies. Callers that lay out with the result hold it to their own room.
double Engine::measure(const Node& node) {
    return std::visit(
        [&](const auto& n) -> double {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Par>) {
                if (!n.natural)
                    n.natural = shapes_.shape(n, 0);
                return n.natural->max_width;
            } else if constexpr (std::is_same_v<T, Block>) {
                if (n.width)
                    return *n.width;
                return measure(n.body) + n.inset.left + n.inset.right;
            } else if constexpr (std::is_same_v<T, Grid>) {
                // With infinite room a weighted Fr column comes out infinitely wide, which the
                // callers' limit turns into "all the width there is".
                return plan(n, INF).width;
            } else if constexpr (std::is_same_v<T, Image>) {
                return image_frame(n).width;
            } else if constexpr (std::is_same_v<T, Shape>) {
                return n.width;
            } else if constexpr (std::is_same_v<T, Align>) {
                return measure(n.body);
            } else if constexpr (std::is_same_v<T, InlineRow>) {
                double w = 0;
                for (const Node& i : n.items)
                    w += measure(i);
                return w + n.gap * (n.items.empty() ? 0 : double(n.items.size() - 1));
            } else {
                // Spaces, rules and placed items ask for no width, so they never widen a fitted
                // block or an automatic column.
                return 0.0;
            }
        },
        node.v);
}

// Breaks each cell on its own, then builds piece k from the k-th part of every cell. Cells that
// end early are empty in the later pieces.
std::vector<Frame> Engine::row_pieces(const Grid& g, const GridPlan& p, const GridRow& row,
                                      double first, double rest) {
    // Each piece gets the full cell insets again in assemble_row(), so they come off every region:
    // a room of 100 with insets of 5 and 5 leaves 90 for the content.
    double pad = g.cell_inset.top + g.cell_inset.bottom;
    std::vector<std::vector<Frame>> parts;
    std::size_t count = 1;
    for (std::size_t c = 0; c < p.widths.size(); ++c) {
        FlowBuilder b(*this, cell_width(g, p, c), {first - pad, rest - pad});
        if (c < row.cells.size())
            b.push_flow(row.cells[c], cell_align(g, c));
        parts.push_back(b.finish());
        count = std::max(count, parts.back().size());
    }
    std::vector<Frame> out;
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<Frame> cells;
        for (auto& cell : parts)
            cells.push_back(k < cell.size() ? std::move(cell[k]) : Frame{});
        out.push_back(
            assemble_row(g, p, row, std::move(cells), k + 1 == count ? row.rule_below : Stroke{}));
    }
    return out;
}

// Adds one node to the open region. Spacing above goes in before the room is checked, so that it
// counts towards the space used; if the frame then moves on, closing the region drops that spacing
// again.
void FlowBuilder::push(const Node& node, HAlign align) {
    std::visit(
        [&](const auto& n) {
            using T = std::decay_t<decltype(n)>;
            if constexpr (std::is_same_v<T, Space>) {
                spacing(n.amount, n.weak ? WEAK_V : 0);
            } else if constexpr (std::is_same_v<T, Par>) {
                push_par(n, align);
            } else if constexpr (std::is_same_v<T, Block>) {
                // A block with nothing to draw or resize is flowed straight into this builder, so
                // its content breaks and collapses spacing as if the block weren't there. Any
                // decoration calls for frames of its own.
                bool plain = !n.fill && !n.stroke && !n.clip && n.radius == 0 && !n.width &&
                             !n.width_frac && !n.fit && n.inset.left == 0 && n.inset.top == 0 &&
                             n.inset.right == 0 && n.inset.bottom == 0;
                spacing(n.spacing.above, BLOCK_SPACING);
                if (n.breakable && plain) {
                    push_flow(n.body, align);
                } else if (n.breakable) {
                    push_decorated(n, align);
                } else {
                    HAlign pos = n.align.value_or(align);
                    // The body keeps the inherited alignment; the block's own one only positions
                    // the box.
                    auto f = std::make_shared<Frame>(engine_.block_frame(n, width_, align));
                    if (!fits(f->height))
                        next_region();
                    add(f, x_for(pos, width_, f->width));
                }
                spacing(n.spacing.below, BLOCK_SPACING);
            } else if constexpr (std::is_same_v<T, Grid>) {
                push_grid(n, align);
            } else if constexpr (std::is_same_v<T, Rule>) {
                spacing(n.spacing.above, BLOCK_SPACING);
                auto f = std::make_shared<Frame>();
                f->width = width_;
                f->items.push_back(LineItem{0, 0, width_, 0, n.stroke});
                add(f, 0);
                spacing(n.spacing.below, BLOCK_SPACING);
            } else if constexpr (std::is_same_v<T, Image> || std::is_same_v<T, Shape> ||
                                 std::is_same_v<T, InlineRow>) {
                Frame frame;
                double x = 0;
                if constexpr (std::is_same_v<T, Image>) {
                    frame = engine_.image_frame(n);
                    spacing(n.spacing.above, BLOCK_SPACING);
                    x = x_for(align, width_, frame.width);
                } else if constexpr (std::is_same_v<T, Shape>) {
                    frame = engine_.shape_frame(n);
                    x = x_for(align, width_, frame.width);
                } else {
                    frame = engine_.inline_row(n, width_, align);
                    spacing(n.spacing.above, BLOCK_SPACING);
                }
                auto f = std::make_shared<Frame>(std::move(frame));
                if (!fits(f->height))
                    next_region();
                add(f, x);
                if constexpr (!std::is_same_v<T, Shape>)
                    spacing(n.spacing.below, BLOCK_SPACING);
            } else if constexpr (std::is_same_v<T, Place>) {
                auto body = engine_.flow_frame(n.body, width_, HAlign::Left);
                // The body was laid out on the left over the full width. Narrowing its frame to
                // the measured content lets the later alignment centre the content itself, not the
                // empty width around it.
                double w = engine_.measure(n.body);
                body.width = std::min(w, width_);
                // Neither the room nor a break is considered: the item belongs to the region that
                // is open now, and its position is worked out when that region closes.
                entries_.push_back({0, 0, std::make_shared<Frame>(std::move(body)), 0, &n});
            } else if constexpr (std::is_same_v<T, Align>) {
                push_flow(n.body, n.h);
            }
        },
        node.v);
}

double FlowBuilder::kept_height(const Par& heading, const Flow& flow, std::size_t next) {
    auto shaped = engine_.shaped(heading, width_);
    double h = heading.spacing.above;
    for (std::size_t k = 0; k < shaped->lines.size(); ++k)
        h += shaped->lines[k].cap + (k > 0 ? heading.leading : 0);
    // As spacing() collapses them: a weak space replaces the paragraphs'
    // spacing, the larger of which counts otherwise; strong spaces add.
    std::optional<double> weak;
    double strong = 0;
    for (std::size_t i = next; i < flow.size(); ++i) {
        if (const auto* space = std::get_if<Space>(&flow[i].v)) {
            // Several weak spaces count as their largest, as they do once pushed.
            if (space->weak)
                weak = std::max(weak.value_or(space->amount), space->amount);
            else
                strong += space->amount;
            continue;
        }
        // With one heading line of 10, spacing 12 above and 6 below, then a paragraph with 8 above
        // and a first line of 7, the result is 12 + 10 + 8 + 7 = 37. A weak space of 3 between
        // them makes it 32.
        if (const auto* text = std::get_if<Par>(&flow[i].v)) {
            auto body = engine_.shaped(*text, width_);
            if (!body->lines.empty())
                h += weak.value_or(std::max(heading.spacing.below, text->spacing.above)) + strong +
                     body->lines.front().cap;
        }
        // Only the first node that isn't a space matters. If it is no paragraph, the heading is
        // kept on the page by its own height alone.
        break;
    }
    return h;
}

// Each line becomes an entry of its own, so a paragraph can break between any two lines. Leading
// before a line that moves on is weak and vanishes with the closed region.
void FlowBuilder::push_par(const Par& par, HAlign align) {
    spacing(par.spacing.above, BLOCK_SPACING);
    auto shaped = engine_.shaped(par, width_);
    HAlign a = par.align.value_or(align);
    bool first = true;
    for (const ShapedLine& line : shaped->lines) {
        if (!first)
            spacing(par.leading, LEADING);
        first = false;
        if (!fits(line.cap))
            next_region();
        add(std::make_shared<Frame>(engine_.line_frame(line, width_, a)), 0);
    }
    spacing(par.spacing.below, BLOCK_SPACING);
}

// Lays out all rows first, then places them one by one, repeating the header rows on every page
// that the body runs on to.
void FlowBuilder::push_grid(const Grid& g, HAlign align) {
    spacing(g.spacing.above, BLOCK_SPACING);
    auto plan = engine_.plan(g, width_);
    double x = x_for(g.align.value_or(align), width_, plan.width);
    std::vector<FramePtr> header, body;
    for (std::size_t i = 0; i < g.rows.size(); ++i) {
        // Header frames are shared pointers, so the repeated headers are the same frame drawn
        // again and not a new layout.
        auto f = std::make_shared<Frame>(engine_.row_frame(g, plan, g.rows[i]));
        (static_cast<int>(i) < g.header_rows ? header : body).push_back(f);
    }
    auto place_header = [&] {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (i > 0)
                spacing(g.row_gutter, LEADING);
            add(header[i], x);
        }
    };
    // Counts a gutter after every header row, the last one included, since a body row follows it:
    // two rows of 10 with gutters of 2 make 24. This is the room a repeated header takes from a
    // page.
    double header_h = 0;
    for (const auto& h : header)
        header_h += h->height + g.row_gutter;
    // A header never stays alone at the foot of a page.
    double lead = header_h + (body.empty() ? 0 : body.front()->height);
    if (!fits(lead))
        next_region();
    place_header();
    auto new_page = [&] {
        next_region();
        if (!header.empty()) {
            place_header();
            spacing(g.row_gutter, LEADING);
        }
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (i > 0 || !header.empty())
            spacing(g.row_gutter, LEADING);
        if (!fits(body[i]->height))
            new_page();
        // Compared with the room directly, as fits() accepts anything in an empty region. Without
        // a height limit there is no page to cut for.
        if (body[i]->height > avail() + EPS && std::isfinite(regions_.rest)) {
            // Taller than a whole page: cut rather than run off the page.
            auto pieces = engine_.row_pieces(g, plan, g.rows[i + header.size()], avail(),
                                             regions_.rest - header_h);
            for (std::size_t k = 0; k < pieces.size(); ++k) {
                // Each later piece needs the page it was cut for, header included, so it opens
                // that page without asking whether it fits.
                if (k > 0)
                    new_page();
                add(std::make_shared<Frame>(std::move(pieces[k])), x);
            }
            continue;
        }
        add(body[i], x);
    }
    spacing(g.spacing.below, BLOCK_SPACING);
}

void FlowBuilder::push_decorated(const Block& b, HAlign align) {
    double w = engine_.block_width(b, width_);
    double inner_w = w - b.inset.left - b.inset.right;
    double pad = b.inset.top + b.inset.bottom;
    HAlign pos = b.align.value_or(align);
    // The insets come off both heights because decorate() adds them to every part: a room of 100
    // with insets of 10 in all gives the body 90, and the decorated part is 100 again.
    auto lay = [&](double first) {
        FlowBuilder inner(engine_, inner_w, {first - pad, regions_.rest - pad});
        inner.push_flow(b.body, align);
        return inner.finish();
    };
    auto parts = lay(avail());
    if (parts.size() > 1 && parts.front().items.empty() && !empty()) {
        next_region();
        parts = lay(avail());
    }
    // Every part is decorated in full, with its own insets, background and border, and starts a
    // new region of this builder to match the break inside.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            next_region();
        auto f = std::make_shared<Frame>(engine_.decorate(b, std::move(parts[i]), w));
        add(f, x_for(pos, width_, w));
    }
}

// Turns the gathered entries into one frame and empties the list for the next region. Weak spacing
// at the end goes first, so it can't add to the height; strong spaces stay.
void FlowBuilder::close_region() {
    while (!entries_.empty() && !entries_.back().frame && entries_.back().weakness > 0) {
        entries_.pop_back();
    }
    double total = 0;
    for (const Entry& e : entries_) {
        if (!e.place)
            total += e.frame ? e.frame->height : e.amount;
    }
    // Placed items are aligned within the full region, so "bottom" means the foot of the page and
    // not the end of the text. Without a height limit the content's own height has to serve.
    double area_h = std::isfinite(height_) ? height_ : total;
    Frame out;
    out.width = width_;
    out.height = total;
    double y = 0;
    bool first = true;
    // Placed items keep their place in the drawing order, what comes later lies
    // over them, unless they ask to lie over everything.
    std::vector<Item> foreground;
    for (const Entry& e : entries_) {
        if (e.place) {
            const Place& p = *e.place;
            PageAnchor area{0, 0, width_, area_h};
            if (p.page && page_)
                area = *page_;
            double w = e.frame->width, h = e.frame->height;
            // For a page 600 wide with a left margin of 50, a centred item of 200 gets -50 + 200 =
            // 150 from the content edge, which is 200 from the page edge.
            double px = area.x + x_for(p.h, area.width, w) + p.dx;
            double py = area.y + p.dy;
            if (p.v == VAlign::Middle)
                py += (area.height - h) / 2;
            if (p.v == VAlign::Bottom)
                py += area.height - h;
            GroupItem item{px, py, e.frame, p.rotate * std::numbers::pi / 180, false, 0};
            (p.foreground ? foreground : out.items).push_back(item);
        } else if (e.frame) {
            // The region takes the baseline of its first frame, which is what inline rows align
            // by.
            if (first) {
                out.baseline = y + e.frame->baseline;
                first = false;
            }
            out.add(e.x, y, e.frame);
            y += e.frame->height;
        } else {
            y += e.amount;
        }
    }
    for (Item& item : foreground)
        out.items.push_back(std::move(item));
    done_.push_back(std::move(out));
    entries_.clear();
}

// Every span of a flow, with the text it is shaped with.
void collect_uses(const Flow& flow, std::vector<std::pair<std::string, const TextStyle*>>& out) {
    for (const Node& node : flow) {
        std::visit(
            [&out](const auto& n) {
                using T = std::decay_t<decltype(n)>;
                if constexpr (std::is_same_v<T, Par>) {
                    for (const Span& span : n.spans)
                        out.emplace_back(shaped_text(span), &span.style);
                } else if constexpr (std::is_same_v<T, Grid>) {
                    for (const GridRow& row : n.rows) {
                        for (const Flow& cell : row.cells)
                            collect_uses(cell, out);
                    }
                } else if constexpr (std::is_same_v<T, InlineRow>) {
                    collect_uses(n.items, out);
                } else if constexpr (requires { n.body; }) {
                    collect_uses(n.body, out);
                }
            },
            node.v);
    }
}

}  // namespace

// Gathers the text and style of each span in the body and in sample footers and hands them to the
// fonts in one request.
std::expected<void, std::string> provide_fonts(Fonts& fonts, const Flow& body,
                                               const FooterFn& footer) {
    std::vector<std::pair<std::string, const TextStyle*>> spans;
    collect_uses(body, spans);
    // The footers as a one-page and as a longer document, with every digit a
    // page number may take.
    const Flow footers[] = {footer(1, 1), footer(1, 2)};
    const std::size_t body_spans = spans.size();
    for (const Flow& foot : footers)
        collect_uses(foot, spans);
    const std::size_t footer_spans = spans.size();
    // The end is fixed beforehand because the loop appends to the list it reads. The style pointer
    // is copied out first, as growing the list may move its elements.
    for (std::size_t i = body_spans; i < footer_spans; ++i) {
        const TextStyle* style = spans[i].second;
        spans.emplace_back("0123456789", style);
    }
    std::vector<FontUse> uses;
    uses.reserve(spans.size());
    for (const auto& [text, style] : spans)
        uses.push_back({style->fonts, text});
    return fonts.provide(uses);
}

// The body is laid out completely before any footer is made, since each footer is told the total
// number of pages. An empty body still gives one page.
std::vector<Page> layout_document(Fonts& fonts, const Flow& body, const PageSetup& s,
                                  const FooterFn& footer) {
    Engine engine(fonts);
    ShapeCache::of(fonts).bound(KEPT_PARAGRAPHS);
    double content_w = s.width - s.left - s.right;
    double content_h = s.height - s.top - s.bottom;
    // Seen from the content area, the page begins at minus the margins. This lets a Place reach
    // the paper's edge although its region starts inside them.
    PageAnchor page{-s.left, -s.top, s.width, s.height};
    FlowBuilder flow(engine, content_w, {content_h, content_h}, page);
    flow.push_flow(body, HAlign::Left);
    auto regions = flow.finish();

    std::vector<Page> pages;
    int total = static_cast<int>(regions.size());
    for (int i = 0; i < total; ++i) {
        Page p;
        p.width = s.width;
        p.height = s.height;
        p.frame.width = s.width;
        p.frame.height = s.height;
        p.frame.add(s.left, s.top, std::make_shared<Frame>(std::move(regions[i])));
        // On a page 800 high with margins of 60 above and 50 below, the content is 690 high and
        // the footer starts at 60 + 690 + 15 = 765. It is laid out without a height limit, so it
        // is never broken.
        Flow foot = footer(i + 1, total);
        if (!foot.empty()) {
            auto f = std::make_shared<Frame>(engine.flow_frame(foot, content_w, HAlign::Left));
            // The footer hangs 30% of the bottom margin below the content area.
            p.frame.add(s.left, s.top + content_h + 0.3 * s.bottom, f);
        }
        pages.push_back(std::move(p));
    }
    return pages;
}

}  // namespace tv_pdf::engine
