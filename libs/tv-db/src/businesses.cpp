/*
 * Stores businesses as rows of one table and reads them back as JSON. Creating and updating share
 * one path: the input is checked and cleaned before any SQL runs, then laid out as one parameter
 * list that both statements bind. Creation also adds the starter tax rates and expense categories,
 * an activity entry and, where needed, the active-business setting, all in one transaction, so a
 * failure part way leaves nothing behind. The other writes are single statements and open no
 * transaction of their own.
 */
#include "tv_db/businesses.hpp"

#include "tv_core/counts.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/expense_categories.hpp"
#include "tv_db/settings.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::businesses {

// Does not look at archived_at, so an archived business can still be read by its id although
// list() leaves it out.
std::expected<nlohmann::json, DbError> get(Connection& conn, std::int64_t business_id) {
    return query_one_json_by_id(conn, "SELECT * FROM businesses WHERE id = ?1", business_id);
}

std::expected<JsonRows, DbError> list(Connection& conn) {
    return query_json_no_params(conn,
                                "SELECT * FROM businesses WHERE archived_at IS NULL ORDER BY id");
}

// Archiving twice moves the time forward, since the WHERE tests only the id. The stored
// active-business choice is not touched here; claim_active_business() replaces it if a business is
// created while all others are archived.
std::expected<void, DbError> set_archived(Connection& conn, std::int64_t business_id) {
    TV_TRY(execute_found(conn, "UPDATE businesses SET archived_at=datetime('now') WHERE id=?1",
                         {business_id}));
    return {};
}

// An absent path is bound as NULL and so clears the logo. update() writes the same column from its
// input, so a later update replaces what is set here.
std::expected<void, DbError> set_logo_path(Connection& conn, std::int64_t business_id,
                                           const std::optional<std::string>& path) {
    TV_TRY(
        execute_found(conn, "UPDATE businesses SET logo_path=?2 WHERE id=?1", {business_id, path}));
    return {};
}

namespace {

// The columns both the insert and the update write from the input as it is.
struct Cleaned {
    std::string name;
    // The input's extra ids as JSON text, ready to bind.
    std::string extra_ids;
    // Trimmed and in upper case: " eur " is stored as "EUR", so that grouping by currency sees one
    // spelling.
    std::string currency;
};

// Stops at the first rule that fails and returns its sentence. It needs no connection, so both
// callers run it before they touch the database.
std::expected<Cleaned, DbError> cleaned(const tv_core::BusinessInput& input) {
    std::string name(trim(input.name));
    // Tested after trimming, so a name made only of blanks is refused too.
    if (name.empty())
        return std::unexpected(DbError::message("Business name is required"));
    // An absent count skips the check and 0 passes; the upper bound is tested for both counts in
    // the loop below.
    if (input.payment_terms_days && *input.payment_terms_days < 0)
        return std::unexpected(DbError::message("Payment terms cannot be negative"));
    if (input.quote_validity_days && *input.quote_validity_days < 0)
        return std::unexpected(DbError::message("Quote validity cannot be negative"));
    // Beyond it 2^31 days passed for terms, and the due date became the issue date.
    for (const auto& days : {input.payment_terms_days, input.quote_validity_days})
        if (days && !tv_core::counts::DAYS.holds(*days))
            return std::unexpected(DbError::message(tv_core::counts::DAYS.sentence()));
    // The check ignores blanks around the code, which is why the value is trimmed again when it is
    // stored below.
    TV_TRY(check_currency(input.currency));
    return Cleaned{
        std::move(name),
        TV_TRY(tv_core::json::to_text(nlohmann::json(input.extra_ids))),
        upper_case(trim(input.currency)),
    };
}

// The values of the columns name to default_footer, in column order.
Params business_values(const Cleaned& business, const tv_core::BusinessInput& input,
                       const Derived& derived) {
    // The order is a contract with two statements: these 26 values are ?1 to ?26 in insert_row()
    // and ?2 to ?27 in update(), which puts the id in front. Currency, for example, is ?15 there
    // and ?16 here in the update. A value added or moved must be renumbered in both.
    return {business.name,
            clean_optional(input.legal_name),
            clean_optional(input.email),
            clean_optional(input.phone),
            clean_optional(input.website),
            clean_optional(input.address_line1),
            clean_optional(input.address_line2),
            clean_optional(input.city),
            clean_optional(input.region),
            clean_optional(input.postal_code),
            clean_optional(input.country),
            derived.tax_id_label,
            clean_optional(input.tax_id),
            business.extra_ids,
            business.currency,
            input.locale,
            derived.date_format,
            derived.payment_terms_days,
            derived.quote_validity_days,
            derived.price_mode,
            derived.tax_rounding,
            clean_optional(input.logo_path),
            clean_optional(input.payment_details),
            clean_optional(input.default_notes),
            clean_optional(input.default_terms),
            clean_optional(input.default_footer)};
}

// EXISTS yields one row holding 0 or 1 even when the table is empty, so having no business reads
// as false and not as a missing row.
std::expected<bool, DbError> has_active_business(Connection& conn) {
    return TV_TRY(query_row(conn,
                            "SELECT EXISTS (SELECT 1 FROM businesses WHERE archived_at IS NULL)",
                            {}, first_int64)) != 0;
}

// Each column is named, so a derived value that is none goes in as NULL and not as the column's
// default; update() keeps the stored value instead.
std::expected<std::int64_t, DbError> insert_row(Connection& conn, const Cleaned& business,
                                                const tv_core::BusinessInput& input,
                                                const Derived& derived) {
    TV_TRY(execute(
        conn,
        "INSERT INTO businesses (name, legal_name, email, phone, website, address_line1, "
        "address_line2, city, region, postal_code, country, tax_id_label, tax_id, extra_ids, "
        "currency, locale, date_format, payment_terms_days, quote_validity_days, price_mode, "
        "tax_rounding, logo_path, payment_details, default_notes, default_terms, default_footer) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, "
        "?19, ?20, ?21, ?22, ?23, ?24, ?25, ?26)",
        business_values(business, input, derived)));
    // Must be read before anything else is inserted on this connection, since the next insert
    // replaces it.
    return conn.last_insert_rowid();
}

// Returns at the first failure and leaves the rows already added to the rollback of create()'s
// transaction.
std::expected<void, DbError> add_starter(Connection& conn, std::int64_t business_id,
                                         const Starter& starter) {
    // Numbers the rates 0, 1, 2 in the starter's order, which is the order tax_rates::list returns
    // them in. If several are marked default, the last one keeps the flag, because each insert
    // clears the others.
    std::int64_t sort = 0;
    for (const tax_rates::TaxInput& tax : starter.taxes)
        TV_TRY(tax_rates::insert(conn, business_id, tax, sort++));
    for (std::string_view name : starter.expense_categories)
        TV_TRY(expense_categories::save(conn, business_id, std::nullopt, name));
    return {};
}

// The first business becomes the active one, and so does a business created
// when the stored choice is unreadable or every other business is archived.
std::expected<void, DbError> claim_active_business(Connection& conn, std::int64_t business_id,
                                                   bool had_active_business) {
    // With business 3 stored and some business not archived, creating business 4 leaves 3 active;
    // with all the others archived, 4 takes over.
    const auto active = TV_TRY(settings::get(conn, 0, ACTIVE_BUSINESS_KEY));
    if (!active || !had_active_business)
        TV_TRY(settings::upsert(conn, 0, ACTIVE_BUSINESS_KEY, nlohmann::json(business_id)));
    return {};
}

}  // namespace

