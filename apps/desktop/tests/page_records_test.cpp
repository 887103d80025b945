/*
 * Builds one filled-in sample of each listed record and checks the record's reader, writer and
 * page interface against each other. The Sample templates make a value for any member type, and
 * record_case wraps the typed calls so that the tests can loop over unlike records. Each test then
 * feeds the reader a changed form of the sample, such as an object, an array or an object with one
 * member gone, and compares the outcome with the sample or with the exact refusal text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/services/backup_config.hpp"
#include "tv_app/services/email.hpp"
#include "tv_app/services/statements.hpp"
#include "tv_core/business_input.hpp"
#include "tv_core/document_input.hpp"
#include "tv_core/json_fields.hpp"
#include "tv_core/payment_input.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/expenses.hpp"
#include "tv_db/items.hpp"
#include "tv_db/recurring.hpp"
#include "tv_db/tax_rates.hpp"
#include "tv_mail/smtp_config.hpp"
#include "tv_pdf/theme.hpp"

// Each record that crosses the seam is read by a reader built from its field
// list, which also writes the page's interface. These hold the two together:
// every member the list names (and only those) is read under its name and at
// its place in the array form, and the interface names the same members in
// the same order.
namespace {

namespace cj = tv_core::json;
using nlohmann::json;
using Ordered = nlohmann::ordered_json;

// A value of every member that differs from the member's default.
template <class T>
struct Sample;

// Picks the Sample specialization by type. A member whose type has no specialization fails to
// compile, so a new kind of member needs one added here.
template <class T>
T sample() {
    return Sample<T>::value();
}

template <>
struct Sample<std::string> {
    static std::string value() { return "text"; }
};
template <>
struct Sample<bool> {
    static bool value() { return true; }
};
// Covers the integer types of every width with one value; bool is left to its own specialization.
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Sample<T> {
    static T value() { return 7; }
};
template <>
struct Sample<double> {
    static double value() { return 12.5; }
};
template <>
struct Sample<tv_core::Decimal> {
    static tv_core::Decimal value() { return tv_core::Decimal::from_i64(15); }
};
template <>
struct Sample<cj::Json> {
    static cj::Json value() { return {{"label", "VAT"}}; }
};
// Takes the last variant listed for the enum. This differs from the member's default only while
// that default is not the last one.
template <class E>
requires std::is_enum_v<E>
struct Sample<E> {
    static E value() { return cj::EnumVariants<E>::variants.back().value; }
};
// Holds a value rather than nothing, so a reader that skipped the member would give a different
// result.
template <class T>
struct Sample<std::optional<T>> {
    static std::optional<T> value() { return sample<T>(); }
};
// Two elements show that the reader goes on past the first.
template <class T>
struct Sample<std::vector<T>> {
    static std::vector<T> value() { return {sample<T>(), sample<T>()}; }
};
template <class T>
struct Sample<std::map<std::string, T>> {
    static std::map<std::string, T> value() { return {{"invoice", sample<T>()}}; }
};
// Fills nested records by recursion: a member that is itself a record, or a list of them, comes
// back here through sample. A record that contained itself in a list would never finish.
template <class R>
requires cj::has_fields<R>
struct Sample<R> {
    static R value() {
        R record{};
        // The visitor sees each member with its own type, so M has to be worked out anew on each
        // call.
        cj::for_each_field<R>([&](const auto& member) {
            using M = typename std::decay_t<decltype(member)>::Value;
            record.*(member.member) = sample<M>();
        });
        return record;
    }
};

// The member names of a written interface, in order.
std::vector<std::string> interface_members(const std::string& text) {
    // For "{ id: number; name?: string; }" the scan skips the space after the brace, cuts "id" at
    // the colon, jumps to the semicolon, cuts "name" at the question mark and stops at the closing
    // brace. It relies on no member type containing a semicolon.
    std::vector<std::string> names;
    std::size_t at = text.find('{');
    while ((at = text.find_first_not_of(' ', at + 1)) != std::string::npos && text[at] != '}') {
        const std::size_t end = text.find_first_of("?:", at);
        names.emplace_back(text.substr(at, end - at));
        at = text.find(';', end);
    }
    return names;
}

// One record with its type erased: the sample and the reader are kept as ordered JSON and a
// function, so a single loop can treat all records alike.
struct RecordCase {
    std::string_view name;
    bool reads_arrays = true;
    // The sample written in field order, and as an array in that order.
    Ordered written;
    // What the reader makes of a value, written again.
    std::function<std::optional<Ordered>(const json&, std::string&)> read_again;
    std::string interface;
    std::vector<std::string> required;
};

template <class R>
RecordCase record_case(bool reads_arrays = true) {
    RecordCase c;
    c.name = cj::RecordFields<R>::name;
    c.reads_arrays = reads_arrays;
    c.written = cj::fields_to_json(sample<R>());
    // Reading and then writing again lets a test compare JSON text, with no need for the records
    // to have an equality operator. On failure the message goes into error; on success error is
    // left as it was.
    c.read_again = [](const json& value, std::string& error) -> std::optional<Ordered> {
        auto read = cj::read_value<R>(value);
        if (!read) {
            error = read.error().message;
            return std::nullopt;
        }
        return cj::fields_to_json(*read);
    };
    c.interface = cj::page_interface<R>();
    // Collects the names the field list marks as required, which the refusal test uses to predict
    // which omissions fail.
    cj::for_each_field<R>([&](const auto& member) {
        if (member.required)
            c.required.emplace_back(member.name);
    });
    return c;
}

// A record is covered by these tests only once it is listed here. The false argument is for a
// record whose reader refuses the array form.
std::vector<RecordCase> record_cases() {
    return {
        record_case<tv_core::BusinessInput>(),
        record_case<tv_db::customers::CustomerInput>(),
        record_case<tv_db::items::ItemInput>(),
        record_case<tv_db::tax_rates::TaxInput>(),
        record_case<tv_core::PaymentInput>(),
        record_case<tv_db::expenses::ExpenseInput>(),
        record_case<tv_core::DocumentInput>(),
        record_case<tv_core::LineDoc>(),
        record_case<tv_core::Discount>(),
        record_case<tv_db::documents::ListFilter>(),
        record_case<tv_db::recurring::ProfileInput>(),
        record_case<tv_pdf::ThemeConfig>(),
        // Stored and sent as an object only.
        record_case<services::BackupConfig>(false),
        record_case<services::StatementArgs>(),
        record_case<services::EmailMessage>(),
        record_case<tv_mail::SmtpConfig>(),
    };
}

TEST(PageRecords, EveryListedMemberIsReadUnderItsName) {
    for (const auto& c : record_cases()) {
        std::string error;
        // Going through plain json sorts the keys by name, so the reader gets them out of field
        // order and has to find each by its name. The written result must still be in field order,
        // because the dumps are compared as text.
        const auto again = c.read_again(json::parse(c.written.dump()), error);
        ASSERT_TRUE(again) << c.name << ": " << error;
        EXPECT_EQ(again->dump(), c.written.dump()) << c.name;
    }
}

TEST(PageRecords, TheArrayFormHoldsTheMembersInFieldOrder) {
    for (const auto& c : record_cases()) {
        json array = json::array();
        // The sample keeps field order, so element i of the array is the value of the i-th member.
        for (const auto& [key, value] : c.written.items())
            array.push_back(json::parse(value.dump()));
        std::string error;
        const auto again = c.read_again(array, error);
        // The refusal has to be the expected one; a reader that took the array would leave error
        // empty and fail here.
        if (!c.reads_arrays) {
            EXPECT_EQ(error, "invalid type: sequence, expected struct " + std::string(c.name));
            continue;
        }
        ASSERT_TRUE(again) << c.name << ": " << error;
        EXPECT_EQ(again->dump(), c.written.dump()) << c.name;

        // One element too many must be refused. A record of three members would now get four
        // elements, and the message names the length as 4.
        array.push_back(nullptr);
        EXPECT_FALSE(c.read_again(array, error)) << c.name;
        EXPECT_EQ(error, "invalid length " + std::to_string(array.size()) +
                             ", expected fewer elements in array")
            << c.name;
    }
}

TEST(PageRecords, TheInterfaceNamesTheReadMembersInOrder) {
    for (const auto& c : record_cases()) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : c.written.items())
            keys.push_back(key);
        EXPECT_EQ(interface_members(c.interface), keys) << c.interface;
        EXPECT_TRUE(c.interface.starts_with("export interface " + std::string(c.name) + " {"))
            << c.interface;
    }
}

TEST(PageRecords, RefusalsNameTheRecordAndItsRequiredMembers) {
    for (const auto& c : record_cases()) {
        std::string error;
        EXPECT_FALSE(c.read_again(json("text"), error));
        EXPECT_EQ(error, "invalid type: string \"text\", expected struct " + std::string(c.name));

        for (const auto& [key, value] : c.written.items()) {
            // Starts from the full sample each time, so exactly one member is absent per pass.
            json without = json::parse(c.written.dump());
            without.erase(key);
            const bool required = std::ranges::find(c.required, key) != c.required.end();
            const auto read = c.read_again(without, error);
            // Leaving out an optional member must still read, while leaving out a required one
            // must fail and name it.
            EXPECT_EQ(read.has_value(), !required) << c.name << "." << key;
            if (required) {
                EXPECT_EQ(error, "missing field `" + key + "`");
            }
            // The interface marks the member as the reader takes it.
            EXPECT_TRUE(c.interface.find(" " + key + ": ") != std::string::npos ||
                        c.interface.find(" " + key + "?: ") != std::string::npos)
                << c.interface;
            // The check above accepts either mark; a required member must have the plain colon,
            // without a question mark.
            if (required) {
                EXPECT_NE(c.interface.find(" " + key + ": "), std::string::npos) << c.interface;
            }
        }
    }
}

}  // namespace
