#pragma once

#include <cairo.h>

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/color.hpp"

namespace tv_pdf::engine {

struct Stroke {
    double width = 0;  // 0: no stroke
    Color color;
    explicit operator bool() const { return width > 0; }
};

// A shaped run of glyphs of one font and colour. Everything needed to draw it
// is plain Cairo state, so drawing never touches Pango and may run outside the
// render lock.
struct GlyphRun {
    std::shared_ptr<cairo_scaled_font_t> font;
    Color color;
    std::vector<cairo_glyph_t> glyphs;  // positions relative to the run's origin (baseline)
    std::string text;                   // the source text, for the PDF's text layer
};

// A decoded logo: a raster surface, or a vector handle drawn at full precision.
struct Picture {
    virtual ~Picture() = default;
    virtual double width() const = 0;  // intrinsic size, only the ratio matters
    virtual double height() const = 0;
    virtual void draw(cairo_t* cr, double w, double h) const = 0;
};

struct Frame;

struct TextItem {
    double x = 0, y = 0;  // baseline origin
    std::shared_ptr<const GlyphRun> run;
};

struct RectItem {
    double x = 0, y = 0, w = 0, h = 0;
    std::optional<Color> fill;
    Stroke stroke;
    double radius = 0;
};

struct CircleItem {
    double cx = 0, cy = 0, r = 0;
    Color fill;
};

struct LineItem {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Stroke stroke;
};

struct PictureItem {
    double x = 0, y = 0, w = 0, h = 0;
    std::shared_ptr<const Picture> picture;
};

struct GroupItem {
    double x = 0, y = 0;
    std::shared_ptr<const Frame> frame;
    double rotate = 0;  // radians, about the frame's centre
    bool clip = false;
    double clip_radius = 0;
};

using Item = std::variant<TextItem, RectItem, CircleItem, LineItem, PictureItem, GroupItem>;

struct Frame {
    double width = 0, height = 0;
    double baseline = 0;  // of the first line, from the top
    std::vector<Item> items;

    void add(double x, double y, std::shared_ptr<const Frame> child) {
        items.push_back(GroupItem{x, y, std::move(child), 0, false, 0});
    }
};

struct Page {
    double width = 0, height = 0;
    Frame frame;
};

}  // namespace tv_pdf::engine
