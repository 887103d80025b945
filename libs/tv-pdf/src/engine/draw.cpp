/*
 * Draws laid-out pages with cairo, either all of them into one PDF or a single one into pixels,
 * which are handed back or encoded as a PNG. Each way goes through draw_frame, which paints a
 * frame's items in list order, later ones over earlier ones, and comes back to itself through
 * draw_item for nested groups. An item leaves the transform and clip as it found them, so that
 * none shifts the next. Cairo's failures are returned as its status text.
 */
#include "engine/draw.hpp"

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "engine/png.hpp"
#include "tv_core/try.hpp"

namespace tv_pdf::engine {
namespace {

void set_color(cairo_t* cr, Color c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

void rounded_rect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // The radius is held to half the shorter side, or opposite corners would overlap: a box of 40
    // by 10 with radius 8 gets 5.
    r = std::min({r, w / 2, h / 2});
    if (r <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    constexpr double pi = std::numbers::pi;
    // Starts without a current point, so that no line is drawn from an earlier one to the first
    // arc. The arcs run clockwise from the top right corner, and cairo joins them with the
    // straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void draw_text(cairo_t* cr, const TextItem& t) {
    const GlyphRun& run = *t.run;
    cairo_scaled_font_t* sf = run.font.get();
    // Face, matrix and options are copied over one by one instead of setting the scaled font
    // itself, so that the glyphs follow the transform in force, such as the scale of a page image.
    cairo_set_font_face(cr, cairo_scaled_font_get_font_face(sf));
    cairo_matrix_t m;
    cairo_scaled_font_get_font_matrix(sf, &m);
    cairo_set_font_matrix(cr, &m);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_scaled_font_get_font_options(sf, options);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    set_color(cr, run.color);
    cairo_save(cr);
    // Glyph positions count from the run's own origin, so moving the origin places the run without
    // changing its glyphs.
    cairo_translate(cr, t.x, t.y);
    // One cluster for the whole run keeps the source text in the PDF's text layer.
    cairo_text_cluster_t cluster{static_cast<int>(run.text.size()),
                                 static_cast<int>(run.glyphs.size())};
    if (!run.text.empty()) {
        cairo_show_text_glyphs(cr, run.text.data(), static_cast<int>(run.text.size()),
                               run.glyphs.data(), static_cast<int>(run.glyphs.size()), &cluster, 1,
                               static_cast<cairo_text_cluster_flags_t>(0));
    } else {
        cairo_show_glyphs(cr, run.glyphs.data(), static_cast<int>(run.glyphs.size()));
    }
    cairo_restore(cr);
}

// Declared ahead because draw_item and draw_frame call each other for groups.
void draw_frame(cairo_t* cr, const Frame& frame);

void draw_item(cairo_t* cr, const Item& item) {
    std::visit(
        [&](const auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, TextItem>) {
                draw_text(cr, i);
            } else if constexpr (std::is_same_v<T, RectItem>) {
                rounded_rect(cr, i.x, i.y, i.w, i.h, i.radius);
                if (i.fill) {
                    set_color(cr, *i.fill);
                    if (i.stroke) {
                        // Filling normally uses up the path; it is kept here for the stroke, which
                        // is drawn second so that the fill does not cover its inner half.
                        cairo_fill_preserve(cr);
                    } else {
                        cairo_fill(cr);
                    }
                }
                if (i.stroke) {
                    set_color(cr, i.stroke.color);
                    cairo_set_line_width(cr, i.stroke.width);
                    cairo_stroke(cr);
                }
                // With neither fill nor stroke the path would still be there and would join the
                // next item's shape.
                cairo_new_path(cr);
            } else if constexpr (std::is_same_v<T, CircleItem>) {
                cairo_new_sub_path(cr);
                cairo_arc(cr, i.cx, i.cy, i.r, 0, 2 * std::numbers::pi);
                set_color(cr, i.fill);
                cairo_fill(cr);
            } else if constexpr (std::is_same_v<T, LineItem>) {
                cairo_move_to(cr, i.x1, i.y1);
                cairo_line_to(cr, i.x2, i.y2);
                set_color(cr, i.stroke.color);
                cairo_set_line_width(cr, i.stroke.width);
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                cairo_stroke(cr);
            } else if constexpr (std::is_same_v<T, PictureItem>) {
                cairo_save(cr);
                cairo_translate(cr, i.x, i.y);
                i.picture->draw(cr, i.w, i.h);
                cairo_restore(cr);
            } else if constexpr (std::is_same_v<T, GroupItem>) {
                cairo_save(cr);
                cairo_translate(cr, i.x, i.y);
                // The origin moves to the frame's centre, turns, and moves back, so a frame of 200
                // by 100 turns about (100, 50). cairo_rotate takes radians, so the angle here is
                // not in degrees as it is in Place.
                if (i.rotate != 0) {
                    double cx = i.frame->width / 2, cy = i.frame->height / 2;
                    cairo_translate(cr, cx, cy);
                    cairo_rotate(cr, i.rotate);
                    cairo_translate(cr, -cx, -cy);
                }
                // Set after the rotation, so the clip turns with the frame. The restore below
                // lifts it again, which cairo offers no narrower way to do for one group.
                if (i.clip) {
                    rounded_rect(cr, 0, 0, i.frame->width, i.frame->height, i.clip_radius);
                    cairo_clip(cr);
                }
                draw_frame(cr, *i.frame);
                cairo_restore(cr);
            }
        },
        item);
}

void draw_frame(cairo_t* cr, const Frame& frame) {
    for (const Item& item : frame.items)
        draw_item(cr, item);
}

// Cairo calls this repeatedly as the PDF grows. `closure` is the output string, which has to stay
// alive until the surface is finished.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::expected<std::string, std::string> write_pdf(const std::vector<Page>& pages) {
    std::string out;
    // The surface needs some size at creation, so a fixed one is used when there are no pages;
    // otherwise the loop sets the size again for each page.
    double w = pages.empty() ? 595.2756 : pages.front().width;
    double h = pages.empty() ? 841.8898 : pages.front().height;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &out, w, h);
    // No creation date: the same document gives the same bytes.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, "");
    cairo_t* cr = cairo_create(surface);
    for (const Page& page : pages) {
        // The size has to be set before anything is drawn on the page, and it allows pages of
        // different sizes in one file.
        cairo_pdf_surface_set_size(surface, page.width, page.height);
        draw_frame(cr, page.frame);
        cairo_show_page(cr);
    }
    // Errors stick to a cairo context, so one look after the loop finds a failure from any page.
    // It has to be read before the context is destroyed.
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF to `out`, which is incomplete until then. The surface's
    // status is read afterwards to catch a failure in that last step, unless drawing had already
    // failed.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(cairo_status_to_string(status));
    return out;
}

