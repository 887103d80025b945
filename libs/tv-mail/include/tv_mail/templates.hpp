#pragma once

#include <string_view>

namespace tv_mail {

// The built-in subject and body of one kind of e-mail, placeholders unfilled.
struct EmailTemplate {
    std::string_view subject;
    std::string_view body;
};

// The defaults of "quote", "credit_note", "statement" and "reminder" (compared
// exactly); every other kind, "invoice" included, gets the invoice's.
[[nodiscard]] EmailTemplate default_template(std::string_view kind);

}  // namespace tv_mail
