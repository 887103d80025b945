/*
 * Decides which e-mail addresses are accepted and handles lists of recipients. parse_mailbox trims
 * an address, cuts it at an @ and puts the local part and the domain through separate checks. The
 * domain also gets the ASCII form that goes to the mail server, through libidn2 when it holds
 * other letters. Whichever check fails, the caller gets the same error with the address as it was
 * given. The list functions split, thin out and join text without checking it, so an entry they
 * return may still be invalid.
 */
#include "tv_mail/address.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>

#include "idn2_library.hpp"
#include "tv_core/text.hpp"
#include "tv_core/utf8.hpp"

namespace tv_mail {

namespace {

bool is_ascii_alnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, 0xC2 0x80-0x9F in UTF-8).
bool has_control_character(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F)
            return true;
        // A byte from 0x80 to 0x9F proves nothing alone, since É is 0xC3 0x89. Only after the lead
        // byte 0xC2 is it a C1 control; the no-break space, 0xC2 0xA0, passes.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            return true;
    }
    return false;
}

// RFC 5322 atext, with the UTF-8 letters RFC 6532 adds.
bool is_atext(unsigned char c) {
    static constexpr std::string_view SPECIALS = "!#$%&'*+-/=?^_`{|}~";
    return is_ascii_alnum(c) || c >= 0x80 || SPECIALS.find(static_cast<char>(c)) != SPECIALS.npos;
}

bool is_dot_atom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '.') {
            // The next byte exists, because a dot at the end was refused above. This refuses
            // "a..b".
            if (text[i + 1] == '.')
                return false;
        } else if (!is_atext(c)) {
            return false;
        }
    }
    return true;
}

// A quoted string of printable ASCII: an inner quote or backslash only escaped.
bool is_quoted_string(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"')
        return false;
    std::string_view inner = text.substr(1, text.size() - 2);
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const auto c = static_cast<unsigned char>(inner[i]);
        if (c < 0x20 || c > 0x7E || c == '"')
            return false;
        // Steps over the escaped character, so an escaped quote is not taken for a bare one. A
        // backslash in last place fails: it would escape the closing quote.
        if (c == '\\' && ++i == inner.size())
            return false;
    }
    return true;
}

bool is_local_part(std::string_view text) {
    // The limit of 64 counts bytes, so a letter outside ASCII uses up two or more of them.
    if (text.empty() || text.size() > 64)
        return false;
    return text.front() == '"' ? is_quoted_string(text) : is_dot_atom(text);
}

bool is_ip_address(std::string_view text, int family) {
    // in6_addr is the larger of the two address forms, so the buffer fits either family.
    unsigned char buffer[sizeof(in6_addr)];
    // inet_pton needs a terminated string, which a view need not be, hence the copy. It returns 1
    // only when the whole text is an address of that family.
    return inet_pton(family, std::string(text).c_str(), buffer) == 1;
}

// [192.0.2.1], [IPv6:2001:db8::1] (or without the tag), or the address bare.
bool is_address_literal(std::string_view domain) {
    if (domain.size() >= 2 && domain.front() == '[' && domain.back() == ']') {
        std::string_view inner = domain.substr(1, domain.size() - 2);
        if (inner.starts_with("IPv6:"))
            return is_ip_address(inner.substr(5), AF_INET6);
        return is_ip_address(inner, AF_INET) || is_ip_address(inner, AF_INET6);
    }
    return is_ip_address(domain, AF_INET) || is_ip_address(domain, AF_INET6);
}

// Letters, digits and inner hyphens, 1 to 63 bytes a label, 253 in all.
bool is_ascii_domain_name(std::string_view domain) {
    if (domain.empty() || domain.size() > 253)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        // For the last label dot is npos, and the huge count makes substr stop at the end of the
        // text. A dot at the end leaves an empty label, so "example.com." is refused.
        std::string_view label = domain.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!is_ascii_alnum(static_cast<unsigned char>(c)) && c != '-')
                return false;
        if (dot == std::string_view::npos)
            return true;
        start = dot + 1;
    }
}

