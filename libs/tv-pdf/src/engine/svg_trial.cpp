// An SVG's cost to draw is not in anything its text can be checked for: a
// path of 20,000 self-intersecting points took 41 s in cairo's fill of every
// preview. So each SVG is first drawn, as a render would draw it, in a process
// of this program's own, bounded in memory and killed at the time limit.
//
// The process is /proc/self/exe started with a reserved first argument, which
// this file's constructor answers before main in whatever program links the
// decoders: the program, tv-cmd, the tests, the benchmarks and the fuzz
// targets alike, so that none can run itself again by mistake. It is started
// by exec, never as a bare fork of a program whose other threads may hold
// locks, and the installed program carries it by being itself.
#include "engine/svg_trial.hpp"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include "engine/image.hpp"
#include "tv_core/file.hpp"

extern char** environ;

namespace tv_pdf::engine {
namespace {

constexpr const char* TRIAL_ARGUMENT = "--tallyvane-svg-trial";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ADDRESS_SANITIZER = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ADDRESS_SANITIZER = true;
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif
#else
constexpr bool ADDRESS_SANITIZER = false;
#endif

// What one drawing of a logo may cost. The time is the processor's, of the
// trial with its own start, so a logo that passes draws in a render well
// within it, and a busy machine, which slows every process alike, does not
// refuse it; the clock's time is a backstop four times that. A build with the
// address sanitizer runs several times slower, and its shadow memory takes any
// limit of the address space: there only the time is bounded.
constexpr rlim_t MEMORY_LIMIT = rlim_t{512} << 20;
constexpr auto TIME_LIMIT = std::chrono::milliseconds(ADDRESS_SANITIZER ? 6000 : 1500);
constexpr auto CLOCK_LIMIT = 4 * TIME_LIMIT;

// The largest a logo is drawn: 40 mm high in a preview of 1.6 pixels a point,
// and no wider than a page there.
constexpr double PREVIEW_SCALE = 1.6;
constexpr double DRAWN_HEIGHT = 40 / 25.4 * 72 * PREVIEW_SCALE;
constexpr double PAGE_WIDTH = 1000;

enum Verdict : int { drawn = 0, not_drawable = 3, over_bounds = 4 };

cairo_status_t discard(void*, const unsigned char*, unsigned int) {
    return CAIRO_STATUS_SUCCESS;
}

// What the process holds once loaded, before a byte of the logo: the bound is
// on what the drawing adds.
rlim_t address_space_now() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

void bound_this_process() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const auto seconds =
        static_cast<rlim_t>(std::chrono::ceil<std::chrono::seconds>(TIME_LIMIT).count());
    const rlimit cpu{seconds, seconds + 1};  // in case the waiting program is gone
    ::setrlimit(RLIMIT_CPU, &cpu);
    if (!ADDRESS_SANITIZER) {
        const rlim_t most = address_space_now() + MEMORY_LIMIT;
        const rlimit memory{most, most};
        ::setrlimit(RLIMIT_AS, &memory);
    }
}

bool drew(cairo_t* cr) {
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
}

// Draws the SVG held in the standard input at its largest, into a preview's
// pixels and into a PDF's page.
int run_trial() {
    bound_this_process();
    std::string bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(0, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || bytes.size() > MAX_LOGO_BYTES)
            return not_drawable;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    const auto picture =
        decode_untried_svg({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
    if (!picture)
        return picture.error() == LogoProblem::too_large ? over_bounds : not_drawable;
    const double w = DRAWN_HEIGHT * (*picture)->width() / (*picture)->height();
    const int pixels_wide = static_cast<int>(std::ceil(std::clamp(w, 1.0, PAGE_WIDTH)));

    cairo_surface_t* preview = cairo_image_surface_create(
        CAIRO_FORMAT_ARGB32, pixels_wide, static_cast<int>(std::ceil(DRAWN_HEIGHT)));
    cairo_t* cr = cairo_create(preview);
    (*picture)->draw(cr, w, DRAWN_HEIGHT);
    bool ok = drew(cr);
    cairo_surface_destroy(preview);

    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(
        discard, nullptr, pixels_wide / PREVIEW_SCALE, DRAWN_HEIGHT / PREVIEW_SCALE);
    cr = cairo_create(pdf);
    (*picture)->draw(cr, w / PREVIEW_SCALE, DRAWN_HEIGHT / PREVIEW_SCALE);
    ok = drew(cr) && ok;
    cairo_surface_finish(pdf);
    ok = ok && cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    return ok ? drawn : over_bounds;
}

// Answered before main: nothing of the program has started yet.
__attribute__((constructor)) void serve_trial(int argc, char** argv, char**) {
    if (argc >= 2 && std::strcmp(argv[1], TRIAL_ARGUMENT) == 0)
        std::_Exit(run_trial());
}

using Outcome = std::expected<void, LogoProblem>;

constexpr int LOST = -1;  // reaped by someone else: no verdict

// The processor time `pid` has used, its threads' together; none once it is gone.
std::optional<std::chrono::milliseconds> processor_time(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos)
        return std::nullopt;
    std::istringstream fields(line.substr(line.rfind(')') + 1));  // the name may hold anything
    std::string skipped;
    for (int i = 0; i < 11; ++i)  // the state to the major faults of the children
        fields >> skipped;
    long long user = 0, system = 0;
    if (!(fields >> user >> system))
        return std::nullopt;
    return std::chrono::milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
}

// The exit status of `pid`, which is killed once over its time; none when it
// was killed or crashed.
std::optional<int> wait_within_limit(pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + CLOCK_LIMIT;
    auto pause = std::chrono::microseconds(500);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return LOST;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline ||
            processor_time(pid).value_or(std::chrono::milliseconds(0)) >= TIME_LIMIT) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return std::nullopt;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(20'000));
    }
    if (!WIFEXITED(status))
        return std::nullopt;  // killed at a bound of its own, or crashed
    return WEXITSTATUS(status);
}

// The trial's verdict, or none when no trial could be started.
std::optional<Outcome> run_in_own_process(std::span<const unsigned char> bytes) {
    tv_core::Fd input(::memfd_create("tallyvane-svg", MFD_CLOEXEC));
    if (!input.is_open() ||
        !tv_core::write_all(input.get(),
                            {reinterpret_cast<const char*>(bytes.data()), bytes.size()}) ||
        ::lseek(input.get(), 0, SEEK_SET) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = "/proc/self/exe", argument = TRIAL_ARGUMENT;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return std::nullopt;
    const std::optional<int> status = wait_within_limit(pid);
    if (status == LOST)
        return std::nullopt;
    if (status == drawn)
        return Outcome{};
    if (status == not_drawable)
        return std::unexpected(LogoProblem::not_an_image);
    return std::unexpected(LogoProblem::too_large);
}

std::string content_key(std::span<const unsigned char> bytes) {
    gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
    std::string key(hex);
    g_free(hex);
    return key;
}

}  // namespace

Outcome try_svg(std::span<const unsigned char> bytes) {
    static std::mutex mutex;
    static std::map<std::string, Outcome> verdicts;
    constexpr std::size_t KEPT = 256;  // far more logos than a run draws
    const std::string key = content_key(bytes);
    {
        std::lock_guard lock(mutex);
        if (auto found = verdicts.find(key); found != verdicts.end())
            return found->second;
    }
    const std::optional<Outcome> verdict = run_in_own_process(bytes);
    // A trial that could not start says nothing of the file: the next draw tries again.
    if (!verdict)
        return std::unexpected(LogoProblem::too_large);
    std::lock_guard lock(mutex);
    if (verdicts.size() >= KEPT)
        verdicts.clear();
    verdicts.emplace(key, *verdict);
    return *verdict;
}

}  // namespace tv_pdf::engine
