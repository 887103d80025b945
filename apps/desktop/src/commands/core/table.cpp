/*
 * Ties each command name the page can call to the code that answers it, the arguments it reads and
 * the way it is run. Rows built with handler call functions of the command layer, while those
 * built with store name a tv_db function directly and need no wrapper. The dispatcher runs a call
 * according to its row, and the TypeScript command map is generated from the same rows, so a
 * changed name or argument key here also changes what the page must send.
 */
#include "tv_app/commands/core/table.hpp"

#include "tv_app/commands/core/businesses.hpp"
#include "tv_app/commands/core/customers.hpp"
#include "tv_app/commands/core/files.hpp"
#include "tv_app/commands/core/records.hpp"
#include "tv_app/commands/core/settings.hpp"
#include "tv_app/commands/core/taxes.hpp"
#include "tv_app/commands/write_apart.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/items.hpp"
#include "tv_db/tax_rates.hpp"

namespace commands::core {

namespace {

using business_id = arg::i64<"business_id">;
using id = arg::i64<"id">;
using opt_id = arg::opt_i64<"id">;
using business_input = arg::record<"input", &tv_core::BusinessInput::from_value>;

// A file of a million names is imported while the calling worker answers what only reads.
constexpr Handler IMPORT_CUSTOMERS_COMMIT =
    handler<import_customers_commit, arg::state, business_id,
            arg::record<"rows", read_customer_rows>>;

// Arguments are listed in the order of the function's parameters. Runs::reading goes through
// answer_reading without first waiting for writes made apart, so a command that writes belongs
// under Runs::calling, which does wait; Runs::task moves the work to the task pool, as for drawing
// a logo. The last member names the reply's type for the page and takes precedence over the one
// the handler reports; it can be left out, as for save_tax. With bool_or, list_taxes falls back to
// false for include_archived.
constexpr CommandRow COMMANDS[] = {
    {"bootstrap", Runs::reading, handler<bootstrap, arg::state>, "Boot"},
    {"create_business", Runs::calling,
     handler<create_business, arg::state, business_input, arg::boolean<"apply_preset">>},
    {"get_business", Runs::reading, store<tv_db::businesses::get, business_id>, "BusinessRow"},
    {"update_business", Runs::calling,
     handler<update_business, arg::state, business_id, business_input>},
    {"archive_business", Runs::calling, handler<archive_business, arg::state, business_id>},
    {"set_business_logo", Runs::calling,
     handler<set_business_logo, arg::state, business_id, arg::opt_string<"source_path">>},
    {"draw_business_logo", Runs::task,
     handler<draw_business_logo, arg::state, business_id, arg::u64<"width">, arg::u64<"height">>},

    {"get_settings", Runs::reading, handler<get_settings, arg::state, business_id>},
    {"set_setting", Runs::calling,
     handler<set_setting, arg::state, business_id, arg::string<"key">, arg::json_value<"value">>},
    {"set_app_setting", Runs::calling,
     handler<set_app_setting, arg::state, arg::string<"key">, arg::json_value<"value">>},
    {"preview_number", Runs::reading, handler<preview_number, arg::string<"pattern">>},

    {"read_file_data_url", Runs::reading,
     handler<read_file_data_url, arg::state, arg::string<"rel_path">>},
    {"write_text_file", Runs::calling,
     handler<write_text_file, arg::string<"path">, arg::string<"contents">>},
    {"read_text_file", Runs::reading, handler<read_text_file, arg::string<"path">>},

    {"list_taxes", Runs::reading,
     store<tv_db::tax_rates::list, business_id, arg::bool_or<"include_archived", false>>,
     "TaxRateRow[]"},
    {"save_tax", Runs::calling,
     store<tv_db::tax_rates::save, business_id, opt_id,
           arg::record<"input", &TaxInput::from_value>>},
    {"archive_tax", Runs::calling, store<tv_db::tax_rates::archive, business_id, id>},
    {"apply_tax_preset", Runs::calling,
     handler<apply_tax_preset, arg::state, business_id, arg::string<"country">>},

    {"list_items", Runs::reading,
     store<tv_db::items::list, business_id, arg::opt_string<"search">,
           arg::bool_or<"include_archived", false>>,
     "ItemRow[]"},
    {"save_item", Runs::calling,
     store<tv_db::items::upsert, business_id, opt_id,
           arg::record<"input", &ItemInput::from_value>>},
    {"archive_item", Runs::calling,
     store<tv_db::items::set_archived, business_id, id, arg::boolean<"archived">>},

    {"list_customers", Runs::reading,
     store<tv_db::customers::list, business_id, arg::opt_string<"search">,
           arg::bool_or<"archived", false>>,
     "CustomerListRow[]"},
    {"export_customers", Runs::reading, store<tv_db::customers::list_whole, business_id>,
     "CustomerRow[]"},
    {"get_customer", Runs::reading, handler<get_customer, arg::state, business_id, id>,
     "CustomerDetail"},
    {"save_customer", Runs::calling,
     handler<save_customer, arg::state, business_id, opt_id,
             arg::record<"input", &CustomerInput::from_value>>},
    {"archive_customer", Runs::calling,
     store<tv_db::customers::set_archived, business_id, id, arg::boolean<"archived">>},
    {"delete_customer", Runs::calling, store<tv_db::customers::remove, business_id, id>},
    {"import_customers_preview", Runs::reading,
     handler<import_customers_preview, arg::state, business_id,
             arg::record<"rows", read_customer_rows>>},
    {"import_customers_commit", Runs::calling, written_apart<IMPORT_CUSTOMERS_COMMIT>},
};

}  // namespace

// The span points into a constant array with static storage, so row pointers stay valid for the
// life of the program; the dispatcher relies on this when it captures one in queued work.
std::span<const CommandRow> command_table() {
    return COMMANDS;
}

}  // namespace commands::core
