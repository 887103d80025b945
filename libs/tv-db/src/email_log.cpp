/*
 * Writes one email_log row for an Entry and reads a business's log newest first, adding the
 * document number and customer name to the rows.
 */
#include "tv_db/email_log.hpp"

#include "tv_core/try.hpp"

namespace tv_db::email_log {

std::expected<void, DbError> insert(Connection& conn, const Entry& entry) {
    TV_TRY(execute(conn,
                   "INSERT INTO email_log (business_id, document_id, customer_id, kind, to_addr, "
                   "subject, status, error) VALUES (?1,?2,?3,?4,?5,?6,?7,?8)",
                   {entry.business_id, entry.document_id, entry.customer_id, entry.kind,
                    entry.to_addr, entry.subject, entry.status, entry.error}));
    return {};
}

std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id) {
    // The LEFT JOINs keep entries with no matching document or customer, giving null for the
    // joined name. Entries with equal sent_at are ordered by id, highest first.
    return query_json(
        conn,
        "SELECT e.*, d.number AS document_number, c.name AS customer_name FROM "
        "email_log e\n"
        "         LEFT JOIN documents d ON d.id=e.document_id LEFT JOIN customers c "
        "ON c.id=e.customer_id\n"
        "         WHERE e.business_id=?1 ORDER BY e.sent_at DESC, e.id DESC LIMIT 200",
        {business_id});
}

}  // namespace tv_db::email_log
