/*
 * Gives each document test a migrated database seeded with two businesses, and helpers that build
 * an input, save it and read back what was stored. A test usually starts from input(), changes a
 * field and hands it to save_ok() or expect_refused(), which both go through save(); row(),
 * count() and text() then query the tables. Each helper takes the connection for its own call
 * only, so in row(save_ok(in)) the save has finished before the read begins.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "test_db.hpp"
#include "tv_core/date.hpp"
#include "tv_core/document_input.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::testing {

// A business (EUR, 30 days' terms, 15 days' validity) with two customers and
// two rates: 1 VAT 20 % (the default) and 2 Levy 5 % compound.
class DocumentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Business 2 and its customer 20 let tests offer rows that belong to someone else. Ann
        // (10) has a language; Bob (11) has none, which exercises the fallback.
        sql("INSERT INTO businesses (id, name, currency, quote_validity_days) VALUES "
            "(1, 'Shop', 'EUR', 15), (2, 'Other', 'USD', 30);"
            "INSERT INTO customers (id, business_id, name, language, currency) VALUES "
            "(10, 1, 'Ann', 'de', 'EUR');"
            "INSERT INTO customers (id, business_id, name, payment_terms_days, tax_exempt) VALUES "
            "(11, 1, 'Bob', 7, 1), (20, 2, 'Zed', NULL, 0);"
            "INSERT INTO tax_rates (id, business_id, name, rate, compound, is_default, sort) "
            "VALUES "
            "(1, 1, 'VAT', '20', 0, 1, 1), (2, 1, 'Levy', '5', 1, 0, 2);");
    }

    // Returns void because ASSERT_TRUE needs it. A failed batch ends only this helper, and the
    // calling test runs on.
    void sql(const std::string& text) {
        auto conn = db.lock();
        ASSERT_TRUE(conn->execute_batch(text).has_value()) << text;
    }

    static tv_core::LineDoc line(std::string quantity, std::string price,
                                 std::vector<std::string> tax_ids = {"1"}) {
        tv_core::LineDoc l;
        l.name = "Work";
        l.quantity = std::move(quantity);
        l.unit_price = std::move(price);
        l.tax_ids = std::move(tax_ids);
        return l;
    }

    // Number, status and language stay unset, so the save must choose them. The one line of 100.00
    // at 20 % comes to 120.00, stored as 12000.
    static tv_core::DocumentInput input(std::string kind = "invoice") {
        tv_core::DocumentInput in;
        in.kind = std::move(kind);
        in.customer_id = 10;
        in.issue_date = "2024-03-01";
        in.currency = "EUR";
        in.lines = {line("1", "100.00")};
        return in;
    }

    // Saves in a transaction of its own, committed only on success.
    std::expected<std::int64_t, DbError> save(const tv_core::DocumentInput& in,
                                              std::optional<std::int64_t> id = std::nullopt,
                                              std::int64_t business_id = 1) {
        // Declared before tx, so the transaction is destroyed while the connection is still held.
        auto conn = db.lock();
        auto tx = Transaction::begin(*conn);
        if (!tx)
            return std::unexpected(tx.error());
        auto saved = documents::save(*tx, business_id, id, in);
        if (!saved)
            return saved;
        if (auto committed = tx->commit(); !committed)
            return std::unexpected(committed.error());
        return saved;
    }

    std::int64_t save_ok(const tv_core::DocumentInput& in,
                         std::optional<std::int64_t> id = std::nullopt) {
        return expect_ok(save(in, id));
    }

    void expect_refused(const tv_core::DocumentInput& in, std::optional<std::int64_t> id,
                        const std::string& text) {
        auto saved = save(in, id);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().text(), text);
    }

    // Money columns hold minor units, so 104.97 reads as 10497. JSON columns come back parsed; use
    // text() to compare their exact stored text.
    nlohmann::json row(std::int64_t id) {
        auto conn = db.lock();
        return expect_ok(query_one_json_by_id(*conn, "SELECT * FROM documents WHERE id=?1", id));
    }

    std::int64_t count(const std::string& text, const Params& params = {}) {
        auto conn = db.lock();
        return scalar(*conn, text, params);
    }

    std::string text(const std::string& sql_text, const Params& params = {}) {
        auto conn = db.lock();
        return scalar_text(*conn, sql_text, params);
    }

    std::int64_t next_value(const std::string& kind = "invoice") {
        return count("SELECT next_value FROM number_sequences WHERE business_id=1 AND kind=?1",
                     {kind});
    }

    SharedConnection db = shared_migrated();
    tv_core::FixedToday today{*tv_core::Date::from_ymd(2024, 3, 10)};
};

}  // namespace tv_db::testing
