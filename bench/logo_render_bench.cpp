// A one-page invoice drawn with each kind of logo a business may set, at the
// largest the logo bounds allow: time per render and the process's peak
// memory while the benchmark ran (its high-water mark is reset before each).
// An SVG is first drawn in a process of its own: the check of a new file pays
// that, and its peak memory is the children's.
#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <webp/encode.h>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "picture_fixtures.hpp"
#include "png_fixture.hpp"
#include "sample_data.hpp"
#include "smoke.hpp"
#include "tv_core/base64.hpp"
#include "tv_pdf/logo.hpp"
#include "tv_pdf/render.hpp"

namespace {

constexpr int WIDTH = 8000, HEIGHT = 5000;  // MAX_LOGO_PIXELS, MAX_LOGO_SIDE wide
static_assert(std::uint64_t{WIDTH} * HEIGHT == tv_pdf::MAX_LOGO_PIXELS);

std::string jpeg_logo() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, WIDTH, HEIGHT);
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    std::string out;
    if (gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "50",
                                  nullptr))
        out.assign(buffer, size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return out;
}

std::string webp_logo() {
    std::string rgb(std::size_t{WIDTH} * HEIGHT * 3, '\x40');
    std::uint8_t* out = nullptr;
    const std::size_t size = WebPEncodeLosslessRGB(
        reinterpret_cast<const std::uint8_t*>(rgb.data()), WIDTH, HEIGHT, WIDTH * 3, &out);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    WebPFree(out);
    return bytes;
}

std::string corpus_file(const char* name) {
    std::ifstream in(std::string(TV_IMAGE_CORPUS) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every pixel a logo may have, in a picture the SVG embeds and librsvg decodes as it draws.
std::string svg_logo() {
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="800" height="500">)"
           R"(<image width="800" height="500" href="data:image/png;base64,)" +
           tv_core::base64(tv_test::png_file(WIDTH, HEIGHT, HEIGHT)) + R"("/></svg>)";
}

// One image with as much data as a GIF logo may hold (this writer codes every pixel).
std::string gif_logo() {
    return tv_test::gif_file(1800, 1000, {{0, 0, 1800, 1000, 1}});
}

std::string many_frame_gif() {
    return corpus_file("many-frame-gif");
}

std::string animated_webp() {
    return corpus_file("animated-webp");
}

// The high-water mark of the process's resident memory, in MiB; reset() starts it again.
struct Peak {
    static void reset() { std::ofstream("/proc/self/clear_refs") << "5"; }
    static double mib() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.starts_with("VmHWM:"))
                return std::stod(line.substr(6)) / 1024.0;
        return 0;
    }
};

const nlohmann::json& invoice() {
    static const nlohmann::json d = tv_pdf::samples::invoice(5);
    return d;
}

// Renders the invoice with `bytes` as its logo at every iteration: a preview page at `scale`
// when the benchmark's argument is 1, else the PDF.
void render_invoices(benchmark::State& state, std::span<const std::uint8_t> bytes, float scale) {
    const bool png = state.range(0) != 0;
    Peak::reset();
    for (auto _ : state) {
        if (png) {
            auto pages = tv_pdf::render_png_pages(invoice(), {}, bytes, 1, scale);
            if (!pages)
                state.SkipWithError("render failed");
            benchmark::DoNotOptimize(pages);
        } else {
            auto pdf = tv_pdf::render_pdf(invoice(), {}, bytes);
            if (!pdf)
                state.SkipWithError("render failed");
            benchmark::DoNotOptimize(pdf);
        }
    }
}

template <std::string (*Make)()>
void BM_InvoiceWithLogo(benchmark::State& state) {
    const std::string logo = Make();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(logo.data()),
                                              logo.size());
    if (logo.empty() || logo.size() > tv_pdf::MAX_LOGO_BYTES || !tv_pdf::check_logo(bytes)) {
        state.SkipWithError("the logo is not one a business can set");
        return;
    }
    render_invoices(state, bytes, 1.4f);
    state.counters["logo_kB"] = static_cast<double>(logo.size()) / 1e3;
    state.counters["peak_rss_MiB"] = Peak::mib();
}

std::string png_logo() {
    return tv_test::png_file(WIDTH, HEIGHT, HEIGHT);
}

std::string tangled_svg() {
    return tv_test::tangled_svg();
}

