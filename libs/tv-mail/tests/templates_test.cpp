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
    for (std::string_view kind : {"Invoice", "", "QUOTE", "receipt"}) {
        EXPECT_EQ(tv_mail::default_template(kind).subject, invoice.subject) << kind;
        EXPECT_EQ(tv_mail::default_template(kind).body, invoice.body) << kind;
    }
}

}  // namespace
