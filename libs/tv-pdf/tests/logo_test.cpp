#include "tv_pdf/logo.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "child_process.hpp"
#include "picture_fixtures.hpp"
#include "png_fixture.hpp"
#include "png_pixels.hpp"
#include "sample_data.hpp"
#include "trial_stopper.hpp"
#include "tv_core/base64.hpp"

namespace tv_pdf {
namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string with_zeros(std::string head, std::size_t size) {
    head.resize(size, '\0');
    return head;
}

// A JPEG's start, an application segment, then its frame header.
std::string jpeg_head(unsigned width, unsigned height) {
    std::string out = "\xFF\xD8\xFF\xE0";
    out += std::string("\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 16);
    out += std::string("\xFF\xC0\x00\x11\x08", 5);
    out += static_cast<char>(height >> 8);
    out += static_cast<char>(height & 0xFF);
    out += static_cast<char>(width >> 8);
    out += static_cast<char>(width & 0xFF);
    return with_zeros(out, out.size() + 12);
}

std::string riff(const char* chunk, std::string data) {
    return with_zeros(
        std::string("RIFF\x00\x00\x00\x00WEBP", 12) + chunk + std::string(4, '\0') + data, 40);
}

TEST(LogoHeader, GivesTheKindAndTheSizeOrWhyNot) {
    struct Case {
        const char* what;
        std::string bytes;
        std::optional<LogoKind> kind;  // none: refused with `problem`
        unsigned width = 0, height = 0;
        LogoProblem problem = LogoProblem::not_an_image;
    };
    const Case cases[] = {
        {"png", tv_test::small_png(), LogoKind::png, 4, 3},
        {"png at the bounds", tv_test::png_file(8000, 5000, 0), LogoKind::png, 8000, 5000},
        {"png one side too long", tv_test::png_file(40000, 1, 1), {}, 0, 0, LogoProblem::too_large},
        {"png too many pixels", tv_test::png_file(8000, 5001, 0), {}, 0, 0, LogoProblem::too_large},
        {"png huge", tv_test::png_file(30000, 30000, 1), {}, 0, 0, LogoProblem::too_large},
        {"png without a size", tv_test::png_file(0, 5, 0), {}},
        {"png cut in its header", tv_test::small_png().substr(0, 20), {}},
        {"jpeg", jpeg_head(640, 480), LogoKind::jpeg, 640, 480},
        {"jpeg too wide", jpeg_head(9000, 10), {}, 0, 0, LogoProblem::too_large},
        {"jpeg without a frame", "\xFF\xD8\xFF\xD9", {}},
        {"gif", with_zeros("GIF89a\x20\x03\x58\x02", 13), LogoKind::gif, 800, 600},
        {"gif too wide",
         with_zeros("GIF87a\xFF\xFF\x01\x00", 13),
         {},
         0,
         0,
         LogoProblem::too_large},
        {"webp lossy", riff("VP8 ", std::string("\x00\x00\x00\x9D\x01\x2A\x40\x01\xF0\x00", 10)),
         LogoKind::webp, 320, 240},
        {"webp lossless", riff("VP8L", std::string("\x2F\x3F\xC0\x3B\x00", 5)), LogoKind::webp, 64,
         240},
        {"webp extended",
         riff("VP8X", std::string("\x00\x00\x00\x00\x3F\x1F\x00\x3F\x1F\x00", 10)),
         {},
         0,
         0,
         LogoProblem::too_large},
        {"svg", samples::svg_logo(), LogoKind::svg},
        {"text named like a picture", "just some words in a file", {}},
        {"empty", "", {}},
        {"over 5 MB", std::string(MAX_LOGO_BYTES + 1, '<'), {}, 0, 0, LogoProblem::too_large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto header = read_logo_header(bytes_of(c.bytes));
        if (!c.kind) {
            ASSERT_FALSE(header.has_value());
            EXPECT_EQ(header.error(), c.problem);
            continue;
        }
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(header->kind, *c.kind);
        EXPECT_EQ(header->width, c.width);
        EXPECT_EQ(header->height, c.height);
    }
}

TEST(LogoCheck, DecodesTheWholePictureAsItsHeaderNamesIt) {
    EXPECT_TRUE(check_logo(bytes_of(tv_test::small_png())).has_value());
    EXPECT_TRUE(check_logo(bytes_of(samples::svg_logo())).has_value());
    // Bytes after the header that hold no picture.
    for (const std::string& broken : {tv_test::png_file(4, 3, 0), tv_test::png_file(4, 3, 1),
                                      jpeg_head(20, 10), std::string("<not really svg")}) {
        const auto checked = check_logo(bytes_of(broken));
        ASSERT_FALSE(checked.has_value()) << broken.size();
        EXPECT_EQ(checked.error(), LogoProblem::not_an_image);
    }
    EXPECT_EQ(check_logo(bytes_of(tv_test::png_file(40000, 1, 1))).error(), LogoProblem::too_large);
}

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// librsvg decodes an SVG's embedded pictures as it draws, whatever their size,
// and lays out its text at once: a small file could hold a picture of
// 20000 x 20000, or 2 MB of text, and cost gigabytes at every render. One path
// of 20,000 crossing points cost 41 s in the fill of every preview.
TEST(LogoCheck, AnSvgIsBoundedByWhatItDraws) {
    auto data_url = [](const std::string& type, const std::string& bytes) {
        return "data:" + type + ";base64," + tv_core::base64(bytes);
    };
    auto svg_with = [](const std::string& body) {
        return R"(<svg xmlns="http://www.w3.org/2000/svg" )"
               R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="40" height="20">)" +
               body + "</svg>";
    };
    auto image = [&](const std::string& href, const char* attribute = "href") {
        return std::string("<image ") + attribute + "='" + href + "' width='40' height='20'/>";
    };
    const std::string small = data_url("image/png", tv_test::small_png());
    const std::string huge = data_url("image/png", tv_test::png_file(20000, 20000, 1));
    const std::string half = data_url("image/png", tv_test::png_file(8000, 3000, 0));
    const std::string animated =
        data_url("image/gif", tv_test::gif_file(2, 2, {{0, 0, 2, 2, 1}, {0, 0, 2, 2, 2}}));
    const std::string hidden =
        "&#100;ata&#x3A;image/png;base64," + tv_core::base64(tv_test::png_file(20000, 20000, 1));
    struct Case {
        const char* what;
        std::string svg;
        std::optional<LogoProblem> problem;  // none: accepted
    };
    const Case cases[] = {
        {"a small picture", svg_with(image(small)), {}},
        {"a small picture, not base64",
         svg_with(image("data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22/%3E")),
         {}},
        {"a reference within the file", svg_with("<g id='a'/><use href='#a'/>"), {}},
        {"a file that cannot be loaded", svg_with(image("logo.png", "xlink:href")), {}},
        {"a huge picture", svg_with(image(huge)), LogoProblem::too_large},
        {"a huge picture through xlink", svg_with(image(huge, "xlink:href")),
         LogoProblem::too_large},
        {"a huge picture behind character references", svg_with(image(hidden)),
         LogoProblem::too_large},
        {"two pictures of more than a logo's pixels together", svg_with(image(half) + image(half)),
         LogoProblem::too_large},
        {"a huge picture in an embedded svg",
         svg_with(image(data_url("image/svg+xml", svg_with(image(huge))))), LogoProblem::too_large},
        {"an animation", svg_with(image(animated)), LogoProblem::not_an_image},
        {"a reference through the document's own entity",
         "<!DOCTYPE svg [<!ENTITY pic 'data:image/png;base64,AAAA'>]>" + svg_with(image("&pic;")),
         LogoProblem::not_an_image},
        {"something that is no picture", svg_with(image("data:text/plain,hello")),
         LogoProblem::not_an_image},
        {"cut off in a reference", R"(<svg xmlns="http://www.w3.org/2000/svg"><image href="#a)",
         LogoProblem::not_an_image},
        // librsvg lays out all of a text at once and keeps every element.
        {"a name in text, with references", svg_with("<text>&#65;cme &amp; Sons</text>"), {}},
        {"a style sheet, which is not text",
         svg_with("<style>" + std::string(20000, 'a') + "</style><text>Acme</text>"),
         {}},
        {"more text than a logo holds", svg_with("<text>" + std::string(10001, 'A') + "</text>"),
         LogoProblem::too_costly},
        {"more elements than a logo holds", svg_with(repeated("<rect/>", 20001)),
         LogoProblem::too_costly},
        {"text through the document's own entity",
         "<!DOCTYPE svg [<!ENTITY t 'AAAA'>]>" + svg_with("<text>&t;</text>"),
         LogoProblem::not_an_image},
        {"a path of a few crossing points", tv_test::tangled_svg(200), {}},
        {"a path of 20,000 crossing points", tv_test::tangled_svg(), LogoProblem::too_costly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto checked = check_logo(bytes_of(c.svg));
        if (!c.problem) {
            EXPECT_TRUE(checked.has_value());
            continue;
        }
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), *c.problem);
    }
}

// The trial once ran with a worker and an arena for every hardware thread
// under a limit of its address space: from 8 workers on, Pango could not start
// its thread and a plain logo with a shadow was refused as too large. Each
// count is forced as a machine of that many threads would give it.
TEST(LogoCheck, AnSvgIsJudgedTheSameWhateverTheThreadsOfTheMachine) {
    struct Forced {
        const char* saved;
        explicit Forced(const char* count) : saved(std::getenv("RAYON_NUM_THREADS")) {
            ::setenv("RAYON_NUM_THREADS", count, 1);
        }
        ~Forced() {
            if (saved)
                ::setenv("RAYON_NUM_THREADS", saved, 1);
            else
                ::unsetenv("RAYON_NUM_THREADS");
        }
    };
    for (const char* threads : {"2", "32", "64"}) {
        SCOPED_TRACE(threads);
        Forced forced(threads);
        const std::string logo = tv_test::blurred_text_svg(std::string("threads ") + threads);
        const auto checked = check_logo(bytes_of(logo));
        EXPECT_TRUE(checked.has_value()) << static_cast<int>(checked.error());
    }
}

// A trial ended from outside once counted as too large for the whole run: a
// stored logo was then left out of every document until the program restarted.
// Only the trial's own verdict is kept; a crash is one.
TEST(LogoCheck, ATrialEndedFromOutsideIsNoVerdict) {
    struct Case {
        const char* what;
        int signal;
        std::optional<LogoProblem> first, second;  // none: accepted
    };
    const Case cases[] = {
        {"killed", SIGKILL, LogoProblem::not_checked, std::nullopt},
        {"terminated", SIGTERM, LogoProblem::not_checked, std::nullopt},
        {"stopped until the backstop", SIGSTOP, LogoProblem::not_checked, std::nullopt},
        {"crashed", SIGSEGV, LogoProblem::not_an_image, LogoProblem::not_an_image},
    };
    auto outcome = [](const std::string& logo) -> std::optional<LogoProblem> {
        const auto checked = check_logo(bytes_of(logo));
        return checked ? std::nullopt : std::optional(checked.error());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A trial can end before the signal reaches it: each try has a file of its own.
        bool reached = false;
        for (int attempt = 0; attempt < 20 && !reached; ++attempt) {
            const std::string logo =
                tv_test::blurred_text_svg(std::string(c.what) + " " + std::to_string(attempt));
            std::optional<LogoProblem> first;
            {
                tv_test::TrialStopper stopper(c.signal);
                first = outcome(logo);
            }
            if (!first)
                continue;
            reached = true;
            EXPECT_EQ(first, c.first);
            EXPECT_EQ(outcome(logo), c.second);
        }
        EXPECT_TRUE(reached) << "no trial was reached before it ended";
    }
}

// The trial is the program's own only while the program waits for it: it got
// two descriptors of the window's that were opened without CLOEXEC, and one
// started just as the program died drew on alone until its own limit.
TEST(LogoCheck, ATrialHoldsNothingOfTheProgramAndNeverOutlivesIt) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // as a library might, without CLOEXEC
    ASSERT_GE(leaked, 3);
    bool reached = false;
    for (int attempt = 0; attempt < 20 && !reached; ++attempt) {
        std::set<int> held;
        const std::string logo = tv_test::blurred_text_svg("held " + std::to_string(attempt));
        std::optional<std::expected<void, LogoProblem>> checked;
        {
            tv_test::TrialStopper stopper(SIGKILL, [&held](pid_t pid) {
                std::error_code ec;
                for (const auto& fd : std::filesystem::directory_iterator(
                         "/proc/" + std::to_string(pid) + "/fd", ec))
                    held.insert(std::stoi(fd.path().filename().string()));
            });
            checked = check_logo(bytes_of(logo));
        }
        if (checked->has_value() || held.empty())
            continue;
        reached = true;
        EXPECT_FALSE(held.contains(leaked));
    }
    ::close(leaked);
    EXPECT_TRUE(reached) << "no trial was reached before it ended";

