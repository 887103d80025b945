// Writes PNG pages of a sample invoice and statement in every theme, with and
// without a logo, so the layouts can be looked at.
//   render_samples OUT_DIR

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sample_data.hpp"
#include "tv_pdf/render.hpp"

namespace {

// Draws a disc and a bar on a transparent 300 by 100 image and returns it encoded as PNG, all in
// memory.
std::string png_logo() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 100);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0.86, 0.15, 0.15);
    // Angles are in radians, so 0 to 6.2832 is a full circle.
    cairo_arc(cr, 50, 50, 45, 0, 6.2832);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
    cairo_rectangle(cr, 110, 30, 180, 40);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string out;
    cairo_surface_write_to_png_stream(
        s,
        [](void* c, const unsigned char* d, unsigned n) {
            // Cairo hands over the PNG in pieces, so each is appended. The lambda captures
            // nothing, as it must convert to a C function pointer; the string arrives through the
            // closure argument.
            static_cast<std::string*>(c)->append(reinterpret_cast<const char*>(d), n);
            return CAIRO_STATUS_SUCCESS;
        },
        &out);
    cairo_surface_destroy(s);
    return out;
}

}  // namespace

// Exits with 2 on wrong usage, 1 when at least one job failed to render and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_samples OUT_DIR\n");
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Both logos are made once and must outlive the jobs, which only point to them.
    std::string png = png_logo();
    std::string svg = tv_pdf::samples::svg_logo();
    int failures = 0;
    for (const auto& preset : tv_pdf::THEME_PRESETS) {
        tv_pdf::ThemeConfig cfg;
        cfg.theme = preset.id;
        cfg.primary = preset.primary;
        cfg.accent = preset.accent;
        cfg.font = preset.font;
        cfg.heading_font = preset.heading_font;
        struct Job {
            const char* name;
            nlohmann::json data;
            const std::string* logo;
        };
        // The PNG logo goes on an invoice and the SVG one on a statement, so each preset is drawn
        // with both image formats.
        const Job jobs[] = {
            {"invoice", tv_pdf::samples::invoice(5), nullptr},
            {"invoice-logo", tv_pdf::samples::invoice(5), &png},
            {"invoice-long", tv_pdf::samples::invoice(26), nullptr},
            {"statement", tv_pdf::samples::statement(10), nullptr},
            {"statement-logo", tv_pdf::samples::statement(10), &svg},
        };
        for (const auto& job : jobs) {
            // Stays empty for a job without a logo.
            std::span<const std::uint8_t> logo;
            if (job.logo) {
                logo = {reinterpret_cast<const std::uint8_t*>(job.logo->data()), job.logo->size()};
            }
            auto pages = tv_pdf::render_png_pages(job.data, cfg, logo, 20, 1.6f);
            if (!pages) {
                std::fprintf(stderr, "%s %s: %s\n", std::string(preset.id).c_str(), job.name,
                             pages.error().message.c_str());
                // A failed job is counted and skipped, so the other samples are still written.
                ++failures;
                continue;
            }
            for (std::size_t i = 0; i < pages->size(); ++i) {
                // Pages are numbered from 1, as in "classic-invoice-logo-1.png".
                auto path = dir / (std::string(preset.id) + "-" + job.name + "-" +
                                   std::to_string(i + 1) + ".png");
                // The stream is a temporary, so the file is flushed and closed at the end of this
                // statement.
                std::ofstream(path, std::ios::binary)
                    .write(reinterpret_cast<const char*>((*pages)[i].data()),
                           static_cast<std::streamsize>((*pages)[i].size()));
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
