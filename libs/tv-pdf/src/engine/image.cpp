#include "engine/image.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>

namespace tv_pdf::engine {
namespace {

class Raster final : public Picture {
  public:
    explicit Raster(cairo_surface_t* s) : surface_(s) {}
    ~Raster() override { cairo_surface_destroy(surface_); }
    double width() const override { return cairo_image_surface_get_width(surface_); }
    double height() const override { return cairo_image_surface_get_height(surface_); }
    void draw(cairo_t* cr, double w, double h) const override {
        cairo_scale(cr, w / width(), h / height());
        cairo_set_source_surface(cr, surface_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
    }

  private:
    cairo_surface_t* surface_;
};

class Vector final : public Picture {
  public:
    Vector(RsvgHandle* h, double w, double hgt) : handle_(h), w_(w), h_(hgt) {}
    ~Vector() override { g_object_unref(handle_); }
    double width() const override { return w_; }
    double height() const override { return h_; }
    void draw(cairo_t* cr, double w, double h) const override {
        RsvgRectangle viewport{0, 0, w, h};
        rsvg_handle_render_document(handle_, cr, &viewport, nullptr);
    }

  private:
    RsvgHandle* handle_;
    double w_, h_;
};

bool looks_like_svg(std::span<const unsigned char> bytes) {
    std::size_t i = 0;
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        i = 3;
    while (i < bytes.size() && std::isspace(bytes[i]))
        ++i;
    return i < bytes.size() && bytes[i] == '<';
}

std::string take_message(GError* error, const char* fallback) {
    std::string m = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return m;
}

[[nodiscard]] std::expected<std::shared_ptr<const Picture>, std::string> decode_svg(
    std::span<const unsigned char> bytes) {
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error);
    if (handle == nullptr)
        return std::unexpected(take_message(error, "unreadable SVG"));
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
        gboolean has_w, has_h, has_box;
        RsvgLength lw, lh;
        RsvgRectangle box;
        rsvg_handle_get_intrinsic_dimensions(handle, &has_w, &lw, &has_h, &lh, &has_box, &box);
        if (has_box && box.width > 0 && box.height > 0) {
            w = box.width;
            h = box.height;
        } else {
            w = h = 100;  // no size at all: draw it square
        }
    }
    return std::make_shared<Vector>(handle, w, h);
}

[[nodiscard]] std::expected<std::shared_ptr<const Picture>, std::string> decode_raster(
    std::span<const unsigned char> bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error);
    if (ok) {
        ok = gdk_pixbuf_loader_close(loader, &error);
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr) {
        g_object_unref(loader);
        return std::unexpected(take_message(error, "unknown image format"));
    }
    if (error)
        g_error_free(error);
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf);
    int stride = gdk_pixbuf_get_rowstride(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* src = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    int dstride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        const guchar* p = src + y * stride;
        auto* q = reinterpret_cast<uint32_t*>(dst + y * dstride);
        for (int x = 0; x < w; ++x, p += channels) {
            uint32_t a = alpha ? p[3] : 255;
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            q[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(s);
    g_object_unref(loader);
    return std::make_shared<Raster>(s);
}

}  // namespace

std::expected<std::shared_ptr<const Picture>, std::string> decode_picture(
    std::span<const unsigned char> bytes) {
    if (bytes.empty())
        return std::unexpected("empty image");
    if (looks_like_svg(bytes))
        return decode_svg(bytes);
    return decode_raster(bytes);
}

}  // namespace tv_pdf::engine
