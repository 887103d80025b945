/*
 * Proposes e-mails for documents and customer statements, and sends them once the user has edited
 * them. The compose functions fill a template with the record's values and return a JSON draft
 * without storing it; the deliver functions take the edited message, render the PDF afresh, send
 * it and write to the e-mail log. What is attached is therefore the record as it stands at
 * delivery, not as it stood when the draft was made. Sending happens before the connection's lock
 * is taken for the log, so a slow mail server does not hold up the database.
 */
#include "tv_app/services/email.hpp"

#include <string_view>
#include <utility>

#include "tv_app/services/documents.hpp"
#include "tv_app/services/smtp_settings.hpp"
#include "tv_core/date.hpp"
#include "tv_core/json_members.hpp"
#include "tv_core/locale.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/email_log.hpp"
#include "tv_db/settings.hpp"
#include "tv_mail/address.hpp"
#include "tv_mail/placeholders.hpp"
#include "tv_mail/smtp.hpp"
#include "tv_mail/templates.hpp"

namespace services {

namespace {

using nlohmann::json;

constexpr std::string_view NOT_SET_UP =
    "Email isn't set up yet. Go to Settings → Email to connect your mail account.";

using tv_core::json::integer_member;
using tv_core::json::member_or_null;
using tv_core::json::text_member;

std::string text_or_empty(const json& object, std::string_view key) {
    return text_member(object, key).value_or("");
}

// How the business writes money and dates, in the language of the e-mail.
struct Formatting {
    tv_core::locale::NumberFormat numbers;
    std::string date_pattern;
    std::string language;

    // Numbers follow the business's locale alone, while a date_format of its own overrides the
    // locale's date pattern. The language is separate and serves only the dates: a business with
    // locale "de-DE" mailing in "en" keeps German number formatting and its date pattern, with
    // "en" passed to format_date.
    Formatting(const json& business, std::string language_code)
        : language(std::move(language_code)) {
        const auto& locale =
            tv_core::locale::find_locale(text_member(business, "locale").value_or("en-US"));
        numbers = tv_core::locale::number_format(locale);
        date_pattern =
            text_member(business, "date_format").value_or(std::string(locale.date_format));
    }

