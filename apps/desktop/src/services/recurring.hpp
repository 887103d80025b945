#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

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

// One run over every business. Fails only when the active profiles cannot be
// read; every later failure is recorded on its occurrence's run row. The
// result counts the invoices issued, e-mailed or not.
[[nodiscard]] std::expected<std::uint64_t, AppError> run_due_recurring(
    AppHandle& app, const DocumentEmail& email = program_email());

}  // namespace services
