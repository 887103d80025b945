/*
 * Stores recurring invoice profiles and turns their due occurrences into invoices. Saving checks a
 * profile, keeps its schedule in columns and writes its invoice template as JSON text;
 * read_due_profile() turns such a row back into typed values. issue_occurrence() then creates the
 * invoice, records the run and moves next_index on in one transaction, while record_failure() and
 * record_email() note the outcome on the run. next_index ties these together: it is the occurrence
 * to issue next, goes back to 0 when the schedule changes, and yields the next_date shown with a
 * profile.
 */
#include "tv_db/recurring.hpp"

#include <type_traits>
#include <vector>

#include <fmt/format.h>

#include "tv_core/json_members.hpp"
#include "tv_core/json_text.hpp"
#include "tv_core/try.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/references.hpp"
#include "tv_db/text.hpp"
#include "tv_db/transaction.hpp"

namespace tv_db::recurring {

namespace json = tv_core::json;
using json::integer_member;
using json::text_member;
using tv_core::Date;
using tv_core::DocumentInput;

json::Result<ProfileInput> ProfileInput::from_value(const json::Json& value) {
    // Shared by all calls and built on the first one.
    static const json::RecordReader<ProfileInput> reader = json::fields_reader<ProfileInput>();
    return reader.read(value);
}

// Rebuilds the schedule from a profile row. Frequency and start date are required and refused when
// unreadable; the interval falls back to 1, and an end date or count that cannot be read is left
// unset.
std::expected<tv_core::RecurringSchedule, DbError> parse_schedule(const nlohmann::json& row) {
    tv_core::RecurringSchedule schedule;
    const auto frequency_text = text_member(row, "frequency");
    const auto frequency =
        frequency_text ? tv_core::frequency_from_string(*frequency_text) : std::nullopt;
    if (!frequency)
        return std::unexpected(DbError::message("Invalid frequency"));
    schedule.frequency = *frequency;

    const std::int64_t interval = integer_member(row, "interval").value_or(1);
    // A missing, zero or negative interval becomes 1, so the schedule is not asked to step by
    // nothing or backwards; 3 stays 3. The test comes before the cast because -1 as an unsigned
    // 32-bit number would be 4294967295.
    schedule.interval = static_cast<std::uint32_t>(interval < 2 ? 1 : interval);

    const std::string start = text_member(row, "start_date").value_or("");
    const auto start_date = Date::parse(trim(start));
    // Parsed without surrounding blanks, while the message quotes the stored text as it is.
    if (!start_date)
        return std::unexpected(DbError::message(fmt::format("Invalid date: {}", start)));
    schedule.start_date = *start_date;

    if (auto end = text_member(row, "end_date")) {
        if (auto end_date = Date::parse(trim(*end)))
            schedule.end_date = *end_date;
    }
    // check_profile() bounds the count on saving, so that this cast does not cut it.
    if (auto count = integer_member(row, "max_count"))
        schedule.max_count = static_cast<std::uint32_t>(*count);
    return schedule;
}

// Adds next_date to a profile row. It is null when the schedule has no occurrence left; a row
// whose schedule cannot be read comes back unchanged, without the member, so one bad profile does
// not fail a whole list.
nlohmann::json with_next_run(nlohmann::json row) {
    auto schedule = parse_schedule(row);
    if (!schedule)
        return row;
    // Occurrences are counted from 0, so a row without next_index gives the first date of the
    // schedule.
    const auto n = static_cast<std::uint32_t>(integer_member(row, "next_index").value_or(0));
    const auto next = tv_core::next_occurrence_date(*schedule, n);
    row["next_date"] = next ? nlohmann::json(next->to_string()) : nlohmann::json(nullptr);
    return row;
}

namespace {

using Ordered = nlohmann::ordered_json;

// Absent values are written null.
template <class T>
Ordered or_null(const std::optional<T>& value) {
    // Serves the types JSON can hold directly. Discounts and enumerations have their own
    // overloads, which the compiler prefers: the first is not a template, the second carries a
    // constraint.
    return value ? Ordered(*value) : Ordered(nullptr);
}
Ordered or_null(const std::optional<tv_core::Discount>& discount) {
    if (!discount)
        return nullptr;
    Ordered out = Ordered::object();
    out["kind"] = tv_core::to_string(discount->kind);
    // Written as text, so a decimal value does not pass through a binary float and lose digits.
    out["value"] = discount->value.to_string();
    return out;
}
// Stores an enumeration by its name, so the order of the enumerators can change without altering
// stored templates.
template <class E>
requires std::is_enum_v<E> Ordered or_null(const std::optional<E>& value) {
    return value ? Ordered(tv_core::to_string(*value)) : Ordered(nullptr);
}

Ordered line_value(const tv_core::LineDoc& line) {
    Ordered out = Ordered::object();
    out["item_id"] = or_null(line.item_id);
    out["name"] = line.name;
    out["description"] = or_null(line.description);
    out["quantity"] = line.quantity;
    out["unit"] = or_null(line.unit);
    out["unit_price"] = line.unit_price;
    out["discount"] = or_null(line.discount);
    out["tax_ids"] = line.tax_ids;
    return out;
}

// What the shared DocumentInput reader would also take but the stored form
// never holds: a record given as an array, an enumeration given as an object.
bool is_object_or_null(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() || it->is_null() || it->is_object();
}
bool is_string_or_null(const nlohmann::json& record, const char* key) {
    const auto it = record.find(key);
    return it == record.end() || it->is_null() || it->is_string();
}
// Accepts an absent or null discount, or an object whose kind is absent, null or a string. The
// object test has to come first, because the search for "kind" below relies on it.
bool is_stored_discount(const nlohmann::json& record) {
    if (!is_object_or_null(record, "discount"))
        return false;
    const auto it = record.find("discount");
    return it == record.end() || it->is_null() || is_string_or_null(*it, "kind");
}
// Decides whether a parsed template has the shape that write_template_json() gives it. Members are
// judged by type alone; names and values are left to the DocumentInput reader that
// template_from_value() runs next.
bool has_stored_form(const nlohmann::json& value) {
    if (!value.is_object() || !is_stored_discount(value) ||
        !is_string_or_null(value, "price_mode") || !is_string_or_null(value, "tax_rounding"))
        return false;
    const auto lines = value.find("lines");
    if (lines == value.end() || !lines->is_array())
        return true;  // anything else is refused by the reader itself
    // The line's discount follows the same rule as the document's. One bad line refuses the whole
    // template, so an invoice is not issued with a line missing.
    for (const auto& line : *lines)
        if (!line.is_object() || !is_stored_discount(line))
            return false;
    return true;
}

}  // namespace

// Writes the template that template_from_value() reads back. Optional members are written as null
// instead of being left out, so the stored text has the same members whatever was filled in. A
// field added to DocumentInput has to be set here too, or it is lost when the profile is stored.
std::string write_template_json(const DocumentInput& input) {
    // An ordered object: the members keep the order they are set in.
    Ordered out = Ordered::object();
    out["kind"] = input.kind;
    out["customer_id"] = input.customer_id;
    out["number"] = or_null(input.number);
    out["status"] = or_null(input.status);
    out["issue_date"] = input.issue_date;
    out["due_date"] = or_null(input.due_date);
    out["valid_until"] = or_null(input.valid_until);
    out["reference"] = or_null(input.reference);
    out["currency"] = input.currency;
    out["price_mode"] = or_null(input.price_mode);
    out["tax_rounding"] = or_null(input.tax_rounding);
    out["tax_exempt"] = input.tax_exempt;
    out["reverse_charge"] = input.reverse_charge;
    out["discount"] = or_null(input.discount);
    out["notes"] = or_null(input.notes);
    out["terms"] = or_null(input.terms);
    out["footer"] = or_null(input.footer);
    out["theme"] = or_null(input.theme);
    out["language"] = or_null(input.language);
    out["credit_for_id"] = or_null(input.credit_for_id);
    out["recurring_profile_id"] = or_null(input.recurring_profile_id);
    Ordered lines = Ordered::array();
    for (const auto& line : input.lines)
        lines.push_back(line_value(line));
    out["lines"] = std::move(lines);
    // Its texts came from parsed JSON, so the replacing policy never replaces.
    return tv_core::json::to_text_replacing(out);
}

// The shape is checked before the reader runs, because the reader is more lenient. Both refusals
// are data errors: the fault lies in what is stored, not in what a user just typed.
std::expected<DocumentInput, DbError> template_from_value(nlohmann::json value) {
    if (!has_stored_form(value))
        return std::unexpected(DbError::data("the stored template is not in its stored form"));
    auto input = DocumentInput::from_value(value);
    if (!input)
        return std::unexpected(DbError::data(input.error().message));
    // The value is moved out of the expected, which ends with this function, so the lines are not
    // copied.
    return std::move(*input);
}

std::expected<JsonRows, DbError> list_profiles(Connection& conn, std::int64_t business_id) {
    // The generated_count leaves out runs without a document, which are the failed ones: three
    // invoices and one failure count as 3. Active profiles come first, then by name.
    JsonRows rows = TV_TRY(query_json_by_id(
        conn,
        "SELECT r.*, c.name AS customer_name, (SELECT COUNT(*) FROM recurring_runs x WHERE "
        "x.profile_id=r.id AND x.document_id IS NOT NULL) AS generated_count\n"
        "         FROM recurring_profiles r JOIN customers c ON c.id=r.customer_id WHERE "
        "r.business_id=?1 ORDER BY r.active DESC, r.name",
        business_id));
    // The next date is worked out on reading and not stored, so it follows from the row's current
    // schedule and next_index.
    for (auto& row : rows)
        row = with_next_run(std::move(row));
    return rows;
}

namespace {

bool is_frequency(std::string_view text) {
    return tv_core::frequency_from_string(text).has_value();
}

// The checks of a profile, in the order the user is told about them.
std::expected<void, DbError> check_profile(const ProfileInput& input) {
    if (trim(input.name).empty())
        return std::unexpected(DbError::message("Give this recurring invoice a name"));
    if (!is_frequency(input.frequency))
        return std::unexpected(DbError::message("Choose a frequency"));
    // A blank date is caught ahead of the parse, so the user is asked for one instead of reading
    // that an empty text is invalid.
    if (trim(input.start_date).empty())
        return std::unexpected(DbError::message("Enter the start date"));
    const auto start = Date::parse(trim(input.start_date));
    if (!start)
        return std::unexpected(DbError::message(fmt::format("Invalid date: {}", input.start_date)));
    // A blank end date means no end, as does an absent one; save_profile() passes it through
    // clean_optional() before storing it.
    if (input.end_date && !trim(*input.end_date).empty()) {
        const std::string_view end_text = trim(*input.end_date);
        const auto end = Date::parse(end_text);
        if (!end)
            return std::unexpected(DbError::message(fmt::format("Invalid date: {}", end_text)));
        // An end on the start date itself passes and leaves room for the first invoice.
        if (*end < *start)
            return std::unexpected(DbError::message("End date is before start date"));
    }
    // A profile due before it is issued, or one that stops before its first
    // invoice, stays active and never does what it says; counts beyond the form's
    // would be cut to the schedule's 32 bits. The sentences are the form's.
    if (!INTERVALS.holds(input.interval))
        return std::unexpected(DbError::message(INTERVALS.sentence()));
    if (input.max_count && !COUNTS.holds(*input.max_count))
        return std::unexpected(DbError::message(COUNTS.sentence()));
    // Comes before the range test so that a negative number gets its own sentence.
    if (input.due_days < 0)
        return std::unexpected(DbError::message("Payment due cannot be negative"));
    if (!tv_core::counts::DAYS.holds(input.due_days))
        return std::unexpected(DbError::message(tv_core::counts::DAYS.sentence()));
    if (input.template_.lines.empty())
        return std::unexpected(DbError::message("Add at least one line item"));
    if (input.customer_id < 1)
        return std::unexpected(DbError::message("Choose a customer"));
    // Checked here, not first when an invoice is due and no one is looking.
    TV_TRY(check_currency(input.template_.currency));
    return {};
}

}  // namespace

// Runs all checks before the first write: the profile's fields, the figures of its template, then
// the customer, items and tax rates, which must belong to the business. Without an id it inserts
// and returns the new one; with an id it updates that profile and returns the same id.
std::expected<std::int64_t, DbError> save_profile(Connection& conn, std::int64_t business_id,
                                                  std::optional<std::int64_t> id,
                                                  const ProfileInput& input) {
    TV_TRY(check_profile(input));
    // Refused now rather than at every run the template would fail.
    TV_TRY(documents::check_figures(input.template_));
    TV_TRY(references::require_customer(conn, business_id, input.customer_id));
    for (const tv_core::LineDoc& line : input.template_.lines) {
        TV_TRY(references::require_item(conn, business_id, line.item_id));
        TV_TRY(references::require_tax_rates(conn, business_id, line.tax_ids));
    }
    // A copy, since the caller's input stays untouched while the ids, kind and customer are set.
    DocumentInput stored = input.template_;
    for (tv_core::LineDoc& line : stored.lines)
        line.tax_ids = references::decimal_tax_ids(line.tax_ids);
    // Whatever kind and customer the template came with, the stored one is an invoice for the
    // profile's customer, so the two records of the customer cannot disagree.
    stored.kind = "invoice";
    stored.customer_id = input.customer_id;
    const std::string template_text = write_template_json(stored);
    const std::string name(trim(input.name));
    const std::int64_t interval = input.interval;
    const std::optional<std::string> end_date = clean_optional(input.end_date);

    if (!id) {
        TV_TRY(execute(conn,
                       "INSERT INTO recurring_profiles (business_id, customer_id, name, frequency, "
                       "interval, start_date, end_date, max_count, due_days, auto_send, mark_sent, "
                       "active, template)\n"
                       "                 VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
                       {business_id, input.customer_id, name, input.frequency, interval,
                        input.start_date, end_date, input.max_count, input.due_days,
                        input.auto_send, input.mark_sent, input.active, template_text}));
        // The INSERT does not name next_index, so a new profile starts from the column's default.
        return conn.last_insert_rowid();
    }
    // The CASE compares with the stored values: only a new start date text,
    // frequency or interval starts the schedule again.
    const std::int64_t updated = TV_TRY(
        execute(conn,
                "UPDATE recurring_profiles SET customer_id=?3, name=?4, frequency=?5, "
                "interval=?6,\n"
                "                   next_index = CASE WHEN start_date != ?7 OR frequency != ?5 "
                "OR interval != ?6 THEN 0 ELSE next_index END,\n"
                "                   start_date=?7, end_date=?8, max_count=?9, due_days=?10, "
                "auto_send=?11, mark_sent=?12, active=?13, template=?14\n"
                "                 WHERE id=?1 AND business_id=?2",
                {*id, business_id, input.customer_id, name, input.frequency, interval,
                 input.start_date, end_date, input.max_count, input.due_days, input.auto_send,
                 input.mark_sent, input.active, template_text}));
    // No row: the id is no profile of this business, as for a document's save.
    if (updated == 0)
        return std::unexpected(DbError::not_found());
    return *id;
}

std::expected<nlohmann::json, DbError> get_profile(Connection& conn, std::int64_t business_id,
                                                   std::int64_t id) {
    nlohmann::json profile = TV_TRY(query_one_json(
        conn,
        "SELECT r.*, c.name AS customer_name FROM recurring_profiles r JOIN customers c ON "
        "c.id=r.customer_id WHERE r.id=?1 AND r.business_id=?2",
        {id, business_id}));
    profile = with_next_run(std::move(profile));
    // The LEFT JOIN keeps failed runs, which have no document, with a null number. Only the 100
    // runs with the highest occurrence index are returned, so a long history does not swell the
    // profile.
    profile["runs"] = TV_TRY(query_json_by_id(
        conn,
        "SELECT x.*, d.number FROM recurring_runs x LEFT JOIN documents d ON d.id=x.document_id "
        "WHERE x.profile_id=?1 ORDER BY x.occurrence_index DESC LIMIT 100",
        id));
    return profile;
}

std::expected<void, DbError> set_active(Connection& conn, std::int64_t business_id, std::int64_t id,
                                        bool active) {
    // Leaves next_index alone, so a profile switched on again goes on from the occurrence where it
    // stopped.
    TV_TRY(execute_found(conn,
                         "UPDATE recurring_profiles SET active=?3 WHERE id=?1 AND business_id=?2",
                         {id, business_id, active}));
    return {};
}

std::expected<void, DbError> delete_profile(Connection& conn, std::int64_t business_id,
                                            std::int64_t id) {
    // Both statements share a transaction: if the delete fails, nothing is committed and the
    // invoices keep their link to the profile. The invoices themselves stay; they just lose the
    // link.
    auto tx = TV_TRY(Transaction::begin(conn));
    // Keyed by the business too: another business's invoices keep their link
    // while its profile stays.
    TV_TRY(execute(conn,
                   "UPDATE documents SET recurring_profile_id=NULL WHERE recurring_profile_id=?1 "
                   "AND business_id=?2",
                   {id, business_id}));
    TV_TRY(execute_found(conn, "DELETE FROM recurring_profiles WHERE id=?1 AND business_id=?2",
                         {id, business_id}));
    return tx.commit();
}

std::expected<JsonRows, DbError> active_profiles(Connection& conn) {
    // Takes the active profiles of all businesses, including those whose schedule has run out; the
    // row's business_id tells them apart later.
    return query_json_no_params(conn, "SELECT * FROM recurring_profiles WHERE active=1");
}

// Gives none when the schedule or the template cannot be read, so what comes back is complete
// enough to issue from. Other members fall back to a default.
std::optional<DueProfile> read_due_profile(const nlohmann::json& row) {
    auto schedule = parse_schedule(row);
    if (!schedule)
        return std::nullopt;
    const auto member = row.find("template");
    // A missing template is passed on as JSON null, which has_stored_form() refuses because it is
    // not an object.
    auto invoice = template_from_value(member == row.end() ? nlohmann::json() : *member);
    if (!invoice)
        return std::nullopt;
    DueProfile profile;
    profile.id = integer_member(row, "id").value_or(0);
    profile.business_id = integer_member(row, "business_id").value_or(0);
    profile.name = text_member(row, "name").value_or("");
    profile.next_index = static_cast<std::uint32_t>(integer_member(row, "next_index").value_or(0));
    // Without a stored number of days, payment is due after 30.
    profile.due_days = integer_member(row, "due_days").value_or(30);
    // SQLite keeps flags as integers, so 1 is on. An absent member is an empty optional, which
    // does not equal 1 and reads as off.
    profile.auto_send = integer_member(row, "auto_send") == 1;
    profile.mark_sent = integer_member(row, "mark_sent") == 1;
    profile.schedule = *schedule;
    profile.invoice_template = std::move(*invoice);
    return profile;
}

// Issues the invoice of one occurrence and gives its run and document ids. None without an error
// means that this date, or a later one, was issued before. On an error nothing is committed: no
// invoice, no run, and next_index stays where it was.
std::expected<std::optional<IssuedRun>, DbError> issue_occurrence(Connection& conn,
                                                                  const Occurrence& occurrence,
                                                                  const DocumentInput& invoice) {
    const std::int64_t profile_id = occurrence.profile_id;
    // Widened before the addition, so the largest 32-bit index, 4294967295, becomes 4294967296
    // instead of wrapping to 0.
    const std::int64_t next_index = std::int64_t{occurrence.index} + 1;
    const std::string date = occurrence.date.to_string();

    // Immediate: the latest issued date read below stays true until the
    // commit, also against another process on the same database.
    auto tx = TV_TRY(Transaction::begin_immediate(conn));
    // MAX over no rows still gives one row, holding NULL, so a profile's first run finds a row to
    // read and an empty latest date. Failed runs have no document and are left out, which lets
    // their date be tried again.
    const auto latest = TV_TRY(query_row(
        conn,
        "SELECT MAX(occurrence_date) FROM recurring_runs WHERE profile_id=?1 AND document_id IS "
        "NOT NULL",
        {profile_id}, [](const Statement& s) { return s.read_optional_text(0); }));
    // Dates are YYYY-MM-DD, so text order is date order. This is what keeps an
    // occurrence from being issued twice, by overlapping runs or after the
    // schedule was moved.
    if (latest && date <= *latest) {
        // Moves past the skipped occurrence without ever going back: skipping index 2 turns a
        // next_index of 2 into 3 but leaves 5 as it is. Without this step the same occurrence
        // would come up at the next run and be skipped again.
        TV_TRY(execute(conn,
                       "UPDATE recurring_profiles SET next_index=MAX(next_index, ?2) WHERE id=?1",
                       {profile_id, next_index}));
        TV_TRY(tx.commit());
        return std::nullopt;
    }

    // Saved inside this transaction and without an id, so it is a new document that vanishes if a
    // later step fails.
    const std::int64_t document_id =
        TV_TRY(documents::save(tx, occurrence.business_id, std::nullopt, invoice));
    // A row for this date may already exist from a failed attempt. It is then turned into the
    // successful run, with its error cleared, so a date has one row in the history.
    TV_TRY(execute(conn,
                   "INSERT INTO recurring_runs (profile_id, occurrence_index, occurrence_date, "
                   "document_id) VALUES (?1,?2,?3,?4)\n"
                   "ON CONFLICT(profile_id, occurrence_date) DO UPDATE SET "
                   "document_id=excluded.document_id, occurrence_index=excluded.occurrence_index, "
                   "error=NULL",
                   {profile_id, occurrence.index, date, document_id}));
    // Looked up by its key, because last_insert_rowid() does not give this row's id when the
    // conflict clause updated an existing one.
    const std::int64_t run_id = TV_TRY(
        query_row(conn, "SELECT id FROM recurring_runs WHERE profile_id=?1 AND occurrence_date=?2",
                  {profile_id, date}, first_int64));
    TV_TRY(execute(conn,
                   "UPDATE recurring_profiles SET next_index=?2, last_run_at=datetime('now') WHERE "
                   "id=?1",
                   {profile_id, next_index}));
    TV_TRY(log_activity(conn, occurrence.business_id, "invoice", document_id, "generated_recurring",
                        occurrence.profile_name));
    TV_TRY(tx.commit());
    return IssuedRun{run_id, document_id};
}

// Notes a failed attempt without moving next_index, so the occurrence stays due. With OR IGNORE a
// date that already has a row keeps it: repeated failures leave the first error standing, and a
// run that was issued is not overwritten.
std::expected<void, DbError> record_failure(Connection& conn, const Occurrence& occurrence,
                                            std::string_view error) {
    TV_TRY(execute(conn,
                   "INSERT OR IGNORE INTO recurring_runs (profile_id, occurrence_index, "
                   "occurrence_date, error) VALUES (?1,?2,?3,?4)",
                   {occurrence.profile_id, occurrence.index, occurrence.date.to_string(), error}));
    return {};
}

// No error means the email went out: emailed becomes true and an earlier error is cleared to NULL.
// With an error, emailed is false and the text is kept, while the run keeps its document.
std::expected<void, DbError> record_email(Connection& conn, std::int64_t run_id,
                                          const std::optional<std::string>& error) {
    TV_TRY(execute(conn, "UPDATE recurring_runs SET emailed=?2, error=?3 WHERE id=?1",
                   {run_id, !error.has_value(), error}));
    return {};
}

}  // namespace tv_db::recurring
