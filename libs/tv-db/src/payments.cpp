/*
 * Records, edits, deletes and lists payments on invoices, keeping the invoice's stored totals in
 * step. add(), update() and remove() open a transaction, change the payments table and refresh the
 * totals before they commit; record() does the same work inside a transaction its caller already
 * holds. Before an amount is written, check() works out the balance from the payment rows and
 * check_balance() compares the two. Both list functions take their statement from list_query(), so
 * they give the same rows in the same order.
 */
#include "tv_db/payments.hpp"

#include <fmt/format.h>

#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::payments {

namespace {

// What check() needs of the document row, in the order its SELECT reads the columns.
struct InvoiceHead {
    std::string kind;
    std::string status;
    std::int64_t total = 0;
    std::int64_t credited_total = 0;
    std::string number;
};

}  // namespace

// Gives the balance open to one payment: the total less credits and the other payments. With a
// total of 10000, credits of 2000 and payments of 3000 and 1000, a new payment may take 4000.
// Passing the id of the 1000 payment leaves it out of the sum, so that one may grow to 5000.
// Taking a Transaction makes the caller hold one from this read to the write that relies on it.
std::expected<PaymentCheck, DbError> check(Transaction& tx, std::int64_t business_id,
                                           std::int64_t document_id,
                                           std::optional<std::int64_t> payment_id) {
    Connection& conn = tx.connection();
    const InvoiceHead doc = TV_TRY(query_row(
        conn,
        "SELECT kind, status, total, credited_total, number FROM documents WHERE id=?1 AND "
        "business_id=?2",
        {document_id, business_id}, [](const Statement& s) -> std::expected<InvoiceHead, DbError> {
            std::string kind = TV_TRY(s.read_text(0));
            std::string status = TV_TRY(s.read_text(1));
            const std::int64_t total = TV_TRY(s.read_int64(2));
            const std::int64_t credited = TV_TRY(s.read_int64(3));
            std::string number = TV_TRY(s.read_text(4));
            return InvoiceHead{std::move(kind), std::move(status), total, credited,
                               std::move(number)};
        }));
    // The kind is tested before the status, so a document that is not an invoice is told so even
    // when it is void.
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
    // The -1 in the query above stands in for a null payment_id: "id != NULL" is NULL for all rows
    // and would make the sum 0. It relies on no payment having the id -1.
    const std::int64_t settled = TV_TRY(tv_core::money::add(doc.credited_total, others));
    return PaymentCheck{TV_TRY(tv_core::money::sub(doc.total, settled)), doc.number};
}

namespace {

// The list's statement for the filters that are present, with their values;
// only fixed fragments are joined. Leaving out an absent filter (instead of
// "?4 IS NULL OR ...") lets one customer's payments be found through its
// documents and idx_payments_document; the business is then only checked (the
// unary +), or SQLite walks every payment of the business by date.
struct ListQuery {
    std::string sql;
    Params params;
};

// Parameter ?1 is the business and ?2 the customer when there is one; the dates take the numbers
// that follow. With both dates and no customer they are ?2 and ?3, with a customer ?3 and ?4.
ListQuery list_query(std::int64_t business_id, const std::optional<std::string>& from,
                     const std::optional<std::string>& to,
                     std::optional<std::int64_t> customer_id) {
    ListQuery q{
        "SELECT p.*, d.number AS invoice_number, d.currency, c.name AS customer_name, "
        "c.id AS customer_id\n",
        {business_id}};
    // The join starts from the customer's documents here and from the payments in the other
    // branch; both give the same columns, since the SELECT part above is shared.
    if (customer_id) {
        q.sql +=
            "FROM documents d JOIN payments p ON p.document_id=d.id JOIN customers c ON "
            "c.id=d.customer_id\nWHERE d.customer_id=?2 AND +p.business_id=?1";
        q.params.emplace_back(*customer_id);
    } else {
        q.sql +=
            "FROM payments p JOIN documents d ON d.id=p.document_id JOIN customers c ON "
            "c.id=d.customer_id\nWHERE p.business_id=?1";
    }
    if (from) {
        // Added before the number is formatted, because size() then equals the 1-based number of
        // the value just added.
        q.params.emplace_back(*from);
        q.sql += fmt::format(" AND p.date >= ?{}", q.params.size());
    }
    if (to) {
        q.params.emplace_back(*to);
        q.sql += fmt::format(" AND p.date <= ?{}", q.params.size());
    }
    // The id orders payments of the same day, latest entered first, so the list does not shuffle
    // between calls.
    q.sql += "\nORDER BY p.date DESC, p.id DESC";
    return q;
}

}  // namespace

std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                      const std::optional<std::string>& from,
                                      const std::optional<std::string>& to,
                                      std::optional<std::int64_t> customer_id) {
    const ListQuery q = list_query(business_id, from, to, customer_id);
    return query_json(conn, q.sql, q.params);
}

std::expected<tv_core::json::Written, DbError> list_text(Connection& conn, std::int64_t business_id,
                                                         const std::optional<std::string>& from,
                                                         const std::optional<std::string>& to,
                                                         std::optional<std::int64_t> customer_id) {
    const ListQuery q = list_query(business_id, from, to, customer_id);
    // Gives the rows of list() as written JSON text.
    return query_json_text(conn, q.sql, q.params);
}

