/*
 * Decodes a compressed picture held in memory through gdk-pixbuf and copies it into a cairo ARGB32
 * surface. The loader takes all the bytes in one write, while a signal handler records how far
 * down the decoded rows have reached. Once the loader is closed, the pixel buffer's layout and
 * that row count are checked before any pixel is copied. The loader owns the pixel buffer, so it
 * is released only after the last read.
 */
#include "engine/decoders.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/image_libraries.hpp"

namespace tv_pdf::engine {
namespace {

const char* loader_type(LogoKind kind) {
    switch (kind) {
        case LogoKind::png:
            return "png";
        case LogoKind::jpeg:
            return "jpeg";
        case LogoKind::gif:
            return "gif";
        case LogoKind::webp:
            return "webp";
        case LogoKind::svg:
            break;
    }
    return nullptr;
}

// The lowest row any update reached: a picture whose data ends early is not one.
void note_rows(GdkPixbufLoader*, int, int y, int, int height, gpointer bottom) {
    // Updates can revisit higher rows, as interlaced passes do: after one ending at row 40, one
    // ending at row 10 leaves 40.
    int* reached = static_cast<int*>(bottom);
    *reached = std::max(*reached, y + height);
}

// The pixel buffer must be what its header said before a byte of it is read;
// `rows_needed` is how far the updates must have reached.
bool usable(GdkPixbuf* pixbuf, int rows_written, int rows_needed) {
    const PixbufFunctions& gdk = libgdk_pixbuf();
    if (pixbuf == nullptr || gdk.get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk.get_bits_per_sample(pixbuf) != 8)
        return false;
    const int w = gdk.get_width(pixbuf), h = gdk.get_height(pixbuf);
    const int channels = gdk.get_n_channels(pixbuf);
    const bool alpha = gdk.get_has_alpha(pixbuf);
    // The need is capped at the height: 500 rows asked of a 300-row picture means all 300. Rows
    // may be padded, so the stride may exceed the pixel bytes.
    return w > 0 && h > 0 && within_bounds(w, h) && rows_written >= std::min(rows_needed, h) &&
           channels == (alpha ? 4 : 3) && gdk.get_rowstride(pixbuf) >= w * channels &&
           gdk.read_pixels(pixbuf) != nullptr;
}

}  // namespace

PictureResult decode_pixbuf(std::span<const unsigned char> bytes, LogoKind kind, int rows_needed) {
    const PixbufFunctions& gdk = libgdk_pixbuf();
    GdkPixbufLoader* loader = gdk.loader_new_with_type(loader_type(kind), nullptr);
    if (loader == nullptr)
        return std::unexpected(LogoProblem::not_an_image);
    int rows_written = 0;
    // Connected before the write, since the signal fires while bytes are being decoded.
    g_signal_connect(loader, "area-updated", G_CALLBACK(note_rows), &rows_written);
    bool ok = gdk.loader_write(loader, bytes.data(), bytes.size(), nullptr);
    // Closing also ends a loader that failed; only a clean close gives a picture.
    ok = gdk.loader_close(loader, nullptr) && ok;
    GdkPixbuf* pixbuf = ok ? gdk.loader_get_pixbuf(loader) : nullptr;
    if (!usable(pixbuf, rows_written, rows_needed)) {
        g_object_unref(loader);
        return std::unexpected(LogoProblem::not_an_image);
    }
    int w = gdk.get_width(pixbuf), h = gdk.get_height(pixbuf);
    int channels = gdk.get_n_channels(pixbuf);
    int stride = gdk.get_rowstride(pixbuf);
    bool alpha = gdk.get_has_alpha(pixbuf);
    const guchar* src = gdk.read_pixels(pixbuf);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* dst =
        cairo_surface_status(s) == CAIRO_STATUS_SUCCESS ? cairo_image_surface_get_data(s) : nullptr;
    if (dst == nullptr) {
        cairo_surface_destroy(s);
        g_object_unref(loader);
        return std::unexpected(LogoProblem::too_large);
    }
    cairo_surface_flush(s);
    int dstride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Source and target rows have separate strides; the widening keeps the offset from
        // overflowing an int.
        const guchar* p = src + static_cast<std::ptrdiff_t>(y) * stride;
        auto* q = reinterpret_cast<uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dstride);
        for (int x = 0; x < w; ++x, p += channels) {
            uint32_t a = alpha ? p[3] : 255;
            // Cairo wants colour premultiplied by alpha, here rounded to nearest: 200 at alpha 128
            // gives 25727 / 255 = 100, and alpha 255 leaves the colour unchanged.
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            q[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    // Cairo must be told of pixels written behind its back, or it may use stale ones.
    cairo_surface_mark_dirty(s);
    g_object_unref(loader);
    return raster_picture(s);
}

}  // namespace tv_pdf::engine
