// Seeded random documents through the commands: what save_document stores
// reads back with the figures calc_document gives, and totalling the stored
// document again gives them once more.
#include <random>
#include <string>

#include "calc_properties.hpp"
#include "docs_fixture.hpp"

namespace docs_test {
namespace {

using namespace tv_core;
using properties::Shape;

json discount_json(const std::optional<Discount>& discount) {
    if (!discount)
        return nullptr;
    return {{"kind", to_string(discount->kind)}, {"value", discount->value.to_string()}};
}

// A stored discount (kind and value columns) as the input's discount member.
json stored_discount(const json& row) {
    if (row["discount_kind"].is_null())
        return nullptr;
    return {{"kind", row["discount_kind"]}, {"value", row["discount_value"]}};
}

class DocsProperties : public DocsTest {
  protected:
    // Four rates of their own (two compound), as ids "1" to "4" of the generator.
    void SetUp() override {
        DocsTest::SetUp();
        // A fatal failure inside the base SetUp only returns from that function, so it has to be
        // looked for here. Otherwise add_tax would run against a fixture that is not ready.
        if (HasFatalFailure())
            return;
        // A fixed seed, apart from the seeds 21 to 26 of the documents, gives the same four rates
        // on every run. The compound ones are those with odd i, "Tax 2" and "Tax 4".
        std::mt19937_64 rng(11);
        for (int i = 0; i < 4; ++i) {
            const Decimal rate = properties::decimal_of(rng, 27, 2, false);
            rates_.push_back(
                add_tax(business_, fmt::format("Tax {}", i + 1), rate.to_string(), i % 2 == 1));
        }
    }

    // Turns a generated document into the input both commands take. Quantities, prices and
    // discount values travel as decimal strings, so no digit is lost to floating point on the way.
    json input_of(const calc::CalcInput& in) const {
        json lines = json::array();
        for (const auto& line : in.lines) {
            json ids = json::array();
            for (const std::string& id : line.tax_ids) {
                const std::size_t n = std::stoul(id);
                // "5" names no rate of the business.
                ids.push_back(n <= rates_.size() ? std::to_string(rates_[n - 1]) : "999999");
            }
            lines.push_back({{"name", "Line"},
                             {"quantity", line.quantity.to_string()},
                             {"unit_price", line.unit_price.to_string()},
                             {"tax_ids", ids},
                             {"discount", discount_json(line.discount)}});
        }
        return {{"kind", "invoice"},
                {"customer_id", customer_},
                {"issue_date", "2025-03-10"},
                {"currency", in.currency},
                {"price_mode", to_string(in.price_mode)},
                {"tax_rounding", to_string(in.tax_rounding)},
                {"tax_exempt", in.tax_exempt},
                {"discount", discount_json(in.discount)},
                {"lines", lines}};
    }

    // The stored document as the input the page would send to edit it.
    static json input_from_stored(const json& doc) {
        // Only what a user enters is copied. The stored figures are left out, so calc_document has
        // to work them out again from the stored lines.
        json lines = json::array();
        for (const json& line : doc["lines"]) {
            lines.push_back({{"name", line["name"]},
                             {"quantity", line["quantity"]},
                             {"unit_price", line["unit_price"]},
                             {"tax_ids", line["tax_ids"]},
                             {"discount", stored_discount(line)}});
        }
        // The stored tax_exempt is a number while the input takes a boolean, hence the comparison
        // with 0. The discount is put together again from its two columns.
        return {{"kind", doc["kind"]},
                {"customer_id", doc["customer_id"]},
                {"issue_date", doc["issue_date"]},
                {"currency", doc["currency"]},
                {"price_mode", doc["price_mode"]},
                {"tax_rounding", doc["tax_rounding"]},
                {"tax_exempt", doc["tax_exempt"] != 0},
                {"discount", stored_discount(doc)},
                {"lines", lines}};
    }

    // For input that must be accepted. The test uses call instead where a refusal is one of the
    // expected outcomes.
    json calc(const json& input) {
        return ok("calc_document", {{"business_id", business_}, {"input", input}});
    }

