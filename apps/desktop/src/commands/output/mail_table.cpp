/*
 * Lists the SMTP and e-mail commands as rows that tie a command name to a way of running and a
 * handler. The settings rows lead to this namespace's SMTP functions, the compose and send rows go
 * straight to services, and the log row goes straight to a store query.
 */
#include "tv_app/commands/output/mail_table.hpp"

#include "tv_app/commands/output/smtp.hpp"
#include "tv_app/services/email.hpp"
#include "tv_db/email_log.hpp"

namespace commands::output {

namespace {

using SmtpConfigArg = arg::record<"config", &tv_mail::SmtpConfig::from_value>;

// The argument specs stand in the order of the target function's parameters, and their quoted
// names are the keys that callers send, so both must change together with the function or its
// callers.
constexpr CommandRow COMMANDS[] = {
    {"get_smtp", Runs::reading, handler<get_smtp, arg::state, arg::i64<"business_id">>},
    {"save_smtp", Runs::calling,
     handler<save_smtp, arg::state, arg::i64<"business_id">, SmtpConfigArg,
             arg::opt_string<"password">>},
    {"test_smtp", Runs::testing,
     handler<test_smtp, arg::state, arg::i64<"business_id">, SmtpConfigArg,
             arg::opt_string<"password">, arg::opt_string<"send_to">>},
    {"compose_document_email", Runs::reading,
     handler<services::compose_document_email, arg::state, arg::i64<"business_id">, arg::i64<"id">,
             arg::opt_bool<"reminder">>},
    {"compose_statement_email", Runs::reading,
     handler<services::compose_statement_email, arg::state, arg::i64<"business_id">,
             arg::record<"args", &services::StatementArgs::from_value>>},
    {"send_document_email", Runs::sending,
     handler<services::deliver_document_email, arg::state, arg::i64<"business_id">, arg::i64<"id">,
             arg::record<"args", &services::EmailMessage::from_value>>},
    {"send_statement_email", Runs::sending,
     handler<services::deliver_statement_email, arg::state, arg::i64<"business_id">,
             arg::record<"args", &services::StatementArgs::from_value>,
             arg::record<"email", &services::EmailMessage::from_value>>},
    {"email_log", Runs::reading, store<tv_db::email_log::list, arg::i64<"business_id">>,
     "EmailLogListRow[]"},
};

}  // namespace

// The array has static storage, so the returned span stays valid for the whole run.
std::span<const CommandRow> mail_command_table() {
    return COMMANDS;
}

}  // namespace commands::output
