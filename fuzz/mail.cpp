// E-mail addresses, placeholders and the message writer. The input is up to
// eight fields cut at 0x1F: sender name, sender address, reply-to, the typed
// To and Cc fields, subject, attachment name, and the body (the rest). No
// text may break out of its header, every line must end in CRLF, and a reader
// must get the subject, body and attachment back as they were given.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "mime_reader.hpp"
#include "tv_mail/address.hpp"
#include "tv_mail/message.hpp"
#include "tv_mail/placeholders.hpp"
#include "tv_mail/smtp_config.hpp"

namespace {

namespace reader = tv_test::mime;
using namespace std::chrono_literals;

// 2025-01-15 14:00:00 UTC.
constexpr std::chrono::system_clock::time_point NOW{1736949600s};
// The checks index f[0] to f[7] without looking at the size, so fields_of must return exactly this
// many.
constexpr std::size_t FIELDS = 8;
// What SMTP allows on one line, CRLF left out.
constexpr std::size_t LONGEST_LINE = 998;

// Cuts at the first seven separators at most, so the body may itself hold 0x1F. An input with
// fewer separators fills the fields from the front: "a", 0x1F, "b" gives f[0] = "a", f[1] = "b"
// and six empty strings.
std::vector<std::string> fields_of(std::string_view input) {
    std::vector<std::string> fields;
    while (fields.size() + 1 < FIELDS) {
        const auto cut = input.find('\x1f');
        if (cut == std::string_view::npos)
            break;
        fields.emplace_back(input.substr(0, cut));
        input.remove_prefix(cut + 1);
    }
    fields.emplace_back(input);
    fields.resize(FIELDS);
    return fields;
}

// The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative there and
// count as below 0x20.
bool has_control(std::string_view text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

// A refused address is a valid outcome and ends the check; the rules hold only for what the parser
// accepts.
void check_mailbox(std::string_view address) {
    auto mailbox = tv_mail::parse_mailbox(std::nullopt, address);
    if (!mailbox)
        return;
    const std::string detail(address);
    FUZZ_CHECK(!has_control(mailbox->local_part) && !has_control(mailbox->domain), detail);
    for (char c : mailbox->ascii_domain)
        FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80 && c != ' ', detail);
    // Parsing what it reads as gives the same mailbox.
    auto again = tv_mail::parse_mailbox(std::nullopt, mailbox->address());
    FUZZ_CHECK(again && *again == *mailbox, detail);
}

void check_recipients(std::string_view field) {
    const std::vector<std::string> pieces = tv_mail::split_recipients(field);
    for (const std::string& piece : pieces) {
        // Comma, semicolon and newline part the recipients, so none may be left inside a piece,
        // and doubled separators may not yield an empty one.
        FUZZ_CHECK(!piece.empty() && piece.find_first_of(",;\n") == std::string::npos, piece);
        check_mailbox(piece);
    }
    // Joining the pieces and splitting again must give the same list, in the same order.
    FUZZ_CHECK(tv_mail::split_recipients(tv_mail::join_recipients(pieces)) == pieces,
               std::string(field));
}

// Without variables the body must stay as it is, whatever braces it holds. With them the result is
// known only for a text that has no opening brace, so other texts are filled without comparing the
// outcome.
void check_placeholders(const std::vector<std::string>& f) {
    FUZZ_CHECK(tv_mail::fill_placeholders(f[7], {}) == f[7], "no variables");
    // The input names the third variable itself, so that name may be empty or equal to one of the
    // fixed two.
    const tv_mail::TemplateVariables variables = {
        {"customer_name", f[0]}, {"document_number", f[5]}, {f[6], f[1]}};
    const std::string filled = tv_mail::fill_placeholders(f[7], variables);
    if (f[7].find('{') == std::string::npos)
        FUZZ_CHECK(filled == f[7], "a text without braces stays");
}

// The body as a reader gets it: every line break (CRLF or a lone LF) one LF.
std::string with_lf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped; a lone CR stays. CR CR LF therefore becomes
        // CR LF, not a single LF.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

void check_lines(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        FUZZ_CHECK(end != std::string_view::npos, "the message ends in CRLF");
        const std::string_view line = text.substr(start, end - start);
        // The line ends at the first CRLF found, so a CR or LF still inside it is a lone one.
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string_view::npos, std::string(line));
        FUZZ_CHECK(line.size() <= LONGEST_LINE, std::to_string(line.size()));
        start = end + 2;
    }
}