    // Database ids in the order the rates were added, which input_of relies on to translate the
    // generator's ids.
    std::vector<std::int64_t> rates_;
};

// Compares the stored columns with the calc_document reply, whose names differ in places:
// discount_total is matched with discount, and breakdown_json with tax_breakdown.
void expect_stored_figures(const json& totals, const json& doc) {
    EXPECT_EQ(doc["subtotal"], totals["subtotal"]);
    EXPECT_EQ(doc["discount_total"], totals["discount"]);
    EXPECT_EQ(doc["tax_total"], totals["tax_total"]);
    EXPECT_EQ(doc["total"], totals["total"]);
    EXPECT_EQ(doc["breakdown_json"], totals["tax_breakdown"]);
    // The loop indexes both arrays by the length of the first, so differing lengths must stop
    // here. The assertion leaves only this function; the calling test goes on.
    ASSERT_EQ(doc["lines"].size(), totals["lines"].size());
    for (std::size_t i = 0; i < doc["lines"].size(); ++i) {
        EXPECT_EQ(doc["lines"][i]["amount"], totals["lines"][i]["amount"]) << "line " << i;
        EXPECT_EQ(doc["lines"][i]["tax_total"], totals["lines"][i]["tax_total"]) << "line " << i;
        EXPECT_EQ(doc["lines"][i]["total"], totals["lines"][i]["total"]) << "line " << i;
    }
}

TEST_F(DocsProperties, SavedDocumentsReadBackWithTheirTotals) {
    const struct {
        PriceMode mode;
        TaxRounding rounding;
        bool huge;
        std::uint64_t seed;
    } runs[] = {
        {PriceMode::exclusive, TaxRounding::per_line, false, 21},
        {PriceMode::exclusive, TaxRounding::per_document, false, 22},
        {PriceMode::inclusive, TaxRounding::per_line, false, 23},
        {PriceMode::inclusive, TaxRounding::per_document, false, 24},
        {PriceMode::exclusive, TaxRounding::per_document, true, 25},
        {PriceMode::inclusive, TaxRounding::per_line, true, 26},
    };
    for (const auto& run : runs) {
        // Each run has its own generator, so adding or changing one run leaves the documents of
        // the others as they were. Within a run, document n depends on the n documents drawn
        // before it.
        std::mt19937_64 rng(run.seed);
        for (int n = 0; n < 60; ++n) {
            auto doc = properties::random_document(rng, Shape{run.mode, run.rounding, run.huge});
            SCOPED_TRACE(
                fmt::format("seed {}, document {}:\n{}", run.seed, n, properties::describe(doc)));
            const json input = input_of(doc);
            // Both commands get the same input and may refuse it, so the replies are kept and
            // sorted out below. The order of the three branches matters, since one document can
            // have several faults.
            auto totals = call("calc_document", {{"business_id", business_}, {"input", input}});
            const std::int64_t before = count("SELECT COUNT(*) FROM documents");
            auto saved = call("save_document",
                              {{"business_id", business_}, {"id", nullptr}, {"input", input}});
            if (!totals.ok && totals.text == "Discount cannot be negative") {
                // Shown but added to no total, a negative discount is refused by both.
                EXPECT_FALSE(saved.ok);
                EXPECT_EQ(saved.text, totals.text);
                EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), before);
                continue;
            }
            // This comes before the check of totals.ok because calc_document may accept such a
            // document, or refuse it as too large, while the save names the rate in both cases.
            // The quotes in the search keep a longer number such as "1999999" from matching.
            if (input.dump().find("\"999999\"") != std::string::npos) {
                // A rate the business lacks adds no tax to the figures but is never stored.
                EXPECT_FALSE(saved.ok);
                EXPECT_EQ(saved.text, "Choose a tax rate");
                EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), before);
                continue;
            }
            if (!totals.ok) {
                // A figure too large is refused the same way by both, and nothing is stored.
                EXPECT_EQ(totals.text, "Amount is too large");
                EXPECT_FALSE(saved.ok);
                EXPECT_EQ(saved.text, totals.text);
                EXPECT_EQ(count("SELECT COUNT(*) FROM documents"), before);
                continue;
            }
            // Ends the test on a refusal, as the text would then be a message and not the id
            // parsed below.
            ASSERT_TRUE(saved.ok) << saved.text;
            const json figures = json::parse(totals.text);
            const json stored = get(json::parse(saved.text).get<std::int64_t>());
            expect_stored_figures(figures, stored);
            // Compares the whole reply, so members that expect_stored_figures does not look at
            // must come out the same too.
            EXPECT_EQ(calc(input_from_stored(stored)), figures);
        }
    }
}

}  // namespace
}  // namespace docs_test