std::expected<void, DbError> append_customer_list(Connection& conn, std::int64_t business_id,
                                                  std::int64_t customer_id, std::string& out) {
    // Through the customer's documents and idx_payments_document, as list_query.
    return append_json_text(conn,
                            "SELECT p.id, p.document_id, p.date, p.method, p.reference, p.amount, "
                            "d.number AS invoice_number, d.currency FROM documents d JOIN payments "
                            "p ON p.document_id=d.id WHERE d.customer_id=?2 AND +p.business_id=?1 "
                            "ORDER BY p.date DESC, p.id DESC",
                            {business_id, customer_id}, {}, out);
}

namespace {

// An amount equal to the balance passes and settles the invoice: with 5000 due, 5000 is taken and
// 5001 refused.
std::expected<void, DbError> check_balance(const PaymentCheck& checked, std::int64_t amount) {
    if (amount > checked.balance)
        return std::unexpected(DbError::message("Payment is more than the balance due"));
    return {};
}

// Finds the invoice of a payment and at the same time proves that the payment belongs to the
// business. update() and remove() write by payment id alone, so they have to call this first.
std::expected<std::int64_t, DbError> document_of(Connection& conn, std::int64_t business_id,
                                                 std::int64_t payment_id) {
    return query_row(conn, "SELECT document_id FROM payments WHERE id=?1 AND business_id=?2",
                     {payment_id, business_id}, first_int64);
}

}  // namespace

std::expected<std::int64_t, DbError> add(Connection& conn, std::int64_t business_id,
                                         std::int64_t document_id,
                                         const tv_core::PaymentInput& input) {
    // An error from record() returns before the commit, so neither the payment nor its side
    // effects are committed.
    auto tx = TV_TRY(Transaction::begin(conn));
    const std::int64_t id = TV_TRY(record(tx, business_id, document_id, input));
    TV_TRY(tx.commit());
    return id;
}

// Leaves the commit to the caller, so a payment can be one step of a larger change that stands or
// falls as a whole.
std::expected<std::int64_t, DbError> record(Transaction& tx, std::int64_t business_id,
                                            std::int64_t document_id,
                                            const tv_core::PaymentInput& input) {
    Connection& conn = tx.connection();
    const PaymentCheck checked = TV_TRY(check(tx, business_id, document_id, std::nullopt));
    TV_TRY(check_balance(checked, input.amount));
    TV_TRY(
        execute(conn,
                "INSERT INTO payments (business_id, document_id, date, amount, method, "
                "reference, notes) VALUES (?1,?2,?3,?4,?5,?6,?7)",
                {business_id, document_id, input.date, input.amount, clean_optional(input.method),
                 clean_optional(input.reference), clean_optional(input.notes)}));
    // Read before the calls below, which may insert rows of their own and so change the last
    // rowid.
    const std::int64_t id = conn.last_insert_rowid();
    // Money received on a draft means it went out.
    TV_TRY(documents::mark_draft_sent(conn, document_id));
    // Comes after the INSERT, so that the new payment is part of the totals.
    TV_TRY(documents::refresh_totals(tx, document_id));
    // The log detail is the amount and the invoice number joined by a bar, such as "5000|17".
    TV_TRY(log_activity(conn, business_id, "invoice", document_id, "payment_recorded",
                        fmt::format("{}|{}", input.amount, checked.number)));
    return id;
}

std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                    std::int64_t payment_id, const tv_core::PaymentInput& input) {
    auto tx = TV_TRY(Transaction::begin(conn));
    const std::int64_t document_id = TV_TRY(document_of(conn, business_id, payment_id));
    // The payment's own id goes along, so its old amount is not counted twice. Saving it with the
    // amount unchanged passes as long as the invoice was not overpaid.
    TV_TRY(check_balance(TV_TRY(check(tx, business_id, document_id, payment_id)), input.amount));
    TV_TRY(execute(conn,
                   "UPDATE payments SET date=?2, amount=?3, method=?4, reference=?5, "
                   "notes=?6 WHERE id=?1",
                   {payment_id, input.date, input.amount, clean_optional(input.method),
                    clean_optional(input.reference), clean_optional(input.notes)}));
    TV_TRY(documents::refresh_totals(tx, document_id));
    TV_TRY(tx.commit());
    return {};
}

std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                    std::int64_t payment_id) {
    auto tx = TV_TRY(Transaction::begin(conn));
    // Must come before the DELETE: afterwards no row would tell which invoice to refresh. check()
    // is not called here, so a payment on a void invoice can still be removed.
    const std::int64_t document_id = TV_TRY(document_of(conn, business_id, payment_id));
    TV_TRY(execute(conn, "DELETE FROM payments WHERE id=?1", {payment_id}));
    TV_TRY(documents::refresh_totals(tx, document_id));
    TV_TRY(log_activity(conn, business_id, "invoice", document_id, "payment_deleted", ""));
    // The deletion, the new totals and the log entry become permanent together.
    TV_TRY(tx.commit());
    return {};
}

// Gives 0 for a document without payments and for an id that does not exist.
std::expected<std::int64_t, DbError> count(Connection& conn, std::int64_t document_id) {
    return query_row(conn, "SELECT COUNT(*) FROM payments WHERE document_id=?1", {document_id},
                     first_int64);
}

}  // namespace tv_db::payments
