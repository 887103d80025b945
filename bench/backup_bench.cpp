// Backup and restore of the large business: time per run, the archive's size
// and the process's peak memory, reported as counters.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "data/large_business.hpp"
#include "smoke.hpp"
#include "tv_app/services/backup.hpp"
#include "tv_app/services/restore.hpp"
#include "tv_app/state.hpp"

namespace {

namespace fs = std::filesystem;

// A smoke run backs up and restores once each, a data folder of 6 MB instead of 60.
const bool SMOKE = tv_bench::smoke_run();
const int RUNS = SMOKE ? 1 : 3;
const std::uintmax_t RESTORED_BYTES = (SMOKE ? 6ull : 60ull) * 1000 * 1000;

// The workspace statics are gone by the time exit handlers run (they were
// built after the handler was registered), so the folders to remove are kept
// apart, for the life of the process.
void remove_at_exit(const fs::path& folder) {
    static auto* folders = new std::vector<fs::path>();
    if (folders->empty())
        std::atexit([] {
            for (const auto& f : *folders) {
                std::error_code ec;
                fs::remove_all(f, ec);
            }
        });
    folders->push_back(folder);
}

struct Workspace {
    fs::path root;
    std::shared_ptr<state::AppState> state;
};

// A data folder around a copy of the large business, with a few logos and
// receipts, made once per process.
Workspace& workspace() {
    static Workspace w = [] {
        auto source = tv_bench::ensure_large_business();
        if (!source) {
            std::fprintf(stderr, "generating the benchmark database failed: %s\n",
                         source.error().text().c_str());
            std::exit(1);
        }
        Workspace made;
        made.root = source->parent_path() / fmt::format("backup-{}", getpid());
        fs::create_directories(made.root / "data" / "files" / "receipts");
        for (int i = 0; i < 200; ++i)
            std::ofstream(made.root / "data" / "files" / "receipts" / fmt::format("r{}.pdf", i))
                << std::string(50 * 1024, static_cast<char>('a' + i % 26));
        auto db = tv_bench::open_copy(*source, made.root / "data" / "tallyvane.db");
        if (!db) {
            std::fprintf(stderr, "opening the benchmark database failed: %s\n",
                         db.error().text().c_str());
            std::exit(1);
        }
        made.state = std::make_shared<state::AppState>(made.root / "data", std::move(*db));
        remove_at_exit(made.root);
        return made;
    }();
    return w;
}

double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_BackupLargeBusiness(benchmark::State& state) {
    Workspace& w = workspace();
    const fs::path folder = w.root / "backups";
    std::uintmax_t size = 0;
    for (auto _ : state) {
        auto archive = services::write_backup_archive(*w.state, folder);
        if (!archive) {
            state.SkipWithError(archive.error().display().c_str());
            return;
        }
        size = fs::file_size(*archive);
        state.PauseTiming();
        fs::remove(*archive);
        state.ResumeTiming();
    }
    state.counters["archive_MiB"] = static_cast<double>(size) / (1024.0 * 1024.0);
    state.counters["database_MiB"] =
        static_cast<double>(fs::file_size(w.root / "data" / "tallyvane.db")) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_BackupLargeBusiness)->Unit(benchmark::kMillisecond)->Iterations(RUNS);

void BM_RestoreLargeBusiness(benchmark::State& state) {
    Workspace& w = workspace();
    auto archive = services::write_backup_archive(*w.state, w.root / "source");
    if (!archive) {
        state.SkipWithError(archive.error().display().c_str());
        return;
    }
    for (auto _ : state) {
        auto safety = services::restore_from_archive(*w.state, *archive);
        if (!safety) {
            state.SkipWithError(safety.error().display().c_str());
            return;
        }
    }
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_RestoreLargeBusiness)->Unit(benchmark::kMillisecond)->Iterations(RUNS);

// A data folder of 60 MB, as the restore is measured against: a business of
// a quarter of the large one's size and scanned receipts making up the rest.
struct SixtyMegabytes {
    fs::path root;
    std::shared_ptr<state::AppState> state;
    fs::path archive;
    std::uintmax_t data_bytes = 0;
};

SixtyMegabytes& sixty_megabytes() {
    static SixtyMegabytes w = [] {
        const std::uintmax_t TARGET = RESTORED_BYTES;
        tv_bench::LargeBusinessShape shape = tv_bench::large_business_shape();
        shape.customers /= 4;
        shape.documents /= 4;
        shape.payments /= 4;
        shape.credit_applications /= 4;
        shape.expenses /= 4;
        auto source = tv_bench::ensure_large_business(tv_bench::large_business_cache(shape), shape);
        if (!source) {
            std::fprintf(stderr, "generating the benchmark database failed: %s\n",
                         source.error().text().c_str());
            std::exit(1);
        }
        SixtyMegabytes made;
        made.root = source->parent_path() / fmt::format("restore-{}", getpid());
        const fs::path data = made.root / "data";
        fs::create_directories(data / "files" / "receipts");
        auto db = tv_bench::open_copy(*source, data / "tallyvane.db");
        if (!db) {
            std::fprintf(stderr, "opening the benchmark database failed: %s\n",
                         db.error().text().c_str());
            std::exit(1);
        }
        // Receipts as scans are: hardly compressible, 400 KB each.
        std::uintmax_t bytes = fs::file_size(data / "tallyvane.db");
        std::uint64_t noise = 0x9E3779B97F4A7C15ull;
        for (int i = 0; bytes < TARGET; ++i) {
            std::string receipt(std::min<std::uintmax_t>(400'000, TARGET - bytes), '\0');
            for (auto& c : receipt) {
                noise ^= noise << 13;
                noise ^= noise >> 7;
                noise ^= noise << 17;
                c = static_cast<char>(noise);
            }
            std::ofstream(data / "files" / "receipts" / fmt::format("scan-{}.pdf", i),
                          std::ios::binary)
                << receipt;
            bytes += receipt.size();
        }
        made.data_bytes = bytes;
        made.state = std::make_shared<state::AppState>(data, std::move(*db));
        auto archive = services::write_backup_archive(*made.state, made.root / "source");
        if (!archive) {
            std::fprintf(stderr, "writing the archive failed: %s\n",
                         archive.error().display().c_str());
            std::exit(1);
        }
        made.archive = *archive;
        remove_at_exit(made.root);
        return made;
    }();
    return w;
}

// The whole restore: safety archive, unpacking, checks, the database copy and
// the swap of files/.
void BM_Restore60MBDataFolder(benchmark::State& state) {
    SixtyMegabytes& w = sixty_megabytes();
    for (auto _ : state) {
        auto safety = services::restore_from_archive(*w.state, w.archive);
        if (!safety) {
            state.SkipWithError(safety.error().display().c_str());
            return;
        }
    }
    state.counters["data_MB"] = static_cast<double>(w.data_bytes) / 1e6;
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(w.archive)) / 1e6;
    state.counters["peak_rss_MiB"] = peak_rss_mib();
}
BENCHMARK(BM_Restore60MBDataFolder)->Unit(benchmark::kMillisecond)->Iterations(SMOKE ? 1 : 5);

}  // namespace

BENCHMARK_MAIN();
