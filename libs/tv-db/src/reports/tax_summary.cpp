#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include <fmt/format.h>

#include "reports/common.hpp"
#include "tv_core/money.hpp"
#include "tv_core/try.hpp"
#include "tv_db/reports.hpp"

namespace tv_db::reports {

namespace {

const std::string TAXED_DOCUMENTS = fmt::format(
    "SELECT kind, currency, subtotal, discount_total, tax_total, total, breakdown_json FROM "
    "documents d\n"
    "          WHERE business_id=?1 AND kind IN ('invoice','credit_note') AND {} AND issue_date "
    "BETWEEN ?2 AND ?3",
    ISSUED_FILTER);

// One document as the summary reads it; a column of another type counts as
// the empty text or 0, as in a row object.
struct TaxedDocument {
    int sign = 1;  // credit notes subtract
    std::string currency;
    std::int64_t tax_total = 0;
    std::int64_t total = 0;
    std::optional<std::string> breakdown;  // the stored JSON text
};

// Read straight from the statement: row objects of a year's documents would
// cost several times the summing.
std::expected<std::vector<TaxedDocument>, DbError> read_taxed_documents(Connection& conn,
                                                                        std::int64_t business_id,
                                                                        const std::string& from,
                                                                        const std::string& to) {
    auto stmt = TV_TRY(conn.cached(TAXED_DOCUMENTS));
    TV_TRY(stmt->bind({business_id, from, to}));
    std::vector<TaxedDocument> docs;
    while (TV_TRY(stmt->step())) {
        TaxedDocument doc;
        doc.sign = detail::text_or_empty(*stmt, 0) == "credit_note" ? -1 : 1;
        doc.currency = detail::text_or_empty(*stmt, 1);
        doc.tax_total = detail::integer_or_zero(*stmt, 4);
        doc.total = detail::integer_or_zero(*stmt, 5);
        if (auto text = stmt->read_text(6))
            doc.breakdown = std::move(*text);
        docs.push_back(std::move(doc));
    }
    return docs;
}

// One entry of a stored breakdown, members missing or of another type taken
// as the empty name, rate "0" and 0.
struct BreakdownEntry {
    std::string name;
    std::optional<std::string> rate;  // "0" when none
    std::int64_t base = 0;
    std::int64_t amount = 0;
};

// Reads the entries of a breakdown text without building its JSON value,
// which costs more than the whole summary. Gives what the value would give:
// nothing unless the text is a JSON array; per element the members named
// name, rate (texts) and base, amount (integers in 64 bits), a later
// duplicate member replacing an earlier one; an element that is no object
// is an entry of defaults.
class BreakdownReader final : public nlohmann::json_sax<nlohmann::json> {
  public:
    static std::vector<BreakdownEntry> read(const std::string& text) {
        BreakdownReader reader;
        if (!nlohmann::json::sax_parse(text, &reader) || !reader.array_)
            return {};
        return std::move(reader.entries_);
    }

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t v) override { return integer(v); }
    bool number_unsigned(number_unsigned_t v) override {
        if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return scalar();
        return integer(static_cast<std::int64_t>(v));
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(); }
    bool string(string_t& text) override {
        if (depth_ == 2 && (member_ == Member::name || member_ == Member::rate)) {
            if (member_ == Member::name)
                entries_.back().name = std::move(text);
            else
                entries_.back().rate = std::move(text);
            return true;
        }
        return scalar();
    }
    bool binary(binary_t&) override { return scalar(); }
    bool start_object(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        if (depth_ != 2)
            return true;
        member_ = name == "name"     ? Member::name
                  : name == "rate"   ? Member::rate
                  : name == "base"   ? Member::base
                  : name == "amount" ? Member::amount
                                     : Member::other;
        // A repeated member starts again from its default.
        BreakdownEntry& entry = entries_.back();
        if (member_ == Member::name)
            entry.name.clear();
        else if (member_ == Member::rate)
            entry.rate.reset();
        else if (member_ == Member::base)
            entry.base = 0;
        else if (member_ == Member::amount)
            entry.amount = 0;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    enum class Member { other, name, rate, base, amount };

    // A value not taken as a member: as an element it is an entry of defaults.
    bool scalar() {
        if (depth_ == 1)
            entries_.emplace_back();
        return true;
    }
    bool integer(std::int64_t v) {
        if (depth_ == 2 && member_ == Member::base)
            entries_.back().base = v;
        else if (depth_ == 2 && member_ == Member::amount)
            entries_.back().amount = v;
        else
            return scalar();
        return true;
    }
    bool open(bool object) {
        if (depth_ == 0)
            array_ = !object;
        else if (depth_ == 1)
            entries_.emplace_back();
        ++depth_;
        member_ = Member::other;
        return true;
    }
    bool close() {
        --depth_;
        member_ = Member::other;
        return true;
    }

    int depth_ = 0;
    bool array_ = false;
    Member member_ = Member::other;
    std::vector<BreakdownEntry> entries_;
};

struct CurrencyTotals {
    std::int64_t net = 0;
    std::int64_t tax = 0;
    std::int64_t gross = 0;
    std::int64_t documents = 0;
};

struct TaxLine {
    std::int64_t taxable = 0;
    std::int64_t tax = 0;
};

// Currency, tax name, rate text.
using TaxKey = std::tuple<std::string, std::string, std::string>;

class TaxSummary {
  public:
    std::expected<void, DbError> add(const TaxedDocument& doc) {
        CurrencyTotals& sums = totals_[doc.currency];
        const std::int64_t net = TV_TRY(tv_core::money::sub(doc.total, doc.tax_total));
        TV_TRY(detail::accumulate(sums.net, TV_TRY(detail::times_sign(doc.sign, net))));
        TV_TRY(detail::accumulate(sums.tax, TV_TRY(detail::times_sign(doc.sign, doc.tax_total))));
        TV_TRY(detail::accumulate(sums.gross, TV_TRY(detail::times_sign(doc.sign, doc.total))));
        ++sums.documents;

        if (!doc.breakdown)
            return {};
        for (const BreakdownEntry& entry : BreakdownReader::read(*doc.breakdown)) {
            TaxLine& line = line_for(doc.currency, entry.name, entry.rate.value_or("0"));
            TV_TRY(
                detail::accumulate(line.taxable, TV_TRY(detail::times_sign(doc.sign, entry.base))));
            TV_TRY(
                detail::accumulate(line.tax, TV_TRY(detail::times_sign(doc.sign, entry.amount))));
        }
        return {};
    }

