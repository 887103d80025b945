/*
 * Builds a synthetic business database from one seeded random stream, caches it as a file and
 * hands out paths and working copies of it. ensure_large_business returns a file that already
 * exists; otherwise generate fills a ".partial" file with business, catalog, customers, documents,
 * expenses and recurring profiles, in that order, and the file is then renamed into place. The
 * steps depend on each other through row ids: items and customers are addressed as index + 1, so
 * they must go into a new database in order. All steps draw from the same Random, so an added,
 * removed or moved draw changes the data generated after it.
 */
#include "data/large_business.hpp"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tv_core/business_input.hpp"
#include "tv_core/date.hpp"
#include "tv_core/payment_input.hpp"
#include "tv_core/schedule.hpp"
#include "tv_core/try.hpp"
#include "tv_db/businesses.hpp"
#include "tv_db/connection.hpp"
#include "tv_db/credits.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_actions.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/expense_categories.hpp"
#include "tv_db/expenses.hpp"
#include "tv_db/items.hpp"
#include "tv_db/payments.hpp"
#include "tv_db/recurring.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/schema.hpp"
#include "tv_db/tax_rates.hpp"
#include "tv_db/transaction.hpp"

#include "smoke.hpp"

// The dates the generator picks: the business is made up to today, the day it is generated,
// which large_business_today() gives and the cache's name holds. Documents and expenses are
// spread evenly over the LARGE_BUSINESS_DAYS days up to and including it; a payment comes
// within 45 days of its invoice, but not after today; recurring profiles start on a day of
// those five years, some end on the last day of their fourth year, and each has issued every
// occurrence up to today and none after, so that none is due on the day. The benchmarks' own
// invoice (sample_invoice) is issued today and due 30 days later. A cache of an earlier day is
// made anew: a program started on it would first issue every occurrence due since then.
namespace tv_bench {

namespace {

using tv_db::DbError;

// Caches are named by the generator's own content (the build hashes it), the day and the
// shape, so a changed generator, a new day or another size never reuses a stale cache.
constexpr const char* FILE_PREFIX = "large-business-";
// Caches of a former naming, removed with the other stale ones.
constexpr const char* OLD_FILE_PREFIX = "quarter-large-business-";
// Bounds how much work one commit holds. It also sets how often the voids and credits collected
// from a batch are carried out, so changing it changes the order of writes.
constexpr int DOCUMENTS_PER_TRANSACTION = 1000;

const char* const FIRST_NAMES[] = {
    "Ann",   "Ben",  "Carla", "David", "Elena", "Farid", "Greta", "Hugo",  "Ines",   "Jonas",
    "Keiko", "Liam", "Maya",  "Noah",  "Olga",  "Pablo", "Quinn", "Rosa",  "Sven",   "Tara",
    "Ugo",   "Vera", "Wim",   "Xenia", "Yusuf", "Zoe",   "Émile", "Søren", "Łukasz", "Chloé"};
const char* const LAST_NAMES[] = {"Smith",   "Müller", "Rossi",  "Dubois", "García", "Nowak",
                                  "Jensen",  "Silva",  "Novak",  "Kowal",  "Berg",   "Moreau",
                                  "Fischer", "Costa",  "Brown",  "Lopez",  "Martin", "Weber",
                                  "Ricci",   "Larsen", "Horvat", "Ivanov", "Keller", "Baker"};
const char* const COMPANY_SUFFIXES[] = {"Ltd", "GmbH", "SARL", "& Co", "Studio", "BV", "AG", "LLC"};
const char* const ITEM_WORDS[] = {"Consulting", "Design", "Hosting",  "Support",  "Licence",
                                  "Training",   "Audit",  "Printing", "Delivery", "Repair"};
// Repeated entries are weights: "1" comes up in 3 of 11 picks and "2" in 2 of 11.
const char* const QUANTITIES[] = {"1", "1", "1", "2", "2", "3", "5", "10", "1.5", "0.25", "12"};
const char* const METHODS[] = {"bank_transfer", "card", "cash", "paypal"};
const char* const EXPENSE_CATEGORIES[] = {"Rent",      "Software",  "Travel",  "Office supplies",
                                          "Hardware",  "Marketing", "Meals",   "Insurance",
                                          "Telephone", "Training",  "Postage", "Accounting"};
const char* const VENDORS[] = {"Deutsche Bahn", "Adobe",   "Staples", "Lufthansa", "Telekom",
                               "AWS",           "Hetzner", "IKEA",    "DHL",       "Allianz"};

// The single source of chance for the generator. The standard fixes the numbers mt19937_64 yields
// for a seed, but leaves to the library how the distributions turn them into results, so the same
// seed can give other data with another standard library.
class Random {
  public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // Gives 0 to n - 1, both included; n must be at least 1, or the range would be inverted.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }
    bool chance(double p) { return unit() < p; }
    template <class T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(static_cast<int>(N))];
    }

