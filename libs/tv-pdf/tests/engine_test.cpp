/*
 * Tests the engine in layers: colour mixing, font choice and the embedded faces, picture decoding,
 * page flow, and the shaping of lines. Results are read back as data: the flow tests walk the
 * nested frames of a page for vertical positions, the typesetting tests walk the runs of shaped
 * lines, and the picture tests draw on a cairo surface and read single pixels. Flow and shaping
 * both take their fonts from the shared Fonts::instance(), while pictures are decoded from bytes
 * held in memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>
// After fontconfig.h, whose types it uses.
#include <fontconfig/fcfreetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "engine/color.hpp"
#include "engine/fonts.hpp"
#include "engine/image.hpp"
#include "engine/layout.hpp"
#include "engine/text.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "picture_fixtures.hpp"

namespace tv_pdf::engine {
namespace {

TEST(Color, LightenMixesTowardsWhiteInOklab) {
    Color blue = *parse_hex("#1e40af");
    // An amount of 0 must give the colour back and 1 must give white. The tolerance absorbs the
    // rounding of the conversion to Oklab and back.
    Color same = lighten(blue, 0);
    EXPECT_NEAR(same.r, blue.r, 1e-6);
    EXPECT_NEAR(same.b, blue.b, 1e-6);
    Color white = lighten(blue, 1);
    EXPECT_NEAR(white.r, 1, 1e-6);
    EXPECT_NEAR(white.g, 1, 1e-6);
    EXPECT_NEAR(white.b, 1, 1e-6);
    // Oklab keeps the hue: a tint stays bluer than it is red, and lighter than the colour.
    Color tint = lighten(blue, 0.88);
    EXPECT_GT(tint.b, tint.r);
    EXPECT_GT(tint.r, blue.r);
    EXPECT_EQ(luma(255), WHITE);
    // Five digits are too few, and six digits without the leading # are refused as well.
    EXPECT_FALSE(parse_hex("#12345").has_value());
    EXPECT_FALSE(parse_hex("123456").has_value());
}

TEST(Fonts, MissingWeightsTakeTheNearestFace) {
    struct Case {
        const char* family;
        int asked, served;
    };
    // Inter 500 lies midway between 400 and 600 and takes the lighter one. Lato has no 600, so 700
    // serves it. An unknown family gets the weight it asked for, unchanged.
    const Case cases[] = {{"Inter", 500, 400},   {"Inter", 900, 700},  {"Inter", 600, 600},
                          {"Lato", 500, 400},    {"Lato", 600, 700},   {"Noto Serif", 900, 700},
                          {"Poppins", 300, 400}, {"Unknown", 500, 500}};
    for (const auto& c : cases) {
        EXPECT_EQ(Fonts::nearest_weight(c.family, c.asked), c.served) << c.family << c.asked;
    }
}

// A 4 x 2 picture encoded by gdk-pixbuf in the given format.
std::string encode(const char* format) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4, 2);
    // The colour is 0xRRGGBBAA; this pixbuf has no alpha channel, so the last byte has no effect.
    gdk_pixbuf_fill(pixbuf, 0x3366ccff);
    gchar* buffer = nullptr;
    gsize size = 0;
    bool ok = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr);
    g_object_unref(pixbuf);
    // Encoded pictures contain zero bytes, so the string is built from the size and not up to the
    // first zero. If gdk-pixbuf cannot write the format the result is empty, and the caller
    // reports that.
    std::string out = ok ? std::string(buffer, size) : std::string();
    g_free(buffer);
    return out;
}

// The value types of each element in turn, as "object:type,type;".
std::string element_types(const FcPattern* p) {
    std::string out;
    FcPatternIter it;
    FcPatternIterStart(p, &it);
    // The loop below reads before it advances, so an empty pattern has to be turned away first.
    if (!FcPatternIterIsValid(p, &it))
        return out;
    do {
        out += FcPatternIterGetObject(p, &it);
        out += ':';
        for (int n = 0; n < FcPatternIterValueCount(p, &it); ++n) {
            FcValue v;
            // The comma follows each type, the last one too, so two strings give "3,3," before the
            // semicolon.
            if (FcPatternIterGetValue(p, &it, n, &v, nullptr) == FcResultMatch)
                out += std::to_string(static_cast<int>(v.type)) + ",";
        }
        out += ';';
    } while (FcPatternIterNext(p, &it));
    return out;
}

// A face is added from the texts the build wrote: they must be exactly what
// fontconfig's own reading of the face gives, values and types alike.
TEST(Fonts, EmbeddedFacePatternsAreWhatFontconfigReads) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    // Pins the number of faces; with an empty table the loop would check nothing and still pass.
    ASSERT_EQ(engine::embedded_face_count(), 20u);
    for (std::size_t i = 0; i < engine::embedded_face_count(); ++i) {
        SCOPED_TRACE(i);
        const auto bytes = engine::embedded_face_bytes(i);
        FT_Face face = nullptr;
        // FreeType reads from this memory without copying it, so bytes has to live until
        // FT_Done_Face at the end of the pass.
        ASSERT_EQ(
            FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face),
            0);
        FcPattern* read =
            FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>("face"), 0, nullptr);
        ASSERT_NE(read, nullptr);
        FcPatternDel(read, FC_FILE);
        FcPattern* written =
            FcNameParse(reinterpret_cast<const FcChar8*>(engine::embedded_face_pattern(i)));
        ASSERT_NE(written, nullptr);
        EXPECT_TRUE(FcPatternEqual(read, written));
        // FcPatternEqual takes an integer and a double of the same value as equal, so the types
        // are compared separately.
        EXPECT_EQ(element_types(read), element_types(written));
        FcChar8* text = FcNameUnparse(read);
        // The text itself must match too, not just the pattern it parses to, so a different order
        // or spelling of the elements also fails.
        EXPECT_STREQ(reinterpret_cast<const char*>(text), engine::embedded_face_pattern(i));
        FcStrFree(text);
        FcPatternDestroy(written);
        FcPatternDestroy(read);
        // Faces belong to the library, so each is released before FT_Done_FreeType.
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

// Pango's font matching runs on a compiling thread; every other thread is GLib's own.
TEST(Fonts, OnlyPangosMatchingRunsOnTheCompilingThread) {
    struct Seen {
        GThread* thread = nullptr;
    };
    // The thread body records which thread it runs on. It captures nothing, which lets the lambda
    // convert to the plain function pointer that g_thread_new takes.
    auto note = [](gpointer data) -> gpointer {
        static_cast<Seen*>(data)->thread = g_thread_self();
        return nullptr;
    };
    // Joins before it reads seen, so the new thread has finished with this stack variable by then.
    auto started_on = [&](const char* name) {
        Seen seen;
        GThread* thread = g_thread_new(name, note, &seen);
        g_thread_join(thread);
        return seen.thread;
    };
    GThread* self = g_thread_self();
    EXPECT_NE(started_on("[pango] FcFontSetSort"), self);
    {
        // While this object lives, a thread with Pango's matching name runs its function on the
        // calling thread. The checks before and after this scope show that the same kind of name
        // gets a thread of its own otherwise.
        const MatchingFontsHere matching;
        EXPECT_NE(started_on("[tv] other"), self);
        Seen seen;
        GThread* thread = g_thread_new("[pango] FcFontSetMatch", note, &seen);
        // There is no join before this read on purpose: it holds only if the function had already
        // run when g_thread_new returned.
        EXPECT_EQ(seen.thread, self);
        g_thread_unref(thread);
    }
    EXPECT_NE(started_on("[pango] FcFontSetMatch"), self);
}

TEST(Picture, DecodesEveryLogoFormat) {
    // A 4 x 2 GIF, written out by hand: gdk-pixbuf reads GIF but cannot write it.
    const unsigned char gif[] = {'G', 'I',  'F',  '8',  '9', 'a', 4, 0,    2,    0,    0x80, 0,
                                 0,   0x33, 0x66, 0xcc, 0,   0,   0, ',',  0,    0,    0,    0,
                                 4,   0,    2,    0,    0,   2,   3, 0x84, 0x8f, 0x05, 0,    ';'};
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each picture is twice as wide as it is high, whatever its size: 4 x 2, 40 x 20, or 8 x 4
    // from the viewBox alone. One check of the ratio therefore serves them all.
    const Case cases[] = {
        {"png", encode("png")},
        {"jpeg", encode("jpeg")},
        {"webp", encode("webp")},
        {"gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif)},
        {"svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"/>)"},
        {"svg without a size", R"(<?xml version="1.0"?>
            <svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 4"><rect width="8" height="4"/></svg>)"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name << " could not be encoded here";
        auto picture = decode_picture(
            {reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()});
        ASSERT_TRUE(picture.has_value()) << c.name;
        EXPECT_DOUBLE_EQ((*picture)->width() / (*picture)->height(), 2.0) << c.name;
    }
    // Nothing at all, a bare GIF signature, text that merely starts like markup, and a PNG
    // signature cut after six of its eight bytes must each come back as an error.
    for (std::string bad : {"", "GIF89a", "<not svg", "\x89PNG\r\n"}) {
        EXPECT_FALSE(
            decode_picture({reinterpret_cast<const unsigned char*>(bad.data()), bad.size()})
                .has_value())
            << bad;
    }
}

PictureResult decode_text(const std::string& bytes) {
    return decode_picture({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

// The colour the picture gives at (x, y) when drawn at its own size, as 0xRRGGBB
// over black (alpha left out).
std::uint32_t colour_at(const Picture& picture, int x, int y) {
    // The surface has the picture's own size, so x and y must lie within it: nothing below checks
    // them.
    const int w = static_cast<int>(picture.width()), h = static_cast<int>(picture.height());
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    picture.draw(cr, w, h);
    cairo_destroy(cr);
    // Cairo may hold back drawing; the flush makes it reach the memory that is read next.
    cairo_surface_flush(s);
    // The stride counts bytes and may be larger than 4 * w, so rows are found through it and not
    // through the width.
    const auto* row = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
    // ARGB32 stores a pixel as one 32-bit number in the machine's byte order, so reading it whole
    // gives 0xAARRGGBB everywhere. Colours are premultiplied by alpha, which is why the result is
    // the colour over black.
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    cairo_surface_destroy(s);
    return pixel & 0xFFFFFF;
}

// An animation is drawn as its first frame; the frames after it are never
// decoded, so they cost nothing and a broken one does not matter.
TEST(Picture, AnAnimationIsDrawnAsItsFirstFrame) {
    using tv_test::GifImage;
    const std::string webp = tv_test::animated_webp(8, 4, 3);
    ASSERT_FALSE(webp.empty()) << "libwebp could not encode an animation here";
    // An image that begins a new one and is cut off in its data.
    const std::string cut_image = std::string("\x2C\0\0\0\0\x04\0\x04\0\0\x02\x05", 12);
    struct Case {
        const char* name;
        std::string bytes;
        int width, height;
        std::vector<std::pair<std::pair<int, int>, std::uint32_t>> colours;
    };
    // The last number of a GIF image picks its colour: 1 is blue, 2 green and 3 white. Where there
    // are more complete images, the first differs from the rest, so drawing a later one would
    // show. For the small image at (1, 1), the canvas keeps its 4 x 4 size and the corners stay
    // transparent, which reads as 0.
    const Case cases[] = {
        {"animated webp", webp, 8, 4, {{{0, 0}, 0xFF0000}, {{7, 3}, 0xFF0000}}},
        {"gif of three frames",
         tv_test::gif_file(4, 2, {{0, 0, 4, 2, 1}, {0, 0, 4, 2, 0}, {0, 0, 4, 2, 2}}),
         4,
         2,
         {{{0, 0}, 0x0000FF}, {{3, 1}, 0x0000FF}}},
        {"gif whose first image is smaller than its canvas",
         tv_test::gif_file(4, 4, {{1, 1, 2, 2, 2}, {0, 0, 4, 4, 1}}),
         4,
         4,
         {{{1, 1}, 0x00FF00}, {{2, 2}, 0x00FF00}, {{0, 0}, 0}, {{3, 3}, 0}}},
        {"gif whose second image is cut off",
         tv_test::gif_file(2, 2, {{0, 0, 2, 2, 3}}, cut_image),
         2,
         2,
         {{{1, 1}, 0xFFFFFF}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = decode_text(c.bytes);
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ((*picture)->width(), c.width);
        EXPECT_EQ((*picture)->height(), c.height);
        for (const auto& [at, colour] : c.colours)
            EXPECT_EQ(colour_at(**picture, at.first, at.second), colour)
                << at.first << "," << at.second;
    }
}

TEST(Picture, AnAnimationsFirstFrameIsBoundedBeforeItIsDecoded) {
    using tv_test::GifImage;
    const std::string webp = tv_test::animated_webp(8, 4, 2);
    struct Case {
        const char* name;
        std::string bytes;
        LogoProblem problem;
    };
    // too_large covers both the stated dimensions and the amount of data: 2000 x 1000 is far below
    // 9000 x 9000 and is still refused. Pictures that are cut short or have no image give
    // not_an_image.
    const Case cases[] = {
        {"gif image larger than the bounds", tv_test::gif_claiming(9000, 9000),
         LogoProblem::too_large},
        {"gif without an image", tv_test::gif_file(10, 10, {}), LogoProblem::not_an_image},
        // More data than gdk-pixbuf's loader reads in reasonable time.
        {"gif image of more than a megabyte",
         tv_test::gif_file(2000, 1000, {{0, 0, 2000, 1000, 1}}), LogoProblem::too_large},
        {"gif cut in its first image", tv_test::gif_file(4, 4, {{0, 0, 4, 4, 1}}).substr(0, 40),
         LogoProblem::not_an_image},
        {"webp cut short", webp.substr(0, webp.size() - 10), LogoProblem::not_an_image},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto picture = decode_text(c.bytes);
        // Has to stop the test here, since error() may only be read when there is no picture.
        ASSERT_FALSE(picture.has_value());
        EXPECT_EQ(picture.error(), c.problem);
    }
}

// The vertical positions of the top-level items of a one-page flow.
class FlowTest : public ::testing::Test {
  protected:
    // With margins of 10 on every side, 180 x 380 pt remain for the content; the heights in the
    // tests below are chosen against that 380.
    static PageSetup page() { return {200, 400, 10, 10, 10, 10}; }

    // The callback gives an empty Flow for every page, so only the body is laid out.
    std::vector<Page> lay(const Flow& body) {
        auto fonts = Fonts::instance();
        EXPECT_TRUE(fonts.has_value());
        return layout_document(**fonts, body, page(), [](int, int) { return Flow{}; });
    }

    // The y of each frame placed in the content area of a page, in order.
    static std::vector<double> tops(const Page& page) {
        std::vector<double> out;
        // The first item of a page is the group with its content, and the positions inside are
        // relative to that group. A y of 0 is therefore the top of the content area, not of the
        // paper.
        const auto& content = std::get<GroupItem>(page.frame.items.front()).frame;
        for (const auto& item : content->items)
            out.push_back(std::get<GroupItem>(item).y);
        return out;
    }

    // The same spacing is set above and below the paragraph, so a pair of neighbours shows which
    // of the two values wins.
    static Node text(const char* t, double spacing = 9) {
        Par p;
        TextStyle style;
        style.fonts = "Inter";
        p.spans = {{t, style}};
        p.spacing = {spacing, spacing};
        return Node{p};
    }
    // A block of a known height that may not be split, so a test can fill a page to the point.
    static Node line_of(double height) {
        Block b;
        b.breakable = false;
        b.fill = Color{};
        b.body = {Node{Shape{Shape::Rect, 10, height, Color{}}}};
        return Node{b};
    }
};

TEST_F(FlowTest, SpacingCollapsesAsWeakAndStrongSpaceShould) {
    // The height of the first paragraph's frame, which ends at its baseline; subtracting it leaves
    // only the gap.
    auto cap = [&](const std::vector<Page>& pages) {
        const auto& content = std::get<GroupItem>(pages[0].frame.items.front()).frame;
        return std::get<GroupItem>(content->items.front()).frame->height;
    };
    struct Case {
        const char* name;
        Flow body;
        double gap;  // from the first line's baseline to the second line's top
    };
    // Two paragraph spacings collapse to the larger one: 4 and 12 give 12. A weak space replaces
    // that gap, while strong ones add to it: 9 + 14 = 23, 9 - 4 = 5, and 9 + 4 + 10 = 23.
    const std::vector<Case> cases = {
        {"paragraph spacing", {text("A"), text("B")}, 9},
        {"larger neighbour wins", {text("A", 4), text("B", 12)}, 12},
        {"weak space replaces it", {text("A"), Node{Space{3, true}}, text("B")}, 3},
        {"strong space adds", {text("A"), Node{Space{14, false}}, text("B")}, 23},
        {"negative space pulls up", {text("A"), Node{Space{-4, false}}, text("B")}, 5},
        {"two strong spaces add", {text("A"), Node{Space{4}}, Node{Space{10}}, text("B")}, 23},
    };
    for (const auto& c : cases) {
        auto pages = lay(c.body);
        auto y = tops(pages[0]);
        ASSERT_EQ(y.size(), 2u) << c.name;
        EXPECT_NEAR(y[1] - (y[0] + cap(pages)), c.gap, 1e-6) << c.name;
    }
}

TEST_F(FlowTest, WeakSpaceVanishesAtTheTopAndPlacedItemsTakeNoRoom) {
    Place place;
    place.body = {Node{Shape{Shape::Rect, 50, 50, Color{}}}};
    auto pages = lay({Node{Space{20, true}}, Node{place}, text("A")});
    auto y = tops(pages[0]);
    ASSERT_EQ(y.size(), 2u);
    EXPECT_EQ(y[0], 0);  // the placed square
    EXPECT_EQ(y[1], 0);  // the text did not move below it
    // A strong space survives at the top. The text starts at 20 and not at 29, so the paragraph's
    // own spacing of 9 is not added there.
    auto strong = tops(lay({Node{Space{20}}, text("A")})[0]);
    EXPECT_EQ(strong.back(), 20);
}

TEST_F(FlowTest, UnbreakableBlocksMoveWholeToTheNextPage) {
    // 380 pt of content height: two blocks of 150 fit, the third moves on.
    auto pages = lay({line_of(150), line_of(150), line_of(150)});
    // Three blocks would need 450 pt. The third is not split across the 80 pt left over but starts
    // at 0 on the next page.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(tops(pages[0]).size(), 2u);
    EXPECT_EQ(tops(pages[1]), std::vector<double>{0});
    // Bigger than a page: placed anyway rather than lost.
    auto huge = lay({text("A"), line_of(500)});
    // The block of 500 pt leaves the page with "A" and gets one page to itself, even though it
    // overflows it; it must not be moved on again and again.
    EXPECT_EQ(huge.size(), 2u);
}

TEST_F(FlowTest, AHeadingNeverEndsAPageWithoutALineOfItsText) {
    auto heading = [](bool keep) {
        Node n = text("NOTES");
        std::get<Par>(n.v).keep_with_next = keep;
        return n;
    };
    // 380 pt of content height: after 355 pt the heading's line fits, its text's does not.
    for (bool keep : {false, true}) {
        // The block and the heading share the first page when the flag is off; when it is on, the
        // heading moves and the second page holds two items. The space between them is not an item
        // and is not counted.
        auto pages =
            lay({line_of(355), heading(keep), Node{Space{3, true}}, text("Pay by Friday")});
        ASSERT_EQ(pages.size(), 2u) << keep;
        EXPECT_EQ(tops(pages[0]).size(), keep ? 1u : 2u) << keep;
        EXPECT_EQ(tops(pages[1]).size(), keep ? 2u : 1u) << keep;
    }
    // With room for both it stays where it is.
    EXPECT_EQ(lay({line_of(300), heading(true), Node{Space{3, true}}, text("Pay")}).size(), 1u);
}

// Shapes one paragraph in Inter without laying out a page, then looks at its lines. The text of a
// run and its glyphs are read separately, because a hyphen drawn at a break is a glyph with no
// text behind it.
class Typesetting : public ::testing::Test {
  protected:
    std::vector<ShapedLine> lines(const std::string& t, double width) {
        auto fonts = Fonts::instance();
        EXPECT_TRUE(fonts.has_value());
        Par p;
        TextStyle style;
        style.fonts = "Inter";
        p.spans = {{t, style}};
        return shape(**fonts, p, width)->lines;
    }
    static std::string line_text(const ShapedLine& line) {
        std::string out;
        for (const auto& [x, run] : line.runs)
            out += run->text;
        return out;
    }
    static std::size_t glyph_count(const ShapedLine& line) {
        std::size_t n = 0;
        for (const auto& [x, run] : line.runs)
            n += run->glyphs.size();
        return n;
    }
};

TEST_F(Typesetting, ALongWordBrokenInANarrowColumnGetsAHyphen) {
    const auto broken = lines("Zusammengehoerigkeitsgemeinschaft", 60);
    // This count relies on one glyph for each byte, which suits a word of plain ASCII letters;
    // accented letters or ligatures would upset it.
    ASSERT_GT(broken.size(), 1u);
    // The text layer keeps the word; the line draws one glyph more, the hyphen.
    EXPECT_EQ(glyph_count(broken[0]), line_text(broken[0]).size() + 1);
    std::string whole;
    for (const auto& line : broken)
        whole += line_text(line);
    // Joined together, the lines give the word exactly, so no hyphen has slipped into the text.
    EXPECT_EQ(whole, "Zusammengehoerigkeitsgemeinschaft");
}

TEST_F(Typesetting, AnEmailAddressBreaksAfterItsAtOrADot) {
    // Each part fits the column; the whole does not.
    const auto broken = lines("annemarie.longname@examplecompany.com", 100);
    ASSERT_GT(broken.size(), 1u);
    std::string whole;
    for (std::size_t i = 0; i < broken.size(); ++i) {
        const std::string t = line_text(broken[i]);
        whole += t;
        EXPECT_EQ(glyph_count(broken[i]), t.size()) << t;  // no hyphen drawn
        // The last line ends where the address ends, so only the lines before it must stop at a
        // break character.
        if (i + 1 < broken.size()) {
            ASSERT_FALSE(t.empty());
            EXPECT_TRUE(t.back() == '@' || t.back() == '.') << t;
        }
    }
    EXPECT_EQ(whole, "annemarie.longname@examplecompany.com");
}

TEST_F(Typesetting, AnOverrideInOneFieldLeavesTheNextAsTyped) {
    auto fonts = Fonts::instance();
    ASSERT_TRUE(fonts.has_value());
    TextStyle style;
    style.fonts = "Inter";
    Par p;
    // U+202E forces right-to-left order and is never closed in the first span. If it reached
    // beyond that span, " def" would be reversed too and placed to the left of "abc".
    p.spans = {{"\u202Eabc", style}, {" def", style}};
    const auto shaped = shape(**fonts, p, 0);
    ASSERT_EQ(shaped->lines.size(), 1u);
    // -1 marks a text that was not found, which the two checks after the loop catch before the
    // positions are compared.
    double abc = -1, def = -1;
    for (const auto& [x, run] : shaped->lines[0].runs) {
        if (run->text.find("abc") != std::string::npos)
            abc = x;
        if (run->text.find("def") != std::string::npos)
            def = x;
    }
    ASSERT_GE(abc, 0);
    ASSERT_GE(def, 0);
    EXPECT_LT(abc, def);  // the overridden field first, the next one after it, left to right
}

}  // namespace
}  // namespace tv_pdf::engine
