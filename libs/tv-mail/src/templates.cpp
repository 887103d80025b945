#include "tv_mail/templates.hpp"

#include <array>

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

}  // namespace

EmailTemplate default_template(std::string_view kind) {
    for (const KindTemplate& entry : DEFAULTS)
        if (entry.kind == kind)
            return entry.texts;
    return DEFAULTS.front().texts;
}

}  // namespace tv_mail
