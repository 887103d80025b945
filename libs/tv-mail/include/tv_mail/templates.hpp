#pragma once

#include <string>
#include <string_view>

#include "tv_mail/placeholders.hpp"

namespace tv_mail {

// The built-in subject and body of one kind of e-mail, placeholders unfilled.
struct EmailTemplate {
    std::string_view subject;
    std::string_view body;
};

// The defaults of "quote", "credit_note", "statement" and "reminder" (compared
// exactly); every other kind, "invoice" included, gets the invoice's.
[[nodiscard]] EmailTemplate default_template(std::string_view kind);

// The text without each clause of the defaults whose placeholder is given empty ("…, due on
// {due_date}." of an invoice without a due date reads "…."), wherever the text holds it, an
// own template too. A placeholder the variables do not name keeps its clause.
[[nodiscard]] std::string without_empty_clauses(std::string_view text,
                                                const TemplateVariables& variables);

}  // namespace tv_mail