std::expected<std::int64_t, DbError> create(Connection& conn, const tv_core::BusinessInput& input,
                                            const Derived& derived, const Starter& starter) {
    const Cleaned business = TV_TRY(cleaned(input));
    // From here on an early return destroys the guard uncommitted, which rolls back everything
    // written so far.
    auto tx = TV_TRY(Transaction::begin(conn));
    // Has to be asked before the insert: the new row sets no archived_at and would itself count as
    // active.
    const bool had_active_business = TV_TRY(has_active_business(conn));
    const std::int64_t id = TV_TRY(insert_row(conn, business, input, derived));
    TV_TRY(add_starter(conn, id, starter));
    TV_TRY(log_activity(conn, id, "business", id, "created", input.name));
    TV_TRY(claim_active_business(conn, id, had_active_business));
    TV_TRY(tx.commit());
    return id;
}

// One statement replaces the whole record, so the caller passes all fields: an optional one left
// out is written as NULL unless its column has a COALESCE. For payment terms stored as 30, an
// absent count binds NULL and keeps 30, while 0 is a value and is stored.
std::expected<void, DbError> update(Connection& conn, std::int64_t business_id,
                                    const tv_core::BusinessInput& input, const Derived& derived) {
    const Cleaned business = TV_TRY(cleaned(input));
    // A derived column that is none (a blank date format, price mode or tax
    // rounding, an absent day count) keeps what is stored.
    TV_TRY(execute_found(
        conn,
        "UPDATE businesses SET name = ?2, legal_name = ?3, email = ?4, phone = ?5, website = ?6, "
        "address_line1 = ?7, address_line2 = ?8, city = ?9, region = ?10, postal_code = ?11, "
        "country = ?12, tax_id_label = ?13, tax_id = ?14, extra_ids = ?15, currency = ?16, "
        "locale = ?17, date_format = COALESCE(?18, date_format), "
        "payment_terms_days = COALESCE(?19, payment_terms_days), "
        "quote_validity_days = COALESCE(?20, quote_validity_days), "
        "price_mode = COALESCE(?21, price_mode), tax_rounding = COALESCE(?22, tax_rounding), "
        "logo_path = ?23, payment_details = ?24, default_notes = ?25, default_terms = ?26, "
        "default_footer = ?27 WHERE id = ?1",
        concat({business_id}, business_values(business, input, derived))));
    return {};
}

}  // namespace tv_db::businesses
