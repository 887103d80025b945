#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/services/statements.hpp"
#include "tv_app/state.hpp"
#include "tv_core/json_fields.hpp"

// Proposing, sending and logging the e-mails of documents and statements.
namespace services {

// An e-mail as it goes out, before its PDF is attached: as the user edited it
// (`args` of send_document_email, `email` of send_statement_email) or as the
// recurring run composed it. Delivery turns it into the transport's message.
struct EmailMessage {
    std::string to;
    std::optional<std::string> cc;
    std::string subject;
    std::string body;

    // `to`, `subject` and `body` must be there; the page calls it EmailArgs.
    [[nodiscard]] static tv_core::json::Result<EmailMessage> from_value(
        const nlohmann::json& value);
};

// A template's subject and body, placeholders unfilled.
struct EmailTexts {
    std::string subject;
    std::string body;
};

// The business's own subject and body for the kind where its setting
// "email_templates" holds a text that is not blank, else the built-in ones.
// Never fails: an unreadable setting counts as no override.
[[nodiscard]] EmailTexts email_template(state::AppState& state, std::int64_t business_id,
                                        const std::string& kind);

// The proposed e-mail (an EmailDraft): {attachment, body, cc, subject, to}
// for a document, the same without attachment for a statement. Reads only.
[[nodiscard]] std::expected<nlohmann::json, AppError> compose_document_email(
    state::AppState& state, std::int64_t business_id, std::int64_t id,
    std::optional<bool> reminder);
[[nodiscard]] std::expected<nlohmann::json, AppError> compose_statement_email(
    state::AppState& state, std::int64_t business_id, StatementArgs args);

// Renders the document, sends it with its PDF through the business's server,
// then, under one hold of the database lock, logs the attempt, marks a draft
// sent and records the activity "emailed". A failed send is logged before
// its error is returned. Blocks the calling thread for the whole exchange.
[[nodiscard]] std::expected<void, AppError> deliver_document_email(state::AppState& state,
                                                                   std::int64_t business_id,
                                                                   std::int64_t document_id,
                                                                   const EmailMessage& args);

// Renders the statement, sends it with its PDF through the business's server
// and logs it; only a statement that went is logged.
[[nodiscard]] std::expected<void, AppError> deliver_statement_email(state::AppState& state,
                                                                    std::int64_t business_id,
                                                                    StatementArgs args,
                                                                    EmailMessage email);

}  // namespace services

template <>
struct tv_core::json::RecordFields<services::EmailMessage> {
    using E = services::EmailMessage;
    static constexpr std::string_view name = "EmailArgs";
    static constexpr bool may_leave_out = true;
    static constexpr std::tuple fields{
        Member{"to", &E::to, required},
        Member{"cc", &E::cc},
        Member{"subject", &E::subject, required},
        Member{"body", &E::body, required},
    };
};
