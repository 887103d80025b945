#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tv_core/text.hpp"

#include "tv_mail/error.hpp"

namespace tv_mail {

// One e-mail address with an optional display name, split at its last at sign.
struct Mailbox {
    std::optional<std::string> name;  // trimmed, never blank
    std::string local_part;
    std::string domain;        // as given (trimmed)
    std::string ascii_domain;  // the domain as it goes on the wire: IDNA's ASCII form

    // The address as given, trimmed.
    [[nodiscard]] std::string address() const { return local_part + "@" + domain; }
    // The address written into headers and the envelope.
    [[nodiscard]] std::string wire_address() const { return local_part + "@" + ascii_domain; }

    friend bool operator==(const Mailbox&, const Mailbox&) = default;
};

// The address trimmed and checked; refused with "Invalid email address: {}"
// naming the address exactly as passed. Nothing in a mailbox can hold a control
// character, so none reaches a header or the SMTP session; the display name is
// taken as single_line gives it.
[[nodiscard]] std::expected<Mailbox, MailError> parse_mailbox(std::optional<std::string_view> name,
                                                              std::string_view address);

// A typed "To" or "Cc" field cut at commas, semicolons and line feeds, each
// piece trimmed, empty pieces dropped. Nothing is checked here.
[[nodiscard]] std::vector<std::string> split_recipients(std::string_view field);

// Each address once, where it is first named: the local part compared as
// written, the domain in any case. The server is given every mailbox once.
[[nodiscard]] std::vector<std::string> distinct_recipients(std::vector<std::string> recipients);

// What must stay on one header line (a sender's name, a subject) is cleaned as a
// customer's one-line texts are.
using tv_core::single_line;

// The recipients as one text, joined with ", " (the e-mail log's to_addr).
[[nodiscard]] std::string join_recipients(const std::vector<std::string>& recipients);

}  // namespace tv_mail
