/*
 * Pins down how a SQLite row becomes JSON and what the query helpers return around it. Most tests
 * select literals or bound values from a bare in-memory database, so a column's name and storage
 * class are the whole input. The later ones compare the direct text writer with the row objects,
 * tell a missing row from an empty result, and read back an activity entry from a migrated schema.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_db.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/rows.hpp"

namespace tv_db {
namespace {

using nlohmann::json;
using testing::expect_ok;
using testing::open_memory;
using testing::open_migrated;

// Passes no parameters and fails the test if the query gives an error or no row.
json one_row(Connection& conn, const std::string& sql) {
    return expect_ok(query_one_json(conn, sql, {}));
}

TEST(RowToJson, MembersComeInAscendingByteOrder) {
    Connection conn = open_memory();
    // The columns are selected out of order on purpose. breakdown_json also comes back as an empty
    // array, not as the text "[]".
    const json row = one_row(conn, "SELECT 1 AS total, 'A-1' AS number, '[]' AS breakdown_json");
    std::vector<std::string> keys;
    for (const auto& [key, value] : row.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"breakdown_json", "number", "total"}));
    EXPECT_EQ(row.dump(), R"({"breakdown_json":[],"number":"A-1","total":1})");
}

// The column name decides whether text is parsed, not the look of the text: the same array stays a
// string under notes. Matching is case-sensitive and needs the underscore, so _json turns "3" into
// the number 3 while json and x_JSON keep it as text. Text that fails to parse is kept as it was.
TEST(RowToJson, ParsesOnlyJsonTextColumns) {
    struct Case {
        const char* column;
        const char* text;
        json expected;
    };
    const Case cases[] = {
        {"taxes_json", R"([{"id":"1"}])", json::parse(R"([{"id":"1"}])")},
        {"notes", R"([{"id":"1"}])", R"([{"id":"1"}])"},
        {"breakdown_json", "not json", "not json"},
        {"tax_ids", R"(["1","2"])", json::parse(R"(["1","2"])")},
        {"extra_ids", R"([{"k":"v"}])", json::parse(R"([{"k":"v"}])")},
        {"template", R"({"kind":"invoice"})", json::parse(R"({"kind":"invoice"})")},
        {"_json", "3", 3},
        {"json", "3", "3"},
        {"x_JSON", "3", "3"},
        {"TAX_IDS", "[]", "[]"},
    };
    Connection conn = open_memory();
    for (const Case& c : cases) {
        // A column alias cannot be a bound parameter, so it is formatted into the SQL in quotes,
        // while the text itself is bound.
        auto row =
            expect_ok(query_one_json(conn, fmt::format("SELECT ?1 AS \"{}\"", c.column), {c.text}));
        EXPECT_EQ(row[c.column], c.expected) << c.column;
    }
}

TEST(RowToJson, MapsStorageClasses) {
    Connection conn = open_memory();
    // 1e999 is beyond a double and becomes infinity in SQLite. JSON has no form for infinities or
    // blobs, so they become null just as NULL does.
    const json row = one_row(conn,
                             "SELECT NULL AS n, 42 AS i, 2.5 AS r, 1e999 AS inf, -1e999 AS ninf, "
                             "x'00ff' AS b, 'x' AS t");
    EXPECT_EQ(row,
              json::parse(R"({"b":null,"i":42,"inf":null,"n":null,"ninf":null,"r":2.5,"t":"x"})"));
}

TEST(RowToJson, ReplacesInvalidUtf8) {
    Connection conn = open_memory();
    // The casts put bytes into text values that are not valid UTF-8: a stray ff between two
    // letters, a ff after an opening bracket, and a three-byte character cut after its second
    // byte.
    const json row = one_row(conn,
                             "SELECT CAST(x'41ff42' AS TEXT) AS t, "
                             "CAST(x'5bff' AS TEXT) AS bad_json, "
                             "CAST(x'e282' AS TEXT) AS cut");
    // EF BF BD is the replacement character U+FFFD. The literal is split because the B would
    // otherwise be read as another digit of the hex escape.
    EXPECT_EQ(row["t"],
              "A\xEF\xBF\xBD"
              "B");
    // The name ends in _json, but the content does not parse, so it stays text and is repaired in
    // the same way.
    EXPECT_EQ(row["bad_json"], "[\xEF\xBF\xBD");
    // The two bytes of the cut character become one replacement, not two.
    EXPECT_EQ(row["cut"], "\xEF\xBF\xBD");
    // dump() throws on invalid UTF-8 by default, so one unrepaired byte would make the whole row
    // impossible to write.
    EXPECT_NO_THROW(tv_core::ignore_result(row.dump()));
}

TEST(RowToJson, LaterColumnOfTheSameNameWins) {
    Connection conn = open_memory();
    EXPECT_EQ(one_row(conn, "SELECT 1 AS a, 2 AS a"), json::parse(R"({"a":2})"));
}

TEST(QueryJson, ReturnsRowsInOrderOrNotFoundForOne) {
    Connection conn = open_memory();
    auto rows = expect_ok(query_json(conn, "SELECT value AS v FROM json_each('[3,1,2]')", {}));
    EXPECT_EQ(json(rows), json::parse(R"([{"v":3},{"v":1},{"v":2}])"));

    // With 1 bound as the id, the condition 1 = 0 never holds. The list query treats that as an
    // empty success, the single-row query as NotFound.
    const char* none = "SELECT 1 AS v WHERE ?1 = 0";
    EXPECT_TRUE(expect_ok(query_json_by_id(conn, none, 1)).empty());
    auto one = query_one_json_by_id(conn, none, 1);
    ASSERT_FALSE(one.has_value());
    EXPECT_EQ(one.error().kind(), DbError::Kind::NotFound);
    EXPECT_EQ(one.error().text(), "not found");

    // Further rows are no error: the first one, 3, is returned.
    EXPECT_EQ(expect_ok(query_one_json(conn, "SELECT value AS v FROM json_each('[3,1]')", {})),
              json::parse(R"({"v":3})"));
}

// Rows written straight from the statement must be byte for byte the text of
// the row objects written whole, as the page and the tests read both.
TEST(QueryJsonText, IsTheTextOfTheRowObjects) {
    Connection conn = open_memory();
    ASSERT_TRUE(conn.execute_batch("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, amount "
                                   "INTEGER, rate REAL, notes TEXT, lines_json TEXT);")
                    .has_value());
    struct Row {
        Value name, amount, notes, lines_json;
    };
    // Covers quotes, backslashes, control characters, wide characters, both ends of the 64-bit
    // range, NULLs, and JSON columns that do and do not parse. The object in the first lines_json
    // has b before a, so copying the stored text through would not match the sorted keys of a row
    // object.
    const std::vector<Row> rows = {
        {"Acme \"Quoted\" \\ Ltd", std::int64_t{-125}, "line\nbreak\ttab\r\b\f",
         "[1,{\"b\":2,\"a\":\"\u00e9\"}]"},
        {std::string("ctl \x01\x1f\x7f nul \0 end", 17), std::numeric_limits<std::int64_t>::max(),
         "Müller & Søn — 株式会社 😀", "not json"},
        {std::nullopt, std::numeric_limits<std::int64_t>::min(), std::nullopt, std::nullopt},
        {"", std::int64_t{0}, "</script>", "\"text\""},
    };
    for (const Row& r : rows) {
        ASSERT_TRUE(execute(conn,
                            "INSERT INTO t (name, amount, notes, lines_json) "
                            "VALUES (?1, ?2, ?3, ?4)",
                            {r.name, r.amount, r.notes, r.lines_json})
                        .has_value());
    }
    // The fifth row is written in SQL so that its text can hold invalid UTF-8.
    ASSERT_TRUE(
        execute(conn,
                "INSERT INTO t (name, amount, notes, lines_json) VALUES "
                "(CAST(x'41ff42' AS TEXT), 7, CAST(x'e282' AS TEXT), CAST(x'5bff' AS TEXT))")
            .has_value());
    // Row 3 has no branch and keeps a NULL rate. The 3.0 checks that a whole REAL is written the
    // same way by both paths.
    ASSERT_TRUE(execute(conn,
                        "UPDATE t SET rate = CASE id WHEN 1 THEN 2.5 WHEN 2 THEN 0.1 WHEN 4 THEN "
                        "-1e300 WHEN 5 THEN 3.0 END")
                    .has_value());

    // The second query names amount twice, so the doubled value has to win in the text as well. It
    // also adds a blob, an infinity and a column name with quotes that need escaping. The third
    // has no rows, where the text must still be an empty array.
    const char* queries[] = {
        "SELECT * FROM t ORDER BY id",
        "SELECT t.*, amount * 2 AS amount, x'00ff' AS blob, 1e999 AS inf, upper(notes) AS "
        "\"Ünïcode \"\"key\"\"\" FROM t ORDER BY id DESC",
        "SELECT * FROM t WHERE 0",
        "SELECT id FROM t WHERE id = 1",
    };
    for (const char* sql : queries) {
        const auto whole = tv_core::json::to_text(json(expect_ok(query_json(conn, sql, {}))));
        ASSERT_TRUE(whole.has_value()) << whole.error().message;
        EXPECT_EQ(expect_ok(query_json_text(conn, sql, {})).text, *whole) << sql;
    }
}

TEST(QueryRow, NoRowIsNotFound) {
    Connection conn = open_memory();
    auto row = query_row(conn, "SELECT 1 WHERE 0", {}, first_int64);
    ASSERT_FALSE(row.has_value());
    EXPECT_EQ(row.error().text(), "not found");
    // The optional form turns the same lack of a row into a success holding nullopt.
    EXPECT_EQ(expect_ok(query_optional_row(conn, "SELECT 1 WHERE 0", {}, first_int64)),
              std::nullopt);
}

TEST(LogActivity, StoresAnEmptyDetailAsEmptyTextWithTheUtcTime) {
    Connection conn = open_migrated();
    // Business 3 and invoice 9 do not exist and open_migrated turns foreign keys on, so the log
    // has to accept ids without a matching row.
    ASSERT_TRUE(log_activity(conn, 3, "invoice", 9, "updated", "").has_value());
    // SQLite's 'now' is UTC. A local time even one hour off would differ by 3600 seconds and make
    // recent 0, while 60 seconds leave room for a slow run.
    const json row = one_row(conn,
                             "SELECT business_id, entity, entity_id, action, detail, "
                             "abs(strftime('%s', at) - strftime('%s', 'now')) < 60 AS recent "
                             "FROM activity_log");
    EXPECT_EQ(row,
              json::parse(R"({"action":"updated","business_id":3,"detail":"","entity":"invoice",
                                   "entity_id":9,"recent":1})"));
}

}  // namespace
}  // namespace tv_db
