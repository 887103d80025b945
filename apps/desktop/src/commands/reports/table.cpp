/*
 * Ties the two page commands to dashboard and report, listing their arguments in the order of the
 * functions' parameters.
 */
#include "tv_app/commands/reports/table.hpp"

#include "tv_app/commands/reports/reports.hpp"

namespace commands::reports {

namespace {

// Only "report" spells out its reply type, a union over the kinds in ReportReplies.
constexpr CommandRow COMMANDS[] = {
    {"dashboard", Runs::reading,
     handler<dashboard, arg::state, arg::i64<"business_id">, arg::opt_string<"currency">>},
    {"report", Runs::reading,
     handler<report, arg::state, arg::i64<"business_id">, arg::string<"kind">, arg::string<"from">,
             arg::string<"to">>,
     "ReportReplies[keyof ReportReplies]"},
};

}  // namespace

std::span<const CommandRow> command_table() {
    return COMMANDS;
}

}  // namespace commands::reports
