#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/color.hpp"
#include "engine/frame.hpp"

namespace tv_pdf::engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextStyle {
    std::string fonts;  // family list, most wanted first, comma-separated
    double size = 10;   // points
    int weight = 400;
    bool italic = false;
    Color color;
    double tracking = 0;  // extra space after each character, points
    bool upper = false;
};

// A piece of text in one style; '\n' is a forced line break.
struct Span {
    std::string text;
    TextStyle style;
};

struct Sides {
    double left = 0, top = 0, right = 0, bottom = 0;
    static Sides xy(double x, double y) { return {x, y, x, y}; }
    static Sides all(double v) { return {v, v, v, v}; }
};

struct Node;
using Flow = std::vector<Node>;

// Spacing that a paragraph or block keeps from its neighbours.
struct Spacing {
    double above = 0, below = 0;
};

struct Par {
    std::vector<Span> spans;
    std::optional<HAlign> align;  // none: the surrounding alignment
    double leading = 6;           // between the baseline of one line and the top of the next
    Spacing spacing;
    std::string lang;
    bool keep_with_next = false;  // a heading: moves on with the first line of what follows

    struct Shaped;
    mutable std::shared_ptr<const Shaped> natural;  // the unwrapped shaping, made once
};

struct Space {
    double amount = 0;
    bool weak = false;
};

struct Block {
    Flow body;
    std::optional<Color> fill;
    Stroke stroke;
    double radius = 0;
    Sides inset, outset;               // outset grows only the fill and stroke
    std::optional<double> width;       // points
    std::optional<double> width_frac;  // of the available width
    bool fit = false;                  // as wide as the content (an inline box)
    bool breakable = true;
    bool clip = false;
    std::optional<HAlign> align;  // where the block sits; none: the surrounding alignment
    Spacing spacing;
};

struct Track {
    enum Kind { Auto, Fr, Fixed } kind = Auto;
    double value = 1;
    static Track automatic() { return {Auto, 0}; }
    static Track fr(double share = 1) { return {Fr, share}; }
    static Track fixed(double pt) { return {Fixed, pt}; }
};

struct GridRow {
    std::vector<Flow> cells;
    std::optional<Color> fill;
    Stroke rule_below;
};

struct Grid {
    std::vector<Track> columns;
    std::vector<HAlign> column_align;  // per column; missing: left
    VAlign valign = VAlign::Top;
    double column_gutter = 0, row_gutter = 0;
    Sides cell_inset;
    std::vector<GridRow> rows;
    int header_rows = 0;  // repeated at the top of every page the grid reaches
    std::optional<HAlign> align;
    Spacing spacing;
};

struct Rule {
    Stroke stroke;
    Spacing spacing;
};

struct Image {
    std::shared_ptr<const Picture> picture;
    double height = 0;
    Spacing spacing;
};

struct Shape {
    enum Kind { Rect, Circle } kind = Rect;
    double width = 0, height = 0;  // a circle's is its diameter
    Color fill;
};

// Drawn at a position relative to the content area (or the page), taking no room in the flow.
struct Place {
    bool page = false;
    HAlign h = HAlign::Left;
    VAlign v = VAlign::Top;
    double dx = 0, dy = 0;
    double rotate = 0;        // degrees, about the centre
    bool foreground = false;  // drawn over everything else of its page instead of in order
    Flow body;
};

// Sets the alignment of everything inside.
struct Align {
    HAlign h = HAlign::Left;
    Flow body;
};

// Items side by side on one shared baseline, as boxes in a line of text.
struct InlineRow {
    Flow items;
    double gap = 0;
    Spacing spacing;
};

struct Node {
    std::variant<Par, Space, Block, Grid, Rule, Image, Shape, Place, Align, InlineRow> v;
};

}  // namespace tv_pdf::engine
