#include "tv_pdf/render.hpp"

#include <gtest/gtest.h>

#include <cairo.h>
#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/draw.hpp"
#include "engine/fonts.hpp"
#include "engine/text.hpp"
#include "png_fixture.hpp"
#include "png_pixels.hpp"
#include "sample_data.hpp"
#include "template_engine.hpp"
#include "tv_pdf/logo.hpp"

namespace tv_pdf {
namespace {

using nlohmann::json;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

CompiledDocument compile_ok(const json& data, const ThemeConfig& cfg = {},
                            std::span<const std::uint8_t> logo = {}) {
    auto doc = compile_document(data, cfg, logo);
    EXPECT_TRUE(doc.has_value()) << doc.error().message;
    if (!doc)
        std::abort();
    return *doc;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The number of invoice lines that first fills exactly `pages` pages.
int lines_for_pages(std::size_t pages, const ThemeConfig& cfg = {}) {
    for (int n = 1; n < 200; ++n) {
        if (compile_ok(samples::invoice(n), cfg).page_count() == pages)
            return n;
    }
    return -1;
}

// The font names a PDF embeds, without their subset prefixes.
std::set<std::string> pdf_fonts(const Bytes& pdf) {
    std::string text(pdf.begin(), pdf.end());
    std::regex base_font(R"(/BaseFont\s*/(?:[A-Z]{6}\+)?([A-Za-z0-9-]+))");
    std::set<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), base_font);
         it != std::sregex_iterator(); ++it) {
        out.insert((*it)[1]);
    }
    return out;
}

