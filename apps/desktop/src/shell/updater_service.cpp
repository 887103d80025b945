/*
 * Answers the page's two update commands, each on a detached worker thread whose reply is posted
 * back to the main loop. A check that finds a newer release stores it under a fresh rid and gives
 * the page that rid; an install looks the release up by it, so a check has to come first. The
 * workers hold their own copies of the settings and of the handles to the map and its mutex, and
 * do not touch the service object.
 */
#include <cstdlib>
#include <thread>

#include "tv_identity/identity.hpp"
#include "tv_shell/main_thread.hpp"
#include "tv_shell/services.hpp"

namespace shell {

namespace {

// The work runs on its own thread; the answer goes back to the main loop.
void answer_later(Respond respond, std::function<commands::Reply()> work) {
    std::thread([respond = std::move(respond), work = std::move(work)]() mutable {
        commands::Reply reply = work();
        post_to_main([respond = std::move(respond), reply = std::move(reply)]() mutable {
            respond(std::move(reply));
        });
    }).detach();
}

}  // namespace

bool UpdaterService::serve(std::string_view command, const nlohmann::json& args, Respond respond) {
    if (command == "check") {
        const std::int64_t rid = next_rid_++;
        answer_later(std::move(respond), [settings = settings_, pending = pending_, mutex = mutex_,
                                          rid] {
            auto found = updater::check(settings, identity::VERSION, updater::http_fetch(settings));
            if (!found)
                return error_reply(found.error());
            if (!*found)
                return ok_reply(nullptr);
            // The page's object is built before the release is moved into the map, which empties
            // it. The entry stays there after an install, so a failed one can be tried again with
            // the same rid.
            const nlohmann::json update = updater::update_object(**found, rid);
            std::lock_guard lock(*mutex);
            pending->emplace(rid, std::move(**found));
            return ok_reply(update);
        });
        return true;
    }
    if (command == "download_and_install") {
        // A missing or non-integer rid becomes -1 here instead of making the JSON read throw.
        const auto rid = args.is_object() && args.contains("rid") && args["rid"].is_number_integer()
                             ? args["rid"].get<std::int64_t>()
                             : std::int64_t{-1};
        answer_later(
            std::move(respond), [settings = settings_, pending = pending_, mutex = mutex_, rid] {
                std::optional<updater::Release> release;
                {
                    // Held just for the copy, so a long download does not keep a check from
                    // storing its result.
                    std::lock_guard lock(*mutex);
                    if (auto it = pending->find(rid); it != pending->end())
                        release = it->second;
                }
                if (!release)
                    return error_reply("The update is no longer available; check again");
                auto installed =
                    updater::download_and_install(*release, settings, updater::http_fetch(settings),
                                                  updater::running_image(settings));
                if (!installed)
                    return error_reply(installed.error());
                return ok_reply(nullptr);
            });
        return true;
    }
    return false;
}

}  // namespace shell