  private:
    std::mt19937_64 engine_;
};

// Three parallel vectors: index i in each describes the item with id i + 1. They must grow
// together and in insertion order, because catalog_line derives the id from the index.
struct Catalog {
    std::vector<std::string> names;
    std::vector<std::string> prices;
    std::vector<std::vector<std::string>> tax_ids;
};

std::expected<Catalog, DbError> add_catalog(const tv_db::SharedConnection& db, Random& rng,
                                            int items) {
    // VAT goes in before the other rates because sample_invoice names tax id "1" outright.
    // add_business asks for no starter rates, so none comes before it.
    const auto vat =
        TV_TRY(db.run(tv_db::tax_rates::insert, LARGE_BUSINESS_ID,
                      tv_db::tax_rates::TaxInput{"VAT", "20", false, true}, std::nullopt));
    const auto reduced =
        TV_TRY(db.run(tv_db::tax_rates::insert, LARGE_BUSINESS_ID,
                      tv_db::tax_rates::TaxInput{"Reduced VAT", "5.5"}, std::nullopt));
    const auto levy =
        TV_TRY(db.run(tv_db::tax_rates::insert, LARGE_BUSINESS_ID,
                      tv_db::tax_rates::TaxInput{"Eco levy", "2", true}, std::nullopt));
    Catalog catalog;
    for (int i = 0; i < items; ++i) {
        tv_db::items::ItemInput item;
        item.name = fmt::format("{} {}", rng.pick(ITEM_WORDS), i + 1);
        // Prices run from 5.00 to 499.99; the cents are padded to two digits, so a draw of 7
        // becomes ".07".
        item.unit_price = fmt::format("{}.{:02}", 5 + rng.below(495), rng.below(100));
        item.unit = i % 3 == 0 ? std::optional<std::string>("h") : std::nullopt;
        // One draw from 0 to 9 picks the taxes: 0 to 6 gives VAT alone (70 %), 7 and 8 the reduced
        // rate (20 %), and 9 VAT together with the levy (10 %).
        const int taxes = rng.below(10);
        item.tax_ids = taxes < 7   ? std::vector{std::to_string(vat)}
                       : taxes < 9 ? std::vector{std::to_string(reduced)}
                                   : std::vector{std::to_string(vat), std::to_string(levy)};
        TV_TRY(db.run(tv_db::items::upsert, LARGE_BUSINESS_ID, std::nullopt, item));
        catalog.names.push_back(item.name);
        catalog.prices.push_back(item.unit_price);
        catalog.tax_ids.push_back(item.tax_ids);
    }
    return catalog;
}

