/*
 * Checks, stores, lists and deletes the expenses of a business. save() runs check() and then the
 * reference checks before it writes, so a refused input leaves the table as it was. remove()
 * deletes the row and hands back the receipt path when no remaining expense names it, which leaves
 * the file itself to the caller.
 */
#include "tv_db/expenses.hpp"

#include "tv_core/date.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/references.hpp"
#include "tv_db/text.hpp"

namespace tv_db::expenses {

namespace json = tv_core::json;

json::Result<ExpenseInput> ExpenseInput::from_value(const json::Json& value) {
    // Built on the first call and reused after that; C++ makes this initialisation safe when
    // several threads arrive at once.
    static const json::RecordReader<ExpenseInput> reader = json::fields_reader<ExpenseInput>();
    return reader.read(value);
}

std::expected<JsonRows, DbError> list(Connection& conn, std::int64_t business_id,
                                      const std::optional<std::string>& from,
                                      const std::optional<std::string>& to,
                                      std::optional<std::int64_t> category_id,
                                      const std::optional<std::string>& search) {
    // A null bound or category makes its "IS NULL" test true and so switches that filter off; both
    // date bounds are inclusive. IFNULL matters for expenses with no vendor, description or
    // reference: NULL LIKE '%' is NULL, not true, and would drop them from the list.
    return query_json(
        conn,
        "SELECT e.*, ec.name AS category_name, c.name AS customer_name FROM expenses e "
        "LEFT JOIN expense_categories ec ON ec.id=e.category_id "
        "LEFT JOIN customers c ON c.id=e.customer_id "
        "WHERE e.business_id=?1 AND (?2 IS NULL OR e.date >= ?2) AND (?3 IS NULL OR e.date <= ?3) "
        "AND (?4 IS NULL OR e.category_id=?4) AND (IFNULL(e.vendor,'') LIKE ?5 OR "
        "IFNULL(e.description,'') LIKE ?5 OR IFNULL(e.reference,'') LIKE ?5) "
        "ORDER BY e.date DESC, e.id DESC",
        {business_id, from, to, category_id, like_pattern(search)});
}

std::expected<void, DbError> check(const ExpenseInput& input) {
    if (input.amount < 1)
        return std::unexpected(DbError::message("Amount must be greater than zero"));
    // The tax is a part of the amount, not added to it: an amount of 1000 takes a tax from 0 to
    // 1000 and refuses 1001.
    if (input.tax_amount < 0 || input.tax_amount > input.amount)
        return std::unexpected(DbError::message("Tax must be between zero and the total amount"));
    TV_TRY(tv_core::money::check_amount(input.amount));
    // Stored as typed and compared as text by the list's bounds.
    if (!tv_core::Date::parse(input.date))
        return std::unexpected(DbError::message("Invalid date"));
    TV_TRY(check_currency(input.currency));
    return {};
}

std::expected<std::int64_t, DbError> save(Connection& conn, std::int64_t business_id,
                                          std::optional<std::int64_t> expense_id,
                                          const ExpenseInput& input,
                                          const std::optional<std::string>& receipt) {
    TV_TRY(check(input));
    // An update needs no such check, since its WHERE clause already names the business.
    if (!expense_id)
        TV_TRY(references::require_business(conn, business_id));
    TV_TRY(references::require_category(conn, business_id, input.category_id));
    // The customer may be absent, while the category is passed to its check whether or not the
    // expense is new.
    if (input.customer_id)
        TV_TRY(references::require_customer(conn, business_id, *input.customer_id));
    // The position in this list is the parameter number, and both statements below share it:
    // business_id is ?1 and notes is ?13. A value added or moved here means renumbering both.
    Params values = {business_id,
                     input.date,
                     input.category_id,
                     clean_optional(input.vendor),
                     clean_optional(input.description),
                     input.amount,
                     input.tax_amount,
                     upper_case(trim(input.currency)),
                     clean_optional(input.payment_method),
                     clean_optional(input.reference),
                     input.customer_id,
                     receipt,
                     clean_optional(input.notes)};
    if (expense_id) {
        // Appended last, as ?14, so that the first thirteen numbers mean the same in the UPDATE
        // and the INSERT.
        values.emplace_back(*expense_id);
        const std::int64_t changed =
            TV_TRY(execute(conn,
                           "UPDATE expenses SET date=?2, category_id=?3, vendor=?4, "
                           "description=?5, amount=?6, tax_amount=?7, currency=?8, "
                           "payment_method=?9, reference=?10, customer_id=?11, "
                           "receipt_path=?12, notes=?13 WHERE id=?14 AND business_id=?1",
                           values));
        // An id of another business, or of no expense, saved nothing: saying so
        // beats handing back an id the caller would take as saved.
        if (changed == 0)
            return std::unexpected(DbError::not_found());
        return *expense_id;
    }
    TV_TRY(execute(conn,
                   "INSERT INTO expenses (business_id, date, category_id, vendor, "
                   "description, amount, tax_amount, currency, payment_method, reference, "
                   "customer_id, receipt_path, notes) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,"
                   "?10,?11,?12,?13)",
                   values));
    return conn.last_insert_rowid();
}

std::expected<std::optional<std::string>, DbError> remove(Connection& conn,
                                                          std::int64_t business_id,
                                                          std::int64_t expense_id) {
    // The id read here is dropped; the query runs for its error, which ends the call before
    // anything is deleted.
    TV_TRY(query_row(conn, "SELECT id FROM expenses WHERE id=?1 AND business_id=?2",
                     {expense_id, business_id}, first_int64));
    // A receipt path that cannot be read leaves the file alone; the expense goes all the same.
    std::optional<std::string> receipt =
        query_optional_row(conn, "SELECT receipt_path FROM expenses WHERE id=?1 AND business_id=?2",
                           {expense_id, business_id},
                           [](const Statement& s) { return s.read_optional_text(0); })
            .value_or(std::nullopt)
            .value_or(std::nullopt);
    // The receipt path has to be read before this and its users counted after it. Counted earlier,
    // the expense's own row would make the count at least 1 and no path would be handed back.
    TV_TRY(execute(conn, "DELETE FROM expenses WHERE id=?1 AND business_id=?2",
                   {expense_id, business_id}));
    if (!receipt)
        return std::nullopt;
    // A receipt another expense still names (of any business: files/ is shared) stays.
    const auto users = query_row(conn, "SELECT COUNT(*) FROM expenses WHERE receipt_path=?1",
                                 {*receipt}, first_int64);
    // A count that fails is taken as "still in use", so the file is kept. With two expenses naming
    // one receipt, removing the first counts 1 and returns nothing; removing the second counts 0
    // and returns the path.
    if (!users || *users > 0)
        return std::nullopt;
    return receipt;
}

}  // namespace tv_db::expenses
