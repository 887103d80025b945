#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "tv_mail/error.hpp"
#include "tv_mail/smtp_config.hpp"

namespace tv_mail {

struct EmailAttachment {
    std::string file_name;
    std::string content_type;  // "application/octet-stream" is sent when it is no media type
    std::vector<std::uint8_t> data;
};

// A message handed to sending.
struct OutgoingEmail {
    std::vector<std::string> to;  // one address each, at least one
    std::vector<std::string> cc;
    std::string subject;
    std::string body;  // plain text
    std::vector<EmailAttachment> attachments;
};

// What goes to the server: the envelope and the message text with CRLF line ends.
struct PreparedMessage {
    std::string sender;                   // the envelope's MAIL FROM
    std::vector<std::string> recipients;  // To, then Cc, then the blind copy; each once
    std::string text;
};

// Checks every address and writes the message: From, Subject, Reply-To, To,
// Cc, MIME-Version, Date (`now` in UTC), then a multipart/mixed body of the
// text and the attachments in order. The blind copy is named in the envelope
// only. The subject and the sender's name lose their line breaks and other
// control characters, so the header lines read the same in every mail reader. Fails with "No
// recipient email address" or "Invalid email address: {}".
[[nodiscard]] std::expected<PreparedMessage, MailError> prepare_message(
    const SmtpConfig& config, const OutgoingEmail& email,
    std::chrono::system_clock::time_point now);

}  // namespace tv_mail
