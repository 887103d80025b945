/*
 * Binds the document PDF, statement and preview command names to the functions that answer them.
 * The rows that give names or statement data run as Runs::reading, and the ones that render pages
 * or write a PDF run as Runs::task. Some handlers are functions of this namespace, while others
 * are called directly in services.
 */
#include "tv_app/commands/output/table.hpp"

#include "tv_app/commands/output/documents.hpp"
#include "tv_app/commands/output/statements.hpp"
#include "tv_app/commands/output/theme_preview.hpp"
#include "tv_app/services/documents.hpp"
#include "tv_app/services/statements.hpp"

namespace commands::output {

namespace {

using StatementArg = arg::record<"args", &services::StatementArgs::from_value>;

// The specs follow the target's parameter order, so open_document_pdf gets app, state, business_id
// and id. The opt_ specs let a caller leave a value out: preview_theme itself chooses the kind and
// language when they are absent.
constexpr CommandRow COMMANDS[] = {
    {"suggested_pdf_name", Runs::reading,
     handler<suggested_pdf_name, arg::state, arg::i64<"business_id">, arg::i64<"id">>},
    {"save_document_pdf", Runs::task,
     handler<save_document_pdf, arg::state, arg::i64<"business_id">, arg::i64<"id">,
             arg::string<"path">>},
    {"open_document_pdf", Runs::task,
     handler<open_document_pdf, arg::app, arg::state, arg::i64<"business_id">, arg::i64<"id">>},
    {"preview_document", Runs::task,
     handler<services::preview_document, arg::app, arg::state, arg::i64<"business_id">,
             arg::i64<"id">>},
    {"statement_data", Runs::reading,
     handler<statement_data, arg::state, arg::i64<"business_id">, StatementArg>},
    {"suggested_statement_name", Runs::reading,
     handler<suggested_statement_name, arg::state, arg::i64<"business_id">, StatementArg>},
    {"save_statement_pdf", Runs::task,
     handler<save_statement_pdf, arg::state, arg::i64<"business_id">, StatementArg,
             arg::string<"path">>},
    {"preview_statement", Runs::task,
     handler<services::preview_statement, arg::state, arg::i64<"business_id">, StatementArg>},
    {"preview_theme", Runs::task,
     handler<preview_theme, arg::state, arg::i64<"business_id">,
             arg::record<"config", &tv_pdf::ThemeConfig::from_value>, arg::opt_string<"kind">,
             arg::opt_string<"language">>},
};

}  // namespace

// The span views a static array and never dangles. commands::docs has a function of the same name,
// so only the namespace tells the two tables apart.
std::span<const CommandRow> command_table() {
    return COMMANDS;
}

}  // namespace commands::output