std::pair<int, int> png_size(const Bytes& png) {
    auto be32 = [&](std::size_t at) {
        return int(png[at]) << 24 | int(png[at + 1]) << 16 | int(png[at + 2]) << 8 |
               int(png[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST(Render, ThreePageDocumentRepeatsHeaderAndCountsPages) {
    int n = lines_for_pages(4) - 1;  // the longest three-page table: it reaches the last page
    ASSERT_GT(n, 0);
    auto doc = compile_ok(samples::invoice(n));
    ASSERT_EQ(doc.page_count(), 3u);
    for (std::size_t p = 0; p < 3; ++p) {
        std::string text = doc.page_text(p);
        EXPECT_TRUE(has(text, "Description\n")) << "page " << p + 1;
        EXPECT_TRUE(has(text, "Page " + std::to_string(p + 1) + " of 3\n")) << text;
    }
    EXPECT_FALSE(has(doc.page_text(1), "Invoice\n"));  // the title is on the first page only
}

// A line taller than a page is cut between its text lines instead of running off the page.
TEST(Render, RowTallerThanAPageContinuesOnTheNext) {
    json data = samples::invoice(2);
    std::string description;
    for (int i = 1; i <= 120; ++i)
        description += fmt::format("detail line {}\n", i);
    data["lines"][1]["description"] = description + "last detail line";
    auto doc = compile_ok(data);
    ASSERT_GE(doc.page_count(), 3u);
    std::string all;
    for (std::size_t p = 0; p < doc.page_count(); ++p)
        all += doc.page_text(p);
    for (int i : {1, 60, 120})
        EXPECT_TRUE(has(all, fmt::format("detail line {}\n", i))) << i;
    EXPECT_TRUE(has(all, "last detail line\n"));
    EXPECT_TRUE(has(doc.page_text(1), "Description\n"));  // the header is repeated
}

// Corporate's information panel is an ordinary block: a customer too long for
// one page carries on over the next instead of running off the first.
TEST(Render, InformationPanelContinuesOnTheNextPage) {
    json data = samples::invoice(1);
    for (int i = 1; i <= 70; ++i)
        data["customer"]["lines"].push_back(fmt::format("Address line {}", i));
    ThemeConfig cfg;
    cfg.theme = "corporate";
    auto doc = compile_ok(data, cfg);
    ASSERT_GE(doc.page_count(), 2u);
    EXPECT_TRUE(has(doc.page_text(0), "Address line 1\n"));
    EXPECT_FALSE(has(doc.page_text(0), "Address line 70\n"));
    EXPECT_TRUE(has(doc.page_text(1), "Address line 70\n"));
}

TEST(Render, OnePageDocumentHasNoCounter) {
    auto doc = compile_ok(samples::invoice(2));
    ASSERT_EQ(doc.page_count(), 1u);
    EXPECT_FALSE(has(doc.page_text(0), "Page "));
    EXPECT_TRUE(has(doc.page_text(0), "Northwind Studio Ltd · Registered in England"));

    ThemeConfig off;
    off.show_page_numbers = false;
    auto two = compile_ok(samples::invoice(lines_for_pages(2)), off);
    EXPECT_FALSE(has(two.page_text(1), "Page 2 of 2"));
}

// Wherever the page break falls, the totals block moves whole.
TEST(Render, TotalsBlockIsNeverSplit) {
    int first = lines_for_pages(2);
    ASSERT_GT(first, 2);
    for (int n = first - 3; n <= first + 3; ++n) {
        auto doc = compile_ok(samples::invoice(n));
        int subtotal = -1, total = -1;
        for (std::size_t p = 0; p < doc.page_count(); ++p) {
            std::string text = doc.page_text(p);
            if (has(text, "Subtotal\n"))
                subtotal = int(p);
            if (has(text, "Total\n"))
                total = int(p);
        }
        EXPECT_GE(subtotal, 0) << n;
        EXPECT_EQ(subtotal, total) << n << " lines";
    }
}

// The PDF carries no timestamp: one document gives the same bytes every time.
TEST(Render, PdfOfOneDocumentIsTheSameEveryTime) {
    auto first = render_pdf(samples::invoice(3), {}, {});
    ASSERT_TRUE(first.has_value()) << first.error().message;
    std::string text(first->begin(), first->end());
    EXPECT_FALSE(has(text, "/CreationDate"));
    EXPECT_EQ(render_pdf(samples::invoice(3), {}, {}).value(), *first);
}

// Shaped paragraphs are kept between renders: a render after another that
// differs in one style gives what it gives when it comes first.
TEST(Render, KeptShapesServeOnlyTheSameText) {
    const auto forget = [] { engine::ShapeCache::of(*engine::Fonts::instance().value()).bound(0); };
    const json data = samples::invoice(3);
    struct Case {
        const char* what;
        ThemeConfig cfg;
    };
    std::vector<Case> cases;
    const auto styled = [&](const char* what, auto change) {
        ThemeConfig cfg;
        change(cfg);
        cases.push_back({what, cfg});
    };
    styled("colour", [](ThemeConfig& c) { c.primary = "#dc2626"; });
    styled("font", [](ThemeConfig& c) { c.font = "Lato"; });
    styled("heading font", [](ThemeConfig& c) { c.heading_font = "Poppins"; });
    styled("size", [](ThemeConfig& c) { c.size = 10.5; });
    styled("capitals and tracking", [](ThemeConfig& c) { c.theme = "modern"; });
    for (const Case& c : cases) {
        forget();
        const Bytes first = render_pdf(data, c.cfg, {}).value();
        forget();
        ASSERT_TRUE(render_pdf(data, {}, {}).has_value());
        EXPECT_TRUE(render_pdf(data, c.cfg, {}).value() == first) << c.what;
    }
}

TEST(Render, PngPagesHonourMaxPages) {
    auto data = samples::invoice(lines_for_pages(3));
    struct Case {
        unsigned max_pages;
        std::size_t expected;
    };
    for (auto [max_pages, expected] : {Case{0, 0}, Case{1, 1}, Case{20, 3}}) {
        auto pages = render_png_pages(data, {}, {}, max_pages, 1.6f);
        ASSERT_TRUE(pages.has_value()) << pages.error().message;
        EXPECT_EQ(pages->size(), expected) << max_pages;
    }
}

TEST(Render, PngSizesAreRoundedPagePixels) {
    struct Case {
        const char* paper;
        float scale;
        int w, h;
    };
    const Case cases[] = {{"a4", 1.6f, 952, 1347},
                          {"a4", 1.4f, 833, 1179},
                          {"us-letter", 1.6f, 979, 1267},
                          {"us-letter", 1.4f, 857, 1109},
                          {"a4", 0.0001f, 1, 1}};
    for (const auto& c : cases) {
        ThemeConfig cfg;
        cfg.paper = c.paper;
        auto pages = render_png_pages(samples::invoice(1), cfg, {}, 1, c.scale);
        ASSERT_TRUE(pages.has_value()) << pages.error().message;
        ASSERT_EQ(pages->size(), 1u);
        EXPECT_EQ(png_size(pages->front()), std::make_pair(c.w, c.h)) << c.paper << c.scale;
    }
}

TEST(Render, PngPagesKeepThePixelsCairoWouldWrite) {
    // Colour, tints, text of several fonts, rules, a picture, a second page.
    auto data = samples::invoice(lines_for_pages(2));
    for (const char* theme : {"classic", "bold", "creative"}) {
        ThemeConfig cfg;
        cfg.theme = theme;
        const CompiledDocument doc = compile_ok(data, cfg, bytes_of(samples::svg_logo()));
        ASSERT_GE(doc.page_count(), 1u);
        for (std::size_t page = 0; page < doc.page_count(); ++page) {
            SCOPED_TRACE(fmt::format("{} page {}", theme, page));
            const auto& p = doc.impl().pages[page];
            const int w = static_cast<int>(std::round(p.width * 1.6f));
            const int h = static_cast<int>(std::round(p.height * 1.6f));
            auto canvas = engine::draw_page_image(p, w, h, 1.6f);
            ASSERT_TRUE(canvas.has_value()) << canvas.error();
            auto ours = render_png_page(doc, page, 1.6f);
            ASSERT_TRUE(ours.has_value()) << ours.error().message;
            int cw = 0, ch = 0, ow = 0, oh = 0;
            const auto expected =
                engine::testing::read_back(engine::testing::by_cairo(canvas->get()), &cw, &ch);
            const auto got =
                engine::testing::read_back(std::string(ours->begin(), ours->end()), &ow, &oh);
            EXPECT_EQ(std::make_pair(ow, oh), std::make_pair(cw, ch));
            EXPECT_TRUE(got == expected);
        }
    }
}

TEST(Render, RejectsDataTheTemplatesCannotRead) {
    struct Case {
        const char* name;
        std::function<void(json&)> change;
        const char* message_part;
    };
    const Case cases[] = {
        {"missing title", [](json& d) { d.erase("title"); }, R"(does not contain key "title")"},
        {"missing nested", [](json& d) { d["business"].erase("ids"); }, R"(key "ids")"},
        {"missing line member", [](json& d) { d["lines"][0].erase("amount"); }, R"(key "amount")"},
        {"mistyped", [](json& d) { d["totals"][0]["strong"] = "yes"; },
         "expected boolean, found string"},
        {"statement section", [](json& d) { d["kind"] = "statement"; }, R"(key "statement")"},
        {"not an object", [](json& d) { d = json::array(); }, "expected dictionary"},
        {"long language", [](json& d) { d["lang"] = "english"; },
         "expected two or three letter language code (ISO 639-1/2/3)"},
        {"language with a digit", [](json& d) { d["lang"] = "e1"; }, "ISO 639-1/2/3"},
        {"region tag", [](json& d) { d["lang"] = "de-AT"; }, "ISO 639-1/2/3"},
    };
    for (const auto& c : cases) {
        json data = samples::invoice(2);
        c.change(data);
        auto r = render_pdf(data, {}, {});
        ASSERT_FALSE(r.has_value()) << c.name;
        EXPECT_EQ(r.error().kind, PdfError::Kind::Template) << c.name;
        EXPECT_TRUE(has(r.error().message, c.message_part)) << c.name << ": " << r.error().message;
    }
    // A failed compile leaves nothing behind for the next one.
    EXPECT_TRUE(render_pdf(samples::invoice(2), {}, {}).has_value());
}

TEST(Render, AcceptsTheNullsTheShapeAllows) {
    json data = samples::invoice(2);
    for (const char* key :
         {"stamp", "customer", "shipping", "tax_note", "payment", "notes", "terms", "footer"}) {
        data[key] = nullptr;
    }
    data["lines"][0]["description"] = nullptr;
    data["lang"] = "DEU";
    data.erase("statement");
    auto doc = compile_ok(data);
    EXPECT_EQ(doc.page_count(), 1u);
    json statement = samples::statement(3);
    for (const char* key : {"columns", "show", "lines", "totals"})
        statement.erase(key);
    EXPECT_TRUE(has(compile_ok(statement).page_text(0), "Opening balance\n"));
}

TEST(Render, SanitisesACopyOfTheTheme) {
    ThemeConfig cfg;
    cfg.theme = "no-such-theme";
    cfg.font = "Comic Sans";
    cfg.primary = "blue";
    cfg.size = 99;
    cfg.paper = "letter";
    const ThemeConfig before = cfg;
    auto odd = compile_ok(samples::invoice(3), cfg);
    EXPECT_EQ(cfg, before);
    ThemeConfig classic;
    classic.size = 13;
    auto expected = compile_ok(samples::invoice(3), classic);
    EXPECT_EQ(odd.page_text(0), expected.page_text(0));
    EXPECT_NEAR(odd.page_width(0), 595.28, 0.01);
}

TEST(Render, TwoRendersAtOnceBothSucceed) {
    std::optional<std::expected<Bytes, PdfError>> a, b;
    std::thread ta([&] { a = render_pdf(samples::invoice(30), {}, {}); });
    std::thread tb([&] { b = render_pdf(samples::statement(60), {}, {}); });
    ta.join();
    tb.join();
    ASSERT_TRUE(a && a->has_value());
    ASSERT_TRUE(b && b->has_value());
    EXPECT_EQ(std::string((*a)->begin(), (*a)->begin() + 5), "%PDF-");
    EXPECT_EQ(std::string((*b)->begin(), (*b)->begin() + 5), "%PDF-");
}

TEST(Render, TextOutsideTheFontsStillRenders) {
    json data = samples::invoice(1);
    data["notes"]["text"] = "谢谢惠顾 — ありがとう — 🙂";
    data["lines"][0]["name"] = "Ελληνικά Кириллица";
    auto doc = compile_ok(data);
    EXPECT_TRUE(has(doc.page_text(0), "谢谢惠顾"));
    EXPECT_TRUE(render_pdf(data, {}, {}).has_value());
}

// Bytes that are not UTF-8 in the data or the labels print as replacement
// characters; they never abort the render.
TEST(Render, TextThatIsNotUtf8StillRenders) {
    json data = samples::invoice(1);
    data["notes"]["text"] = "Caf\xe9 \xff\xfe";
    ThemeConfig cfg;
    cfg.labels = {{"notes", "Hinweis \xc3"}};
    auto doc = compile_document(data, cfg, {});
    ASSERT_TRUE(doc.has_value()) << doc.error().message;
    EXPECT_TRUE(has(doc->page_text(0), "\xef\xbf\xbd")) << doc->page_text(0);
    EXPECT_TRUE(render_pdf(data, cfg, {}).has_value());
}

TEST(Render, PdfEmbedsOnlyTheEmbeddedFonts) {
    json data = samples::invoice(3);
    data["notes"]["text"] = "Chinese 中文 and Greek Ελληνικά";
    const std::set<std::string> allowed{
        "Inter-Regular",       "Inter-Italic",      "Inter-SemiBold",
        "Inter-Bold",          "Poppins-Regular",   "Poppins-Italic",
        "Poppins-SemiBold",    "Poppins-Bold",      "Lato-Regular",
        "Lato-Italic",         "Lato-Bold",         "NotoSans-Regular",
        "NotoSans-Italic",     "NotoSans-Bold",     "IBMPlexSerif-Regular",
        "IBMPlexSerif-Italic", "IBMPlexSerif-Bold", "NotoSerif-Regular",
        "NotoSerif-Italic",    "NotoSerif-Bold"};
    std::set<std::string> seen;
    for (const auto& preset : THEME_PRESETS) {
        ThemeConfig cfg;
        cfg.theme = preset.id;
        cfg.font = preset.font;
        cfg.heading_font = preset.heading_font;
        auto pdf = render_pdf(data, cfg, {});
        ASSERT_TRUE(pdf.has_value()) << pdf.error().message;
        for (const auto& name : pdf_fonts(*pdf))
            seen.insert(name);
    }
    ASSERT_FALSE(seen.empty());
    for (const auto& name : seen)
        EXPECT_TRUE(allowed.count(name)) << name;
}

// Faces are read as documents need them: a document rendered first, with only
// its own families read, gives the bytes and pixels it gives once later
// documents have brought in other families and then every face.
TEST(Render, OutputDoesNotDependOnTheFacesReadBefore) {
    const json plain = samples::invoice(3);
    ThemeConfig elegant;
    elegant.theme = "elegant";
    elegant.font = "Lato";
    elegant.heading_font = "IBM Plex Serif";
    struct Later {
        const char* what;
        const char* text;
        const char* font;
    };
    const Later later[] = {
        {"a fallback family", "Ελληνικά", "Poppins"},
        {"every face", "♩ 中文", "Inter"},
    };
    const Bytes first = render_pdf(plain, {}, {}).value();
    const Bytes first_elegant = render_pdf(plain, elegant, {}).value();
    const Bytes first_page = render_png_pages(plain, {}, {}, 1, 1.6f).value().at(0);
    for (const Later& l : later) {
        json data = samples::invoice(1);
        data["notes"]["text"] = l.text;
        ThemeConfig cfg;
        cfg.font = cfg.heading_font = l.font;
        ASSERT_TRUE(render_pdf(data, cfg, {}).has_value());
        EXPECT_TRUE(render_pdf(plain, {}, {}).value() == first) << l.what;
        EXPECT_TRUE(render_pdf(plain, elegant, {}).value() == first_elegant) << l.what;
        EXPECT_TRUE(render_png_pages(plain, {}, {}, 1, 1.6f).value().at(0) == first_page) << l.what;
    }
}

// A character the first family lacks comes from the next one of the list, and
// one the whole list lacks from any embedded face that has it.
TEST(Render, FallsBackAlongTheFontListThenToAnyEmbeddedFace) {
    struct Case {
        const char* font;
        const char* text;
        const char* fallback;
    };
    const Case cases[] = {
        {"Poppins", "Ελληνικά", "NotoSans-Regular"},  // Poppins has no Greek
        {"Inter", "नमस्ते", "NotoSans-Regular"},        // nor Inter Devanagari
        {"Inter", "♩", "Lato-Regular"},               // only Lato has the quarter note
    };
    for (const auto& c : cases) {
        json data = samples::invoice(1);
        data["notes"]["text"] = c.text;
        ThemeConfig cfg;
        cfg.font = cfg.heading_font = c.font;
        auto pdf = render_pdf(data, cfg, {});
        ASSERT_TRUE(pdf.has_value()) << pdf.error().message;
        EXPECT_TRUE(pdf_fonts(*pdf).count(c.fallback)) << c.font << " " << c.text;
    }
}

// Lato 2 covers Cyrillic and Greek; the 1.x release fell back to Noto Sans for them.
TEST(Render, LatoIsTheReleaseWithTheLargerCharacterSet) {
    json data = samples::invoice(1);
    data["notes"]["text"] = "Счёт Τιμολόγιο";
    ThemeConfig cfg;
    cfg.font = cfg.heading_font = "Lato";
    auto pdf = render_pdf(data, cfg, {});
    ASSERT_TRUE(pdf.has_value()) << pdf.error().message;
    const auto fonts = pdf_fonts(*pdf);
    EXPECT_TRUE(fonts.count("Lato-Regular"));
    EXPECT_FALSE(fonts.count("NotoSans-Regular"));
}

TEST(Render, ALogoThatCannotBeDrawnIsNoLogo) {
    // Each of these once failed every document, or crashed the process: a
    // surface 40000 pixels wide does not exist, and the decoder's null result
    // was written through.
    const std::string unusable[] = {
        "definitely not an image",
        tv_test::png_file(40000, 1, 1),
        tv_test::png_file(30000, 30000, 1),
        tv_test::png_file(2, 2, 0) + "broken",  // a header, then no picture
        std::string(MAX_LOGO_BYTES + 1, '<'),
    };
    const std::string none = compile_ok(samples::invoice(1)).page_text(0);
    for (const auto& preset : THEME_PRESETS) {
        ThemeConfig cfg;
        cfg.theme = preset.id;
        const std::string plain = compile_ok(samples::invoice(1), cfg).page_text(0);
        for (std::size_t i = 0; i < std::size(unusable); ++i) {
            const std::string& logo = unusable[i];
            SCOPED_TRACE(fmt::format("{} with logo {}", preset.id, i));
            EXPECT_EQ(compile_ok(samples::invoice(1), cfg, bytes_of(logo)).page_text(0), plain);
            auto pdf = render_pdf(samples::invoice(1), cfg, bytes_of(logo));
            ASSERT_TRUE(pdf.has_value()) << pdf.error().message;
            EXPECT_EQ(*pdf, *render_pdf(samples::invoice(1), cfg, {}));
        }
    }
    auto pages = render_png_pages(samples::invoice(1), {}, bytes_of(unusable[1]), 1, 1.6f);
    ASSERT_TRUE(pages.has_value()) << pages.error().message;
    EXPECT_EQ(pages->size(), 1u);

    // An empty logo is no logo: classic shows the business name in its place.
    auto empty = compile_ok(samples::invoice(1), {}, bytes_of(""));
    EXPECT_EQ(empty.page_text(0), none);

    for (const auto& preset : THEME_PRESETS) {
        ThemeConfig cfg;
        cfg.theme = preset.id;
        auto with_svg = render_pdf(samples::invoice(1), cfg, bytes_of(samples::svg_logo()));
        EXPECT_TRUE(with_svg.has_value()) << preset.id << ": " << with_svg.error().message;
    }
}

// The sizes of the pictures a PDF holds, as its image dictionaries give them.
std::vector<std::pair<int, int>> pdf_image_sizes(const std::vector<std::uint8_t>& bytes) {
    const std::string pdf(bytes.begin(), bytes.end());
    std::vector<std::pair<int, int>> sizes;
    for (auto at = pdf.find("/Subtype /Image"); at != std::string::npos;
         at = pdf.find("/Subtype /Image", at + 1)) {
        const auto start = pdf.rfind("<<", at);
        const auto end = pdf.find(">>", at);
        const std::string dict = pdf.substr(start, end - start);
        auto number_after = [&](const std::string& key) {
            const auto k = dict.find(key);
            return k == std::string::npos ? -1 : std::atoi(dict.c_str() + k + key.size());
        };
        sizes.emplace_back(number_after("/Width "), number_after("/Height "));
    }
    return sizes;
}

// A PDF keeps every pixel of the picture it is given: a logo of the largest size a business
// may set cost seconds of compression in each one. It holds the pixels the drawn size can show.
TEST(Render, APdfHoldsALogoAtThePixelsItsDrawnSizeCanShow) {
    const std::string large = tv_test::png_file(4000, 2000, 2000);
    const std::string small = tv_test::png_file(300, 150, 150);
    for (const auto& preset : THEME_PRESETS) {
        ThemeConfig cfg;
        cfg.theme = preset.id;
        SCOPED_TRACE(preset.id);
        auto with_large = render_pdf(samples::invoice(1), cfg, bytes_of(large));
        ASSERT_TRUE(with_large.has_value()) << with_large.error().message;
        const auto sizes = pdf_image_sizes(*with_large);
        ASSERT_EQ(sizes.size(), 1u);
        EXPECT_LT(sizes[0].first, 4000);
        EXPECT_GE(sizes[0].first, 500);  // print quality at any drawn size
        EXPECT_NEAR(static_cast<double>(sizes[0].first) / sizes[0].second, 2.0, 0.01);
        // A logo near its drawn size is held as it is, pixel for pixel.
        auto with_small = render_pdf(samples::invoice(1), cfg, bytes_of(small));
        ASSERT_TRUE(with_small.has_value()) << with_small.error().message;
        EXPECT_EQ(pdf_image_sizes(*with_small), (std::vector<std::pair<int, int>>{{300, 150}}));
    }
}

TEST(Render, BusinessNameStandsInForAMissingLogo) {
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    };
    // classic: left only without a logo (the right block drops it), right only with one;
    // bold and corporate: their From block always, and the header where the logo would be.
    struct Case {
        const char* theme;
        int without_logo, with_logo;
    };
    for (auto [theme, without_logo, with_logo] :
         {Case{"classic", 1, 1}, Case{"bold", 2, 1}, Case{"corporate", 2, 1}}) {
        ThemeConfig cfg;
        cfg.theme = theme;
        auto plain = compile_ok(samples::invoice(1), cfg).page_text(0);
        EXPECT_EQ(count(plain, "Northwind Studio\n"), without_logo) << theme;
        auto logo =
            compile_ok(samples::invoice(1), cfg, bytes_of(samples::svg_logo())).page_text(0);
        EXPECT_EQ(count(logo, "Northwind Studio\n"), with_logo) << theme;
        cfg.show_logo = false;
        auto hidden =
            compile_ok(samples::invoice(1), cfg, bytes_of(samples::svg_logo())).page_text(0);
        EXPECT_EQ(hidden, plain) << theme;
    }
}

// The modern band and the bold bar are filled to the page's top corners at every margin.
TEST(Render, HeaderColourReachesThePageEdges) {
    auto pixel = [](const Bytes& png, int x, int y) {
        struct Reader {
            const Bytes* data;
            std::size_t at = 0;
        } reader{&png};
        cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
            [](void* c, unsigned char* out, unsigned n) {
                auto* r = static_cast<Reader*>(c);
                if (r->at + n > r->data->size())
                    return CAIRO_STATUS_READ_ERROR;
                std::memcpy(out, r->data->data() + r->at, n);
                r->at += n;
                return CAIRO_STATUS_SUCCESS;
            },
            &reader);
        cairo_surface_flush(s);
        const unsigned char* row =
            cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s);
        std::uint32_t argb;
        std::memcpy(&argb, row + 4 * x, 4);
        cairo_surface_destroy(s);
        return argb & 0xffffff;
    };
    for (const char* theme : {"modern", "bold"}) {
        for (const char* margin : {"narrow", "normal", "wide"}) {
            ThemeConfig cfg;
            cfg.theme = theme;
            cfg.margin = margin;
            cfg.primary = "#102030";
            auto pages = render_png_pages(samples::invoice(1), cfg, {}, 1, 1.0f);
            ASSERT_TRUE(pages.has_value()) << pages.error().message;
            const Bytes& png = pages->front();
            EXPECT_EQ(pixel(png, 1, 1), 0x102030u) << theme << " " << margin;
            EXPECT_EQ(pixel(png, 593, 1), 0x102030u) << theme << " " << margin;
        }
    }
}

// The stamp is placed at the start of the body but drawn after it: a band,
// panel or meta box of the header must not hide the document's status.
TEST(Render, StatusStampIsDrawnOverTheBody) {
    for (const auto& preset : THEME_PRESETS) {
        ThemeConfig cfg;
        cfg.theme = preset.id;
        std::string text = compile_ok(samples::invoice(1), cfg).page_text(0);
        auto stamp = text.find("OVERDUE\n");
        ASSERT_NE(stamp, std::string::npos) << preset.id;
        EXPECT_GT(stamp, text.find("Payment within 30 days")) << preset.id;
        EXPECT_LT(stamp, text.find("Registered in England")) << preset.id;  // the footer
    }
}

TEST(Render, SectionsFollowTheirSwitches) {
    json data = samples::invoice(2);
    data["notes"]["text"] = "";
    ThemeConfig cfg;
    cfg.show_payment_details = false;
    cfg.show_item_description = false;
    cfg.show_shipping = false;
    auto text = compile_ok(data, cfg).page_text(0);
    EXPECT_FALSE(has(text, "PAYMENT DETAILS"));
    EXPECT_FALSE(has(text, "NOTES"));
    EXPECT_TRUE(has(text, "TERMS & CONDITIONS"));
    EXPECT_FALSE(has(text, "Includes two rounds"));
    EXPECT_FALSE(has(text, "SHIP TO"));
    auto all = compile_ok(samples::invoice(2)).page_text(0);
    EXPECT_TRUE(has(all, "PAYMENT DETAILS") && has(all, "NOTES") && has(all, "SHIP TO"));
    EXPECT_TRUE(has(all, "Includes two rounds"));
}

TEST(Render, CompactCapsTheTextSize) {
    // Nine points or less: a large configured size fits as many lines as 9 does.
    ThemeConfig big, nine;
    big.theme = nine.theme = "compact";
    big.size = 12;
    nine.size = 9;
    int big_lines = lines_for_pages(2, big), nine_lines = lines_for_pages(2, nine);
    EXPECT_EQ(big_lines, nine_lines);
    ThemeConfig classic_big;
    classic_big.size = 12;
    EXPECT_LT(lines_for_pages(2, classic_big), big_lines);
}

}  // namespace
}  // namespace tv_pdf
