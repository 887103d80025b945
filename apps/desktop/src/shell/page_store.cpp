/*
 * Looks up a request path in the table of embedded page files and unpacks the Brotli data of the
 * file found.
 */
#include "tv_shell/page_store.hpp"

#include <algorithm>

#include <brotli/decode.h>
#include <fmt/format.h>

namespace shell {

const config::PageFile* find_page_file(std::span<const config::PageFile> files,
                                       std::string_view path) {
    if (path.empty() || path == "/")
        path = "/index.html";
    // The generated table is sorted by path.
    const auto it = std::ranges::lower_bound(files, path, {}, &config::PageFile::path);
    // lower_bound gives the first path not less than the wanted one, so a missing file lands on
    // its neighbour or the end.
    return it != files.end() && it->path == path ? &*it : nullptr;
}

std::expected<std::string, std::string> decompress(const config::PageFile& file) {
    std::string out(file.size, '\0');
    // Goes in as the room in out and comes back as the bytes written; data that unpacks to fewer
    // is refused too.
    std::size_t written = out.size();
    const auto result =
        BrotliDecoderDecompress(file.compressed.size(), file.compressed.data(), &written,
                                reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || written != file.size)
        return std::unexpected(fmt::format("the embedded file {} is damaged", file.path));
    return out;
}

}  // namespace shell
