/*
 * Writes and reads backup archives through the libzip function table and turns its errors into
 * AppError. A writer is opened, given its entries one by one and ended with finish(); adding only
 * registers a source, and the data is compressed and written when finish() closes the archive. A
 * reader is opened under strict checks, asked for an entry's facts by index, then streams that
 * entry's data to a callback. Both own their archive through a handle that discards it unless
 * finish() has released it.
 */
#include "tv_app/services/zip_archive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

#include "tv_app/services/zip_library.hpp"
#include "tv_core/file.hpp"
#include "tv_core/try.hpp"

namespace services {

namespace {

// One buffer of this size serves a whole entry in ZipReader::read, so memory does not grow with
// the entry.
constexpr std::size_t PIECE = 64 * 1024;

// libzip's errors as the user's texts: the system's own failures are file
// errors, everything else is the archive's.
AppError from_zip_error(zip_error_t* error) {
    // ZIP_ER_NOENT is mapped to ENOENT first, whatever system code the record holds.
    const int code = libzip().error_code_zip(error);
    if (code == ZIP_ER_NOENT)
        return AppError::from_errno(ENOENT);
    // A system error whose code is 0 would carry no reason, so it falls through to libzip's own
    // text.
    if (libzip().error_system_type(error) == ZIP_ET_SYS && libzip().error_code_system(error) != 0)
        return AppError::from_errno(libzip().error_code_system(error));
    return archive_error(libzip().error_strerror(error));
}

// For failed opens, where there is no archive to ask for an error. The text returned by
// error_strerror belongs to the record, so it is mapped, and thereby copied, before error_fini
// frees it.
AppError from_zip_code(int code) {
    zip_error_t error;
    libzip().error_init_with_code(&error, code);
    AppError mapped = from_zip_error(&error);
    libzip().error_fini(&error);
    return mapped;
}

// Used by both entry() and read(), so an encrypted entry gives the same text wherever it is
// noticed.
AppError unsupported_encryption() {
    return archive_error("unsupported Zip archive: Password required to decrypt file");
}
AppError unsupported_method() {
    return archive_error("unsupported Zip archive: Compression method not supported");
}
AppError entry_too_large() {
    return archive_error("invalid Zip archive: Entry too large");
}
AppError entry_too_short() {
    return archive_error("invalid Zip archive: Entry too short");
}

// A file read only while the archive is written, and never past the size it
// had when it was added (entries stay below the ZIP64 limit).
struct FileSource {
    // Allocated by add_file and handed to libzip as the callback's user pointer. Once the source
    // exists, the ZIP_SOURCE_FREE command deletes it.
    std::filesystem::path path;
    std::uint64_t size = 0;
    tv_core::Fd fd{};
    std::uint64_t delivered = 0;
    zip_error_t error{};
};

// The callback libzip drives to pull a file's data while the archive is closed. Failures are
// stored in src->error and signalled by -1; libzip then fetches them with ZIP_SOURCE_ERROR.
zip_int64_t file_source(void* user, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* src = static_cast<FileSource*>(user);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            src->fd = tv_core::Fd(::open(src->path.c_str(), O_RDONLY | O_CLOEXEC));
            if (!src->fd.is_open()) {
                libzip().error_set(&src->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            // Each opening starts again at the first byte, so the count must restart too;
            // otherwise a second pass would find nothing left to read.
            src->delivered = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Caps the request at what remains of the size recorded in add_file. With size 10 and
            // 8 bytes delivered, a request for 4 reads 2, and the next returns 0 as the end, even
            // if the file has grown meanwhile.
            const std::uint64_t want = std::min<std::uint64_t>(len, src->size - src->delivered);
            if (want == 0)
                return 0;
            ssize_t got;
            // A read interrupted by a signal before any data arrived is repeated rather than
            // reported as a failure.
            do {
                got = ::read(src->fd.get(), data, want);
            } while (got < 0 && errno == EINTR);
            if (got < 0) {
                libzip().error_set(&src->error, ZIP_ER_READ, errno);
                return -1;
            }
            src->delivered += static_cast<std::uint64_t>(got);
            return got;
        }
        case ZIP_SOURCE_CLOSE:
            src->fd = tv_core::Fd();
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            libzip().stat_init(st);
            st->size = src->size;
            // libzip looks only at fields whose bit is set in valid, so the size counts only with
            // this flag. The result is the number of bytes filled in.
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return libzip().error_to_data(&src->error, data, len);
        case ZIP_SOURCE_FREE:
            libzip().error_fini(&src->error);
            // src is gone after this, so nothing may touch it once libzip has sent this command.
            delete src;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list of commands ends with -1. Seeking is not among them, so libzip reads the
            // file from front to back.
            return libzip().source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ,
                                                       ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                       ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            libzip().error_set(&src->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

}  // namespace

AppError archive_error(std::string_view detail) {
    return AppError::message("Backup archive error: " + std::string(detail));
}

// Runs for every reader that ends, and for a writer whose finish() failed or was not called.
void ZipDiscard::operator()(zip* archive) const {
    libzip().discard(archive);
}

std::expected<ZipWriter, AppError> ZipWriter::open(const std::filesystem::path& path) {
    int code = 0;
    zip* archive = libzip().open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return std::unexpected(from_zip_code(code));
    return ZipWriter(archive);
}

// Sets the method, time and attributes of an entry just added; both callers have already ruled out
// a negative index. The first call that fails stops the chain, so the archive's error is that
// call's.
std::expected<void, AppError> ZipWriter::configure(std::int64_t index,
                                                   const EntryOptions& options) {
    // Unix keeps the mode in the upper 16 bits of the external attributes: octal 100644 is 0x81A4,
    // stored as 0x81A40000.
    const auto i = static_cast<zip_uint64_t>(index);
    if (libzip().set_file_compression(archive_.get(), i, ZIP_CM_DEFLATE,
                                      static_cast<zip_uint32_t>(options.level)) != 0 ||
        libzip().file_set_dostime(archive_.get(), i, options.dos_time, options.dos_date, 0) != 0 ||
        libzip().file_set_external_attributes(archive_.get(), i, 0, ZIP_OPSYS_UNIX,
                                              static_cast<zip_uint32_t>(options.unix_mode) << 16) !=
            0)
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    return {};
}

std::expected<void, AppError> ZipWriter::add_bytes(std::string_view name, std::string bytes,
                                                   const EntryOptions& options) {
    // libzip keeps only a pointer to these bytes and reads them in finish(), so they must stay put
    // until then. A list never moves its elements when it grows, which a vector would, along with
    // the characters of short strings held inside them. The final 0 below tells libzip not to free
    // them.
    const std::string& kept = buffers_.emplace_back(std::move(bytes));
    zip_source_t* source = libzip().source_buffer(archive_.get(), kept.data(), kept.size(), 0);
    if (!source)
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    // The temporary string supplies the terminating NUL that a string_view need not have. Without
    // the overwrite flag, a name already in the archive is an error.
    const zip_int64_t index =
        libzip().file_add(archive_.get(), std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // A successful file_add takes over the source; after a failure it is still ours to free.
        libzip().source_free(source);
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    }
    return configure(index, options);
}

std::expected<void, AppError> ZipWriter::add_file(std::string_view name,
                                                  const std::filesystem::path& source_path,
                                                  const EntryOptions& options) {
    const tv_core::Fd fd(::open(source_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.is_open())
        return std::unexpected(AppError::from_errno(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        return std::unexpected(AppError::from_errno(errno));
    // A file of exactly 4294967295 bytes is accepted, one byte more is refused.
    if (static_cast<std::uint64_t>(st.st_size) > MAX_ENTRY_BYTES)
        return std::unexpected(AppError::file("Large file option has not been set"));

    auto* context = new FileSource{source_path, static_cast<std::uint64_t>(st.st_size)};
    libzip().error_init(&context->error);
    zip_source_t* source = libzip().source_function(archive_.get(), file_source, context);
    if (!source) {
        // No source was made, so ZIP_SOURCE_FREE will not come and the context is released by
        // hand.
        libzip().error_fini(&context->error);
        delete context;
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    }
    const zip_int64_t index =
        libzip().file_add(archive_.get(), std::string(name).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // Freeing the source sends ZIP_SOURCE_FREE, which deletes the context; deleting it here as
        // well would free it twice.
        libzip().source_free(source);
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    }
    return configure(index, options);
}

// On failure the handle stays in archive_ and is discarded with the writer. After success archive_
// is null, so nothing more can be added.
std::expected<void, AppError> ZipWriter::finish() {
    if (libzip().close(archive_.get()) != 0)
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    // Closed and written: the handle is freed, nothing is left to discard.
    tv_core::ignore_result(archive_.release());
    return {};
}

std::expected<ZipReader, AppError> ZipReader::open(const std::filesystem::path& path) {
    int code = 0;
    // The strict open also compares every local header with the directory.
    zip* archive = libzip().open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!archive) {
        // Two entries of one name would make "the file in the archive" ambiguous.
        if (code == ZIP_ER_EXISTS)
            return std::unexpected(archive_error("invalid Zip archive: Duplicate file name"));
        if (code != ZIP_ER_NOZIP)
            return std::unexpected(from_zip_code(code));
        // "Not a zip" from the strict open is ambiguous, so the file is tried again without the
        // consistency check. If it opens now, only the headers disagreed; if it fails the same
        // way, no archive was found at all.
        int loose_code = 0;
        if (zip* loose = libzip().open(path.c_str(), ZIP_RDONLY, &loose_code)) {
            libzip().discard(loose);
            return std::unexpected(archive_error("invalid Zip archive: Invalid local file header"));
        }
        if (loose_code != ZIP_ER_NOZIP)
            return std::unexpected(from_zip_code(loose_code));
        return std::unexpected(archive_error("invalid Zip archive: Could not find EOCD"));
    }
    const zip_int64_t count = libzip().get_num_entries(archive, 0);
    // A negative count becomes 0, since the cast would turn -1 into an enormous number of entries.
    return ZipReader(archive, count < 0 ? 0 : static_cast<std::uint64_t>(count));
}

std::expected<ZipEntryInfo, AppError> ZipReader::entry(std::uint64_t index) const {
    zip_stat_t st;
    libzip().stat_init(&st);
    // ZIP_FL_ENC_RAW returns the name without converting its encoding. An index past the last
    // entry fails here.
    if (libzip().stat_index(archive_.get(), index, ZIP_FL_ENC_RAW, &st) != 0)
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return std::unexpected(unsupported_encryption());
    if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE &&
        st.comp_method != ZIP_CM_DEFLATE)
        return std::unexpected(unsupported_method());
    if (st.size > MAX_ENTRY_BYTES)
        return std::unexpected(entry_too_large());
    // The name is copied because st.name points into memory owned by the archive.
    return ZipEntryInfo{index, st.name ? std::string(st.name) : std::string(), st.size};
}

// The sink receives data before the entry is proven whole: a wrong checksum, a short entry or an
// excess shows up only later. What it was given counts only once this returns success.
std::expected<void, AppError> ZipReader::read(
    const ZipEntryInfo& entry,
    const std::function<std::expected<void, AppError>(std::span<const char>)>& sink) const {
    zip_file_t* file = libzip().fopen_index(archive_.get(), entry.index, 0);
    if (!file) {
        const int code = libzip().error_code_zip(libzip().get_error(archive_.get()));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_WRONGPASSWD)
            return std::unexpected(unsupported_encryption());
        if (code == ZIP_ER_COMPNOTSUPP)
            return std::unexpected(unsupported_method());
        return std::unexpected(from_zip_error(libzip().get_error(archive_.get())));
    }
    // Closes the entry on every return below, including a refusal by the sink.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> closer(file, libzip().fclose);
    std::vector<char> piece(PIECE);
    std::uint64_t total = 0;
    while (true) {
        const zip_int64_t got = libzip().fread(file, piece.data(), piece.size());
        if (got < 0) {
            zip_error_t* error = libzip().file_get_error(file);
            if (libzip().error_code_zip(error) == ZIP_ER_CRC)
                return std::unexpected(AppError::file("Invalid checksum"));
            if (libzip().error_system_type(error) == ZIP_ET_SYS &&
                libzip().error_code_system(error) != 0)
                return std::unexpected(AppError::from_errno(libzip().error_code_system(error)));
            return std::unexpected(AppError::file(libzip().error_strerror(error)));
        }
        if (got == 0) {
            // Data that ends before the recorded size is not the whole entry,
            // and the reader does not always check its checksum then.
            if (total < entry.size)
                return std::unexpected(entry_too_short());
            return {};
        }
        // For a recorded size of 100000, full pieces bring the total to 65536 and then 100000, and
        // the next read returns 0 and succeeds. With a recorded size of 10, a piece of 12 bytes is
        // refused before the sink sees it.
        total += static_cast<std::uint64_t>(got);
        // The recorded size is what the entry claims; inflating past it is hostile.
        if (total > entry.size)
            return std::unexpected(entry_too_large());
        auto written = sink(std::span<const char>(piece.data(), static_cast<std::size_t>(got)));
        if (!written)
            return written;
    }
}

}  // namespace services
