#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace tv_core {

// True when the text is one of the words, compared byte for byte.
[[nodiscard]] constexpr bool one_of(std::span<const std::string_view> words,
                                    std::string_view text) {
    return std::ranges::find(words, text) != words.end();
}

}  // namespace tv_core
