/*
 * Tests the writers that turn text and bytes into MIME headers, bodies and boundaries. Most follow
 * one pattern: encode a value, check the form of each line, then decode it with the separate test
 * reader and compare with the input. Header values are first encoded by a function for their kind
 * and then passed to header, which adds the name, the folds and the final CRLF. The line limits
 * come from the mail standards: 998 characters at most, 78 preferred, and 76 for encoded bodies.
 */
#include "mime.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mime_reader.hpp"

namespace {

namespace mime = tv_mail::mime;
namespace reader = tv_test::mime;

// Splits at CRLF alone, so a bare CR or LF stays inside its line, where the byte checks can find
// it. A final CRLF adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

// Unfolds one header line the way a reader does.
std::string unfolded(const std::string& header) {
    std::string out;
    for (std::size_t i = 0; i < header.size(); ++i) {
        // Drops the CRLF of a fold but keeps the space after it, which is part of the value. The
        // size condition spares the CRLF that ends the header.
        if (header.compare(i, 2, "\r\n") == 0 && i + 2 < header.size()) {
            // Together with the loop's own step this passes over both characters.
            ++i;
            continue;
        }
        out += header[i];
    }
    return out;
}

// Folding may only insert line breaks before spaces that are already there, so runs of spaces and
// trailing ones have to come back unchanged.
TEST(MimeHeader, FoldsLongTextAtSpacesSoUnfoldingGivesItBack) {
    const std::vector<std::string> values = {
        "short",
        std::string(120, 'x'),
        "words " + std::string(80, 'y') + " and   more    spaces " + std::string(70, 'z') + "  ",
        "   leading spaces and a long tail of words that goes on and on past the line limit",
        "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f g h i j k l m n o p q r s",
    };
    for (const std::string& v : values) {
        const std::string h = mime::header("Subject", v);
        ASSERT_TRUE(h.ends_with("\r\n"));
        EXPECT_EQ(unfolded(h), "Subject: " + v + "\r\n");
        // A line of nothing but spaces could be taken for the blank line that ends the headers, or
        // be dropped on the way.
        for (const std::string& line : lines_of(h))
            EXPECT_NE(line.find_first_not_of(' '), std::string::npos)
                << "a folded line is never only spaces";
    }
    // The limit is checked for the last value only, as its words are short enough to fold
    // anywhere. The 120 x's have no space to fold at.
    for (const std::string& line : lines_of(mime::header("Subject", values.back())))
        EXPECT_LE(line.size(), 78u) << line;
}

TEST(MimeUnstructured, NonPlainTextBecomesEncodedWordsAReaderDecodesUnchanged) {
    struct Case {
        std::string text;
        bool plain;
    };
    // Text that already looks like an encoded word must be encoded, or a reader would decode it
    // and show something else. Of the long runs without spaces, 300 characters still fit the hard
    // limit of 998, but 1200 do not and have to be encoded.
    const std::vector<Case> cases = {
        {"Invoice INV-0001 from Acme", true},
        {"Factura n.º 12 — Müller & Söhne", false},
        {"Line one\r\nBcc: victim@example.com", false},
        {"tab\there", false},
        {"bell\a", false},
        {"=?utf-8?b?SGk=?= looks encoded", false},
        {std::string(300, 'a'), true},
        {std::string(1200, 'a'), false},
        {"日本語の件名" + std::string(40, 'x') + "ありがとうございます。ありがとうございます。",
         false},
        {"", true},
    };
    for (const Case& c : cases) {
        const std::string value = mime::unstructured(c.text);
        EXPECT_EQ(value == c.text, c.plain) << c.text;
        const std::string h = mime::header("Subject", value);
        const std::string line = unfolded(h);
        // The first line break found has to be the closing CRLF, two characters from the end.
        EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2) << "raw line break in " << c.text;
        for (const std::string& line : lines_of(h))
            EXPECT_LE(line.size(), 998u);
        // Encoded words can be split anywhere between characters, so encoded values have to keep
        // to the preferred length as well.
        if (!c.plain) {
            for (const std::string& line : lines_of(h))
                EXPECT_LE(line.size(), 78u) << line;
        }
        const auto entity = reader::parse_entity(h + "\r\n");
        EXPECT_EQ(reader::decode_words(entity.value("Subject")), c.text);
    }
}

