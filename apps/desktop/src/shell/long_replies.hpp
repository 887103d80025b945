#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace shell {

// Replies of many megabytes (the long lists) do not travel as one script value: the web
// engine converts, copies and hands over such a text at a few megabytes a second. The
// page is answered with a number instead and fetches the reply, once, from the page's own
// scheme at PREFIX followed by that number, compressed (zlib format, which the page's
// DecompressionStream("deflate") reads), so that it crosses in a tenth of the pieces.
// The text kept is the reply's JSON in ASCII, every other character as its \u escape:
// the page reads the same values, and decodes a byte a character several times faster
// than UTF-8. Main thread only.
class LongReplies {
  public:
    // Replies from this many bytes on take the long road.
    static constexpr std::size_t FROM_BYTES = 64 * 1024;
    static constexpr std::string_view PREFIX = "/reply/";

    // The number the page fetches the compressed text by; none for a short text (or one
    // that could not be compressed), which goes the usual way.
    [[nodiscard]] std::optional<std::uint64_t> keep(std::string_view text);
    // The compressed text kept under the request path, handed out once.
    [[nodiscard]] std::optional<std::string> take(std::string_view path);
    // A new page never fetches what the old one was answered.
    void clear() { kept_.clear(); }

  private:
    std::unordered_map<std::uint64_t, std::string> kept_;
    std::uint64_t next_ = 1;
};

}  // namespace shell