// The domain as the wire carries it, or none when it is no valid domain.
std::optional<std::string> wire_domain(std::string_view domain) {
    // Literals are tried before names, because brackets and colons would fail the label check
    // below.
    if (is_address_literal(domain))
        return std::string(domain);
    bool ascii = true;
    for (char c : domain)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        return is_ascii_domain_name(domain) ? std::optional<std::string>(domain) : std::nullopt;
    char* converted = nullptr;
    const int rc = libidn2().lookup_u8(
        reinterpret_cast<const std::uint8_t*>(std::string(domain).c_str()),
        reinterpret_cast<std::uint8_t**>(&converted), IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
    if (rc != IDN2_OK)
        return std::nullopt;
    // The buffer belongs to libidn2 and goes back through its own free, so the text is copied
    // first.
    std::string ace(converted);
    libidn2().free(converted);
    // The converted name must pass the same label and length rules as one typed in ASCII.
    return is_ascii_domain_name(ace) ? std::optional<std::string>(std::move(ace)) : std::nullopt;
}

}  // namespace

std::expected<Mailbox, MailError> parse_mailbox(std::optional<std::string_view> name,
                                                std::string_view address) {
    auto invalid = [&] {
        return std::unexpected(
            MailError::message("Invalid email address: " + std::string(address)));
    };
    std::string_view trimmed = tv_core::trim(address);
    // This comes before the parts are examined: they are later copied into C strings, where a NUL
    // byte would cut the text short, and the local part check accepts any byte from 0x80 up.
    if (!tv_core::is_valid_utf8(trimmed) || has_control_character(trimmed))
        return invalid();
    // The last @ separates, because a quoted local part may hold one itself, as in
    // "a@b"@example.com.
    const std::size_t at = trimmed.rfind('@');
    if (at == std::string_view::npos)
        return invalid();
    std::string_view local = trimmed.substr(0, at);
    std::string_view domain = trimmed.substr(at + 1);
    if (!is_local_part(local))
        return invalid();
    auto ascii_domain = wire_domain(domain);
    if (!ascii_domain)
        return invalid();

    Mailbox mailbox{std::nullopt, std::string(local), std::string(domain),
                    std::move(*ascii_domain)};
    if (name) {
        const std::string one_line = single_line(*name);
        // A name with nothing left after trimming stays absent, so no empty display name is
        // written.
        std::string_view display = tv_core::trim(one_line);
        if (!display.empty())
            mailbox.name = std::string(display);
    }
    return mailbox;
}

std::vector<std::string> split_recipients(std::string_view field) {
    std::vector<std::string> recipients;
    std::size_t start = 0;
    while (start <= field.size()) {
        const std::size_t end = field.find_first_of(",;\n", start);
        std::string_view piece = tv_core::trim(field.substr(start, end - start));
        if (!piece.empty())
            recipients.emplace_back(piece);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return recipients;
}

std::vector<std::string> distinct_recipients(std::vector<std::string> recipients) {
    auto same = [](std::string_view a, std::string_view b) {
        const std::size_t at_a = a.rfind('@');
        const std::size_t at_b = b.rfind('@');
        if (at_a == std::string_view::npos || at_b == std::string_view::npos)
            return a == b;
        return a.substr(0, at_a) == b.substr(0, at_b) &&
               tv_core::fold_case(a.substr(at_a)) == tv_core::fold_case(b.substr(at_b));
    };
    std::vector<std::string> out;
    out.reserve(recipients.size());
    // The first spelling of an address stays, in its original place. Each entry is compared with
    // those already kept, so the time grows with the square of the list.
    for (std::string& r : recipients)
        if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return same(o, r); }))
            out.push_back(std::move(r));
    return out;
}

std::string join_recipients(const std::vector<std::string>& recipients) {
    std::string joined;
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        if (i > 0)
            joined += ", ";
        joined += recipients[i];
    }
    return joined;
}

}  // namespace tv_mail