std::string plain_svg() {
    return tv_pdf::samples::svg_logo();
}

// The largest resident memory of any process this one waited for, in MiB.
double children_peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The check a logo gets when it is set, of a file not seen before in the run
// (each iteration's differs by a comment): for an SVG, its whole trial drawing.
template <std::string (*Make)()>
void BM_CheckNewLogo(benchmark::State& state) {
    const std::string logo = Make();
    static int n = 0;  // across the repetitions too
    bool accepted = false;
    for (auto _ : state) {
        const std::string file = logo + "<!-- " + std::to_string(n++) + " -->";
        accepted =
            tv_pdf::check_logo({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()})
                .has_value();
    }
    state.counters["accepted"] = accepted;
    state.counters["logo_kB"] = static_cast<double>(logo.size()) / 1e3;
    state.counters["trial_peak_rss_MiB"] = children_peak_mib();
}

// A logo stored without the check (by an older build, or from a restored
// archive): the first render of the run pays its trial, the others not.
template <std::string (*Make)()>
void BM_InvoiceWithStoredLogo(benchmark::State& state) {
    const std::string logo = Make();
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(logo.data()),
                                              logo.size());
    render_invoices(state, bytes, 1.6f);
    state.counters["logo_kB"] = static_cast<double>(logo.size()) / 1e3;
    state.counters["peak_rss_MiB"] = Peak::mib();
    state.counters["trial_peak_rss_MiB"] = children_peak_mib();
}

// A smoke run draws each case once, without repetitions.
const bool SMOKE = tv_bench::smoke_run();
const int RENDERS = SMOKE ? 1 : 3;
const int REPETITIONS = SMOKE ? 1 : 5;

void repeated(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(REPETITIONS);
    b->ReportAggregatesOnly(true);
}

void stored(benchmark::internal::Benchmark* b) {
    b->ArgName("png")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(RENDERS);
    b->Repetitions(REPETITIONS)->ReportAggregatesOnly(true);
}

void both(benchmark::internal::Benchmark* b) {
    b->ArgName("png")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(RENDERS);
}

BENCHMARK(BM_InvoiceWithLogo<png_logo>)->Name("BM_InvoiceWithLogo/png_8000x5000")->Apply(both);
BENCHMARK(BM_InvoiceWithLogo<jpeg_logo>)->Name("BM_InvoiceWithLogo/jpeg_8000x5000")->Apply(both);
BENCHMARK(BM_InvoiceWithLogo<webp_logo>)->Name("BM_InvoiceWithLogo/webp_8000x5000")->Apply(both);
BENCHMARK(BM_InvoiceWithLogo<gif_logo>)->Name("BM_InvoiceWithLogo/gif_1800x1000_1MB")->Apply(both);
BENCHMARK(BM_InvoiceWithLogo<animated_webp>)
    ->Name("BM_InvoiceWithLogo/webp_100_frames_2000x2000")
    ->Apply(both);
BENCHMARK(BM_InvoiceWithLogo<many_frame_gif>)
    ->Name("BM_InvoiceWithLogo/gif_10000_frames")
    ->Apply(both);

BENCHMARK(BM_CheckNewLogo<tangled_svg>)
    ->Name("BM_CheckNewLogo/svg_path_of_20000_crossing_points")
    ->Apply(repeated);
BENCHMARK(BM_CheckNewLogo<plain_svg>)->Name("BM_CheckNewLogo/svg_plain")->Apply(repeated);
// Drawing every pixel a logo may have from within an SVG took over 2 s per PDF: refused now.
BENCHMARK(BM_CheckNewLogo<svg_logo>)
    ->Name("BM_CheckNewLogo/svg_embedding_8000x5000")
    ->Apply(repeated);
BENCHMARK(BM_InvoiceWithStoredLogo<tangled_svg>)
    ->Name("BM_InvoiceWithStoredLogo/svg_path_of_20000_crossing_points")
    ->Apply(stored);
BENCHMARK(BM_InvoiceWithStoredLogo<svg_logo>)
    ->Name("BM_InvoiceWithStoredLogo/svg_embedding_8000x5000")
    ->Apply(stored);
BENCHMARK(BM_InvoiceWithStoredLogo<plain_svg>)
    ->Name("BM_InvoiceWithStoredLogo/svg_plain")
    ->Apply(stored);

}  // namespace

BENCHMARK_MAIN();
