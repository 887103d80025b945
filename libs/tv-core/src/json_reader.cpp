/*
 * Turns JSON values into typed C++ values, or into an invalid_input error whose text names what
 * was found and what was expected. Each reader checks the JSON type before it extracts anything,
 * because get on a mismatched type would throw. A wrong type is reported through invalid_type, and
 * a right type with an unusable content through invalid_value; both have describe render the value
 * found. No state is kept between calls.
 */
#include "tv_core/json_reader.hpp"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "tv_core/money.hpp"

namespace tv_core::json {

namespace {

CoreError reader_error(std::string text) {
    return {CoreErrorKind::invalid_input, std::move(text)};
}

// The shortest text that reads back as the same double, laid out as the messages show floats:
// 12.0, 1.5, 0.001, 1e21, 1.5e-7.
std::string float_text(double v) {
    // to_chars would write words such as "nan" with no exponent, and the digit splitting below
    // relies on one being there.
    if (!std::isfinite(v))
        return std::isnan(v) ? "NaN" : (v < 0 ? "-inf" : "inf");
    // The shortest scientific form of a double needs at most 24 characters (sign, 17 digits,
    // point, "e", exponent sign, three exponent digits), so the buffer cannot run out.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const auto e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    int exp10 = 0;
    // from_chars accepts a leading minus but not a plus, so the "+" of "1.2e+01" is skipped before
    // the exponent is read.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exp10);
    const int length = static_cast<int>(digits.size());
    const int k = exp10 - length + 1;  // value = digits × 10^k
    const int kk = length + k;         // 10^(kk-1) <= value < 10^kk
    // A whole number below 10^16: "1.2e+01" gives digits 12, exp10 1, k 0 and kk 2, hence "12.0".
    // 1e15 is still written out in full, while 1e16 has kk 17 and becomes "1e16".
    if (k >= 0 && kk <= 16) {
        out += digits;
        out.append(static_cast<std::size_t>(k), '0');
        out += ".0";
    } else if (kk > 0 && kk <= 16) {
        // The point falls inside the digits: 1.5 has digits 15, k -1 and kk 1, so one digit goes
        // before the point.
        out += digits.substr(0, static_cast<std::size_t>(kk));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(kk));
    } else if (kk > -5 && kk <= 0) {
        // Small fractions get -kk zeros after the point: 0.001 has kk -2, hence "0." then "00"
        // then "1". The smallest power of ten written this way is 0.00001; 1e-6 has kk -5 and
        // takes the exponent form.
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        // One digit before the point, the rest after it: 1.5e-7 has digits 15 and kk -6, so the
        // exponent written is kk - 1 = -7. A single digit gets no point, as in "1e21".
        out += digits.front();
        if (length > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += fmt::format("e{}", kk - 1);
    }
    return out;
}

// A string as the messages quote it: in double quotes, with quotes, backslashes and control
// characters escaped.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                    out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
                else
                    out.push_back(c);
        }
    }
    out += '"';
    return out;
}

// The wording depends on the count: `a`, then `a` or `b`, then from three names on "one of `a`,
// `b`, `c`".
std::string one_of(std::span<const std::string_view> names) {
    if (names.empty())
        return "no variants";
    if (names.size() == 1)
        return fmt::format("`{}`", names[0]);
    if (names.size() == 2)
        return fmt::format("`{}` or `{}`", names[0], names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < names.size(); ++i)
        out += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
    return out;
}

}  // namespace