TEST(MimePhrase, DisplayNamesAreAtomsQuotedOrEncoded) {
    struct Case {
        std::string name;
        std::string written;
    };
    // The lightest form that works is expected: bare words, then quotes for punctuation, with
    // quotes and backslashes escaped, and encoding for non-ASCII text or line breaks.
    const std::vector<Case> cases = {
        {"Acme Ltd", "Acme Ltd"},
        {"Acme, Ltd.", "\"Acme, Ltd.\""},
        {"Say \"hi\" \\o/", "\"Say \\\"hi\\\" \\\\o/\""},
        {"Müller", "=?utf-8?b?TcO8bGxlcg==?="},
        {"Evil\r\nBcc: x@y.z", "=?utf-8?b?RXZpbA0KQmNjOiB4QHkueg==?="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mime::phrase(c.name), c.written) << c.name;

    // Short enough as typed, too long for one line once every quote is escaped.
    const std::string quotes(600, '"');
    // Each of the 600 quotes would take two characters when escaped, 1202 with the enclosing pair.
    // That exceeds 998, and there is no space to fold at.
    const std::string written = mime::phrase(quotes);
    EXPECT_TRUE(written.starts_with("=?utf-8?b?")) << written;
    EXPECT_EQ(reader::decode_words(written), quotes);
    for (const std::string& line : lines_of(mime::header("From", written)))
        EXPECT_LE(line.size(), 998u);
}

TEST(MimeAttachmentDisposition, PlainShortNamesAreQuotedOthersUseRfc2231) {
    struct Case {
        std::string name;
        std::string written;  // empty: only checked by reading it back
    };
    // Names that are not ASCII or contain control characters use filename*, percent-encoded byte
    // by byte: "°" is two bytes in UTF-8, so it becomes %C2%B0. The two long names have no fixed
    // form here, since they are judged by line length and by reading them back.
    const std::vector<Case> cases = {
        {"Invoice INV-0001 - Acme.pdf", "attachment; filename=\"Invoice INV-0001 - Acme.pdf\""},
        {"say \"x\".pdf", "attachment; filename=\"say \\\"x\\\".pdf\""},
        {"Facture n°1.pdf", "attachment; filename*=utf-8''Facture%20n%C2%B01.pdf"},
        {"line\r\nbreak.pdf", "attachment; filename*=utf-8''line%0D%0Abreak.pdf"},
        {"Rechnung für Müller & Söhne GmbH - Quartalsabrechnung 2024 Q1 (Entwurf).pdf", ""},
        {std::string(90, 'a') + ".pdf", ""},
        {"", "attachment; filename=\"\""},
    };
    for (const Case& c : cases) {
        const std::string value = mime::attachment_disposition(c.name);
        if (!c.written.empty()) {
            EXPECT_EQ(value, c.written);
        }
        const std::string h = mime::header("Content-Disposition", value);
        for (const std::string& line : lines_of(h))
            EXPECT_LE(line.size(), 78u) << line;
        // The reader has to rebuild the name from whichever form was chosen.
        const auto entity = reader::parse_entity(h + "\r\n");
        EXPECT_EQ(entity.parameter("Content-Disposition", "filename"), c.name) << value;
    }
}

TEST(MimeMediaType, AcceptsTypeSubtypeWithParameters) {
    // A semicolon promises a parameter, so one with nothing after it is refused, as are a name
    // without a value and an unclosed quote.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"application/pdf", true},
        {"text/plain; charset=utf-8", true},
        {"text/plain;charset=\"utf-8\"", true},
        {"image/svg+xml", true},
        {"", false},
        {"pdf", false},
        {"application/", false},
        {"/pdf", false},
        {"application/pdf;", false},
        {"application/pdf; charset", false},
        {"application/pdf\r\nX-Evil: 1", false},
        {"application /pdf", false},
        {"text/plain; charset=\"utf-8", false},
    };
    for (const auto& [type, valid] : cases)
        EXPECT_EQ(mime::is_media_type(type), valid) << type;
}

