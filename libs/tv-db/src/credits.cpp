/*
 * Puts credit from credit notes onto invoices as credit_applications rows, and takes it off again.
 * After a row is inserted or deleted, refresh_totals runs for the documents on both sides, in the
 * same transaction, so the rows and the totals change together. apply_credit_note and
 * delete_credit_application open and commit their own transaction, while
 * remove_credit_applications works in the caller's and leaves the commit to it. A failing step
 * returns early through TV_TRY, before any commit.
 */
#include "tv_db/credits.hpp"

#include <string>
#include <utility>

#include "tv_core/json_members.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::documents {

using tv_core::json::integer_member;
using tv_core::json::text_member;

namespace {

// The SQL must take the document id as ?1 and the business id as ?2. The kind is fixed in its
// text, so an invoice's id passed as a credit note matches no row.
std::expected<nlohmann::json, DbError> read_kind(Connection& conn, const char* sql, std::int64_t id,
                                                 std::int64_t business_id) {
    return display_status(TV_TRY(query_one_json(conn, sql, {id, business_id})));
}

}  // namespace

std::expected<void, DbError> apply_credit_note(Connection& conn, std::int64_t business_id,
                                               std::int64_t credit_note_id, std::int64_t invoice_id,
                                               std::int64_t amount) {
    // A negative amount would pass both balance checks below, since -5 > 100 is false, so it has
    // to be stopped here.
    if (amount < 1)
        return std::unexpected(DbError::message("Amount must be greater than zero"));
    TV_TRY(tv_core::money::check_amount(amount));
    auto tx = TV_TRY(Transaction::begin(conn));
    const nlohmann::json credit_note = TV_TRY(read_kind(
        conn, "SELECT * FROM documents WHERE id=?1 AND business_id=?2 AND kind='credit_note'",
        credit_note_id, business_id));
    const nlohmann::json invoice = TV_TRY(
        read_kind(conn, "SELECT * FROM documents WHERE id=?1 AND business_id=?2 AND kind='invoice'",
                  invoice_id, business_id));

    const std::string status = text_member(credit_note, "status").value_or("");
    if (status == "draft" || status == "void") {
        return std::unexpected(DbError::message("Finalise the credit note before applying it"));
    }
    // A void invoice no longer counts; credit used on it would be lost.
    if (text_member(invoice, "status") == "void") {
        return std::unexpected(DbError::message("This invoice is void"));
    }
    // Amounts carry no currency of their own and nothing converts them, so 500 of one would be
    // taken off 500 of another.
    if (text_member(credit_note, "currency") != text_member(invoice, "currency")) {
        return std::unexpected(DbError::message("Credit note and invoice currencies differ"));
    }
    // A missing balance counts as 0 and so refuses every amount that got this far. With 300 left,
    // 300 passes and 301 does not.
    if (amount > integer_member(credit_note, "balance").value_or(0)) {
        return std::unexpected(DbError::message("Amount exceeds the credit remaining"));
    }
    if (amount > integer_member(invoice, "balance").value_or(0)) {
        return std::unexpected(DbError::message("Amount exceeds the invoice balance"));
    }
    TV_TRY(execute(conn,
                   "INSERT INTO credit_applications (credit_note_id, invoice_id, amount, date) "
                   "VALUES (?1,?2,?3,date('now','localtime'))",
                   {credit_note_id, invoice_id, amount}));
    // Runs after the insert, so that totals worked out from the applications take in the new row.
    TV_TRY(refresh_totals(tx, credit_note_id));
    TV_TRY(refresh_totals(tx, invoice_id));
    TV_TRY(log_activity(conn, business_id, "invoice", invoice_id, "credit_applied",
                        std::to_string(amount)));
    TV_TRY(tx.commit());
    return {};
}

std::expected<void, DbError> delete_credit_application(Connection& conn, std::int64_t business_id,
                                                       std::int64_t application_id) {
    auto tx = TV_TRY(Transaction::begin(conn));
    // Both documents of an application belong to one business (apply_credit_note
    // reads them in it), so the credit note's business is the application's.
    const auto [credit_note_id, invoice_id] = TV_TRY(query_row(
        conn,
        "SELECT a.credit_note_id, a.invoice_id FROM credit_applications a JOIN documents d ON "
        "d.id=a.credit_note_id WHERE a.id=?1 AND d.business_id=?2",
        {application_id, business_id},
        [](const Statement& s) -> std::expected<std::pair<std::int64_t, std::int64_t>, DbError> {
            return std::pair{TV_TRY(s.read_int64(0)), TV_TRY(s.read_int64(1))};
        }));
    // Both ids had to be read first: this row is what links the two documents, and each needs its
    // totals refreshed.
    TV_TRY(execute(conn, "DELETE FROM credit_applications WHERE id=?1", {application_id}));
    TV_TRY(refresh_totals(tx, credit_note_id));
    TV_TRY(refresh_totals(tx, invoice_id));
    TV_TRY(tx.commit());
    return {};
}

// Works from either side: a credit note gives its invoices, an invoice its credit notes. An id
// comes once per application, so for rows 7-20, 7-21, 7-20 document 7 gives 20, 21, 20.
std::expected<std::vector<std::int64_t>, DbError> credit_counterparts(Connection& conn,
                                                                      std::int64_t document_id) {
    auto stmt = TV_TRY(conn.cached(
        "SELECT CASE WHEN credit_note_id=?1 THEN invoice_id ELSE credit_note_id END "
        "FROM credit_applications WHERE credit_note_id=?1 OR invoice_id=?1 ORDER BY id"));
    TV_TRY(stmt->bind({document_id}));
    std::vector<std::int64_t> ids;
    while (TV_TRY(stmt->step()))
        ids.push_back(TV_TRY(stmt->read_int64(0)));
    return ids;
}

std::expected<void, DbError> remove_credit_applications(Transaction& tx, std::int64_t document_id) {
    Connection& conn = tx.connection();
    // Collected before the delete, after which the query would find nothing to refresh.
    const std::vector<std::int64_t> others = TV_TRY(credit_counterparts(conn, document_id));
    TV_TRY(execute(conn, "DELETE FROM credit_applications WHERE invoice_id=?1 OR credit_note_id=?1",
                   {document_id}));
    for (std::int64_t other : others)
        TV_TRY(refresh_totals(tx, other));
    TV_TRY(refresh_totals(tx, document_id));
    return {};
}

}  // namespace tv_db::documents
