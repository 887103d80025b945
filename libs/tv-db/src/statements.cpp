#include "tv_db/statements.hpp"

#include "tv_core/try.hpp"

namespace tv_db::statements {

namespace {

// Both read from the customer's own documents: the unary plus keeps SQLite
// from walking every document or payment of the business in the currency
// instead. Entries of one day, kind and reference stay in the order given
// here, so the order is written out: documents by id, payments as the
// business's date index gave them before.
constexpr const char* DOCUMENTS_SQL =
    "SELECT kind, number, issue_date, total, due_date FROM documents "
    "WHERE customer_id=?2 AND +business_id=?1 AND +currency=?3 "
    "AND kind IN ('invoice','credit_note') AND status NOT IN ('draft','void') ORDER BY id";

constexpr const char* PAYMENTS_SQL =
    "SELECT p.date, p.amount, p.method, p.reference, d.number FROM documents d "
    "JOIN payments p ON p.document_id=d.id "
    "WHERE d.customer_id=?2 AND +d.currency=?3 AND +p.business_id=?1 "
    "ORDER BY p.date, p.document_id, p.amount, p.id";

std::expected<void, DbError> read_documents(Connection& conn, const Params& params,
                                            std::vector<tv_core::StatementEntry>& out) {
    auto stmt = TV_TRY(conn.cached(DOCUMENTS_SQL));
    TV_TRY(stmt->bind(params));
    while (TV_TRY(stmt->step())) {
        const auto date = tv_core::Date::parse(TV_TRY(stmt->read_text(2)));
        if (!date)
            continue;
        tv_core::StatementEntry e;
        e.date = *date;
        e.kind = TV_TRY(stmt->read_text(0));
        e.reference = TV_TRY(stmt->read_text(1));
        const std::int64_t total = TV_TRY(stmt->read_int64(3));
        if (e.kind == "invoice") {
            e.debit = total;
            e.description = TV_TRY(stmt->read_optional_text(4)).value_or("");
        } else {
            e.credit = total;
        }
        out.push_back(std::move(e));
    }
    return {};
}

std::expected<void, DbError> read_payments(Connection& conn, const Params& params,
                                           std::vector<tv_core::StatementEntry>& out) {
    auto stmt = TV_TRY(conn.cached(PAYMENTS_SQL));
    TV_TRY(stmt->bind(params));
    while (TV_TRY(stmt->step())) {
        const auto date = tv_core::Date::parse(TV_TRY(stmt->read_text(0)));
        if (!date)
            continue;
        tv_core::StatementEntry e;
        e.date = *date;
        e.kind = "payment";
        e.credit = TV_TRY(stmt->read_int64(1));
        e.reference = TV_TRY(stmt->read_optional_text(3)).value_or("");
        e.description =
            TV_TRY(stmt->read_text(4)) + "|" + TV_TRY(stmt->read_optional_text(2)).value_or("");
        out.push_back(std::move(e));
    }
    return {};
}

}  // namespace

std::expected<std::vector<tv_core::StatementEntry>, DbError> entries(Connection& conn,
                                                                     std::int64_t business_id,
                                                                     std::int64_t customer_id,
                                                                     const std::string& currency) {
    const Params params{business_id, customer_id, currency};
    std::vector<tv_core::StatementEntry> out;
    TV_TRY(read_documents(conn, params, out));
    TV_TRY(read_payments(conn, params, out));
    return out;
}

}  // namespace tv_db::statements