    // Empty for a text that is not a date.
    [[nodiscard]] std::string date(std::string_view text) const {
        const auto day = tv_core::Date::parse(text);
        return day ? tv_core::locale::format_date(*day, date_pattern, language) : std::string();
    }
    // A missing member and one that is not a date both give empty text, so a template sees no
    // difference between them.
    [[nodiscard]] std::string date_member(const json& object, std::string_view key) const {
        const auto text = text_member(object, key);
        return text ? date(*text) : std::string();
    }
    [[nodiscard]] std::string money(std::int64_t amount, std::string_view currency) const {
        return tv_core::locale::format_money(amount, currency, numbers);
    }
};

json draft(const EmailTexts& texts, const tv_mail::TemplateVariables& variables,
           const json& customer) {
    // The clause step comes first because it needs the placeholders still in the text to match
    // them with their values. Once they are filled, nothing shows where an empty value stood.
    const auto filled = [&](const std::string& text) {
        return tv_mail::fill_placeholders(tv_mail::without_empty_clauses(text, variables),
                                          variables);
    };
    return json{{"body", filled(texts.body)},
                {"cc", text_or_empty(customer, "cc_emails")},
                {"subject", filled(texts.subject)},
                {"to", text_or_empty(customer, "email")}};
}

std::expected<tv_mail::SmtpConfig, AppError> configured_smtp(state::AppState& state,
                                                             std::int64_t business_id) {
    auto config = TV_TRY(state.db.run(load_smtp_config, business_id));
    // A failed read has already returned its own error above; an empty result means that no mail
    // account is stored, which the user can put right in the settings.
    if (!config)
        return std::unexpected(AppError::message(std::string(NOT_SET_UP)));
    return std::move(*config);
}

// The edited e-mail with the one PDF attached.
tv_mail::OutgoingEmail outgoing(const EmailMessage& args, std::string file_name,
                                std::vector<std::uint8_t> pdf) {
    // An absent cc is treated like an empty one. Subject and body go in as edited: placeholders
    // were filled when the draft was composed and are not filled again here.
    tv_mail::OutgoingEmail email{tv_mail::split_recipients(args.to),
                                 tv_mail::split_recipients(args.cc.value_or("")),
                                 args.subject,
                                 args.body,
                                 {}};
    // Moved in: a braced list would copy the PDF.
    email.attachments.push_back({std::move(file_name), "application/pdf", std::move(pdf)});
    return email;
}

}  // namespace

tv_core::json::Result<EmailMessage> EmailMessage::from_value(const json& value) {
    static const auto reader = tv_core::json::fields_reader<EmailMessage>();
    return reader.read(value);
}

// Never reports an error: when the setting cannot be read or does not exist, the built-in texts
// for this kind are used, so a draft can still be composed.
EmailTexts email_template(state::AppState& state, std::int64_t business_id,
                          const std::string& kind) {
    const tv_mail::EmailTemplate defaults = tv_mail::default_template(kind);
    EmailTexts texts{std::string(defaults.subject), std::string(defaults.body)};
    const auto stored = state.db.run(tv_db::settings::get, business_id, "email_templates");
    if (!stored || !*stored)
        return texts;
    // The setting is one object keyed by kind, such as "reminder" or "statement". A kind without
    // an entry gives null here, and the loop below then finds no text and leaves both defaults.
    const json own = member_or_null(**stored, kind);
    // Each text on its own: a blank subject keeps the default beside an own body.
    for (auto [key, text] : {std::pair{"subject", &texts.subject}, {"body", &texts.body}}) {
        const json value = member_or_null(own, key);
        // Trimming only decides whether the text is blank; the stored text is taken as it is. A
        // subject of three spaces keeps the default, while " Hello " replaces it with its spaces
        // intact.
        if (value.is_string() && !tv_core::trim(value.get_ref<const std::string&>()).empty())
            *text = value.get<std::string>();
    }
    return texts;
}

std::expected<json, AppError> compose_document_email(state::AppState& state,
                                                     std::int64_t business_id, std::int64_t id,
                                                     std::optional<bool> reminder) {
    // The document as the PDF sees it, and the attachment's name with it.
    const DocumentPdfInputs inputs = TV_TRY(document_pdf_inputs(state, business_id, id));
    const json& document = inputs.document;
    const json business = TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    // Only an explicit true selects the reminder template. False and no value both use the
    // document's own kind, or "invoice" when it has none.
    const std::string kind =
        reminder.value_or(false) ? "reminder" : text_member(document, "kind").value_or("invoice");
    const EmailTexts texts = email_template(state, business_id, kind);

    const Formatting format(business, text_member(document, "language").value_or("en"));
    const std::string currency = text_member(document, "currency").value_or("USD");
    const json customer = member_or_null(document, "customer");
    // Missing amounts count as 0 and missing texts or dates as empty, so each name here has a
    // value whatever the kind of document. The amount due is the document's balance, not its
    // total.
    const tv_mail::TemplateVariables variables = {
        {"customer_name", text_or_empty(customer, "name")},
        {"customer_company", text_or_empty(customer, "company")},
        {"business_name", text_or_empty(business, "name")},
        {"document_number", text_or_empty(document, "number")},
        {"total", format.money(integer_member(document, "total").value_or(0), currency)},
        {"amount_due", format.money(integer_member(document, "balance").value_or(0), currency)},
        {"due_date", format.date_member(document, "due_date")},
        {"issue_date", format.date_member(document, "issue_date")},
        {"valid_until", format.date_member(document, "valid_until")},
    };
    json proposal = draft(texts, variables, customer);
    // The name is only shown with the draft. Delivery renders the document again and takes the
    // attachment's name from that.
    proposal["attachment"] = inputs.file_name;
    return proposal;
}

std::expected<json, AppError> compose_statement_email(state::AppState& state,
                                                      std::int64_t business_id,
                                                      StatementArgs args) {
    const CustomerStatement statement = TV_TRY(statement_rows(state, business_id, args));
    // The customer's language; the argument's is the PDF's alone.
    const Formatting format(statement.business,
                            text_member(statement.customer, "language").value_or("en"));
    // The amount due is the closing balance of the period. Unlike a document's draft, this one
    // carries no attachment name.
    const tv_mail::TemplateVariables variables = {
        {"customer_name", text_or_empty(statement.customer, "name")},
        {"business_name", text_or_empty(statement.business, "name")},
        {"period", format.date(args.from) + " \u2013 " + format.date(args.to)},
        {"amount_due", format.money(statement.statement.closing_balance, statement.currency)},
    };
    return draft(email_template(state, business_id, "statement"), variables, statement.customer);
}

std::expected<void, AppError> deliver_document_email(state::AppState& state,
                                                     std::int64_t business_id,
                                                     std::int64_t document_id,
                                                     const EmailMessage& args) {
    // The mail settings are checked before the PDF is rendered, so an account that is not set up
    // is refused without that work. Errors up to the sending return at once and leave no log row.
    const tv_mail::SmtpConfig config = TV_TRY(configured_smtp(state, business_id));
    const std::string password = load_smtp_password(state, business_id);
    RenderedDocument rendered = TV_TRY(render_document_pdf(state, business_id, document_id));
    const std::string kind = text_or_empty(rendered.document, "kind");
    const auto customer_id = integer_member(rendered.document, "customer_id");
    // Only the file name and the PDF are moved out. The kind and customer id were copied from the
    // document above, for the log row and the activity.
    const tv_mail::OutgoingEmail email =
        outgoing(args, std::move(rendered.file_name), std::move(rendered.pdf));
    const std::string to_addr = tv_mail::join_recipients(email.to);

    auto sent = tv_mail::send_email(config, password, email);  // no lock held meanwhile
    // Kept rather than returned at once, because a failed attempt must reach the log before the
    // caller hears of it.
    std::optional<AppError> failure;
    if (!sent)
        failure.emplace(sent.error());

    // The log row, the status and the activity of one e-mail: one hold of the lock.
    auto conn = state.db.lock();
    // Written for both outcomes, with the error's text only on failure. The recipient column holds
    // the To addresses; copies appear in the activity instead. These calls use the connection
    // already locked here rather than state.db.run, which takes the lock itself.
    TV_TRY(tv_db::email_log::insert(
        *conn,
        {business_id, document_id, customer_id, kind, to_addr, tv_mail::single_line(args.subject),
         failure ? "failed" : "sent", failure ? std::optional(failure->display()) : std::nullopt}));
    // A failed e-mail ends here, after its log row, so the document's status and activity stay
    // untouched.
    if (failure)
        return std::unexpected(std::move(*failure));
    TV_TRY(tv_db::documents::mark_draft_sent(*conn, document_id));
    // The activity names everyone it went to, copies included, each once.
    std::vector<std::string> everyone = email.to;
    everyone.insert(everyone.end(), email.cc.begin(), email.cc.end());
    // With A in To and both A and B in Cc, the activity lists A and B once each.
    TV_TRY(tv_db::log_activity(
        *conn, business_id, kind, document_id, "emailed",
        tv_mail::join_recipients(tv_mail::distinct_recipients(std::move(everyone)))));
    return {};
}

std::expected<void, AppError> deliver_statement_email(state::AppState& state,
                                                      std::int64_t business_id, StatementArgs args,
                                                      EmailMessage email_args) {
    // The statement is rendered before the settings are read.
    RenderedStatement rendered = TV_TRY(render_statement_pdf(state, business_id, args));
    const tv_mail::SmtpConfig config = TV_TRY(configured_smtp(state, business_id));
    const std::string password = load_smtp_password(state, business_id);
    const tv_mail::OutgoingEmail email =
        outgoing(email_args, std::move(rendered.file_name), std::move(rendered.pdf));
    // A failed sending returns here, before the log is reached, so a statement's row is always
    // "sent". Document e-mails differ: they log failures too.
    TV_TRY(tv_mail::send_email(config, password, email));

    auto conn = state.db.lock();
    // A statement is no stored document, so the row has no document id and there is no status to
    // change; the customer's id ties it to its recipient.
    TV_TRY(tv_db::email_log::insert(
        *conn, {business_id, std::nullopt, integer_member(rendered.customer, "id"), "statement",
                tv_mail::join_recipients(email.to), tv_mail::single_line(email_args.subject),
                "sent", std::nullopt}));
    return {};
}

}  // namespace services