// Builds the customers in memory and imports them in one call. Documents and profiles later name
// customers by ids 1 to count, so a partial import has to be an error here.
std::expected<void, DbError> add_customers(const tv_db::SharedConnection& db, Random& rng,
                                           int count) {
    std::vector<tv_db::customers::CustomerInput> records;
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        tv_db::customers::CustomerInput c;
        const std::string first = rng.pick(FIRST_NAMES);
        const std::string last = rng.pick(LAST_NAMES);
        c.name = fmt::format("{} {}", first, last);
        // The 30 first and 24 last names make only 720 pairs, so names repeat among thousands of
        // customers. The index i keeps each email distinct, as it does the phone number below.
        c.email = fmt::format("{}.{}{}@example.com", first, last, i);
        // The second chance is drawn only when the first fails: 2 % get an "Acme" company, 60 % of
        // the other 98 % (about 59 % of all) get one with their last name, and the rest get none.
        if (rng.chance(0.02)) {
            c.company = fmt::format("Acme {} {}", last, rng.pick(COMPANY_SUFFIXES));
        } else if (rng.chance(0.6)) {
            c.company = fmt::format("{} {}", last, rng.pick(COMPANY_SUFFIXES));
        }
        c.phone = fmt::format("+49 30 {:07}", i);
        c.billing_line1 = fmt::format("{} Street {}", last, 1 + rng.below(200));
        c.billing_city = "Berlin";
        c.billing_country = "DE";
        if (rng.chance(0.1))
            c.payment_terms_days = 14;
        records.push_back(std::move(c));
    }
    const auto result = TV_TRY(db.run(tv_db::customers::import, LARGE_BUSINESS_ID, records));
    // The later steps count on exactly this many customers, so a lower count stops the generation
    // instead of leaving ids that name nobody.
    if (result.imported != count) {
        return std::unexpected(DbError::message(
            fmt::format("generated customers clash: {} of {} imported", result.imported, count)));
    }
    return {};
}

// Copies one catalog item into a document line. `item` is an index from 0, which must be below the
// catalog's size; the stored id is one higher.
tv_core::LineDoc catalog_line(const Catalog& catalog, int item, const char* quantity) {
    tv_core::LineDoc line;
    line.item_id = item + 1;
    line.name = catalog.names[static_cast<std::size_t>(item)];
    line.quantity = quantity;
    line.unit_price = catalog.prices[static_cast<std::size_t>(item)];
    line.tax_ids = catalog.tax_ids[static_cast<std::size_t>(item)];
    return line;
}

// What one document is to become, before it is saved. The status "void" is a plan only:
// add_documents saves such an invoice as "sent" and voids it afterwards. `pay` can be true only
// for sent invoices.
struct DocumentPlan {
    std::string kind;
    std::string status;
    bool pay = false;
};

// Draws kind first, then status: 70 % invoices, 20 % quotes, 10 % credit notes. Of the invoices 3
// % are drafts, 2 % void and 95 % sent, so sent invoices are 0.7 * 0.95 = 0.665 of the documents,
// the factor add_documents divides by. Change these thresholds and that factor together.
DocumentPlan plan_document(Random& rng, double pay_share) {
    const double u = rng.unit();
    if (u < 0.7) {
        const double s = rng.unit();
        if (s < 0.03)
            return {"invoice", "draft"};
        if (s < 0.05)
            return {"invoice", "void"};
        return {"invoice", "sent", rng.chance(pay_share)};
    }
    if (u < 0.9) {
        const double s = rng.unit();
        // The thresholds are cumulative: 5 % draft, 40 % sent, 35 % accepted and 20 % declined.
        return {"quote", s < 0.05   ? "draft"
                         : s < 0.45 ? "sent"
                         : s < 0.8  ? "accepted"
                                    : "declined"};
    }
    return {"credit_note", "sent"};
}

// Records a payment through the payment store, inside the open transaction.
// False when the invoice had nothing left to pay.
std::expected<bool, DbError> pay(tv_db::Transaction& tx, Random& rng, std::int64_t invoice,
                                 const tv_core::Date& issued) {
    const auto check = TV_TRY(tv_db::payments::check(tx, LARGE_BUSINESS_ID, invoice, std::nullopt));
    if (check.balance <= 0)
        return false;
    // 85 % of the payments settle the whole balance; the others pay half plus one. That is above
    // zero and never more than the balance: 1001 gives 501, and a balance of 1 gives 0 + 1 = 1.
    const std::int64_t amount = rng.chance(0.85) ? check.balance : check.balance / 2 + 1;
    // The payment falls 0 to 44 days after the issue date and is cut back to today for recent
    // invoices, so no payment lies in the future.
    const auto date =
        std::min(issued.add_days(rng.below(45)).value_or(issued), large_business_today());
    const tv_core::PaymentInput payment{date.to_string(), amount, rng.pick(METHODS),
                                        fmt::format("TX-{}", invoice), std::nullopt};
    TV_TRY(tv_db::payments::record(tx, LARGE_BUSINESS_ID, invoice, payment));
    return true;
}

