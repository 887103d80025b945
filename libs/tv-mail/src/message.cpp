/*
 * Turns settings and an e-mail into the envelope and the complete text that SMTP carries.
 * prepare_message parses the addresses first and writes nothing until they have all passed, then
 * adds the headers, the text part and the attachments to one string. The helpers here lay out the
 * parts; the mime functions do the encoding and line folding.
 */
#include "tv_mail/message.hpp"

#include "mime.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_mail/address.hpp"

namespace tv_mail {

namespace {

std::string mailbox_text(const Mailbox& mailbox) {
    // Only From is written through here, as it is the one header whose mailbox is parsed with a
    // name.
    if (!mailbox.name)
        return mailbox.wire_address();
    return mime::phrase(*mailbox.name) + " <" + mailbox.wire_address() + ">";
}

// Each address checked in order; the first that fails ends the message.
std::expected<std::vector<Mailbox>, MailError> parse_all(const std::vector<std::string>& list) {
    std::vector<Mailbox> out;
    out.reserve(list.size());
    for (const std::string& entry : list)
        out.push_back(TV_TRY(parse_mailbox(std::nullopt, entry)));
    return out;
}

std::string address_list(const std::vector<Mailbox>& list) {
    std::string out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += list[i].wire_address();
    }
    return out;
}

void append_text_part(std::string& out, std::string_view boundary, std::string_view body) {
    out += "--";
    out += boundary;
    out +=
        "\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    // The line end after the body belongs to the delimiter that follows, so the body itself gains
    // no extra line.
    out += mime::quoted_printable(body);
    out += "\r\n";
}

void append_attachment(std::string& out, std::string_view boundary,
                       const EmailAttachment& attachment) {
    // The trimmed type is used both for the check and for the header, so spaces around it do not
    // force the fallback.
    std::string_view type = tv_core::trim(attachment.content_type);
    out += "--";
    out += boundary;
    out += "\r\n";
    out +=
        mime::header("Content-Type", mime::is_media_type(type) ? type : "application/octet-stream");
    out += mime::header("Content-Disposition", mime::attachment_disposition(attachment.file_name));
    out += "Content-Transfer-Encoding: base64\r\n\r\n";
    mime::append_base64_lines(out, attachment.data);
    out += "\r\n";
}

}  // namespace

std::expected<PreparedMessage, MailError> prepare_message(
    const SmtpConfig& config, const OutgoingEmail& email,
    std::chrono::system_clock::time_point now) {
    if (email.to.empty())
        return std::unexpected(MailError::message("No recipient email address"));
    const Mailbox sender = TV_TRY(parse_mailbox(config.from_name, config.from_email));
    std::optional<Mailbox> reply_to;
    // A blank Reply-To counts as none; parsing it would fail the whole message.
    if (config.reply_to && !tv_core::trim(*config.reply_to).empty())
        reply_to = TV_TRY(parse_mailbox(std::nullopt, *config.reply_to));
    const std::vector<Mailbox> to = TV_TRY(parse_all(email.to));
    const std::vector<Mailbox> cc = TV_TRY(parse_all(email.cc));

    PreparedMessage message;
    message.sender = sender.wire_address();
    for (const auto* list : {&to, &cc})
        for (const Mailbox& m : *list)
            message.recipients.push_back(m.wire_address());
    if (config.bcc_self)
        message.recipients.push_back(sender.wire_address());
    // Runs after the blind copy is added, so a sender who is also in To or Cc gets the message
    // once. To a and b, Cc b and the sender as blind copy give a, b, sender.
    message.recipients = distinct_recipients(std::move(message.recipients));

    // A starting capacity, not a limit: a body of mostly non-ASCII letters can triple in
    // quoted-printable, and the string then grows further.
    std::size_t size = email.body.size() * 3 / 2 + 1024;
    for (const EmailAttachment& a : email.attachments)
        size += a.data.size() * 4 / 3 + a.data.size() / 38 + 512;
    std::string& text = message.text;
    text.reserve(size);
    text += mime::header("From", mailbox_text(sender));
    text += mime::header("Subject", mime::unstructured(single_line(email.subject)));
    if (reply_to)
        text += mime::header("Reply-To", reply_to->wire_address());
    text += mime::header("To", address_list(to));
    if (!cc.empty())
        text += mime::header("Cc", address_list(cc));
    text += "MIME-Version: 1.0\r\n";
    text += mime::header("Date", mime::date(now));
    const std::string boundary = mime::boundary();
    // The boundary holds a "=", which is not allowed in a bare parameter value, hence the quotes.
    text += mime::header("Content-Type", "multipart/mixed; boundary=\"" + boundary + "\"");
    text += "\r\n";
    append_text_part(text, boundary, email.body);
    for (const EmailAttachment& attachment : email.attachments)
        append_attachment(text, boundary, attachment);
    // The two hyphens after the boundary mark the end of the last part.
    text += "--";
    text += boundary;
    text += "--\r\n";
    return message;
}

}  // namespace tv_mail
