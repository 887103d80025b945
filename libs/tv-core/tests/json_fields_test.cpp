/*
 * Checks that one table of members per record type drives writing to JSON, reading from JSON with
 * exact refusal messages, and the TypeScript interface that describes the record. The sample types
 * come first, then their tables as specialisations of library templates, then the tests, because a
 * specialisation must be declared before its first use. The tests compare whole texts, so a change
 * in member order, spacing or wording shows.
 */
#include "tv_core/json_fields.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct Inner {
    std::string code;
};

// One member for each kind of type: text, signed number, optional, boolean, list, nested record
// and a narrow unsigned number. With zeta declared first, field order and byte order give
// different texts.
struct Sample {
    std::string zeta;
    std::int64_t count = 0;
    std::optional<std::string> note;
    bool on = false;
    std::vector<std::string> tags;
    std::optional<Inner> inner;
    std::uint16_t port = 0;
};

enum class Size { small, large };

// A record the page only sends, with one member it must send.
struct Order {
    std::string to;
    std::optional<Size> size;
    std::vector<Size> sizes;
    tv_core::Decimal amount;
};

}  // namespace

// Ties each enumerator to its JSON text; the interface lists the names in this order.
template <>
struct tv_core::json::EnumVariants<Size> {
    static constexpr std::array<Variant<Size>, 2> variants{
        {{"small", Size::small}, {"large", Size::large}}};
};

template <>
struct tv_core::json::RecordFields<Order> {
    static constexpr std::string_view name = "Order";
    // Puts a ? in the interface after each member not marked required. Sample does not set it, and
    // its interface has none.
    static constexpr bool may_leave_out = true;
    // The order of this tuple is the order in the written JSON and in the interface.
    static constexpr std::tuple fields{
        Member{"to", &Order::to, required},
        Member{"size", &Order::size},
        Member{"sizes", &Order::sizes},
        Member{"amount", &Order::amount},
    };
};

template <>
struct tv_core::json::RecordFields<Inner> {
    static constexpr std::string_view name = "Inner";
    static constexpr std::tuple fields{Member{"code", &Inner::code}};
};

template <>
struct tv_core::json::RecordFields<Sample> {
    static constexpr std::string_view name = "Sample";
    static constexpr std::tuple fields{
        Member{"zeta", &Sample::zeta}, Member{"count", &Sample::count},
        Member{"note", &Sample::note}, Member{"on", &Sample::on},
        Member{"tags", &Sample::tags}, Member{"inner", &Sample::inner},
        Member{"port", &Sample::port},
    };
};

namespace {

namespace fields = tv_core::json;

TEST(JsonFields, ThePageInterfaceListsEveryMemberWithItsType) {
    // An optional becomes "or null" and a vector gets []. A nested record appears by its name
    // alone, so the page needs the interface of Inner separately.
    EXPECT_EQ(fields::page_interface<Sample>(),
              "export interface Sample { zeta: string; count: number; note: string | null; on: "
              "boolean; tags: string[]; inner: Inner | null; port: number; }");
    EXPECT_EQ(fields::page_type<std::vector<Sample>>(), "Sample[]");
}

TEST(JsonFields, WritesInFieldOrderOrInByteOrder) {
    // The empty optional is written as null and not left out. zeta comes first in field order and
    // last in byte order.
    const Sample sample{"z", 3, std::nullopt, true, {"a"}, Inner{"x"}, 25};
    EXPECT_EQ(
        fields::fields_to_json(sample).dump(),
        R"({"zeta":"z","count":3,"note":null,"on":true,"tags":["a"],"inner":{"code":"x"},"port":25})");
    EXPECT_EQ(
        fields::fields_to_sorted_json(sample).dump(),
        R"({"count":3,"inner":{"code":"x"},"note":null,"on":true,"port":25,"tags":["a"],"zeta":"z"})");
}

// A member whose type read_value cannot read (a u16) is read only through its own reader.
TEST(JsonFields, ReadsEveryMemberAndTakesOwnReadersForTheOthers) {
    // read_u64 checks the type and its refusal is passed on unchanged. The 25 used here fits in 16
    // bits, so the cast keeps it.
    const auto port = [](const json& value) -> fields::Result<std::uint16_t> {
        auto number = fields::read_u64(value);
        if (!number)
            return std::unexpected(std::move(number).error());
        return static_cast<std::uint16_t>(*number);
    };
    const auto reader = fields::fields_reader<Sample>(
        "struct Sample", {fields::field_with("port", &Sample::port, port)});
    // nlohmann::json makes an object of a list only if each element is a pair that starts with a
    // text, so {"a", "b"} stays an array. inner is missing here and comes back as null.
    const json value = {{"zeta", "z"}, {"count", 3},         {"note", "n"},
                        {"on", true},  {"tags", {"a", "b"}}, {"port", 25}};
    auto read = reader.read(value);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(
        fields::fields_to_json(*read).dump(),
        R"({"zeta":"z","count":3,"note":"n","on":true,"tags":["a","b"],"inner":null,"port":25})");

    auto wrong = reader.read(json{{"count", "3"}});
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "invalid type: string \"3\", expected i64");
    // Without a reader of its own, port keeps its default 0 although the input says 1, and the
    // read still succeeds. The other members are missing too, and that is no error for Sample.
    EXPECT_FALSE(fields::fields_reader<Sample>("struct Sample").read(json{{"port", 1}})->port);
}

// The page may leave out what the reader lets it; names of an enumeration are its type.
TEST(JsonFields, AnInputsInterfaceMarksWhatMayBeLeftOut) {
    // The list of enumerators needs the parentheses: without them [] would bind to "large" alone.
    EXPECT_EQ(fields::page_interface<Order>(),
              "export interface Order { to: string; size?: \"small\" | \"large\" | null; sizes?: "
              "(\"small\" | \"large\")[]; amount?: string; }");
    // With no description given, the messages say "struct" and the name from the table.
    const auto reader = fields::fields_reader<Order>();
    auto missing = reader.read(json{{"size", "large"}});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message, "missing field `to`");
    auto wrong = reader.read(json(5));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().message, "invalid type: integer `5`, expected struct Order");

    // The amount travels as text, so 2.50 keeps its last zero. size is left out and is written as
    // null.
    auto read = reader.read(json{{"to", "a"}, {"sizes", {"small"}}, {"amount", "2.50"}});
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(fields::fields_to_json(*read).dump(),
              R"({"to":"a","size":null,"sizes":["small"],"amount":"2.50"})");
}

}  // namespace
