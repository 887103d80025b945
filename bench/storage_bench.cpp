/*
 * Times listing and loading documents, listing customers with balances and saving an invoice,
 * against a private copy of a large generated business. The benchmarks share one connection,
 * opened on first use, and ask for it before their timed loops so that generating and copying the
 * data is not measured. A failed call marks its case as skipped with an error. Only the save
 * benchmark writes, so its place at the end matters.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "data/large_business.hpp"
#include "tv_db/customers.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_db/documents.hpp"
#include "tv_db/rows.hpp"
#include "tv_db/transaction.hpp"

namespace {

using tv_bench::LARGE_BUSINESS_ID;

// One working copy of the large business per process, opened on first use.
tv_db::SharedConnection& database() {
    // The initialiser runs once and exits the process when generating or opening fails, so callers
    // need no check of their own.
    static tv_db::SharedConnection db = [] {
        auto source = tv_bench::ensure_large_business();
        if (!source) {
            std::fprintf(stderr, "generating the benchmark database failed: %s\n",
                         source.error().text().c_str());
            std::exit(1);
        }
        // The process id keeps two runs at the same time off one file, and the saves land here
        // instead of in the source.
        const auto copy = source->parent_path() / fmt::format("work-{}.db", getpid());
        auto db = tv_bench::open_copy(*source, copy);
        if (!db) {
            std::fprintf(stderr, "opening the benchmark database failed: %s\n",
                         db.error().text().c_str());
            std::exit(1);
        }
        // atexit takes a plain function pointer, so the lambda can capture nothing and must
        // rebuild the same path as above. Registered before the static connection is complete, it
        // runs after that connection's destructor, so the files go once the database is no longer
        // in use.
        std::atexit([] {
            const auto copy =
                tv_bench::large_business_path().parent_path() / fmt::format("work-{}.db", getpid());
            for (const char* suffix : {"", "-wal", "-shm"})
                std::remove((copy.string() + suffix).c_str());
        });
        return std::move(*db);
    }();
    return db;
}

// Gives -1 when the query fails, so a counter shows an impossible number instead of ending the
// run.
std::int64_t count(const char* sql) {
    auto conn = database().lock();
    return tv_db::query_row(*conn, sql, {}, tv_db::first_int64).value_or(-1);
}

void describe_database(benchmark::State& state) {
    state.counters["documents"] = static_cast<double>(count("SELECT count(*) FROM documents"));
    state.counters["lines"] = static_cast<double>(count("SELECT count(*) FROM document_lines"));
    state.counters["customers"] = static_cast<double>(count("SELECT count(*) FROM customers"));
    state.counters["payments"] = static_cast<double>(count("SELECT count(*) FROM payments"));
}

struct ListCase {
    const char* label;
    tv_db::documents::ListFilter filter;
};

// The position in this array is the benchmark's argument. Fields left out keep the defaults of
// ListFilter.
const ListCase LIST_CASES[] = {
    {"invoices, first page", {.kind = "invoice", .limit = 50}},
    {"invoices, first page, search", {.kind = "invoice", .search = "acme", .limit = 50}},
    {"invoices, first page, unpaid", {.kind = "invoice", .status = "unpaid", .limit = 50}},
    {"invoices, first page, search + unpaid",
     {.kind = "invoice", .search = "acme", .status = "unpaid", .limit = 50}},
    {"invoices, first page, search without match",
     {.kind = "invoice", .search = "no such text", .limit = 50}},
    {"all kinds, first page", {.limit = 50}},
    {"invoices, whole list (5000)", {.kind = "invoice"}},
    {"invoices, whole list (5000), search", {.kind = "invoice", .search = "acme"}},
    {"customer's documents", {.customer_id = 3}},
};

void BM_DocumentList(benchmark::State& state) {
    const ListCase& c = LIST_CASES[state.range(0)];
    state.SetLabel(c.label);
    std::size_t rows = 0;
    database();
    for (auto _ : state) {
        auto list = database().run(tv_db::documents::list, LARGE_BUSINESS_ID, c.filter);
        if (!list) {
            // SkipWithError does not leave the loop by itself, so the break must follow before
            // list is read.
            state.SkipWithError(list.error().text().c_str());
            break;
        }
        rows = list->size();
        benchmark::DoNotOptimize(list->data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}
// DenseRange includes its upper bound, hence the minus one: nine cases give 0 to 8.
BENCHMARK(BM_DocumentList)
    ->DenseRange(0, static_cast<int>(std::size(LIST_CASES)) - 1)
    ->Unit(benchmark::kMillisecond);

void BM_DocumentLoad(benchmark::State& state) {
    const std::int64_t documents = count("SELECT max(id) FROM documents");
    std::int64_t id = 1;
    database();
    for (auto _ : state) {
        // Jumps about the table in the same order on every run, within 1 to documents. With 5000
        // documents the first two ids are 2933 and 1441.
        id = (id * 7919 + 13) % documents + 1;
        auto conn = database().lock();
        auto doc = tv_db::documents::load(*conn, LARGE_BUSINESS_ID, id);
        if (!doc) {
            state.SkipWithError(doc.error().text().c_str());
            break;
        }
        benchmark::DoNotOptimize(doc->size());
    }
}
BENCHMARK(BM_DocumentLoad)->Unit(benchmark::kMicrosecond);

// The customer list with balances, as the customer screen asks for it.
void BM_CustomersWithBalances(benchmark::State& state) {
    const std::optional<std::string> search =
        state.range(0) == 0 ? std::nullopt : std::optional<std::string>("smith");
    state.SetLabel(state.range(0) == 0 ? "all" : "search");
    std::size_t bytes = 0;
    database();
    for (auto _ : state) {
        auto list = database().run(tv_db::customers::list, LARGE_BUSINESS_ID, search, false);
        if (!list) {
            state.SkipWithError(list.error().text().c_str());
            break;
        }
        bytes = list->text.size();
    }
    state.counters["text_kB"] = static_cast<double>(bytes) / 1000.0;
}
BENCHMARK(BM_CustomersWithBalances)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Last, so the invoices it adds do not change what the reads above see.
void BM_SaveInvoice20Lines(benchmark::State& state) {
    const tv_core::DocumentInput invoice = tv_bench::sample_invoice(20, 42);
    database();
    for (auto _ : state) {
        // Declared before the transaction, so the lock outlives it. Begin and commit are inside
        // the timed loop, so their cost counts for each invoice.
        auto conn = database().lock();
        auto tx = tv_db::Transaction::begin(*conn);
        if (!tx) {
            state.SkipWithError("save failed");
            break;
        }
        auto id = tv_db::documents::save(*tx, LARGE_BUSINESS_ID, std::nullopt, invoice);
        if (!id || !tx->commit()) {
            state.SkipWithError("save failed");
            break;
        }
        benchmark::DoNotOptimize(*id);
    }
    // Counted after the loop, so the figures include the invoices just saved.
    describe_database(state);
}
BENCHMARK(BM_SaveInvoice20Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
