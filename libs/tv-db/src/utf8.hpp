#pragma once

#include <string>
#include <string_view>

namespace tv_db {

// The text with every invalid UTF-8 sequence replaced by U+FFFD, one per
// maximal invalid subpart, so a stray byte never stops a row from being read.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

}  // namespace tv_db
