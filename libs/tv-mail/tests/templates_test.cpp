/*
 * Checks the built-in email texts and the removal of clauses that an empty date would leave
 * hanging. The first tests pin the subjects, lengths and wording that default_template returns for
 * a kind. The last one feeds the same bodies to without_empty_clauses with empty, missing and
 * filled variables. A change to a built-in body therefore has to be followed here in its length
 * and, where the text is spelled out, in the expected wording too.
 */
#include "tv_mail/templates.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DefaultTemplate, TextsHaveTheirExactLengths) {
    struct Case {
        std::string_view kind;
        std::string_view subject;
        std::size_t body_length;
    };
    // Lengths count bytes, not characters: the dash in the quote takes three bytes in UTF-8, and
    // its 209 include them. The placeholders count as they are written.
    const std::vector<Case> cases = {
        {"invoice", "Invoice {document_number} from {business_name}", 165},
        {"quote", "Quote {document_number} from {business_name}", 209},
        {"credit_note", "Credit note {document_number} from {business_name}", 115},
        {"statement", "Account statement from {business_name}", 142},
        {"reminder", "Reminder: invoice {document_number} is overdue", 249},
    };
    for (const Case& c : cases) {
        const auto t = tv_mail::default_template(c.kind);
        EXPECT_EQ(t.subject, c.subject) << c.kind;
        EXPECT_EQ(t.body.size(), c.body_length) << c.kind;
        // The shape shared by the bodies: a greeting, a blank line, no line break at the end and
        // bare \n without \r.
        EXPECT_TRUE(t.body.starts_with("Hi {customer_name},\n\n")) << c.kind;
        EXPECT_FALSE(t.body.ends_with("\n")) << c.kind;
        EXPECT_EQ(t.body.find('\r'), std::string_view::npos) << c.kind;
    }
}

TEST(DefaultTemplate, BodiesReadAsWritten) {
    EXPECT_EQ(tv_mail::default_template("quote").body,
              "Hi {customer_name},\n\nPlease find attached quote {document_number} for {total}, "
              "valid until {valid_until}.\n\nLet us know if you have any questions \xE2\x80\x94 "
              "we'd be happy to get started.\n\nKind regards,\n{business_name}");
    EXPECT_EQ(tv_mail::default_template("statement").body,
              "Hi {customer_name},\n\nPlease find attached your account statement for {period}. "
              "The balance due is {amount_due}.\n\nKind regards,\n{business_name}");
}

TEST(DefaultTemplate, AnyOtherKindGetsTheInvoiceTexts) {
    const auto invoice = tv_mail::default_template("invoice");
    // Kinds match by exact case, so "QUOTE" gets the invoice texts and not those of a quote. An
    // empty or unknown kind is no error.
    for (std::string_view kind : {"Invoice", "", "QUOTE", "receipt"}) {
        EXPECT_EQ(tv_mail::default_template(kind).subject, invoice.subject) << kind;
        EXPECT_EQ(tv_mail::default_template(kind).body, invoice.body) << kind;
    }
}

// A quote without a valid-until date once proposed "…valid until .", an invoice without a
// due date "…due on .", and its reminder "…was due on .".
TEST(WithoutEmptyClauses, LeavesOutWhatSaysNothingWithoutItsDate) {
    // Empty and missing are different: a variable that is present but empty drops its clause,
    // while one that is absent leaves the text alone.
    const tv_mail::TemplateVariables none = {{"due_date", ""}, {"valid_until", ""}};
    const tv_mail::TemplateVariables unnamed;
    const tv_mail::TemplateVariables dated = {{"due_date", "9 Apr 2025"},
                                              {"valid_until", "30 Apr 2025"}};
    struct Case {
        std::string text;
        // A reference, so the variable maps above must outlive the rows; they are declared first
        // for that reason.
        const tv_mail::TemplateVariables& variables;
        std::string expected;
    };
    // Copied into strings, since the rows hold their texts as std::string and a string_view does
    // not convert to one by itself.
    const std::string invoice(tv_mail::default_template("invoice").body);
    const std::string quote(tv_mail::default_template("quote").body);
    const std::string reminder(tv_mail::default_template("reminder").body);
    const std::vector<Case> cases = {
        {invoice, none,
         "Hi {customer_name},\n\nPlease find attached invoice {document_number} for "
         "{amount_due}.\n\nThank you for your business.\n\nKind regards,\n{business_name}"},
        {quote, none,
         "Hi {customer_name},\n\nPlease find attached quote {document_number} for {total}.\n\n"
         "Let us know if you have any questions \xE2\x80\x94 we'd be happy to get started.\n\n"
         "Kind regards,\n{business_name}"},
        {reminder, none,
         "Hi {customer_name},\n\nThis is a friendly reminder about invoice {document_number} "
         "for {amount_due}. The invoice is attached for your convenience.\n\nIf you've already "
         "paid, please ignore this message.\n\nKind regards,\n{business_name}"},
        {invoice, dated, invoice},
        {quote, dated, quote},
        {reminder, dated, reminder},
        // An own text that kept the clause loses it too, every time it holds it.
        {"Due: see below, due on {due_date}. Again, due on {due_date}.", none,
         "Due: see below. Again."},
        // Without the variable at all the placeholder stays, and so does its clause.
        {invoice, unnamed, invoice},
        {"Pay by {due_date}.", none, "Pay by {due_date}."},
    };
    // The text is the only label of a row, so a failure prints the whole input.
    for (const Case& c : cases)
        EXPECT_EQ(tv_mail::without_empty_clauses(c.text, c.variables), c.expected) << c.text;
}

}  // namespace
