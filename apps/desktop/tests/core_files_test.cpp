/*
 * Runs the file services and the file commands against real files that each test writes for
 * itself. The first tests call the path functions directly, while the later ones run commands by
 * name, with ok giving the answer and refused the error text. Two kinds of path are at work:
 * rel_path is relative and must stay below the files folder, whereas read_text_file and
 * write_text_file take a full path outside it. Reading text also means working out its encoding
 * from the bytes, so those tests compare raw bytes on disk with the UTF-8 text that comes back.
 */
#include <sys/stat.h>
#include "core_fixture.hpp"

#include "tv_app/services/files.hpp"

namespace core_test {
namespace {

using FileCommands = CoreTest;

TEST_F(FileCommands, DataFilePathRefusesWhatCouldLeaveTheFilesFolder) {
    fs::create_directories(data_dir() / "files" / "logos");
    write_file(data_dir() / "files" / "logos" / "a.png", "x");
    write_file(data_dir() / "secret.txt", "x");
    write_file(data_dir() / "files" / "a..b", "x");
    struct Case {
        const char* rel;
        bool found;
    };
    const Case cases[] = {
        {"logos/a.png", true},
        {"logos", true},
        {"", false},
        {"../secret.txt", false},
        {"logos/../a.png", false},
        {"a..b", false},
        {"/etc/passwd", false},
        {"logos/missing.png", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rel);
        const auto path = services::data_file_path(data_dir(), c.rel);
        EXPECT_EQ(path.has_value(), c.found);
        if (path) {
            // Paths compare by spelling, so the result must be the plain join of the folders and
            // rel; a path resolved through symbolic links could name the same file and still fail
            // here.
            EXPECT_EQ(*path, data_dir() / "files" / c.rel);
        }
    }
}

// Works on the text alone, with no folder behind it, hence no fixture. Doubled slashes and "."
// parts in front or in the middle are dropped, but a path that ends in a slash or in "." is
// refused, as is one with nothing left. A backslash is an ordinary character and is kept.
TEST(FilesRelativePath, GivesOneSpellingOrRefusesWhatCouldLeaveTheFilesFolder) {
    using std::string_literals::operator""s;
    // The s suffix keeps the NUL inside "a\0b"; as a plain literal the string would end at "a", a
    // valid name, and the case would test nothing.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"receipts/x.png", "receipts/x.png"},
        {"logos", "logos"},
        {"receipts//x.png", "receipts/x.png"},
        {"./receipts/./x.png", "receipts/x.png"},
        {"a.b/c", "a.b/c"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"./", std::nullopt},
        {"/etc/passwd", std::nullopt},
        {"//x", std::nullopt},
        {"..", std::nullopt},
        {"../x", std::nullopt},
        {"a/../b", std::nullopt},
        {"a..b", std::nullopt},
        {"receipts/1-1.p\\df", "receipts/1-1.p\\df"},
        {"a\0b"s, std::nullopt},
        {"receipts/", std::nullopt},
        {"receipts/.", std::nullopt},
    };
    for (const auto& [rel, spelling] : cases)
        EXPECT_EQ(services::files_relative_path(rel), spelling) << rel;
}

// The type follows from the extension alone, in either case of letters, with
// application/octet-stream for an unknown or absent one. The contents are not checked against it:
// four bytes are enough for a.png.
TEST_F(FileCommands, DataUrlCarriesTheTypeAndTheBase64OfTheBytes) {
    fs::create_directories(data_dir() / "files" / "logos");
    struct Case {
        const char* name;
        std::string bytes;
        const char* url;
    };
    // "ab" is 01100001 01100010, cut into six bits as 24, 22 and 8, which gives YWI and one "=" to
    // fill the group of four. The svg and webp rows yield "+" and "/", so the URL-friendly base64
    // alphabet would fail. An empty file still gives a URL, with nothing after the comma.
    const Case cases[] = {
        {"a.png", "\x89PNG", "data:image/png;base64,iVBORw=="},
        {"LOGO.JPG", "ab", "data:image/jpeg;base64,YWI="},
        {"b.jpeg", "abc", "data:image/jpeg;base64,YWJj"},
        {"c.svg", "<svg/>", "data:image/svg+xml;base64,PHN2Zy8+"},
        {"d.GIF", "", "data:image/gif;base64,"},
        {"e.webp", "\xff\xfe\xfd", "data:image/webp;base64,//79"},
        {"r.pdf", "%PDF", "data:application/pdf;base64,JVBERg=="},
        {"notes.txt", "a", "data:application/octet-stream;base64,YQ=="},
        {"noext", "a", "data:application/octet-stream;base64,YQ=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(data_dir() / "files" / "logos" / c.name, c.bytes);
        EXPECT_EQ(ok("read_file_data_url", {{"rel_path", std::string("logos/") + c.name}}), c.url);
    }
}

// Null and an error are different answers: null when the path is refused or names nothing, an
// error when it names something that is not a regular file. Both files outside the folder exist,
// so their null comes from the refusal.
TEST_F(FileCommands, DataUrlOfARefusedOrMissingPathIsNull) {
    write_file(data_dir() / "outside.png", "x");
    write_file(outside() / "abs.png", "x");
    for (const std::string& rel : {std::string(""), std::string("../outside.png"),
                                   (outside() / "abs.png").string(), std::string("nope.png")}) {
        SCOPED_TRACE(rel);
        EXPECT_TRUE(ok("read_file_data_url", {{"rel_path", rel}}).is_null());
    }
    fs::create_directories(data_dir() / "files" / "receipts");
    EXPECT_EQ(refused("read_file_data_url", {{"rel_path", "receipts"}}),
              "File error: " + (files_dir() / "receipts").string() + " is not a regular file");
}

TEST_F(FileCommands, TextFilesAreWrittenWholeWhereverTheUserChose) {
    const fs::path path = outside() / "export.csv";
    ok("write_text_file", {{"path", path.string()}, {"contents", "a,b\nlonger line\n"}});
    EXPECT_EQ(read_file(path), "a,b\nlonger line\n");
    // Two bytes now replace sixteen, so a write that did not cut the old contents off would leave
    // the rest of the longer text behind. The exact comparison also shows that no UTF-8 mark is
    // put in front.
    ok("write_text_file", {{"path", path.string()}, {"contents", "é"}});
    EXPECT_EQ(read_file(path), "\xC3\xA9");
    // The parent folder is not created on the way; the system's own error text comes through.
    EXPECT_EQ(refused("write_text_file",
                      {{"path", (outside() / "missing" / "x.csv").string()}, {"contents", ""}}),
              "File error: No such file or directory");
}

// What spreadsheets save as CSV: UTF-8 with or without its mark, Windows-1252 ("CSV
// (Comma delimited)"), whose 0x80-0x9F once became invisible control characters in
// names, and UTF-16 with its mark ("Unicode text"), whose headers once came out garbled.
TEST_F(FileCommands, TextFilesAreReadInTheEncodingSpreadsheetsSave) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    using namespace std::string_literals;
    // Literals are split after some escapes because \x takes every hex digit that follows:
    // "O\x92Brien" would swallow the B. Rows with a NUL inside need the s suffix to keep their
    // full length. A surrogate pair is joined as 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. In the
    // mixed rows, one UTF-8 letter against one stray byte stays a letter, but one against three
    // stray bytes is read as two Windows-1252 characters. Without a mark, the euro sign's pair AC
    // 20 has no zero byte, so a zero cannot be demanded of every UTF-16 pair.
    const Case cases[] = {
        {"plain", "name,email\n", "name,email\n"},
        {"empty", "", ""},
        {"utf-8 bom", "\xEF\xBB\xBFname", "name"},
        {"only utf-8 bom", "\xEF\xBB\xBF", ""},
        {"utf-8", "Z\xC3\xBCrich \xE2\x82\xAC", "Zürich €"},
        {"iso-8859-1 letters",
         "Caf\xE9 \xC0 l'\xEEle, Stra\xDF"
         "e, \xA3\xA0\xFF",
         "Café À l'île, Straße, £\u00A0ÿ"},
        {"windows-1252 names",
         "Se\xE1n O\x92"
         "Brien;Caf\xE9 \x80uro SARL",
         "Seán O’Brien;Café €uro SARL"},
        {"windows-1252 0x80-0x9F",
         "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E"
         "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9A\x9B\x9C\x9E\x9F",
         "€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"},
        {"windows-1252 undefined bytes",
         "a\x81"
         "b\x8D\x8F\x90\x9D",
         "a\uFFFDb\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"windows-1252 after utf-8 bom",
         "\xEF\xBB\xBF"
         "caf\xE9",
         "café"},
        {"utf-16 le", "\xFF\xFEN\0a\0m\0e\0,\0\xE9\0\xAC\x20\n\0"s, "Name,é€\n"},
        {"utf-16 be", "\xFE\xFF\0N\0a\0m\0e\0,\0\xE9\x20\xAC\0\n"s, "Name,é€\n"},
        {"utf-16 le surrogate pair", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\U0001F600"},
        {"utf-16 be surrogate pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\U0001F600"},
        {"utf-16 only bom", "\xFF\xFE", ""},
        {"utf-16 lone surrogate and odd byte", "\xFF\xFE\x00\xD8x\0y"s, "\uFFFDx\uFFFD"},
        // One name pasted from a Windows program into a UTF-8 file once turned every other
        // letter of the file into two.
        {"utf-8 with one windows-1252 byte",
         "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
         "ez;S\xC3\xA3o Paulo\nSe\xC3\xA1n O\x92"
         "Brien;\xE2\x82\xAC\n",
         "José Núñez;São Paulo\nSeán O’Brien;€\n"},
        {"as many utf-8 letters as stray bytes",
         "Jos\xC3\xA9;O\x92"
         "Brien",
         "José;O’Brien"},
        {"utf-8 cut short at the end", "Z\xC3\xBCrich, K\xC3\xB6ln, Gen\xC3\xA8ve \xE2\x82",
         "Zürich, Köln, Genève â‚"},
        // "Ë…" is two bytes that UTF-8 reads as one letter; among bytes that are no UTF-8
        // they stay two.
        {"windows-1252 whose capital and ellipsis look like utf-8", "\xC9T\xC9 \x96 NO\xCB\x85",
         "ÉTÉ – NOË…"},
        // Saved as "Unicode text" without its mark, a file once came in with a NUL after
        // every letter.
        {"utf-16 le without a mark", "N\0a\0m\0e\0,\0\xE9\0\xAC\x20\n\0"s, "Name,é€\n"},
        {"utf-16 be without a mark", "\0N\0a\0m\0e\0,\0\xE9\x20\xAC\0\n"s, "Name,é€\n"},
        {"utf-16 le of one letter", "N\0"s, "N"},
        {"a stray nul in utf-8", "name,email\nAda\0,ada@x\n"s, "name,email\nAda\0,ada@x\n"s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = outside() / "in.csv";
        write_file(path, c.bytes);
        EXPECT_EQ(ok("read_text_file", {{"path", path.string()}}), c.text);
    }
}

// The limit is inclusive: 20 * 1024 * 1024 = 20971520 bytes are read and one more is refused.
// Comparing the size instead of the text keeps a failure from printing the whole file.
TEST_F(FileCommands, TextFilesOver20MiBAndMissingFilesAreRefused) {
    const fs::path path = outside() / "big.csv";
    write_file(path, std::string(20 * 1024 * 1024, 'a'));
    EXPECT_EQ(ok("read_text_file", {{"path", path.string()}}).get<std::string>().size(),
              20u * 1024 * 1024);
    fs::resize_file(path, 20 * 1024 * 1024 + 1);
    EXPECT_EQ(refused("read_text_file", {{"path", path.string()}}),
              "File is too large (max 20 MB)");
    EXPECT_EQ(refused("read_text_file", {{"path", (outside() / "none.csv").string()}}),
              "File error: No such file or directory");
    EXPECT_EQ(refused("read_text_file", {{"path", outside().string()}}),
              "File error: " + outside().string() + " is not a regular file");
}

// Text in four bytes a character, or a file with NULs all through, is no CSV: it is refused
// with what to do, rather than read into names full of NULs.
TEST_F(FileCommands, FilesFullOfNulsAreRefused) {
    using namespace std::string_literals;
    // The rows are four-byte text in both byte orders, then nothing but NULs. Three zeros in every
    // four bytes set them apart from the unmarked UTF-16 and the single stray NUL that are
    // accepted above.
    for (const std::string& bytes :
         {"N\0\0\0a\0\0\0m\0\0\0e\0\0\0"s, "\0\0\0N\0\0\0a\0\0\0m\0\0\0e"s, "\0\0\0\0"s}) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        const fs::path path = outside() / "in.csv";
        write_file(path, bytes);
        EXPECT_EQ(refused("read_text_file", {{"path", path.string()}}),
                  "This file is not plain text. Save it as CSV from your spreadsheet and choose it "
                  "again.");
    }
}

// A pipe without a writer once held every command up, and /dev/zero was read
// until memory ran out: only a regular file is read, and it is never waited on.
TEST_F(FileCommands, OnlyRegularFilesAreRead) {
    // A plain open of a pipe blocks until the other end is opened too. A non-blocking open returns
    // at once for reading, and for writing without a reader it fails with "No such device or
    // address", the text expected at the end of this test. If the open could wait, the test would
    // hang instead of failing.
    const fs::path fifo = outside() / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(refused("read_text_file", {{"path", path.string()}}),
                  "File error: " + path.string() + " is not a regular file");
    }
    ASSERT_EQ(::mkfifo((files_dir() / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(refused("read_file_data_url", {{"rel_path", "pipe.png"}}),
              "File error: " + (files_dir() / "pipe.png").string() + " is not a regular file");
    // A pipe that nobody reads is not waited on either.
    EXPECT_EQ(refused("write_text_file", {{"path", fifo.string()}, {"contents", "a,b\n"}}),
              "File error: No such device or address");
}

}  // namespace
}  // namespace core_test
