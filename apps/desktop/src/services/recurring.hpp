#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_app/app_error.hpp"
#include "tv_app/app_handle.hpp"
#include "tv_app/services/email.hpp"

namespace state {
struct AppState;
}

// The recurring engine: issues every due occurrence of every active profile
// as an invoice dated with its own date, e-mails the new invoices of the
// profiles that ask for it, and tells the page when invoices appeared.
namespace services {

// How the e-mail phase composes and delivers a new invoice's e-mail. The
// program passes its own operations (program_email), tests a stand-in. Both
// are called on the engine's own thread, one e-mail after another, with no
// database lock held.
struct DocumentEmail {
    // The proposal of the document's e-mail (an object with to, cc, subject, body).
    std::function<std::expected<nlohmann::json, AppError>(
        state::AppState&, std::int64_t business_id, std::int64_t document_id)>
        compose;
    // Sends it with the PDF attached and records the sending as the command does.
    std::function<std::expected<void, AppError>(state::AppState&, std::int64_t business_id,
                                                std::int64_t document_id, const EmailMessage&)>
        deliver;
};

// The program's own composing and delivery of document e-mails.
[[nodiscard]] const DocumentEmail& program_email();

// A profile years behind catches up over several runs, this many occurrences a run.
inline constexpr std::size_t MAX_DUE_PER_RUN = 1001;

// An invoice issued in a run, kept in issue order for the run's e-mail phase.
struct GeneratedRun {
    std::int64_t business_id = 0;
    std::int64_t profile_id = 0;
    std::int64_t run_id = 0;
    std::int64_t document_id = 0;
    bool auto_send = false;
};

// A run's first part: every due occurrence of every business issued. Fails
// only when the active profiles cannot be read; every later failure is
// recorded on its occurrence's run row.
[[nodiscard]] std::expected<std::vector<GeneratedRun>, AppError> issue_due_recurring(
    AppHandle& app);

// A run's second part: the e-mails of the issued invoices whose profiles send
// them, one after another, then "data-changed" when anything was issued. The
// result counts the invoices issued, e-mailed or not.
std::uint64_t send_issued(AppHandle& app, const std::vector<GeneratedRun>& generated,
                          const DocumentEmail& email = program_email());

// One whole run over every business: the issuing, then the e-mail phase.
[[nodiscard]] std::expected<std::uint64_t, AppError> run_due_recurring(
    AppHandle& app, const DocumentEmail& email = program_email());

}  // namespace services
