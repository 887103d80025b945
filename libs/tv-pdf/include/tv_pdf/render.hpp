#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tv_pdf/theme.hpp"

namespace tv_pdf {

struct PdfError {
    enum class Kind { Template, Export };
    Kind kind;
    std::string message;
};

using Bytes = std::vector<std::uint8_t>;

// A laid-out document: its pages, ready to be drawn. Drawing needs no lock.
class CompiledDocument {
  public:
    struct Impl;
    explicit CompiledDocument(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}

    std::size_t page_count() const;
    // Page size in points.
    double page_width(std::size_t page) const;
    double page_height(std::size_t page) const;
    // The page's text runs in drawing order, one per line of the result.
    std::string page_text(std::size_t page) const;

    const Impl& impl() const { return *impl_; }

  private:
    std::shared_ptr<const Impl> impl_;
};

// Held by every compile, one at a time in the process; export and drawing run outside it.
std::mutex& RENDER_LOCK();

// The theme is sanitised on a copy; an empty logo counts as none.
[[nodiscard]] std::expected<CompiledDocument, PdfError> compile_document(
    const nlohmann::json& data, const ThemeConfig& config, std::span<const std::uint8_t> logo);

[[nodiscard]] std::expected<Bytes, PdfError> render_pdf(const nlohmann::json& data,
                                                        const ThemeConfig& config,
                                                        std::span<const std::uint8_t> logo);

// One page of a compiled document as a PNG file, `scale` pixels per point, on
// white. Takes no lock: the pages of one document may be drawn at once.
[[nodiscard]] std::expected<Bytes, PdfError> render_png_page(const CompiledDocument& doc,
                                                             std::size_t page, float scale);

// The first `max_pages` pages as PNG files, `scale` pixels per point, on white.
[[nodiscard]] std::expected<std::vector<Bytes>, PdfError> render_png_pages(
    const nlohmann::json& data, const ThemeConfig& config, std::span<const std::uint8_t> logo,
    unsigned max_pages, float scale);

}  // namespace tv_pdf
