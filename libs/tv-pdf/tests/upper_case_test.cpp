#include <glib.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "tv_core/text.hpp"

// The documents once upper-cased their capitals and country names with GLib;
// tv-core's table must give the same text, so that no document changes.
namespace {

// g_utf8_strup follows the locale of LC_CTYPE (a Turkish one gives "İ" for
// "i"); the program's rule is GLib's in every other locale, so C is compared.
class CTypeLocale {
  public:
    CTypeLocale() : saved_(std::setlocale(LC_CTYPE, nullptr)) { std::setlocale(LC_CTYPE, "C"); }
    ~CTypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    CTypeLocale(const CTypeLocale&) = delete;
    CTypeLocale& operator=(const CTypeLocale&) = delete;

  private:
    std::string saved_;
};

std::string glib_upper(std::string_view text) {
    gchar* up = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
    std::string out(up);
    g_free(up);
    return out;
}

std::string utf8(gunichar c) {
    char bytes[6];
    return std::string(bytes, static_cast<std::size_t>(g_unichar_to_utf8(c, bytes)));
}

// Letters that Unicode 16 gave a capital, which the table, written from an older database,
// keeps as they are so that no document changes; a GLib of Unicode 16 (2.84, in Debian 13)
// upper-cases them.
bool capital_since_the_table(gunichar c) {
    return c == 0x019B || c == 0x0264 || c == 0x1C8A || c == 0xA7CD || c == 0xA7DB ||
           (c >= 0x10D70 && c <= 0x10D85);
}

TEST(UpperCase, IsGlibsForEveryCodePoint) {
    const CTypeLocale c_locale;
    int differences = 0;
    for (gunichar c = 1; c <= 0x10FFFF && differences < 20; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // Within a word, so a code point that GLib maps by its neighbours would show.
        const std::string text = "a" + utf8(c) + "b";
        if (capital_since_the_table(c)) {
            EXPECT_EQ(tv_core::upper_case(text), "A" + utf8(c) + "B");
            continue;
        }
        if (tv_core::upper_case(text) != glib_upper(text)) {
            ++differences;
            ADD_FAILURE() << fmt::format("U+{:04X}", c);
        }
    }
}

// Where the two differ on purpose: tv-core maps each code point by itself and
// keeps every byte, where GLib looks at what follows or stops.
TEST(UpperCase, DiffersFromGlibOnlyWhereChosen) {
    const CTypeLocale c_locale;
    struct Case {
        std::string_view text;
        std::string_view ours;
        std::string_view glib;
    };
    const Case cases[] = {
        // GLib stops at a NUL; the text after it is kept and upper-cased.
        {{"a\0b", 3}, {"A\0B", 3}, "A"},
        // U+0345 YPOGEGRAMMENI is Ι where it stands; GLib moves it after the
        // marks that follow, and drops a dot above among them.
        {"\xCE\xB1\xCD\x85\xCC\x81", "\xCE\x91\xCE\x99\xCC\x81", "\xCE\x91\xCC\x81\xCE\x99"},
        {"\xCE\xB1\xCD\x85\xCC\x87", "\xCE\x91\xCE\x99\xCC\x87", "\xCE\x91\xCE\x99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(tv_core::upper_case(c.text), c.ours);
        EXPECT_EQ(glib_upper(c.text), c.glib);
    }
}

}  // namespace