std::string describe(const Json& value) {
    // Scalars are shown with their value, but arrays, objects and binary data only by kind, so an
    // error message does not grow with a nested document.
    switch (value.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return "null";
        case Json::value_t::boolean:
            return fmt::format("boolean `{}`", value.get<bool>());
        case Json::value_t::number_integer:
            return fmt::format("integer `{}`", value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case Json::value_t::number_float:
            return fmt::format("floating point `{}`", float_text(value.get<double>()));
        case Json::value_t::string:
            return "string " + quoted(value.get_ref<const std::string&>());
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::binary:
            return "byte array";
        case Json::value_t::object:
            return "map";
    }
    // Every enumerator returns above; this keeps a return on the path the compiler still sees
    // after the switch.
    return "map";
}

CoreError invalid_type(const Json& found, std::string_view expected) {
    return reader_error(fmt::format("invalid type: {}, expected {}", describe(found), expected));
}

CoreError invalid_value(const Json& found, std::string_view expected) {
    return reader_error(fmt::format("invalid value: {}, expected {}", describe(found), expected));
}

CoreError missing_field(std::string_view name) {
    return reader_error(fmt::format("missing field `{}`", name));
}

CoreError unknown_variant(std::string_view found, std::span<const std::string_view> variants) {
    if (variants.empty())
        return reader_error(fmt::format("unknown variant `{}`, there are no variants", found));
    return reader_error(fmt::format("unknown variant `{}`, expected {}", found, one_of(variants)));
}

CoreError invalid_length(std::size_t length, std::string_view expected) {
    return reader_error(fmt::format("invalid length {}, expected {}", length, expected));
}

Result<std::string> read_string(const Json& value) {
    if (!value.is_string())
        return std::unexpected(invalid_type(value, expecting::string));
    return value.get<std::string>();
}

Result<std::int64_t> read_i64(const Json& value) {
    // The JSON parser stores integers without a minus sign as unsigned and negative ones as
    // signed, so both forms must be accepted. A float such as 1.0 is neither and is refused as a
    // wrong type.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // The type is right but the number does not fit: 9223372036854775808 is reported as an
        // invalid value, not an invalid type.
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            return std::unexpected(invalid_value(value, expecting::i64));
        return static_cast<std::int64_t>(u);
    }
    return std::unexpected(invalid_type(value, expecting::i64));
}

Result<std::uint64_t> read_u64(const Json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    // Reached only by signed storage, since the unsigned case has returned. A value built in code
    // from a signed 5 is accepted here, and -1 is refused.
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i < 0)
            return std::unexpected(invalid_value(value, expecting::u64));
        return static_cast<std::uint64_t>(i);
    }
    return std::unexpected(invalid_type(value, expecting::u64));
}

Result<bool> read_bool(const Json& value) {
    if (!value.is_boolean())
        return std::unexpected(invalid_type(value, expecting::boolean));
    return value.get<bool>();
}

Result<Decimal> read_decimal(const Json& value) {
    // Amounts must come as strings: the JSON number 10.5 is refused, so no amount passes through a
    // binary double.
    if (!value.is_string())
        return std::unexpected(invalid_type(value, expecting::decimal));
    // Read as the page and the lines' amounts are: "10,5" is 10.5, "1e1" and "1_0" are no number.
    auto parsed = money::parse_decimal_lenient(value.get_ref<const std::string&>());
    if (!parsed)
        return std::unexpected(invalid_value(value, expecting::decimal));
    return *parsed;
}

// Cannot refuse a value; the result is a copy, so it does not depend on the caller's document.
Result<Json> read_any(const Json& value) {
    return value;
}

namespace detail {

// Accepts a variant as a plain string or as an object with that name as its only key and null as
// its value. Names are compared exactly, including case.
Result<std::string_view> enum_name(const Json& value,
                                   std::span<const std::string_view> variant_names) {
    const std::string* name = nullptr;
    if (value.is_string()) {
        name = &value.get_ref<const std::string&>();
    } else if (value.is_object()) {
        // The externally tagged form of a value without data: {"name": null}.
        if (value.size() != 1)
            return std::unexpected(invalid_value(value, "map with a single key"));
        const auto it = value.begin();
        if (!it.value().is_null())
            return std::unexpected(invalid_type(it.value(), "unit variant"));
        // The key belongs to the object, not to the iterator, so the pointer stays valid after
        // this block ends.
        name = &it.key();
    } else {
        return std::unexpected(invalid_type(value, expecting::enumeration));
    }
    // The matching entry of variant_names is returned rather than the JSON text, so the view
    // depends on the lifetime of the caller's table and not on that of value.
    for (std::string_view known : variant_names)
        if (known == *name)
            return known;
    return std::unexpected(unknown_variant(*name, variant_names));
}

}  // namespace detail

}  // namespace tv_core::json
