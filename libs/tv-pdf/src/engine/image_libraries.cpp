// gdk-pixbuf and librsvg, loaded the first time a logo is decoded: with GIO,
// libxml2 and the image codecs behind them they would cost every process
// their loading at start, also one that never draws a picture. Each function
// forwards to the library's own.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include "tv_core/shared_library.hpp"

namespace {

tv_core::SharedLibrary& pixbuf_library() {
    static tv_core::SharedLibrary library("libgdk_pixbuf-2.0.so.0");
    return library;
}

tv_core::SharedLibrary& svg_library() {
    static tv_core::SharedLibrary library("librsvg-2.so.2");
    return library;
}

#define TV_PIXBUF_FORWARD(name) \
    static auto* const real = pixbuf_library().function<decltype(::name)>(#name)
#define TV_SVG_FORWARD(name) \
    static auto* const real = svg_library().function<decltype(::name)>(#name)

}  // namespace

extern "C" {

GdkPixbufLoader* gdk_pixbuf_loader_new_with_type(const char* image_type, GError** error) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_loader_new_with_type);
    return real != nullptr ? real(image_type, error) : nullptr;
}

gboolean gdk_pixbuf_loader_write(GdkPixbufLoader* loader, const guchar* buf, gsize count,
                                 GError** error) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_loader_write);
    return real != nullptr ? real(loader, buf, count, error) : FALSE;
}

gboolean gdk_pixbuf_loader_close(GdkPixbufLoader* loader, GError** error) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_loader_close);
    return real != nullptr ? real(loader, error) : FALSE;
}

GdkPixbuf* gdk_pixbuf_loader_get_pixbuf(GdkPixbufLoader* loader) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_loader_get_pixbuf);
    return real != nullptr ? real(loader) : nullptr;
}

// A pixel buffer exists only once the library is loaded: these cannot be reached without it.
GdkColorspace gdk_pixbuf_get_colorspace(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_get_colorspace);
    return real(pixbuf);
}

int gdk_pixbuf_get_bits_per_sample(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_get_bits_per_sample);
    return real(pixbuf);
}

int gdk_pixbuf_get_n_channels(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_get_n_channels);
    return real(pixbuf);
}

gboolean gdk_pixbuf_get_has_alpha(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_get_has_alpha);
    return real(pixbuf);
}

int gdk_pixbuf_get_width(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_get_width);
    return real(pixbuf);
}

int gdk_pixbuf_get_height(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_get_height);
    return real(pixbuf);
}

int gdk_pixbuf_get_rowstride(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_get_rowstride);
    return real(pixbuf);
}

const guint8* gdk_pixbuf_read_pixels(const GdkPixbuf* pixbuf) {
    TV_PIXBUF_FORWARD(gdk_pixbuf_read_pixels);
    return real(pixbuf);
}

RsvgHandle* rsvg_handle_new_from_data(const guint8* data, gsize data_len, GError** error) {
    TV_SVG_FORWARD(rsvg_handle_new_from_data);
    return real != nullptr ? real(data, data_len, error) : nullptr;
}

gboolean rsvg_handle_get_intrinsic_size_in_pixels(RsvgHandle* handle, gdouble* out_width,
                                                  gdouble* out_height) {
    TV_SVG_FORWARD(rsvg_handle_get_intrinsic_size_in_pixels);
    return real(handle, out_width, out_height);
}

void rsvg_handle_get_intrinsic_dimensions(RsvgHandle* handle, gboolean* out_has_width,
                                          RsvgLength* out_width, gboolean* out_has_height,
                                          RsvgLength* out_height, gboolean* out_has_viewbox,
                                          RsvgRectangle* out_viewbox) {
    TV_SVG_FORWARD(rsvg_handle_get_intrinsic_dimensions);
    real(handle, out_has_width, out_width, out_has_height, out_height, out_has_viewbox,
         out_viewbox);
}

gboolean rsvg_handle_render_document(RsvgHandle* handle, cairo_t* cr, const RsvgRectangle* viewport,
                                     GError** error) {
    TV_SVG_FORWARD(rsvg_handle_render_document);
    return real(handle, cr, viewport, error);
}

}  // extern "C"