// A credit note and the invoice it is to reduce, both by document id. Pairs are collected while a
// batch is being written and applied once it is committed.
struct CreditPair {
    std::int64_t credit_note;
    std::int64_t invoice;
};

// Applies each collected pair and empties the list, so that the caller can reuse it for the next
// batch without applying a pair twice.
std::expected<void, DbError> apply_credits(const tv_db::SharedConnection& db,
                                           std::vector<CreditPair>& pairs) {
    for (const CreditPair& p : pairs) {
        // The inner scope gives the lock back before the call through db.run below.
        std::int64_t amount = 0;
        {
            auto conn = db.lock();
            // The amount is the smaller of what is left on the note and what is left on the
            // invoice, so neither is overdrawn. A fresh note of 300 against an unpaid invoice of
            // 200 gives 200.
            amount = TV_TRY(tv_db::query_row(
                *conn,
                "SELECT MIN(n.total - n.credited_total, i.total - i.paid_total - i.credited_total) "
                "FROM documents n, documents i WHERE n.id=?1 AND i.id=?2",
                {p.credit_note, p.invoice}, tv_db::first_int64));
        }
        // With nothing left on either side there is nothing to apply, and the pair is dropped
        // without an error.
        if (amount > 0) {
            TV_TRY(db.run(tv_db::documents::apply_credit_note, LARGE_BUSINESS_ID, p.credit_note,
                          p.invoice, amount));
        }
    }
    pairs.clear();
    return {};
}