// A refusal by prepare_message ends the check early. Otherwise the text is checked as raw lines
// first and then read back as MIME, to compare it with the fields that went in.
void check_message(const std::vector<std::string>& f) {
    tv_mail::SmtpConfig config;
    config.host = "mail.test";
    config.from_name = f[0];
    config.from_email = f[1];
    if (!f[2].empty())
        config.reply_to = f[2];
    // The copy to the sender has no field of its own, so the length of the reply-to decides: three
    // bytes turn it on, two or none leave it off.
    config.bcc_self = f[2].size() % 2 == 1;
    tv_mail::OutgoingEmail email;
    email.to = tv_mail::split_recipients(f[3]);
    email.cc = tv_mail::split_recipients(f[4]);
    email.subject = f[5];
    email.body = f[7];
    // The attachment carries the same bytes as the body. The body may come back with its line
    // breaks changed to LF, but the attachment must match byte for byte.
    email.attachments.push_back(
        {f[6], "application/pdf", std::vector<std::uint8_t>(f[7].begin(), f[7].end())});
    auto message = tv_mail::prepare_message(config, email, NOW);
    if (!message)
        return;

    check_lines(message->text);
    for (const std::string& address : message->recipients)
        FUZZ_CHECK(!has_control(address) && !address.empty(), address);
    FUZZ_CHECK(!has_control(message->sender), message->sender);
    // The sum takes the list sizes, so an address typed in both To and Cc counts twice. Two in To,
    // one in Cc and the sender's copy make four.
    FUZZ_CHECK(
        message->recipients.size() == email.to.size() + email.cc.size() + (config.bcc_self ? 1 : 0),
        "every recipient once");

    // No input line becomes a header of its own.
    reader::Entity entity;
    try {
        entity = reader::parse_entity(message->text);
    } catch (const std::exception& e) {
        fuzz_fail(__FILE__, __LINE__, "the message reads", e.what());
    }
    static constexpr std::string_view NAMES[] = {
        "From", "Subject", "Reply-To", "To", "Cc", "MIME-Version", "Date", "Content-Type"};
    // A field that broke out of its header would show here as an unknown name or as a second
    // header of a known name. Bcc is not among the names, so the sender's copy may appear in the
    // recipients but not in the headers.
    for (const reader::Header& header : entity.headers) {
        int times = 0;
        for (const reader::Header& other : entity.headers)
            times += other.name == header.name ? 1 : 0;
        bool known = false;
        for (std::string_view name : NAMES)
            known = known || header.name == name;
        FUZZ_CHECK(known && times == 1, header.name);
    }
    FUZZ_CHECK((entity.find("Cc") != nullptr) == !email.cc.empty(), "Cc only with copies");
    // The subject is compared after its encoded words are decoded, so it must survive exactly or
    // the message must have been refused.
    FUZZ_CHECK(reader::decode_words(entity.value("Subject")) == email.subject, email.subject);

    std::vector<reader::Entity> parts;
    try {
        parts = reader::parts(entity);
    } catch (const std::exception& e) {
        fuzz_fail(__FILE__, __LINE__, "the parts read", e.what());
    }
    // The order counts below: the body is the first part, the attachment the second.
    FUZZ_CHECK(parts.size() == 2, std::to_string(parts.size()));
    FUZZ_CHECK(reader::content(parts[0]) == with_lf(email.body), "the body comes back");
    FUZZ_CHECK(reader::content(parts[1]) == f[7], "the attachment comes back");
    FUZZ_CHECK(parts[1].parameter("Content-Disposition", "filename") == f[6], f[6]);
}

}  // namespace

// The address, recipient and placeholder checks run on their own first, so they cover their fields
// even when prepare_message refuses the message.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> f =
        fields_of(std::string_view(reinterpret_cast<const char*>(data), size));
    check_mailbox(f[1]);
    check_recipients(f[3]);
    check_recipients(f[4]);
    check_placeholders(f);
    check_message(f);
    // The stored settings' reader, on the raw input.
    if (auto config = tv_mail::SmtpConfig::from_text(
            std::string_view(reinterpret_cast<const char*>(data), size)))
        FUZZ_CHECK(tv_mail::SmtpConfig::from_value(config->to_json()) == *config, "settings");
    return 0;
}
