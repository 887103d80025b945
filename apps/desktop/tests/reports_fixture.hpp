#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "docs_fixture.hpp"

namespace reports_test {

using docs_test::json;

// Today moved by `days`, as "YYYY-MM-DD".
inline std::string date_from_today(std::int64_t days) {
    return tv_core::today().add_days(days)->to_string();
}

// The documents fixture (EUR business, VAT 20 %, customer Ann, today
// 2025-03-10) with shorthands for the documents, payments and expenses that
// the figures are made of.
class ReportsTest : public docs_test::DocsTest {
  protected:
    // A document of the kind dated `date` with one line at `price`, with VAT
    // when `taxed`, in `currency`, for `customer` (Ann when 0).
    json dated(const std::string& kind, const std::string& date, const std::string& price,
               bool taxed = false, const std::string& currency = "EUR",
               std::int64_t customer = 0) const {
        json input = document(kind);
        input["issue_date"] = date;
        input["currency"] = currency;
        input["customer_id"] = customer != 0 ? customer : customer_;
        input["lines"] = {line("1", price, taxed ? json{std::to_string(vat_)} : json::array())};
        return input;
    }
    // An invoice of `price` with the due date (or none), issued in January.
    std::int64_t invoice_due(std::optional<std::string> due, const std::string& price,
                             std::int64_t customer = 0, const std::string& status = "sent",
                             const std::string& currency = "EUR") {
        json input = dated("invoice", "2025-01-15", price, false, currency, customer);
        input["due_date"] = due ? json(*due) : json(nullptr);
        return save_with_status(std::move(input), status);
    }
    std::int64_t add_expense(const std::string& date, std::int64_t amount, std::int64_t tax,
                             const std::string& currency = "EUR",
                             std::optional<std::int64_t> category = std::nullopt) {
        json input = {{"date", date},
                      {"amount", amount},
                      {"tax_amount", tax},
                      {"currency", currency},
                      {"category_id", category ? json(*category) : json(nullptr)}};
        return ok("save_expense", {{"business_id", business_}, {"id", nullptr}, {"input", input}})
            .get<std::int64_t>();
    }
    std::int64_t add_category(const std::string& name) {
        return ok("save_expense_category",
                  {{"business_id", business_}, {"id", nullptr}, {"name", name}})
            .get<std::int64_t>();
    }

    json report_args(const std::string& kind, const std::string& from = "2025-01-01",
                     const std::string& to = "2025-12-31") const {
        return {{"business_id", business_}, {"kind", kind}, {"from", from}, {"to", to}};
    }
    json report(const std::string& kind, const std::string& from = "2025-01-01",
                const std::string& to = "2025-12-31") {
        return ok("report", report_args(kind, from, to));
    }
};

}  // namespace reports_test
