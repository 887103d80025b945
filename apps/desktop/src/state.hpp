#pragma once

#include <filesystem>

#include "tv_db/shared_connection.hpp"

namespace state {

// What every command shares: registered once at start-up and never replaced.
struct AppState {
    // Exactly as chosen at start-up: a relative folder stays relative.
    std::filesystem::path data_dir;
    // The one connection of the process; every use holds its lock.
    tv_db::SharedConnection db;
};

}  // namespace state
