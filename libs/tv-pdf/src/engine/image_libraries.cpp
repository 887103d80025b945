/*
 * Builds two tables of library function pointers, one for gdk-pixbuf and one for librsvg, that the
 * decoders call through. Each table sits in a function-local static, so the first call fills it
 * and later calls return the same one; C++ runs that initialiser once even when several threads
 * arrive together. Functions that can be reached without a library carry a fallback that reports
 * failure, and the others need an object which only those can give.
 */
#include "engine/image_libraries.hpp"

#include "tv_core/shared_library.hpp"

namespace tv_pdf::engine {

// The fallbacks leave the GError untouched, so a caller has to judge failure by the null or FALSE
// it gets back and may find no error to read.
const PixbufFunctions& libgdk_pixbuf() {
    static const PixbufFunctions functions = [] {
        tv_core::SharedLibrary gdk("libgdk_pixbuf-2.0.so.0");
        return PixbufFunctions{
            .loader_new_with_type = TV_SHARED_FUNCTION(
                gdk, gdk_pixbuf_loader_new_with_type,
                [](const char*, GError**) -> GdkPixbufLoader* { return nullptr; }),
            .loader_write = TV_SHARED_FUNCTION(
                gdk, gdk_pixbuf_loader_write,
                [](GdkPixbufLoader*, const guchar*, gsize, GError**) -> gboolean { return FALSE; }),
            .loader_close =
                TV_SHARED_FUNCTION(gdk, gdk_pixbuf_loader_close,
                                   [](GdkPixbufLoader*, GError**) -> gboolean { return FALSE; }),
            .loader_get_pixbuf =
                TV_SHARED_FUNCTION(gdk, gdk_pixbuf_loader_get_pixbuf,
                                   [](GdkPixbufLoader*) -> GdkPixbuf* { return nullptr; }),
            .get_colorspace = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_get_colorspace),
            .get_bits_per_sample = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_get_bits_per_sample),
            .get_n_channels = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_get_n_channels),
            .get_has_alpha = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_get_has_alpha),
            .get_width = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_get_width),
            .get_height = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_get_height),
            .get_rowstride = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_get_rowstride),
            .read_pixels = TV_SHARED_FUNCTION(gdk, gdk_pixbuf_read_pixels),
        };
    }();
    return functions;
}

// Only the constructor has a fallback: its null handle must end the decoding, since the other
// three functions all work on a handle.
const SvgFunctions& librsvg() {
    static const SvgFunctions functions = [] {
        tv_core::SharedLibrary svg("librsvg-2.so.2");
        return SvgFunctions{
            .handle_new_from_data = TV_SHARED_FUNCTION(
                svg, rsvg_handle_new_from_data,
                [](const guint8*, gsize, GError**) -> RsvgHandle* { return nullptr; }),
            .handle_get_intrinsic_size_in_pixels =
                TV_SHARED_FUNCTION(svg, rsvg_handle_get_intrinsic_size_in_pixels),
            .handle_get_intrinsic_dimensions =
                TV_SHARED_FUNCTION(svg, rsvg_handle_get_intrinsic_dimensions),
            .handle_render_document = TV_SHARED_FUNCTION(svg, rsvg_handle_render_document),
        };
    }();
    return functions;
}

}  // namespace tv_pdf::engine
