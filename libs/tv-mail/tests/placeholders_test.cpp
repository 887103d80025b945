/*
 * Tests the replacement of {name} in a template by values from a map. Names must match exactly,
 * and whatever is not known stays in the text as written.
 */
#include "tv_mail/placeholders.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tv_mail::fill_placeholders;

TEST(FillPlaceholders, ReplacesEveryKnownPlaceholderAndLeavesTheRest) {
    // "empty" is known but blank, so its placeholder disappears, while the unknown {period} stays.
    const tv_mail::TemplateVariables vars = {
        {"document_number", "INV-0007"}, {"business_name", "Acme"}, {"empty", ""}};
    struct Case {
        std::string text;
        tv_mail::TemplateVariables variables;
        std::string expected;
    };
    // Double braces are no escape: the inner pair is replaced and the outer one remains, giving
    // "{Acme}".
    const std::vector<Case> cases = {
        {"Invoice {document_number} from {business_name}", vars, "Invoice INV-0007 from Acme"},
        {"{document_number}{document_number}", vars, "INV-0007INV-0007"},
        {"a{empty}b", vars, "ab"},
        {"for {period}", vars, "for {period}"},
        {"{ document_number }", vars, "{ document_number }"},
        {"{Document_Number}", vars, "{Document_Number}"},
        {"Invoice {document_number}", {}, "Invoice {document_number}"},
        {"no braces at all", vars, "no braces at all"},
        {"{{business_name}}", vars, "{Acme}"},
        {"", vars, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fill_placeholders(c.text, c.variables), c.expected) << c.text;
}

TEST(FillPlaceholders, AValueIsNotScannedForItsOwnPlaceholder) {
    // Inserted text is skipped; scanning it again would find {a} in its own value without end.
    EXPECT_EQ(fill_placeholders("{a}", {{"a", "{a}{a}"}}), "{a}{a}");
    // "a" is a prefix of "aa", but only the whole name between the braces counts.
    EXPECT_EQ(fill_placeholders("{aa}", {{"a", "x"}, {"aa", "y"}}), "y");
}

}  // namespace
