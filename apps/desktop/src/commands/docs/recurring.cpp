/*
 * Issues due recurring invoices at once by calling the service, whose count or error is returned
 * unchanged.
 */
#include "tv_app/commands/docs/recurring.hpp"

#include "tv_app/services/recurring.hpp"

namespace commands::docs {

std::expected<std::uint64_t, AppError> run_recurring_now(AppHandle& app) {
    return services::run_due_recurring(app);
}

}  // namespace commands::docs