// Writes the documents in batches. Each batch saves documents and payments in one transaction,
// commits, then voids invoices and applies credits outside it. The loop keeps three things across
// documents: the payments still to make, each customer's latest open invoice, and the voids and
// credits waiting for the commit.
std::expected<void, DbError> add_documents(const tv_db::SharedConnection& db, Random& rng,
                                           const Catalog& catalog,
                                           const LargeBusinessShape& shape) {
    // Today minus 1824 days, so that offset 1824, the last of the 1825 days, is today itself.
    const tv_core::Date first_day = *large_business_today().add_days(1 - LARGE_BUSINESS_DAYS);
    const std::int64_t days = LARGE_BUSINESS_DAYS;
    // Sent invoices are about 65 % of the documents. Drawing a few more payments than the shape
    // asks for and stopping at its count gives exactly that many; the newest invoices stay open.
    const double pay_share = std::min(1.0, 1.05 * shape.payments / (0.665 * shape.documents));
    int payments_left = shape.payments;
    // For the full shape this is 3,000 / 10,000 = 0.3. It is tripled where it is used, to 0.9,
    // since a credit note is applied only if its customer has an open invoice at that moment.
    const double credit_share =
        std::min(1.0, static_cast<double>(shape.credit_applications) / (0.1 * shape.documents));
    // Indexed by customer from 0. Each entry is the id of the customer's newest invoice left
    // unpaid and not yet credited, or 0 for none. It outlives the batches, so a credit note can
    // meet an invoice of an earlier one.
    std::vector<std::int64_t> open_invoice_of(static_cast<std::size_t>(shape.customers), 0);
    std::vector<CreditPair> credits;
    std::vector<std::int64_t> voided;

    for (int start = 0; start < shape.documents; start += DOCUMENTS_PER_TRANSACTION) {
        {
            // Lock and transaction last for this inner scope only; both must be over before the
            // voids and credits below go through db.run.
            auto conn = db.lock();
            auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
            const int end = std::min(shape.documents, start + DOCUMENTS_PER_TRANSACTION);
            for (int i = start; i < end; ++i) {
                const DocumentPlan plan = plan_document(rng, pay_share);
                // A few customers buy much more often than the rest.
                const double u = rng.unit();
                // Squaring u favours low indexes: an index below k has probability sqrt(k /
                // customers), so the first 1 % of the customers get about 10 % of the documents.
                // With 10,000 customers, u = 0.1 gives index 100.
                const int customer = static_cast<int>(u * u * shape.customers);
                // Dates never go backwards as i grows, so documents are saved in date order. With
                // 100,000 documents, the last one gets 99,999 * 1825 / 100,000 = 1824, which is
                // today.
                const tv_core::Date issued = *first_day.add_days(i * days / shape.documents);

                tv_core::DocumentInput in;
                in.kind = plan.kind;
                in.status = plan.status == "void" ? "sent" : plan.status;
                in.customer_id = customer + 1;
                in.issue_date = issued.to_string();
                in.currency = "EUR";
                if (plan.kind == "invoice")
                    in.due_date = issued.add_days(30)->to_string();
                if (plan.kind == "quote")
                    in.valid_until = issued.add_days(30)->to_string();
                if (rng.chance(0.2))
                    in.reference = fmt::format("PO-{}", 10000 + i);
                if (rng.chance(0.1)) {
                    in.discount = tv_core::Discount{tv_core::DiscountKind::percent,
                                                    tv_core::Decimal::from_i64(5)};
                }
                const int lines = 1 + rng.below(9);
                for (int l = 0; l < lines; ++l) {
                    in.lines.push_back(
                        catalog_line(catalog, rng.below(static_cast<int>(catalog.names.size())),
                                     rng.pick(QUANTITIES)));
                }
                const std::int64_t id =
                    TV_TRY(tv_db::documents::save(tx, LARGE_BUSINESS_ID, std::nullopt, in));
                // A reference into the vector, so the assignments below update the customer's
                // entry.
                auto& open = open_invoice_of[static_cast<std::size_t>(customer)];
                if (plan.status == "void") {
                    voided.push_back(id);
                } else if (plan.kind == "invoice" && plan.status == "sent") {
                    // Only a payment that was really recorded uses up the count; an invoice with
                    // no balance leaves it alone. Once the count is used up, invoices planned as
                    // paid take the other branch and stay open.
                    if (plan.pay && payments_left > 0) {
                        if (TV_TRY(pay(tx, rng, id, issued)))
                            --payments_left;
                    } else {
                        open = id;
                    }
                } else if (plan.kind == "credit_note" && open != 0 &&
                           rng.chance(credit_share * 3)) {
                    credits.push_back({id, open});
                    // The invoice is taken, so a later credit note of this customer cannot be
                    // paired with it again.
                    open = 0;
                }
            }
            TV_TRY(tx.commit());
        }
        // Voided as the user voids, each in a transaction of its own.
        for (const std::int64_t id : voided)
            TV_TRY(db.run(tv_db::documents::set_status, LARGE_BUSINESS_ID, id, "void"));
        // Cleared for the next batch; otherwise the same invoices would be voided again.
        voided.clear();
        TV_TRY(apply_credits(db, credits));
    }
    return {};
}

