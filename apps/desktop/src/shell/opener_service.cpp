/*
 * Opens links and files with the desktop's default application and points at files in the file
 * manager over D-Bus. Launching goes through run_on_main, so a call from another thread blocks
 * until the main loop has done it. The D-Bus call runs on the caller's thread, and reveal turns to
 * launching only if that call fails.
 */
#include <gio/gio.h>

#include "tv_shell/main_thread.hpp"
#include "tv_shell/services.hpp"

namespace shell {

namespace {

using Outcome = std::expected<void, std::string>;

// Takes ownership of the error; its message is copied before it is freed.
Outcome from_error(GError* error) {
    std::string text = error ? error->message : "unknown error";
    g_clear_error(&error);
    return std::unexpected(std::move(text));
}

Outcome launch_default(const std::string& target) {
    // A link keeps its scheme; anything else is a file or folder on this computer.
    std::string uri = target;
    // "/tmp/a b" has no scheme and becomes a file URI with the space written as %20.
    if (!g_uri_peek_scheme(target.c_str())) {
        GFile* file = g_file_new_for_path(target.c_str());
        char* file_uri = g_file_get_uri(file);
        uri = file_uri;
        g_free(file_uri);
        g_object_unref(file);
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return from_error(error);
    return {};
}

Outcome show_in_file_manager(const std::filesystem::path& path) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
        return from_error(error);
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    g_object_unref(file);
    const char* uris[] = {uri, nullptr};
    // Waits at most 5000 ms for the file manager. The variant copies the strings, so uri can be
    // freed right after.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    g_free(uri);
    g_object_unref(bus);
    if (!reply)
        return from_error(error);
    g_variant_unref(reply);
    return {};
}

}  // namespace

Outcome OpenerService::open_with_default(const std::string& target) {
    return run_on_main<Outcome>([target] { return launch_default(target); });
}

Outcome OpenerService::reveal(const std::filesystem::path& path) {
    // Without a file manager that can point at the file, its folder is the next best thing.
    if (show_in_file_manager(path))
        return {};
    // A bare name such as "notes" has no parent and is opened itself. The D-Bus error is dropped;
    // the caller gets the result of this second attempt.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : path;
    return open_with_default(folder.string());
}

}  // namespace shell
