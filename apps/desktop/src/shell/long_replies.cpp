#include "tv_shell/long_replies.hpp"

#include <charconv>

#include <zlib.h>

namespace shell {

namespace {

// The fastest level: a list of rows shrinks about ten times at it, in a few milliseconds
// a megabyte.
constexpr int LEVEL = 1;

std::optional<std::string> compressed(std::string_view text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                  LEVEL) != Z_OK)
        return std::nullopt;
    out.resize(size);
    return out;
}

}  // namespace

std::optional<std::uint64_t> LongReplies::keep(std::string_view text) {
    if (text.size() < FROM_BYTES)
        return std::nullopt;
    auto bytes = compressed(text);
    if (!bytes)
        return std::nullopt;
    const std::uint64_t number = next_++;
    kept_.emplace(number, std::move(*bytes));
    return number;
}

std::optional<std::string> LongReplies::take(std::string_view path) {
    if (!path.starts_with(PREFIX))
        return std::nullopt;
    const std::string_view digits = path.substr(PREFIX.size());
    std::uint64_t number = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failure != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    auto found = kept_.find(number);
    if (found == kept_.end())
        return std::nullopt;
    std::string bytes = std::move(found->second);
    kept_.erase(found);
    return bytes;
}

}  // namespace shell