// Expenses spread evenly over the five years, most in a category of the
// business, most in EUR with VAT included.
std::expected<void, DbError> add_expenses(const tv_db::SharedConnection& db, Random& rng,
                                          int count) {
    const tv_core::Date first_day = *large_business_today().add_days(1 - LARGE_BUSINESS_DAYS);
    const std::int64_t days = LARGE_BUSINESS_DAYS;
    // The lock is held to the end of the function, so the writes below use *conn, on which the
    // transaction is open, and not db.run. Categories and expenses are committed together.
    auto conn = db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    std::vector<std::int64_t> categories;
    for (const char* name : EXPENSE_CATEGORIES)
        categories.push_back(
            TV_TRY(tv_db::expense_categories::save(*conn, LARGE_BUSINESS_ID, std::nullopt, name)));
    for (int i = 0; i < count; ++i) {
        const tv_core::Date date = *first_day.add_days(i * days / count);
        const bool foreign = rng.chance(0.06);
        const std::int64_t amount = 500 + rng.below(150'000);
        // Takes the 20 % VAT out of a gross amount: 12000 - 12000 * 100 / 120 = 2000. Foreign
        // expenses carry no tax, and neither do about a fifth of those in EUR.
        const std::int64_t tax = !foreign && rng.chance(0.8) ? amount - amount * 100 / 120 : 0;
        // 8 % stay without a category; the index is drawn only for the others.
        const auto category = rng.chance(0.08)
                                  ? std::nullopt
                                  : std::optional(categories[static_cast<std::size_t>(
                                        rng.below(static_cast<int>(categories.size())))]);
        tv_db::expenses::ExpenseInput expense;
        expense.date = date.to_string();
        expense.category_id = category;
        expense.vendor = rng.pick(VENDORS);
        expense.description = fmt::format("Expense {}", i + 1);
        expense.amount = amount;
        expense.tax_amount = tax;
        expense.currency = foreign ? "USD" : "EUR";
        expense.payment_method = rng.pick(METHODS);
        TV_TRY(
            tv_db::expenses::save(*conn, LARGE_BUSINESS_ID, std::nullopt, expense, std::nullopt));
    }
    return tx.commit();
}

const char* const FREQUENCIES[] = {"weekly",  "monthly",   "monthly",
                                   "monthly", "quarterly", "yearly"};

// Profiles started over the five years whose occurrences up to the data's
// today have been issued, so none is due there: the position of each is
// moved to its first occurrence after that day, as the engine leaves it.
std::expected<void, DbError> add_recurring_profiles(const tv_db::SharedConnection& db, Random& rng,
                                                    const LargeBusinessShape& shape) {
    const tv_core::Date today = large_business_today();
    const tv_core::Date first_day = *today.add_days(1 - LARGE_BUSINESS_DAYS);
    // The last day of the fourth of the five years.
    const tv_core::Date ended = *first_day.add_days(4 * 365 - 1);
    auto conn = db.lock();
    auto tx = TV_TRY(tv_db::Transaction::begin(*conn));
    for (int i = 0; i < shape.recurring_profiles; ++i) {
        tv_db::recurring::ProfileInput in;
        in.customer_id = 1 + rng.below(shape.customers);
        in.name = fmt::format("{} {} {}", rng.pick(ITEM_WORDS), rng.pick(LAST_NAMES), i + 1);
        in.frequency = rng.pick(FREQUENCIES);
        in.interval = rng.chance(0.2) ? 2 : 1;
        const int start_day = rng.below(LARGE_BUSINESS_DAYS);
        in.start_date = first_day.add_days(start_day)->to_string();
        // Only profiles that start in the first three years can end. The latest such start is
        // offset 1094, so an ended profile has at least 365 days between start and end.
        if (start_day < 3 * 365 && rng.chance(0.3))
            in.end_date = ended.to_string();
        in.due_days = 14 + 16 * rng.below(2);
        in.auto_send = rng.chance(0.3);
        in.mark_sent = true;
        // Indexes 5, 11, 17 and so on are paused, which makes 6 of 36.
        in.active = i % 6 != 5;
        in.template_ = sample_invoice(1 + rng.below(4), in.customer_id);
        const std::int64_t id =
            TV_TRY(tv_db::recurring::save_profile(*conn, LARGE_BUSINESS_ID, std::nullopt, in));
        // The schedule is parsed from a row with the values just saved, so the dates counted below
        // follow the profile as stored. A missing end date must be a JSON null.
        const nlohmann::json row = {
            {"frequency", in.frequency},
            {"interval", in.interval},
            {"start_date", in.start_date},
            {"end_date", in.end_date ? nlohmann::json(*in.end_date) : nlohmann::json(nullptr)}};
        const tv_core::RecurringSchedule schedule = TV_TRY(tv_db::recurring::parse_schedule(row));
        std::uint32_t next = 0;
        // Counts the occurrences dated up to today. If 0, 1 and 2 are not after today and 3 is,
        // next becomes 3. An occurrence on today itself counts as issued. A schedule that has
        // ended yields no date, which also stops the loop.
        while (true) {
            const auto date = tv_core::next_occurrence_date(schedule, next);
            if (!date || *date > today)
                break;
            ++next;
        }
        TV_TRY(tv_db::execute(*conn, "UPDATE recurring_profiles SET next_index=?2 WHERE id=?1",
                              {id, static_cast<std::int64_t>(next)}));
    }
    return tx.commit();
}

// The one business, created as the program creates one, without starter rates
// or categories: the generator adds its own.
std::expected<void, DbError> add_business(const tv_db::SharedConnection& db) {
    tv_core::BusinessInput business;
    business.name = "Nordlicht Studio";
    business.legal_name = "Nordlicht Studio GmbH";
    business.email = "billing@nordlicht.example";
    business.currency = "EUR";
    business.locale = "de-DE";
    business.country = "DE";
    business.tax_id = "DE123456789";
    const tv_db::businesses::Derived columns{"USt-IdNr.", "MMM D, YYYY", 30,
                                             30,          "exclusive",   "per_line"};
    const std::int64_t id =
        TV_TRY(db.run(tv_db::businesses::create, business, columns, tv_db::businesses::Starter{}));
    // The other steps write to LARGE_BUSINESS_ID without looking it up, so any other id ends the
    // generation here.
    if (id != LARGE_BUSINESS_ID)
        return std::unexpected(DbError::message(fmt::format("the business was created as {}", id)));
    return {};
}

// The part of a cache's name that every cache of this generator and day shares.
std::string current_stem() {
    return fmt::format("{}{}-{}-", FILE_PREFIX, TV_BENCH_DATA_VERSION,
                       large_business_today().to_string());
}

// Earlier caches in the build's folder are of generators that no longer exist or of days
// gone by; the other sizes of this generator and day are kept.
void remove_stale_caches() {
    // Only names with the generator's prefix but another stem are removed, along with those of the
    // old prefix, which the first test would not match. Errors go into `ec` and are ignored: a
    // file that cannot be deleted does not fail the run.
    const std::string stem = current_stem();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(TV_BENCH_DATA_DIR, ec)) {
        const std::string name = entry.path().filename().string();
        if ((name.starts_with(FILE_PREFIX) && !name.starts_with(stem)) ||
            name.starts_with(OLD_FILE_PREFIX))
            std::filesystem::remove(entry.path(), ec);
    }
}

