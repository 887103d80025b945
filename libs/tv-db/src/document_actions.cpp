/*
 * Changes the status of a stored document or deletes it, each in one transaction that commits only
 * after the activity entry is written. Both paths first read the document by id and business
 * together, and voiding or deleting stops while payments are recorded on it. Credits are dealt
 * with in the same transaction, so the documents on the other side do not keep counting a document
 * that is void or gone. A step that fails returns its error before the commit.
 */
#include "tv_db/document_actions.hpp"

#include <fmt/format.h>

#include "tv_core/try.hpp"
#include "tv_db/credits.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::documents {

namespace {

// Read before the deletion because the kind and number are still needed for the activity entry
// once the row is gone.
struct Head {
    std::string kind;
    std::string status;
    std::string number;
};

std::expected<Head, DbError> read_head(Connection& conn, std::int64_t business_id,
                                       std::int64_t id) {
    return query_row(conn,
                     "SELECT kind, status, number FROM documents WHERE id=?1 AND business_id=?2",
                     {id, business_id}, [](const Statement& s) -> std::expected<Head, DbError> {
                         std::string kind = TV_TRY(s.read_text(0));
                         std::string status = TV_TRY(s.read_text(1));
                         std::string number = TV_TRY(s.read_text(2));
                         return Head{std::move(kind), std::move(status), std::move(number)};
                     });
}

// Fails with the caller's message when at least one payment is recorded and succeeds at zero. It
// looks at no kind or status, so callers decide when the rule applies.
std::expected<void, DbError> refuse_payments(Connection& conn, std::int64_t document_id,
                                             const char* message) {
    if (TV_TRY(payments::count(conn, document_id)) > 0)
        return std::unexpected(DbError::message(message));
    return {};
}

}  // namespace

std::expected<void, DbError> set_status(Connection& conn, std::int64_t business_id,
                                        std::int64_t document_id, const std::string& status) {
    auto tx = TV_TRY(Transaction::begin(conn));
    const std::string kind =
        TV_TRY(query_row(conn, "SELECT kind FROM documents WHERE id=?1 AND business_id=?2",
                         {document_id, business_id}, first_text));
    if (status == "void") {
        TV_TRY(refuse_payments(conn, document_id,
                               "Delete the payments on this invoice before voiding it"));
        // Runs after the payment check, so a refused void leaves the credits as they were.
        TV_TRY(remove_credit_applications(tx, document_id));
    }
    // sent_at keeps the first time of sending: going from sent to draft and back to sent leaves
    // the earlier timestamp, because it is filled only while NULL.
    TV_TRY(execute(conn,
                   "UPDATE documents SET status=?3, updated_at=datetime('now'), "
                   "sent_at=CASE WHEN ?3='sent' AND sent_at IS NULL THEN datetime('now') "
                   "ELSE sent_at END WHERE id=?1 AND business_id=?2",
                   {document_id, business_id, status}));
    TV_TRY(
        log_activity(conn, business_id, kind, document_id, fmt::format("status:{}", status), ""));
    TV_TRY(tx.commit());
    return {};
}

// The draft rule binds invoices only; quotes and credit notes can be deleted in any status,
// provided they have no payments.
std::expected<void, DbError> remove(Connection& conn, std::int64_t business_id,
                                    std::int64_t document_id) {
    auto tx = TV_TRY(Transaction::begin(conn));
    const Head head = TV_TRY(read_head(conn, business_id, document_id));
    if (head.kind == "invoice" && head.status != "draft")
        return std::unexpected(DbError::message(
            "Only draft invoices can be deleted. Void it instead to keep your numbering intact."));
    // The deletion would take the payments with it, leaving no trace of money
    // received; they must go one by one, each with its own activity entry.
    TV_TRY(refuse_payments(conn, document_id,
                           "Delete the payments on this invoice before deleting it"));
    // Must be collected before the DELETE, while the credit links can still be looked up; the
    // totals of these documents are refreshed once the row is gone.
    const auto others = TV_TRY(credit_counterparts(conn, document_id));
    // The quote this invoice came from can be converted again.
    TV_TRY(execute(conn,
                   "UPDATE documents SET converted_to_id=NULL, status=CASE status WHEN "
                   "'converted' THEN 'accepted' ELSE status END WHERE converted_to_id=?1",
                   {document_id}));
    TV_TRY(execute(conn, "DELETE FROM documents WHERE id=?1 AND business_id=?2",
                   {document_id, business_id}));
    for (std::int64_t other : others)
        TV_TRY(refresh_totals(tx, other));
    TV_TRY(log_activity(conn, business_id, head.kind, document_id, "deleted", head.number));
    TV_TRY(tx.commit());
    return {};
}

}  // namespace tv_db::documents
