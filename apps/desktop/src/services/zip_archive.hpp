#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "tv_app/app_error.hpp"

struct zip;

namespace services {

// How every entry of a backup archive is written: deflate at level 6, the ZIP
// epoch as its time and a Unix regular file of mode 644, whatever the source.
struct EntryOptions {
    int level = 6;
    std::uint16_t dos_time = 0x0000;
    std::uint16_t dos_date = 0x0021;
    std::uint32_t unix_mode = 0100644;
};

// Discards an archive that was not written out.
struct ZipDiscard {
    void operator()(zip* archive) const;
};
using ZipHandle = std::unique_ptr<zip, ZipDiscard>;

// Entries stay ordinary (not ZIP64) entries.
inline constexpr std::uint64_t MAX_ENTRY_BYTES = 0xFFFFFFFFu;

// Writes one archive. Entries are added in order and written by finish(),
// which reads each file then in bounded pieces, so memory stays small however
// large the files are.
class ZipWriter {
  public:
    // `path` names an empty file the caller has just created.
    [[nodiscard]] static std::expected<ZipWriter, AppError> open(const std::filesystem::path& path);

    [[nodiscard]] std::expected<void, AppError> add_bytes(std::string_view name, std::string bytes,
                                                          const EntryOptions& options);
    // The file is opened now, to report a file that cannot be read at once,
    // and read again when the archive is written.
    [[nodiscard]] std::expected<void, AppError> add_file(std::string_view name,
                                                         const std::filesystem::path& source,
                                                         const EntryOptions& options);
    [[nodiscard]] std::expected<void, AppError> finish();

  private:
    explicit ZipWriter(zip* archive) : archive_(archive) {}
    [[nodiscard]] std::expected<void, AppError> configure(std::int64_t index,
                                                          const EntryOptions& options);

    ZipHandle archive_;
    std::list<std::string> buffers_;
};

// One entry as the reader found it in the central directory.
struct ZipEntryInfo {
    std::uint64_t index = 0;
    // The name's bytes as stored.
    std::string name;
    std::uint64_t size = 0;
};

// Reads an archive that comes from outside: only stored and deflated entries
// without encryption, each checked against its recorded size and CRC-32.
class ZipReader {
  public:
    [[nodiscard]] static std::expected<ZipReader, AppError> open(const std::filesystem::path& path);

    [[nodiscard]] std::uint64_t size() const { return count_; }
    // Refuses an encrypted entry or one of another compression method.
    [[nodiscard]] std::expected<ZipEntryInfo, AppError> entry(std::uint64_t index) const;
    // Streams the entry's data to `sink` in pieces of at most 64 KiB.
    [[nodiscard]] std::expected<void, AppError> read(
        const ZipEntryInfo& entry,
        const std::function<std::expected<void, AppError>(std::span<const char>)>& sink) const;

  private:
    ZipReader(zip* archive, std::uint64_t count) : archive_(archive), count_(count) {}
    ZipHandle archive_;
    std::uint64_t count_ = 0;
};

// "Backup archive error: {detail}".
[[nodiscard]] AppError archive_error(std::string_view detail);

}  // namespace services
