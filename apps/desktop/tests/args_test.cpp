/*
 * Runs commands built by commands::handler on hand-made payloads and compares the reply's ok flag
 * and text. A handler is put together from a plain function and one reader per parameter; the
 * readers turn members of the payload into arguments, and a reader that fails ends the call with a
 * refusal text. Small echo functions send the value they received back as JSON, so a case checks
 * both that a payload was accepted and what it became. The later tests cover the host and state
 * arguments, the order of refusals and the way results and errors are written.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_host.hpp"
#include "tv_app/commands/command.hpp"
#include "tv_core/business_input.hpp"
#include "tv_core/document_input.hpp"
#include "tv_db/connection.hpp"

namespace {

using commands::Invocation;
using commands::Payload;
using commands::Reply;
using nlohmann::json;
namespace arg = commands::arg;

// Echoes what each reader produced, so a case can check the value too.
std::expected<json, AppError> echo_i64(std::int64_t v) {
    return json(v);
}
std::expected<json, AppError> echo_u64(std::uint64_t v) {
    return json(v);
}
std::expected<json, AppError> echo_string(std::string v) {
    return json(v);
}
std::expected<json, AppError> echo_bool(bool v) {
    return json(v);
}
std::expected<json, AppError> echo_opt_i64(std::optional<std::int64_t> v) {
    // An empty optional comes back as the string "none", so a row can tell it from a JSON null
    // that was passed through as a value.
    return v ? json(*v) : json("none");
}
std::expected<json, AppError> echo_opt_string(std::optional<std::string> v) {
    return v ? json(*v) : json("none");
}
std::expected<json, AppError> echo_opt_bool(std::optional<bool> v) {
    return v ? json(*v) : json("none");
}
std::expected<json, AppError> echo_json(json v) {
    // The array around the value proves that the handler ran with it: a null argument replies
    // [null], not a bare null.
    return json::array({v});
}

// Stands in for a record's own reader: it returns the value or only the detail of a refusal, and
// arg::record adds the words naming argument and command. 3 is accepted; the empty object in the
// table is no integer and gets the fixed text.
std::expected<int, std::string> read_small(const json& v) {
    if (v.is_number_integer() && v.get<std::int64_t>() < 10)
        return v.get<int>();
    return std::unexpected(std::string("invalid type: map, expected struct Small"));
}
std::expected<json, AppError> echo_record(int v) {
    return json(v);
}

// One table can hold all the readers because every handler, whatever its argument types, is a
// plain function with the same signature.
struct ReaderCase {
    const char* name;
    Reply (*run)(const Invocation&);
    Payload payload;
    bool ok;
    std::string text;  // the result's JSON text, or the refusal
};

// Makes a new host for each call, so nothing stored in one carries over to the next case. The
// command is named "t" here, which is why the expected refusals name `t`.
Reply run(Reply (*handler)(const Invocation&), const Payload& payload) {
    std::shared_ptr<AppHandle> app = std::make_shared<tv_test::TestHandle>();
    return handler(Invocation{"t", payload, app});
}

// Key and reader are template arguments, so each constant is a separate function that looks up the
// member "k".
constexpr auto I64 = commands::handler<echo_i64, arg::i64<"k">>;
constexpr auto U64 = commands::handler<echo_u64, arg::u64<"k">>;
constexpr auto STRING = commands::handler<echo_string, arg::string<"k">>;
constexpr auto BOOL = commands::handler<echo_bool, arg::boolean<"k">>;
constexpr auto OPT_I64 = commands::handler<echo_opt_i64, arg::opt_i64<"k">>;
constexpr auto OPT_STRING = commands::handler<echo_opt_string, arg::opt_string<"k">>;
constexpr auto OPT_BOOL = commands::handler<echo_opt_bool, arg::opt_bool<"k">>;
constexpr auto JSON = commands::handler<echo_json, arg::json_value<"k">>;
constexpr auto RECORD = commands::handler<echo_record, arg::record<"k", read_small>>;

// The member's absence has its own text, distinct from the "invalid type: null" that a required
// reader gives for a member that is present but null.
const std::string MISSING = "invalid args `k` for command `t`: command t missing required key k";
const std::string BYTES =
    "invalid args `k` for command `t`: command t expected a value for key k but the IPC call "
    "used a bytes payload";
std::string refused(const std::string& detail) {
    return "invalid args `k` for command `t`: " + detail;
}

TEST(ArgumentReaders, AcceptAndRefuseEachKind) {
    // One more than the largest signed 64-bit value, 9223372036854775807. It is parsed from text
    // because the number fits no signed literal; the JSON library keeps it as unsigned, and the
    // i64 reader must refuse it rather than wrap it to a negative number.
    const json big = json::parse("9223372036854775808");
    // Three rules on absence show in the rows: the typed required readers refuse both a missing
    // key and null, the optional ones take both as no value, and json_value needs the key but
    // accepts null under it. Optional does not mean lenient: "5" for an optional i64 is still
    // refused.
    const std::vector<ReaderCase> cases = {
        {"i64 negative", I64, json{{"k", -5}}, true, "-5"},
        {"i64 max", I64, json{{"k", 9223372036854775807LL}}, true, "9223372036854775807"},
        {"i64 missing", I64, json::object(), false, MISSING},
        {"i64 null", I64, json{{"k", nullptr}}, false, refused("invalid type: null, expected i64")},
        {"i64 string", I64, json{{"k", "3"}}, false,
         refused("invalid type: string \"3\", expected i64")},
        {"i64 fraction", I64, json{{"k", 3.5}}, false,
         refused("invalid type: floating point `3.5`, expected i64")},
        {"i64 above range", I64, json{{"k", big}}, false,
         refused("invalid value: integer `9223372036854775808`, expected i64")},
        {"u64 max", U64, json{{"k", json::parse("18446744073709551615")}}, true,
         "18446744073709551615"},
        {"u64 negative", U64, json{{"k", -1}}, false,
         refused("invalid value: integer `-1`, expected u64")},
        {"u64 missing", U64, json::object(), false, MISSING},
        {"string", STRING, json{{"k", ""}}, true, "\"\""},
        {"string number", STRING, json{{"k", 1}}, false,
         refused("invalid type: integer `1`, expected a string")},
        {"string null", STRING, json{{"k", nullptr}}, false,
         refused("invalid type: null, expected a string")},
        {"bool", BOOL, json{{"k", false}}, true, "false"},
        {"bool string", BOOL, json{{"k", "yes"}}, false,
         refused("invalid type: string \"yes\", expected a boolean")},
        {"bool missing", BOOL, json::object(), false, MISSING},
        {"opt i64 missing", OPT_I64, json::object(), true, "\"none\""},
        {"opt i64 null", OPT_I64, json{{"k", nullptr}}, true, "\"none\""},
        {"opt i64 five", OPT_I64, json{{"k", 5}}, true, "5"},
        {"opt i64 string", OPT_I64, json{{"k", "5"}}, false,
         refused("invalid type: string \"5\", expected i64")},
        {"opt string null", OPT_STRING, json{{"k", nullptr}}, true, "\"none\""},
        {"opt string array", OPT_STRING, json{{"k", json::array()}}, false,
         refused("invalid type: sequence, expected a string")},
        {"opt bool missing", OPT_BOOL, json::object(), true, "\"none\""},
        {"opt bool yes", OPT_BOOL, json{{"k", "yes"}}, false,
         refused("invalid type: string \"yes\", expected a boolean")},
        {"json null", JSON, json{{"k", nullptr}}, true, "[null]"},
        {"json object", JSON, json{{"k", {{"a", 1}}}}, true, "[{\"a\":1}]"},
        {"json missing", JSON, json::object(), false, MISSING},
        {"record", RECORD, json{{"k", 3}}, true, "3"},
        {"record refused", RECORD, json{{"k", json::object()}}, false,
         refused("invalid type: map, expected struct Small")},
        {"record missing", RECORD, json::object(), false, MISSING},
        // A payload that is not an object has no members.
        {"array payload required", I64, json::array({1}), false, MISSING},
        {"array payload optional", OPT_BOOL, json::array({true}), true, "\"none\""},
        {"null payload", OPT_STRING, json(nullptr), true, "\"none\""},
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, since the checks below are the same lines for
        // every row.
        SCOPED_TRACE(c.name);
        Reply reply = run(c.run, c.payload);
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_EQ(reply.text, c.text);
    }
}

// Bytes differ from a null or array payload, which merely has no members: there an optional reader
// yields no value, while here even the optional readers and json_value refuse.
TEST(ArgumentReaders, BytesPayloadRefusesEveryKindWithTheBytesText) {
    const Payload bytes = commands::Bytes{1, 2, 3};
    for (auto handler : {I64, U64, STRING, BOOL, OPT_I64, OPT_STRING, OPT_BOOL, JSON, RECORD}) {
        Reply reply = run(handler, bytes);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.text, BYTES);
    }
}

// A global, because a handler is built from a plain function that can capture nothing from the
// test.
std::shared_ptr<AppHandle> kept;
// Both parameters are filled by arg::app, once as an owning pointer and once as a reference;
// comparing the addresses shows that they are the same host.
std::expected<void, AppError> keeps_host(std::shared_ptr<AppHandle> app, AppHandle& same) {
    kept = std::move(app);
    EXPECT_EQ(kept.get(), &same);
    return {};
}

TEST(ArgumentReaders, TheHostReachesTheHandlerAsReferenceOrSharedPointer) {
    constexpr auto h = commands::handler<keeps_host, arg::app, arg::app>;
    std::shared_ptr<AppHandle> app = std::make_shared<tv_test::TestHandle>();
    const Payload payload = json::object();
    EXPECT_TRUE(h(Invocation{"t", payload, app}).ok);
    EXPECT_EQ(kept, app);
    // Drops the global's share, so the host ends with this test and not at program exit.
    kept.reset();
}

std::expected<json, AppError> document_kind(tv_core::DocumentInput input) {
    return json(input.kind);
}
std::expected<json, AppError> business_name(tv_core::BusinessInput input) {
    return json(input.name);
}

TEST(ArgumentReaders, RecordsAreReadByTheirOwnReaders) {
    constexpr auto document =
        commands::handler<document_kind, arg::record<"input", tv_core::DocumentInput::from_value>>;
    constexpr auto business =
        commands::handler<business_name, arg::record<"input", tv_core::BusinessInput::from_value>>;
    struct Case {
        Reply (*run)(const Invocation&);
        json payload;
        bool ok;
        std::string text;
    };
    // Members that the record does not know, such as "unknown" and "id", are ignored. A fault deep
    // inside is reported under the argument's own key: the integer quantity in a line gives a
    // refusal naming `input`, with no path to the line.
    const Case cases[] = {
        {document, json{{"input", {{"kind", "quote"}, {"unknown", 1}}}}, true, "\"quote\""},
        {document, json{{"input", "x"}}, false,
         "invalid args `input` for command `t`: invalid type: string \"x\", expected struct "
         "DocumentInput"},
        {document, json{{"input", nullptr}}, false,
         "invalid args `input` for command `t`: invalid type: null, expected struct "
         "DocumentInput"},
        {document, json{{"input", {{"lines", {{{"quantity", 2}}}}}}}, false,
         "invalid args `input` for command `t`: invalid type: integer `2`, expected a string"},
        {document, json::object(), false,
         "invalid args `input` for command `t`: command t missing required key input"},
        {business, json{{"input", {{"name", "Acme"}, {"id", 4}}}}, true, "\"Acme\""},
        {business, json{{"input", {{"name", nullptr}}}}, false,
         "invalid args `input` for command `t`: invalid type: null, expected a string"},
    };
    for (const auto& c : cases) {
        // These rows have no name, so the payload's text identifies the failing one.
        SCOPED_TRACE(c.payload.dump());
        Reply reply = run(c.run, c.payload);
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_EQ(reply.text, c.text);
    }
}

std::expected<json, AppError> two_args(std::int64_t a, std::string b) {
    return json::array({a, b});
}

// The readers are listed in the order of the handler's parameters, and the first refusal is the
// one reported. Mending "first" in the second call brings the complaint about "second" to light;
// the third call has both and also shows that an extra member does no harm.
TEST(ArgumentReaders, ReportsOnlyTheFirstFailingArgumentInTableOrder) {
    constexpr auto both = commands::handler<two_args, arg::i64<"first">, arg::string<"second">>;
    // The first is wrong and the second missing: only the first is named.
    Reply reply = run(both, json{{"first", "x"}});
    EXPECT_EQ(reply.text,
              "invalid args `first` for command `t`: invalid type: string \"x\", expected i64");
    reply = run(both, json{{"first", 1}});
    EXPECT_EQ(reply.text,
              "invalid args `second` for command `t`: command t missing required key second");
    reply = run(both, json{{"first", 1}, {"second", "b"}, {"extra", true}});
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.text, R"([1,"b"])");
}

// Counts calls of the function below, so the test can show that a refused command never reached
// its body.
int handler_runs = 0;
std::expected<void, AppError> counts(state::AppState&, std::int64_t) {
    ++handler_runs;
    return {};
}

TEST(ArgumentReaders, StateThatIsNotManagedRefusesBeforeAnyArgument) {
    constexpr auto needs_state = commands::handler<counts, arg::state, arg::i64<"id">>;
    std::shared_ptr<AppHandle> app = std::make_shared<tv_test::TestHandle>();
    // The id is wrong as well, so the reply tells which came first: had the id been read before
    // the state, the text would be an "invalid args" refusal.
    const Payload payload = json{{"id", "bad"}};
    Reply reply = needs_state(Invocation{"archive_tax", payload, app});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.text,
              "state not managed for field `state` on command `archive_tax`. You must call "
              "`.manage()` before using this command");
    EXPECT_EQ(handler_runs, 0);
}

// Picks an outcome by number: 0 and 1 fail with an error, 2 succeeds with a string holding the
// byte 0xff, which never occurs in valid UTF-8, and any other number succeeds with plain text.
std::expected<std::string, AppError> fails_with(std::int64_t which) {
    switch (which) {
        case 0:
            return std::unexpected(AppError::message("You can't archive your only business"));
        case 1:
            return std::unexpected(AppError(tv_db::DbError::not_found()));
        case 2:
            return std::string("bad \xff byte");
        default:
            return std::string("fine");
    }
}

TEST(HandlerReplies, CarryTheErrorTextOrTheResultJson) {
    constexpr auto h = commands::handler<fails_with, arg::i64<"which">>;
    struct Case {
        std::int64_t which;
        bool ok;
        std::string text;
    };
    const Case cases[] = {
        {0, false, "You can't archive your only business"},
        {1, false, "not found"},
        {3, true, "\"fine\""},
    };
    for (const auto& c : cases) {
        Reply reply = run(h, json{{"which", c.which}});
        EXPECT_EQ(reply.ok, c.ok);
        EXPECT_EQ(reply.text, c.text);
    }
    // A result that cannot be written as JSON refuses the call with the writer's text.
    Reply reply = run(h, json{{"which", 2}});
    EXPECT_FALSE(reply.ok);
    // Looks only for a fragment, because the rest of the sentence is worded by the JSON library.
    // The function itself succeeded here; the failure arises when its result is written, and must
    // become a refusal instead of an exception leaving the handler.
    EXPECT_NE(reply.text.find("invalid UTF-8"), std::string::npos) << reply.text;
}

// Returns a bare optional, not a std::expected, so it also shows that a handler accepts a function
// that has no way to fail.
std::optional<std::string> maybe(bool some) {
    return some ? std::optional<std::string>("x") : std::nullopt;
}

TEST(HandlerReplies, OptionalResultsAreNullOrTheValue) {
    constexpr auto h = commands::handler<maybe, arg::boolean<"some">>;
    EXPECT_EQ(run(h, json{{"some", true}}).text, "\"x\"");
    // An empty optional is a successful result written as JSON null, not as an empty text or a
    // refusal.
    EXPECT_EQ(run(h, json{{"some", false}}).text, "null");
}

}  // namespace
