/*
 * Keeps the page images of recent previews in memory and serves them by request path. keep stores
 * a render, or recognises one it still has, and hands out its paths; find turns such a path back
 * into bytes. paths writes the format that find parses, so the two have to change together. One
 * mutex guards the state that keep, find and clear share.
 */
#include "tv_shell/page_images.hpp"

#include <algorithm>
#include <charconv>

namespace shell {

namespace {

// A whole number of digits alone, without a leading zero, so that one image has one path.
std::optional<std::uint64_t> plain_number(std::string_view digits) {
    // Refuses "0" as well as "07", which suits numbers that start at 1. from_chars takes no sign
    // here and fails on a number beyond 64 bits.
    if (digits.empty() || digits.front() == '0')
        return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, failure] =
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (failure != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

}  // namespace

std::vector<std::string> PageImages::paths(const Render& render) {
    std::vector<std::string> out;
    out.reserve(render.pages.size());
    for (std::size_t page = 1; page <= render.pages.size(); ++page)
        out.push_back(std::string(PREFIX) + std::to_string(render.number) + "/" +
                      std::to_string(page));
    return out;
}

std::vector<std::string> PageImages::keep(std::vector<Bytes> pages) {
    std::lock_guard lock(mutex_);
    const auto same = std::ranges::find(renders_, pages, &Render::pages);
    // Moved to the back as the newest, so that it is dropped last; bytes_ stays the same.
    if (same != renders_.end()) {
        Render render = std::move(*same);
        renders_.erase(same);
        renders_.push_back(std::move(render));
        return paths(renders_.back());
    }
    std::size_t bytes = 0;
    for (const Bytes& page : pages)
        bytes += page.size();
    renders_.push_back(Render{next_++, std::move(pages), bytes});
    bytes_ += bytes;
    // With a limit of 10, a render of 6 after another of 6 makes 12, so the older one goes.
    while (bytes_ > keep_bytes_ && renders_.size() > 1) {
        bytes_ -= renders_.front().bytes;
        renders_.pop_front();
    }
    return paths(renders_.back());
}

std::optional<std::string> PageImages::find(std::string_view path) const {
    if (!path.starts_with(PREFIX))
        return std::nullopt;
    path.remove_prefix(PREFIX.size());
    const std::size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto number = plain_number(path.substr(0, slash));
    const auto page = plain_number(path.substr(slash + 1));
    if (!number || !page)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    const auto render = std::ranges::find(renders_, *number, &Render::number);
    if (render == renders_.end() || *page > render->pages.size())
        return std::nullopt;
    // Page 2 is at index 1; plain_number has ruled out 0. The bytes are copied under the lock,
    // since a later keep may drop the render.
    const Bytes& bytes = render->pages[*page - 1];
    return std::string(bytes.begin(), bytes.end());
}

void PageImages::clear() {
    std::lock_guard lock(mutex_);
    renders_.clear();
    // next_ runs on, so a path from before the clear never names a later render.
    bytes_ = 0;
}

}  // namespace shell
