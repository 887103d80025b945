#pragma once

#include <cstdint>

namespace embedded {
// bridge.js, NUL-terminated; generated at build time.
extern const std::uint8_t bridge_script[];
}  // namespace embedded

namespace shell {
inline const char* const BRIDGE_SCRIPT = reinterpret_cast<const char*>(embedded::bridge_script);
}  // namespace shell