// Runs the steps in the order their ids require. fold_log comes after the last write because the
// caller renames only the main file, and rows still in a "-wal" file would stay behind. The
// connection is gone when this returns, before that rename.
std::expected<void, DbError> generate(const std::filesystem::path& path,
                                      const LargeBusinessShape& shape) {
    const tv_db::SharedConnection db(TV_TRY(tv_db::open_program_database(path)));
    TV_TRY(add_business(db));
    Random rng(20240601);
    const Catalog catalog = TV_TRY(add_catalog(db, rng, shape.items));
    TV_TRY(add_customers(db, rng, shape.customers));
    TV_TRY(add_documents(db, rng, catalog, shape));
    TV_TRY(add_expenses(db, rng, shape.expenses));
    TV_TRY(add_recurring_profiles(db, rng, shape));
    // No ANALYZE: the program never writes statistics, so the plans measured
    // here are the ones a user's database gets.
    return tv_db::fold_log(*db.lock());
}

}  // namespace

LargeBusinessShape large_business_shape() {
    return smoke_run() ? LargeBusinessShape::small() : LargeBusinessShape{};
}

tv_core::Date large_business_today() {
    // Once per process, before any benchmark fixes today, so that a run past midnight keeps
    // the day of the data it opened.
    static const tv_core::Date day = tv_core::today();
    return day;
}

