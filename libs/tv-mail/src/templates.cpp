/*
 * Supplies the default email wording for each kind of document and removes sentence parts whose
 * value is empty. The two functions share placeholder names: without_empty_clauses looks for text
 * that still holds its {placeholders}, so it has to run before they are filled in. After filling,
 * no clause would match any more.
 */
#include "tv_mail/templates.hpp"

#include <array>
#include <string>

namespace tv_mail {

namespace {

struct KindTemplate {
    std::string_view kind;
    EmailTemplate texts;
};

// The invoice's texts come first: they serve every kind not named here.
constexpr std::array<KindTemplate, 5> DEFAULTS = {{
    {"invoice",
     {"Invoice {document_number} from {business_name}",
      "Hi {customer_name},\n\nPlease find attached invoice {document_number} for {amount_due}, "
      "due on {due_date}.\n\nThank you for your business.\n\nKind regards,\n{business_name}"}},
    {"quote",
     {"Quote {document_number} from {business_name}",
      "Hi {customer_name},\n\nPlease find attached quote {document_number} for {total}, valid "
      "until {valid_until}.\n\nLet us know if you have any questions \u2014 we'd be happy to get "
      "started.\n\nKind regards,\n{business_name}"}},
    {"credit_note",
     {"Credit note {document_number} from {business_name}",
      "Hi {customer_name},\n\nPlease find attached credit note {document_number} for "
      "{total}.\n\nKind regards,\n{business_name}"}},
    {"statement",
     {"Account statement from {business_name}",
      "Hi {customer_name},\n\nPlease find attached your account statement for {period}. The "
      "balance due is {amount_due}.\n\nKind regards,\n{business_name}"}},
    {"reminder",
     {"Reminder: invoice {document_number} is overdue",
      "Hi {customer_name},\n\nThis is a friendly reminder that invoice {document_number} for "
      "{amount_due} was due on {due_date}. The invoice is attached for your "
      "convenience.\n\nIf you've already paid, please ignore this message.\n\nKind "
      "regards,\n{business_name}"}},
}};

// The clauses of the defaults that say nothing without their placeholder's value, and what
// their sentence reads without them.
struct Clause {
    std::string_view placeholder;
    std::string_view with;
    std::string_view without;
};

// Each "with" text has to equal the wording in DEFAULTS byte for byte, closing full stop included.
// If a default sentence is reworded without its clause, an empty date leaves a gap such as "due on
// .".
constexpr std::array<Clause, 3> CLAUSES = {{
    {"due_date", ", due on {due_date}.", "."},
    {"valid_until", ", valid until {valid_until}.", "."},
    {"due_date", " that invoice {document_number} for {amount_due} was due on {due_date}.",
     " about invoice {document_number} for {amount_due}."},
}};

}  // namespace

std::string without_empty_clauses(std::string_view text, const TemplateVariables& variables) {
    std::string out(text);
    for (const Clause& clause : CLAUSES) {
        const auto value = variables.find(std::string(clause.placeholder));
        // Only a variable that is present and empty drops its clause. An absent one keeps it, so
        // the placeholder stays visible in the text.
        if (value == variables.end() || !value->second.empty())
            continue;
        // Searching resumes after the inserted text, so every occurrence is replaced once: "for
        // {amount_due}, due on {due_date}." becomes "for {amount_due}.".
        for (auto at = out.find(clause.with); at != std::string::npos;
             at = out.find(clause.with, at + clause.without.size()))
            out.replace(at, clause.with.size(), clause.without);
    }
    return out;
}

// Kinds are compared exactly, case included, so "Quote" gets the invoice wording rather than the
// quote's.
EmailTemplate default_template(std::string_view kind) {
    for (const KindTemplate& entry : DEFAULTS)
        if (entry.kind == kind)
            return entry.texts;
    return DEFAULTS.front().texts;
}

}  // namespace tv_mail