    // A trial whose parent is not the program that started it draws nothing.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto alone =
        tv_test::run_process({self, "--tallyvane-svg-trial", "1"}, {}, tv_test::tangled_svg());
    EXPECT_EQ(alone.status, 2);
}

// The settings screen showed the stored file through the web engine's own
// decoder: a GIF of 10,000 frames on an 8000 x 5000 canvas took its process
// to 1 GiB. It shows what the templates draw instead: the first frame, fitted
// to the space shown.
TEST(LogoDrawing, IsTheFirstFrameFittedToTheSpaceShown) {
    constexpr std::uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00;
    const std::string red_then_blue =
        tv_test::gif_file(400, 100, {{0, 0, 400, 100, 0}, {0, 0, 400, 100, 1}});
    const std::string tall_green_svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 50 100">)"
        R"(<rect width="50" height="100" fill="#00ff00"/></svg>)";
    struct Case {
        const char* name;
        std::string bytes;
        std::uint32_t box_w, box_h;
        int width, height;                    // of the drawing
        std::optional<std::uint32_t> centre;  // its middle pixel
    };
    const Case cases[] = {
        {"animated gif", red_then_blue, 144, 64, 144, 36, RED},
        {"animated webp", tv_test::animated_webp(8, 4, 3), 144, 64, 128, 64, RED},
        {"svg", tall_green_svg, 288, 128, 64, 128, GREEN},
        {"past the largest side", tv_test::small_png(), 100000, 100000, 2048, 1536, std::nullopt},
        {"no space", tv_test::small_png(), 0, 0, 1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto png = draw_logo_png(bytes_of(c.bytes), c.box_w, c.box_h);
        ASSERT_TRUE(png.has_value());
        int width = 0, height = 0;
        const auto pixels = engine::testing::read_back(*png, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        if (c.centre && !pixels.empty()) {
            EXPECT_EQ(pixels[std::size_t(height / 2) * width + width / 2], *c.centre);
        }
    }
    // What the templates draw as no logo is not drawn here either.
    EXPECT_EQ(draw_logo_png(bytes_of(tv_test::tangled_svg()), 144, 64).error(),
              LogoProblem::too_costly);
    EXPECT_EQ(draw_logo_png(bytes_of(tv_test::png_file(4, 3, 1)), 144, 64).error(),
              LogoProblem::not_an_image);
    EXPECT_EQ(draw_logo_png(bytes_of(tv_test::png_file(40000, 1, 1)), 144, 64).error(),
              LogoProblem::too_large);
}

}  // namespace
}  // namespace tv_pdf
