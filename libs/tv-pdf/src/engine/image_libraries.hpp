#pragma once

// gdk-pixbuf and librsvg, loaded the first time a logo is decoded: with GIO,
// libxml2 and the image codecs behind them they would cost every process
// their loading at start, also one that never draws a picture.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

namespace tv_pdf::engine {

// The gdk-pixbuf functions the decoders call. Without the library no loader
// is made, and a pixel buffer, which only a loader gives, never exists.
struct PixbufFunctions {
    decltype(&::gdk_pixbuf_loader_new_with_type) loader_new_with_type;
    decltype(&::gdk_pixbuf_loader_write) loader_write;
    decltype(&::gdk_pixbuf_loader_close) loader_close;
    decltype(&::gdk_pixbuf_loader_get_pixbuf) loader_get_pixbuf;
    decltype(&::gdk_pixbuf_get_colorspace) get_colorspace;
    decltype(&::gdk_pixbuf_get_bits_per_sample) get_bits_per_sample;
    decltype(&::gdk_pixbuf_get_n_channels) get_n_channels;
    decltype(&::gdk_pixbuf_get_has_alpha) get_has_alpha;
    decltype(&::gdk_pixbuf_get_width) get_width;
    decltype(&::gdk_pixbuf_get_height) get_height;
    decltype(&::gdk_pixbuf_get_rowstride) get_rowstride;
    decltype(&::gdk_pixbuf_read_pixels) read_pixels;
};

// The librsvg functions the decoders call. Without the library no handle is
// made, and nothing else can be reached.
struct SvgFunctions {
    decltype(&::rsvg_handle_new_from_data) handle_new_from_data;
    decltype(&::rsvg_handle_get_intrinsic_size_in_pixels) handle_get_intrinsic_size_in_pixels;
    decltype(&::rsvg_handle_get_intrinsic_dimensions) handle_get_intrinsic_dimensions;
    decltype(&::rsvg_handle_render_document) handle_render_document;
};

// Each loads its library on the first call.
[[nodiscard]] const PixbufFunctions& libgdk_pixbuf();
[[nodiscard]] const SvgFunctions& librsvg();

}  // namespace tv_pdf::engine
