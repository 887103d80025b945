#include "engine/decoders.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace tv_pdf::engine {
namespace {

// A PDF keeps a picture at most this fine: a print's resolution, twice over.
constexpr double PDF_PIXELS_PER_POINT = 600.0 / 72.0;

class Raster final : public Picture {
  public:
    explicit Raster(cairo_surface_t* s) : surface_(s) {}
    ~Raster() override {
        cairo_surface_destroy(surface_);
        if (fitted_ != nullptr)
            cairo_surface_destroy(fitted_);
    }
    double width() const override { return cairo_image_surface_get_width(surface_); }
    double height() const override { return cairo_image_surface_get_height(surface_); }
    void draw(cairo_t* cr, double w, double h) const override {
        std::lock_guard lock(drawing_);  // pages may be drawn on several threads
        cairo_surface_t* source = surface_;
        // A page in a vector format keeps every pixel it is given: a logo of 8000 x 5000
        // drawn 40 mm high cost seconds of compression in each PDF. There it gets the
        // pixels its drawn size can show; a screen's page resamples as it paints anyway.
        if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE)
            source = fitted(cr, w, h);
        cairo_scale(cr, w / cairo_image_surface_get_width(source),
                    h / cairo_image_surface_get_height(source));
        cairo_set_source_surface(cr, source, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
    }

  private:
    // The picture at the pixels `w` x `h` needs on the target, or itself when it has no more
    // than half again as many; kept for the next page at the same size.
    cairo_surface_t* fitted(cairo_t* cr, double w, double h) const {
        double device_w = w, device_h = h;
        cairo_user_to_device_distance(cr, &device_w, &device_h);
        const int need_w =
            std::max(1, static_cast<int>(std::ceil(std::abs(device_w) * PDF_PIXELS_PER_POINT)));
        const int need_h =
            std::max(1, static_cast<int>(std::ceil(std::abs(device_h) * PDF_PIXELS_PER_POINT)));
        if (width() <= need_w * 1.5 && height() <= need_h * 1.5)
            return surface_;
        if (fitted_ != nullptr && cairo_image_surface_get_width(fitted_) == need_w &&
            cairo_image_surface_get_height(fitted_) == need_h)
            return fitted_;
        cairo_surface_t* smaller =
            cairo_image_surface_create(cairo_image_surface_get_format(surface_), need_w, need_h);
        if (cairo_surface_status(smaller) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(smaller);
            return surface_;
        }
        cairo_t* scaling = cairo_create(smaller);
        cairo_scale(scaling, need_w / width(), need_h / height());
        cairo_set_source_surface(scaling, surface_, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(scaling), CAIRO_FILTER_GOOD);
        // Edges sampled past the picture stay its own: an opaque logo stays opaque.
        cairo_pattern_set_extend(cairo_get_source(scaling), CAIRO_EXTEND_PAD);
        cairo_set_operator(scaling, CAIRO_OPERATOR_SOURCE);
        cairo_paint(scaling);
        const bool drawn = cairo_status(scaling) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(scaling);
        if (!drawn) {
            cairo_surface_destroy(smaller);
            return surface_;
        }
        if (fitted_ != nullptr)
            cairo_surface_destroy(fitted_);
        fitted_ = smaller;
        return fitted_;
    }

    cairo_surface_t* surface_;
    mutable cairo_surface_t* fitted_ = nullptr;
    mutable std::mutex drawing_;
};

}  // namespace

std::shared_ptr<const Picture> raster_picture(cairo_surface_t* surface) {
    return std::make_shared<Raster>(surface);
}

}  // namespace tv_pdf::engine
