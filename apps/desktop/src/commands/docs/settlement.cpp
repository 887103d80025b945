/*
 * Answers questions about money settled on a document and refreshes its stored totals, using the
 * connection it is handed. It opens no transaction, so the caller decides what else belongs to the
 * same change.
 */
#include "tv_app/commands/docs/settlement.hpp"

#include "tv_core/try.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/rows.hpp"

namespace commands::docs {

std::expected<void, tv_db::DbError> refresh_totals(tv_db::Connection& conn,
                                                   std::int64_t document_id) {
    TV_TRY(tv_db::execute(conn, tv_db::documents::REFRESH_TOTALS_SQL, {document_id}));
    return {};
}

std::expected<std::vector<std::int64_t>, tv_db::DbError> credit_counterparts(
    tv_db::Connection& conn, std::int64_t document_id) {
    // The CASE picks whichever side is not the given document. With credit note 7 applied to
    // invoices 3 and 5, asking for 7 gives 3 and 5, and asking for 3 gives 7.
    auto stmt = TV_TRY(conn.cached(
        "SELECT CASE WHEN credit_note_id=?1 THEN invoice_id ELSE credit_note_id END "
        "FROM credit_applications WHERE credit_note_id=?1 OR invoice_id=?1 ORDER BY id"));
    TV_TRY(stmt->bind({document_id}));
    std::vector<std::int64_t> ids;
    // A false step ends the rows, while an error in a step or a read drops the ids gathered so
    // far. No matching rows give an empty list.
    while (TV_TRY(stmt->step()))
        ids.push_back(TV_TRY(stmt->read_int64(0)));
    return ids;
}

std::expected<std::int64_t, tv_db::DbError> payment_count(tv_db::Connection& conn,
                                                          std::int64_t document_id) {
    // COUNT(*) yields a row even when nothing matches, so a document without payments gives 0, not
    // an error.
    return tv_db::query_row(conn, "SELECT COUNT(*) FROM payments WHERE document_id=?1",
                            {document_id}, tv_db::first_int64);
}

}  // namespace commands::docs
