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
#include <malloc.h>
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
#include <cstdint>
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
// refuse it. The clock is only a backstop, at which the trial says nothing of
// the file: a trial that gets no processor time for four times that is stopped
// or starved, and none is waited for longer than forty times it, however
// slowly a loaded machine lets it draw. The memory is what the trial holds of its
// own (resident, not shared with a file): what it reserves, such as a
// thread's arena, costs nothing until it is used. A build with the address
// sanitizer runs several times slower and its shadow memory is its own too:
// there only the time is bounded.
constexpr std::uint64_t MEMORY_LIMIT = std::uint64_t{512} << 20;
constexpr auto TIME_LIMIT = std::chrono::milliseconds(ADDRESS_SANITIZER ? 6000 : 1500);
constexpr auto STALL_LIMIT = 4 * TIME_LIMIT;
constexpr auto CLOCK_LIMIT = 40 * TIME_LIMIT;

// The largest a logo is drawn: 40 mm high in a preview of 1.6 pixels a point,
// and no wider than a page there.
constexpr double PREVIEW_SCALE = 1.6;
constexpr double DRAWN_HEIGHT = 40 / 25.4 * 72 * PREVIEW_SCALE;
constexpr double PAGE_WIDTH = 1000;

// The trial's own answers, as its exit status.
enum Verdict : int { drawn = 0, orphaned = 2, not_drawable = 3, over_bounds = 4 };

cairo_status_t discard(void*, const unsigned char*, unsigned int) {
    return CAIRO_STATUS_SUCCESS;
}

// The trial is the same on every machine: librsvg's filters would start one
// worker a hardware thread and glibc give each its own arena, so that a
// logo's cost, and whether its threads could start at all, depended on the
// cores. Set before any of them starts.
void fix_threads() {
    ::setenv("RAYON_NUM_THREADS", "1", 1);
    ::mallopt(M_ARENA_MAX, 1);
}

// `parent` is the program that waits for the verdict; one gone before the
// death signal was set would never send it.
bool bound_this_process(const char* parent) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent != nullptr && std::to_string(::getppid()) != parent)
        return false;
    // A crash hands no crash collector a core holding the logo.
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    const auto seconds =
        static_cast<rlim_t>(std::chrono::ceil<std::chrono::seconds>(TIME_LIMIT).count());
    const rlimit cpu{seconds, seconds + 1};  // in case the waiting program is gone
    ::setrlimit(RLIMIT_CPU, &cpu);
    fix_threads();
    return true;
}

bool drew(cairo_t* cr) {
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    return ok;
}

// Draws the SVG held in the standard input at its largest, into a preview's
// pixels and into a PDF's page.
int run_trial(const char* parent) {
    if (!bound_this_process(parent))
        return orphaned;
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
        return picture.error() == LogoProblem::not_an_image ? not_drawable : over_bounds;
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

// Answered before main: nothing of the program has started yet. The second
// argument, when given, is the waiting program's process id.
__attribute__((constructor)) void serve_trial(int argc, char** argv, char**) {
    if (argc >= 2 && std::strcmp(argv[1], TRIAL_ARGUMENT) == 0)
        std::_Exit(run_trial(argc >= 3 ? argv[2] : nullptr));
}

using Outcome = std::expected<void, LogoProblem>;

// What the program sees of a running trial in /proc.
struct Usage {
    std::chrono::milliseconds processor{0};  // its threads' together
    std::uint64_t own_memory = 0;            // resident and not shared with a file
};

// None once the trial is gone.
std::optional<Usage> usage_of(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream stat(folder + "/stat");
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
    Usage usage;
    usage.processor = std::chrono::milliseconds((user + system) * 1000 / ::sysconf(_SC_CLK_TCK));
    std::ifstream statm(folder + "/statm");
    std::uint64_t size = 0, resident = 0, shared = 0;
    if (statm >> size >> resident >> shared && resident > shared)
        usage.own_memory =
            (resident - shared) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return usage;
}

// How a trial ended: its own verdict, or none when something else ended it (a
// kill from outside, the clock's backstop while it was stopped or starved, a
// wait that someone else reaped).
std::optional<Outcome> verdict_of(int status) {
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case drawn:
                return Outcome{};
            case not_drawable:
                return std::unexpected(LogoProblem::not_an_image);
            case over_bounds:
                return std::unexpected(LogoProblem::too_costly);
            default:
                return std::nullopt;
        }
    }
    if (!WIFSIGNALED(status))
        return std::nullopt;
    switch (WTERMSIG(status)) {
        case SIGXCPU:  // its own processor bound
            return std::unexpected(LogoProblem::too_costly);
        case SIGSEGV:
        case SIGBUS:
        case SIGILL:
        case SIGFPE:
        case SIGABRT:
        case SIGTRAP:
        case SIGSYS:  // the decoders failed on the file
            return std::unexpected(LogoProblem::not_an_image);
        default:
            return std::nullopt;
    }
}

void kill_and_reap(pid_t pid) {
    ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The verdict of the trial `pid`, which is killed once over its bounds.
std::optional<Outcome> wait_within_limit(pid_t pid) {
    const auto started = std::chrono::steady_clock::now();
    const auto deadline = started + CLOCK_LIMIT;
    auto last_progress = started;
    std::chrono::milliseconds processor{0};
    auto pause = std::chrono::microseconds(500);
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return verdict_of(status);
        if (done < 0 && errno != EINTR)
            return std::nullopt;
        const auto now = std::chrono::steady_clock::now();
        const Usage usage = usage_of(pid).value_or(Usage{});
        if (usage.processor > processor) {
            processor = usage.processor;
            last_progress = now;
        }
        if (now >= deadline || now - last_progress >= STALL_LIMIT) {
            kill_and_reap(pid);
            return std::nullopt;
        }
        if (usage.processor >= TIME_LIMIT ||
            (!ADDRESS_SANITIZER && usage.own_memory > MEMORY_LIMIT)) {
            kill_and_reap(pid);
            return std::unexpected(LogoProblem::too_costly);
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(20'000));
    }
}

// The trial's verdict, or none when it gave none.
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
    // Nothing else of the program's: descriptors opened without CLOEXEC by a library too.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = "/proc/self/exe", argument = TRIAL_ARGUMENT;
    std::string parent = std::to_string(::getpid());
    char* argv[] = {program.data(), argument.data(), parent.data(), nullptr};
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        return std::nullopt;
    return wait_within_limit(pid);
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
    // A trial that gave no verdict says nothing of the file: the next use tries again.
    if (!verdict)
        return std::unexpected(LogoProblem::not_checked);
    std::lock_guard lock(mutex);
    if (verdicts.size() >= KEPT)
        verdicts.clear();
    verdicts.emplace(key, *verdict);
    return *verdict;
}

}  // namespace tv_pdf::engine
