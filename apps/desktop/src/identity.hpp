#pragma once

#include <string_view>

// The program's identity, shared by start-up, the window, bootstrap, the
// secret store and the updater.
namespace identity {

inline constexpr std::string_view kProductName = "Tallyvane";
inline constexpr std::string_view kVersion = "1.0.1";
inline constexpr std::string_view kDescription =
    "Tallyvane — offline invoicing for small businesses";
inline constexpr std::string_view kPackageName = "tallyvane";
// Names the per-user data folder and the secret-store service; never change it.
inline constexpr std::string_view kAppIdentifier = "app.tallyvane.desktop";

}  // namespace identity
