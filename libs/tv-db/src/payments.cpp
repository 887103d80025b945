#include "tv_db/payments.hpp"

#include "tv_core/money.hpp"
#include "tv_core/try.hpp"

namespace tv_db {

namespace {

struct InvoiceHead {
    std::string kind;
    std::string status;
    std::int64_t total = 0;
    std::int64_t credited_total = 0;
    std::string number;
};

}  // namespace

std::expected<PaymentCheck, DbError> check_payment(Connection& conn, std::int64_t business_id,
                                                   std::int64_t document_id,
                                                   std::optional<std::int64_t> payment_id) {
    const InvoiceHead doc = TV_TRY(query_row(
        conn,
        "SELECT kind, status, total, credited_total, number FROM documents WHERE id=?1 AND "
        "business_id=?2",
        {document_id, business_id}, [](const Statement& s) -> std::expected<InvoiceHead, DbError> {
            return InvoiceHead{TV_TRY(s.read_text(0)), TV_TRY(s.read_text(1)),
                               TV_TRY(s.read_int64(2)), TV_TRY(s.read_int64(3)),
                               TV_TRY(s.read_text(4))};
        }));
    if (doc.kind != "invoice") {
        return std::unexpected(DbError::message("Payments can only be recorded against invoices"));
    }
    if (doc.status == "void")
        return std::unexpected(DbError::message("This invoice is void"));
    // Summed afresh rather than taken from paid_total, so the edited payment's
    // old amount does not count against its new one.
    const std::int64_t others = TV_TRY(query_row(
        conn,
        "SELECT COALESCE(SUM(amount),0) FROM payments WHERE document_id=?1 AND id != IFNULL(?2,-1)",
        {document_id, payment_id}, first_int64));
    const std::int64_t settled = TV_TRY(tv_core::money::add(doc.credited_total, others));
    return PaymentCheck{TV_TRY(tv_core::money::sub(doc.total, settled)), doc.number};
}

std::expected<JsonRows, DbError> query_payments(const SharedConnection& db,
                                                std::int64_t business_id,
                                                const std::optional<std::string>& from,
                                                const std::optional<std::string>& to,
                                                std::optional<std::int64_t> customer_id) {
    auto conn = db.lock();
    return query_json(
        *conn,
        "SELECT p.*, d.number AS invoice_number, d.currency, c.name AS customer_name, c.id AS "
        "customer_id\n"
        "FROM payments p JOIN documents d ON d.id=p.document_id JOIN customers c ON "
        "c.id=d.customer_id\n"
        "WHERE p.business_id=?1 AND (?2 IS NULL OR p.date >= ?2) AND (?3 IS NULL OR p.date <= ?3) "
        "AND (?4 IS NULL OR c.id=?4)\n"
        "ORDER BY p.date DESC, p.id DESC",
        {business_id, from, to, customer_id});
}

}  // namespace tv_db