    nlohmann::json result(const std::string& from, const std::string& to) const {
        nlohmann::json rows = nlohmann::json::array();
        for (const auto& [key, line] : lines_) {
            const auto& [currency, name, rate] = key;
            rows.push_back({{"currency", currency},
                            {"name", name},
                            {"rate", rate},
                            {"tax", line.tax},
                            {"taxable", line.taxable}});
        }
        nlohmann::json totals = nlohmann::json::array();
        for (const auto& [currency, sums] : totals_) {
            totals.push_back({{"currency", currency},
                              {"documents", sums.documents},
                              {"gross", sums.gross},
                              {"net", sums.net},
                              {"tax", sums.tax}});
        }
        return {
            {"from", from}, {"rows", std::move(rows)}, {"to", to}, {"totals", std::move(totals)}};
    }

  private:
    TaxLine& line_for(const std::string& currency, const std::string& name,
                      const std::string& rate) {
        const auto key = std::tie(currency, name, rate);
        auto it = lines_.find(key);
        if (it == lines_.end())
            it = lines_.emplace(TaxKey(key), TaxLine{}).first;
        return it->second;
    }

    std::map<std::string, CurrencyTotals> totals_;
    std::map<TaxKey, TaxLine, std::less<>> lines_;
};

}  // namespace

std::expected<nlohmann::json, DbError> tax_summary_report(Connection& conn,
                                                          std::int64_t business_id,
                                                          const std::string& from,
                                                          const std::string& to) {
    const std::vector<TaxedDocument> documents =
        TV_TRY(read_taxed_documents(conn, business_id, from, to));
    TaxSummary summary;
    for (const auto& doc : documents)
        TV_TRY(summary.add(doc));
    return summary.result(from, to);
}

}  // namespace tv_db::reports
