/*
 * Serves the "restart" command by starting the program's file again with the original arguments
 * and ending this process.
 */
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <glib.h>

#include "tv_shell/options.hpp"
#include "tv_shell/services.hpp"

namespace shell {

namespace {

std::string running_image() {
    // An AppImage runs from a temporary mount; the image itself is what to start again.
    std::optional<std::string> appimage;
    if (const char* value = std::getenv("APPIMAGE"))
        appimage = value;
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // An unreadable link gives an empty path, which serve reports as an error unless APPIMAGE
    // names an image.
    return image_to_restart(appimage, ec ? std::string() : exe.string());
}

}  // namespace

bool ProcessService::serve(std::string_view command, const nlohmann::json&, Respond respond) {
    if (command != "restart")
        return false;
    const std::string image = running_image();
    if (image.empty()) {
        respond(error_reply("Could not find the running program to start it again"));
        return true;
    }
    std::vector<char*> argv;
    // The file found takes the place of the old argv[0], so the loop starts at 1. The pointers
    // need image and argv_ to stay unchanged until the spawn.
    argv.push_back(const_cast<char*>(image.c_str()));
    for (std::size_t i = 1; i < argv_.size(); ++i)
        argv.push_back(argv_[i].data());
    argv.push_back(nullptr);
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                       &error)) {
        respond(error_reply(std::string("Could not restart: ") + error->message));
        g_error_free(error);
        return true;
    }
    // _Exit runs no destructors or exit handlers and need not flush stdio, so the buffers are
    // written out first. A successful restart sends no reply.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace shell
