#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>

#include "tv_core/date.hpp"
#include "tv_core/document_input.hpp"
#include "tv_db/error.hpp"
#include "tv_db/shared_connection.hpp"

// A realistic large business for benchmarks: five years of documents, expenses and recurring
// profiles up to the day it is made, written through tv-db, deterministic from a fixed seed
// but for its dates.
namespace tv_bench {

struct LargeBusinessShape {
    int customers = 10'000;
    int documents = 100'000;  // 70 % invoices, 20 % quotes, 10 % credit notes
    int payments = 60'000;
    int credit_applications = 3'000;
    int items = 300;
    int expenses = 20'000;        // a few uncategorised, a few in USD
    int recurring_profiles = 36;  // a sixth paused, some ended

    // The business of a smoke run: 1,000 documents, and the customers and the catalog that
    // the benchmarks' own documents and profiles name.
    static LargeBusinessShape small() {
        return {.customers = 500,
                .documents = 1'000,
                .payments = 600,
                .credit_applications = 30,
                .items = 300,
                .expenses = 200,
                .recurring_profiles = 36};
    }
};

// The shape the benchmarks run on: the small one in a smoke run, else the full one.
[[nodiscard]] LargeBusinessShape large_business_shape();

// The day the data reaches: the day the process first asks, which is the day its cached
// business was made. Benchmarks fix today there.
[[nodiscard]] tv_core::Date large_business_today();

// The data covers this many days, up to and including large_business_today().
inline constexpr int LARGE_BUSINESS_DAYS = 5 * 365;

inline constexpr std::int64_t LARGE_BUSINESS_ID = 1;

// The cached business of `shape` in the build's bench-data folder, named by the generator,
// the schema, the day and the shape, so that none of them is ever read from a stale file.
[[nodiscard]] std::filesystem::path large_business_cache(const LargeBusinessShape& shape);

// $TV_BENCH_DB when set, else the cache of large_business_shape().
[[nodiscard]] std::filesystem::path large_business_path();

// Builds the database at `path` unless a complete one is already there (a
// file is only ever renamed into place once it is complete).
[[nodiscard]] std::expected<std::filesystem::path, tv_db::DbError> ensure_large_business(
    const std::filesystem::path& path = large_business_path(),
    const LargeBusinessShape& shape = large_business_shape());

// Copies the database to `copy` and opens it as the program does (WAL,
// foreign keys), so benchmarks that write leave the cached file alone.
[[nodiscard]] std::expected<tv_db::SharedConnection, tv_db::DbError> open_copy(
    const std::filesystem::path& source, const std::filesystem::path& copy);

// An invoice of the large business issued on its today, with `lines` lines of its catalog
// (the catalog's items in turn when there are more lines than items).
[[nodiscard]] tv_core::DocumentInput sample_invoice(int lines, std::int64_t customer_id = 1);

}  // namespace tv_bench
