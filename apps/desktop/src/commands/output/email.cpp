/*
 * Answers with one business's e-mail log by running the store's list query and passing on its rows
 * or error.
 */
#include "tv_app/commands/output/email.hpp"

#include "tv_core/try.hpp"
#include "tv_db/email_log.hpp"

namespace commands::output {

std::expected<tv_db::JsonRows, AppError> email_log(state::AppState& state,
                                                   std::int64_t business_id) {
    return TV_TRY(state.db.run(tv_db::email_log::list, business_id));
}

}  // namespace commands::output
