#include "tv_app/services/email.hpp"
#include "tv_app/services/recurring.hpp"

namespace services {

// The e-mail phase composes and delivers as the commands do, so an automatic
// e-mail is logged, marks its invoice sent and records its activity exactly
// like one sent by hand.
const DocumentEmail& program_email() {
    // Never destroyed: the scheduler may still be using it while the process exits.
    static const auto* email = new DocumentEmail{
        [](state::AppState& state, std::int64_t business_id, std::int64_t document_id) {
            return compose_document_email(state, business_id, document_id, std::nullopt);
        },
        deliver_document_email};
    return *email;
}

}  // namespace services
