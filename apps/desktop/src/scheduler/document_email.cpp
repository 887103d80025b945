#include "tv_app/scheduler/recurring.hpp"

namespace scheduler {

namespace {

constexpr const char* kEmailNotSetUp =
    "Email isn't set up yet. Go to Settings → Email to connect your mail account.";

}  // namespace

// The program cannot send e-mail yet, so no business has e-mail settings:
// delivery fails as it does for a business that has not connected its account.
const DocumentEmail& program_email() {
    // Never destroyed: the scheduler may still be using it while the process exits.
    static const auto* email =
        new DocumentEmail{[](state::AppState&, std::int64_t,
                             std::int64_t) -> std::expected<nlohmann::json, AppError> {
                              return nlohmann::json::object();
                          },
                          [](state::AppState&, std::int64_t, std::int64_t,
                             const AutoEmail&) -> std::expected<void, AppError> {
                              return std::unexpected(AppError::message(kEmailNotSetUp));
                          }};
    return *email;
}

}  // namespace scheduler
