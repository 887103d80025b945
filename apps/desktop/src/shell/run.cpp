#include "tv_shell/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "tv_app/commands/core/settings.hpp"
#include "tv_app/commands/dispatch.hpp"
#include "tv_app/lib.hpp"
#include "tv_certs/root_certificates.hpp"
#include "tv_config/app_context.hpp"
#include "tv_shell/host.hpp"
#include "tv_shell/main_thread.hpp"
#include "tv_shell/options.hpp"
#include "tv_shell/router.hpp"
#include "tv_shell/services.hpp"
#include "tv_shell/window.hpp"

namespace {

constexpr std::size_t CONFIG_STACK = 8 * 1024 * 1024;

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(nullptr);
    // The back end's worker threads are not waited for: the process simply ends.
    std::_Exit(101);
}

struct ConfigJob {
    std::optional<std::expected<config::AppContext, std::string>> result;
};

void* build_config(void* data) {
    static_cast<ConfigJob*>(data)->result = config::build_app_context();
    return nullptr;
}

// The configuration is large; it is built on its own thread with a big stack,
// which start-up waits for at once.
config::AppContext build_context_on_big_stack() {
    ConfigJob job;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, CONFIG_STACK);
    pthread_t thread;
    const int error = pthread_create(&thread, &attr, build_config, &job);
    pthread_attr_destroy(&attr);
    if (error != 0)
        stop(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    pthread_join(thread, nullptr);
    if (!job.result || !*job.result)
        stop("the generated shell configuration failed while it was being created: " +
             (job.result ? job.result->error() : std::string("no result")));
    return std::move(**job.result);
}

// Whether the kernel offers a GPU to draw with. Without one, Mesa's GL is a software
// renderer that compiles each of the many shaders the web engine paints with through
// LLVM, on the processor the page needs.
bool has_gpu_render_node() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error))
        if (entry.path().filename().string().starts_with("renderD"))
            return true;
    return false;
}

}  // namespace

namespace lib {

void run(int argc, char** argv) {
    const shell::Options options = shell::read_options(argc, argv);
    std::optional<shell::ScriptedAnswers> script;
    if (options.dialog_script) {
        auto parsed = shell::ScriptedAnswers::parse(*options.dialog_script);
        if (!parsed)
            stop("error while running Tallyvane: " + parsed.error());
        script = std::move(*parsed);
    }
    if (options.test_authority) {
        if (auto added = tv_certs::add_test_authority_file(*options.test_authority); !added)
            stop("error while running Tallyvane: " + added.error());
    }

    const config::AppContext context = build_context_on_big_stack();
    config::Capability capability = context.capability;
    if (options.automation)
        capability.commands.push_back({"plugin:automation|emit", context.window.label, {}});

    // Without a GPU the web engine paints its layers on the processor, which costs a fraction
    // of software GL's shader work, and only composites them with GL. Set before the engine
    // starts, for its web processes too; a value the user set is kept.
    if (!has_gpu_render_node())
        setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0);
    if (!gtk_init_check(&argc, &argv))
        stop("error while running Tallyvane: cannot open the display");
    shell::init_main_thread();

    // The services in their order: dialogs, opener, restart, update.
    shell::MainWindow* window = nullptr;
    auto dialogs = std::make_unique<shell::DialogService>(
        [&window] { return window ? window->window() : nullptr; }, std::move(script));
    auto opener = std::make_unique<shell::OpenerService>();
    auto process = std::make_unique<shell::ProcessService>(options.argv);
    auto update_settings = options.test_updater
                               ? shell::updater::test_settings_from(*options.test_updater)
                               : shell::updater::settings_from(context.updater);
    if (!update_settings)
        stop("error while running Tallyvane: " + update_settings.error());
    update_settings->package = shell::updater::package_kind("/proc/self/exe");
    update_settings->release = shell::updater::os_release();
    auto updater = std::make_unique<shell::UpdaterService>(std::move(*update_settings));

    shell::EventService* events = nullptr;
    shell::PageImages page_images;
    auto host = std::make_shared<shell::ShellHost>(
        *opener, page_images, [&events](const std::string& event, const std::string& payload) {
            if (events)
                events->emit(event, payload);
        });
    shell::Router router(capability, context.window.label, commands::dispatch, host,
                         shell::post_to_main);
    auto& opener_ref = *opener;
    router.add_service(std::move(dialogs));
    router.add_service(std::move(opener));
    router.add_service(std::move(process));
    router.add_service(std::move(updater));
    shell::MainWindow main_window(context, options, router, opener_ref, page_images);
    window = &main_window;
    auto event_service = std::make_unique<shell::EventService>(
        [&main_window](long long handler, const std::string& json) {
            main_window.deliver(handler, json);
        });
    events = event_service.get();
    main_window.on_new_page([events] { events->forget_listeners(); });
    router.add_service(std::move(event_service));
    if (options.automation)
        router.add_service(std::make_unique<shell::AutomationService>(host));

    main_window.load();

    // The setup step: after the window exists, before any command is served.
    // The stored interface language reaches the web view before the page is served; a
    // language chosen later takes over there on the next start.
    const lib::SetupHost setup{
        [&host, &main_window](std::shared_ptr<state::AppState> state) {
            main_window.use_interface_language(commands::core::interface_language(*state));
            host->set_state(std::move(state));
        },
        host, std::nullopt};
    if (auto done = lib::setup_app(setup); !done)
        stop(lib::setup_failure_line(done.error()));
    router.start_serving();

    gtk_main();
    lib::shutdown();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace lib