// Each field of the shape is part of the name, as in
// "10000c-100000d-60000p-3000a-300i-20000e-36r.db" after the stem. A field added to
// LargeBusinessShape has to be added here too, or two different shapes would share one file.
std::filesystem::path large_business_cache(const LargeBusinessShape& shape) {
    return std::filesystem::path(TV_BENCH_DATA_DIR) /
           fmt::format("{}{}c-{}d-{}p-{}a-{}i-{}e-{}r.db", current_stem(), shape.customers,
                       shape.documents, shape.payments, shape.credit_applications, shape.items,
                       shape.expenses, shape.recurring_profiles);
}

std::filesystem::path large_business_path() {
    // An empty variable counts as unset.
    if (const char* env = std::getenv("TV_BENCH_DB"); env != nullptr && *env != '\0')
        return env;
    return large_business_cache(large_business_shape());
}

std::expected<std::filesystem::path, DbError> ensure_large_business(
    const std::filesystem::path& path, const LargeBusinessShape& shape) {
    std::error_code ec;
    // An existing file is returned as it is, with no look at its contents or its shape. This holds
    // for a path from TV_BENCH_DB too.
    if (std::filesystem::exists(path, ec))
        return path;
    std::filesystem::create_directories(path.parent_path(), ec);
    const std::filesystem::path partial = path.string() + ".partial";
    // An interrupted run can leave a partial database and its side files. Generating on top of
    // them would not start from an empty database, and the fixed ids would no longer hold.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::filesystem::remove(partial.string() + suffix, ec);
    }
    TV_TRY(generate(partial, shape));
    // The partial file lies in the same folder as its target, so this is a plain rename and other
    // processes do not see a half-written database under the final name.
    std::filesystem::rename(partial, path, ec);
    if (ec)
        return std::unexpected(
            DbError::message("Could not store " + path.string() + ": " + ec.message()));
    // Clean-up runs only after a new cache was built in the build's own folder; a database stored
    // elsewhere does not trigger it.
    if (path.parent_path() == std::filesystem::path(TV_BENCH_DATA_DIR))
        remove_stale_caches();
    return path;
}

std::expected<tv_db::SharedConnection, DbError> open_copy(const std::filesystem::path& source,
                                                          const std::filesystem::path& copy) {
    std::error_code ec;
    // copy_file refuses to overwrite, so an old copy has to go first. Its "-wal" and "-shm" files
    // must go with it, as they belong to the earlier database and not to the new copy.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(copy.string() + suffix, ec);
    std::filesystem::copy_file(source, copy, ec);
    if (ec)
        return std::unexpected(
            DbError::message("Could not copy " + source.string() + ": " + ec.message()));
    return tv_db::SharedConnection(TV_TRY(tv_db::open_program_database(copy)));
}

// Uses no random draws, so equal arguments give the same invoice within a process, and
// add_recurring_profiles can call it as a template without shifting the random stream. The
// customer must exist in the database the invoice is saved to.
tv_core::DocumentInput sample_invoice(int lines, std::int64_t customer_id) {
    tv_core::DocumentInput in;
    in.kind = "invoice";
    in.customer_id = customer_id;
    in.issue_date = large_business_today().to_string();
    in.due_date = large_business_today().add_days(30)->to_string();
    in.currency = "EUR";
    in.status = "draft";
    in.notes = "Thank you for your business.";
    for (int i = 0; i < lines; ++i) {
        tv_core::LineDoc line;
        // Ids run from 1 to the item count and then start again: with 300 items, line index 299
        // gets id 300 and index 300 gets id 1.
        line.item_id = 1 + i % large_business_shape().items;
        line.name = fmt::format("Consulting {}", i + 1);
        line.description = "Work as agreed";
        line.quantity = i % 4 == 0 ? "1.5" : "2";
        line.unit_price = fmt::format("{}.90", 40 + i);
        // The id of the VAT rate, which add_catalog inserts first.
        line.tax_ids = {"1"};
        if (i % 5 == 0) {
            line.discount =
                tv_core::Discount{tv_core::DiscountKind::percent, tv_core::Decimal::from_i64(10)};
        }
        in.lines.push_back(std::move(line));
    }
    return in;
}

}  // namespace tv_bench