TEST(MimeQuotedPrintable, EncodesSoTheTextComesBackWithItsLineBreaks) {
    // The texts cover spaces and tabs before a line break, the escape character "=" itself, and
    // lines that need soft breaks. In the generated one each "ü" takes six columns, as =C3=BC.
    const std::vector<std::string> texts = {
        "Hi Anna,\n\nPlease find attached invoice INV-1 for €1,234.00.\n\nKind regards,\nAcme",
        "trailing space \nand tab\t\nend",
        "a=b, 100% sure",
        std::string(200, 'x'),
        std::string(100, ' '),
        [] {
            std::string text = "ümlaut";
            for (int i = 0; i < 100; ++i)
                text += "ü";
            return text;
        }(),
        "lone\rCR and CRLF\r\nline",
        "ends with a line break\n",
        "",
        ".starts with a dot\n.",
    };
    for (const std::string& text : texts) {
        const std::string encoded = mime::quoted_printable(text);
        for (const std::string& line : lines_of(encoded)) {
            EXPECT_LE(line.size(), 76u) << line;
            // Works whether char is signed or not: a byte above 0x7F fails one comparison or the
            // other.
            for (char c : line)
                EXPECT_TRUE((c >= 0x20 && c < 0x7F) || c == '\t') << "raw byte in " << line;
            if (!line.empty()) {
                // Blanks at the end of a line can be lost in transport, so they have to be encoded
                // or followed by a soft break.
                EXPECT_TRUE(line.back() != ' ' && line.back() != '\t') << line;
            }
        }
        std::string expected = text;
        // CRLF and LF both count as one line break and come back as LF. A lone CR is data and has
        // to survive.
        for (std::size_t at; (at = expected.find("\r\n")) != std::string::npos;)
            expected.replace(at, 2, "\n");
        EXPECT_EQ(reader::quoted_printable_decode(encoded), expected) << text;
    }
}

TEST(MimeBase64, LinesOf76ThatDecodeToTheData) {
    // 57 bytes fill a line exactly, as 57 / 3 * 4 = 76; 56 and 58 lie on either side, and 0 to 3
    // cover the padding.
    for (std::size_t size : {0u, 1u, 2u, 3u, 56u, 57u, 58u, 1000u}) {
        std::vector<std::uint8_t> data(size);
        // Multiplying by an odd number modulo 256 reaches every byte value within 256 steps, so
        // the largest size contains them all.
        for (std::size_t i = 0; i < size; ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const std::string encoded = mime::base64_lines(data);
        for (const std::string& line : lines_of(encoded))
            EXPECT_LE(line.size(), 76u);
        // The last line has no break of its own; the caller has to add one before what follows.
        EXPECT_FALSE(encoded.ends_with("\r\n"));
        EXPECT_EQ(reader::base64_decode(encoded), std::string(data.begin(), data.end()));
    }
}

TEST(MimeDate, WritesUtcWithZeroOffset) {
    using namespace std::chrono;
    const auto when = sys_days{2025y / July / 1} + 9h + 5min + 3s;
    // Day, hour, minute and second are padded to two digits.
    EXPECT_EQ(mime::date(when), "Tue, 01 Jul 2025 09:05:03 +0000");
    EXPECT_EQ(mime::date(sys_days{2024y / February / 29}), "Thu, 29 Feb 2024 00:00:00 +0000");
}

TEST(MimeBoundary, IsFreshEachTimeAndCannotOccurInEncodedContent) {
    const std::string a = mime::boundary(), b = mime::boundary();
    EXPECT_NE(a, b);
    // "=_" cannot appear in encoded parts: quoted-printable follows "=" with hex digits or a line
    // break, and base64 has no underscore.
    EXPECT_TRUE(a.starts_with("=_"));
    // 70 characters is the limit the MIME standard sets for a boundary.
    EXPECT_LE(a.size(), 70u);
}

}  // namespace
