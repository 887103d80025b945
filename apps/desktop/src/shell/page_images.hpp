#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The page images of previews the back end drew, which the page loads from its own
// scheme at PREFIX, the render's number, a slash and the page's number from 1. Served
// as they are, they need no Base64, no JSON and no long reply, and the web engine
// decodes each as it comes, so the first page shows before the others are in. Only what
// was kept is served: a path is two plain numbers or nothing. Any thread.
class PageImages {
  public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr std::string_view PREFIX = "/preview/";
    // The oldest renders go while the kept ones hold more; the newest always stays. Far
    // more than the page keeps on screen, so a list it has cached still loads.
    static constexpr std::size_t KEEP_BYTES = std::size_t{96} << 20;

    explicit PageImages(std::size_t keep_bytes = KEEP_BYTES) : keep_bytes_(keep_bytes) {}

    // The paths of the pages, in order. The same pages as a kept render keep its paths,
    // so a preview drawn again is not loaded again.
    [[nodiscard]] std::vector<std::string> keep(std::vector<Bytes> pages);
    // The PNG file kept under the request path.
    [[nodiscard]] std::optional<std::string> find(std::string_view path) const;
    // A new page has no paths of the old one.
    void clear();

  private:
    struct Render {
        std::uint64_t number;
        std::vector<Bytes> pages;
        std::size_t bytes;
    };
    [[nodiscard]] static std::vector<std::string> paths(const Render& render);

    const std::size_t keep_bytes_;
    mutable std::mutex mutex_;
    std::deque<Render> renders_;  // oldest first
    std::size_t bytes_ = 0;
    std::uint64_t next_ = 1;
};

}  // namespace shell