namespace {

// Paints the page on white over whatever the surface held.
std::expected<Canvas, std::string> drawn(Canvas canvas, const Page& page, double scale) {
    // Cairo reports a failed creation through a surface in an error state, so this is checked
    // before drawing starts.
    cairo_status_t status = cairo_surface_status(canvas.get());
    if (status == CAIRO_STATUS_SUCCESS) {
        cairo_t* cr = cairo_create(canvas.get());
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        // `scale` is pixels per page unit: at 2, a page 600 wide needs 1200 pixels. The image size
        // comes from the caller, and whatever falls outside it is cut off.
        cairo_scale(cr, scale, scale);
        draw_frame(cr, page.frame);
        status = cairo_status(cr);
        cairo_destroy(cr);
        // Makes sure that all drawing has reached the memory before the pixels are read directly.
        cairo_surface_flush(canvas.get());
    }
    if (status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(cairo_status_to_string(status));
    return canvas;
}

// The pixels of the last page this thread drew, kept for its next: a fresh
// page's few MiB cost more in page faults than drawing it does. A pool
// thread keeps one page's worth.
unsigned char* page_pixels(std::size_t size) {
    thread_local std::unique_ptr<unsigned char[]> pixels;
    thread_local std::size_t held = 0;
    // The buffer only grows, and a smaller page uses the front of a larger one. Old pixels are
    // still in it, which is why `drawn` paints white first.
    if (held < size) {
        pixels.reset();
        pixels = std::make_unique_for_overwrite<unsigned char[]>(size);
        held = size;
    }
    return pixels.get();
}

}  // namespace

std::expected<Canvas, std::string> draw_page_image(const Page& page, int width, int height,
                                                   double scale) {
    // Cairo allocates these pixels itself, so the canvas may be kept after later pages are drawn,
    // unlike one laid on page_pixels.
    return drawn(Canvas(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), page,
                 scale);
}

std::expected<std::string, std::string> write_png(const Page& page, int width, int height,
                                                  double scale) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    // Checked before the casts below, where a negative number would turn into a huge size. Cairo
    // gives a negative stride for a width it cannot handle.
    if (stride < 0 || width <= 0 || height <= 0)
        return std::unexpected(cairo_status_to_string(CAIRO_STATUS_INVALID_SIZE));
    // Widened before multiplying, so the product is not limited to the range of int. At four bytes
    // per pixel, 100 by 50 gives a stride of 400 and 20000 bytes.
    unsigned char* pixels =
        page_pixels(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    // The canvas only borrows the thread's buffer, which the next call on this thread overwrites,
    // so it is encoded here and never handed out.
    const Canvas canvas = TV_TRY(drawn(Canvas(cairo_image_surface_create_for_data(
                                           pixels, CAIRO_FORMAT_ARGB32, width, height, stride)),
                                       page, scale));
    return encode_png(canvas.get());
}

}  // namespace tv_pdf::engine
