// libzip, loaded the first time an archive is written or read: it brings
// libcrypto and bzip2 along, which a command that makes no backup should not
// load at start. Each function forwards to libzip's own.
#include <zip.h>

#include <cstdarg>

#include "tv_core/shared_library.hpp"

namespace {

tv_core::SharedLibrary& zip_library() {
    static tv_core::SharedLibrary library(TV_LIBZIP_SONAME);
    return library;
}

#define TV_ZIP_FORWARD(name) \
    static auto* const real = zip_library().function<decltype(::name)>(#name)

}  // namespace

extern "C" {

zip_t* zip_open(const char* path, int flags, int* errorp) {
    TV_ZIP_FORWARD(zip_open);
    if (real == nullptr) {
        if (errorp != nullptr)
            *errorp = ZIP_ER_INTERNAL;
        return nullptr;
    }
    return real(path, flags, errorp);
}

// An error record can be made before any archive is opened.
void zip_error_init(zip_error_t* error) {
    TV_ZIP_FORWARD(zip_error_init);
    if (real != nullptr)
        real(error);
    else
        *error = zip_error_t{ZIP_ER_INTERNAL, 0, nullptr};
}

void zip_error_init_with_code(zip_error_t* error, int code) {
    TV_ZIP_FORWARD(zip_error_init_with_code);
    if (real != nullptr)
        real(error, code);
    else
        *error = zip_error_t{ZIP_ER_INTERNAL, 0, nullptr};
}

void zip_error_fini(zip_error_t* error) {
    TV_ZIP_FORWARD(zip_error_fini);
    if (real != nullptr)
        real(error);
}

void zip_error_set(zip_error_t* error, int zip_code, int system_code) {
    TV_ZIP_FORWARD(zip_error_set);
    if (real != nullptr)
        real(error, zip_code, system_code);
}

const char* zip_error_strerror(zip_error_t* error) {
    TV_ZIP_FORWARD(zip_error_strerror);
    return real != nullptr ? real(error) : "libzip could not be loaded";
}

int zip_error_code_zip(const zip_error_t* error) {
    TV_ZIP_FORWARD(zip_error_code_zip);
    return real != nullptr ? real(error) : error->zip_err;
}

int zip_error_code_system(const zip_error_t* error) {
    TV_ZIP_FORWARD(zip_error_code_system);
    return real != nullptr ? real(error) : error->sys_err;
}

int zip_error_system_type(const zip_error_t* error) {
    TV_ZIP_FORWARD(zip_error_system_type);
    return real != nullptr ? real(error) : ZIP_ET_NONE;
}

zip_int64_t zip_error_to_data(const zip_error_t* error, void* data, zip_uint64_t length) {
    TV_ZIP_FORWARD(zip_error_to_data);
    return real != nullptr ? real(error, data, length) : -1;
}

void zip_stat_init(zip_stat_t* st) {
    TV_ZIP_FORWARD(zip_stat_init);
    if (real != nullptr)
        real(st);
    else
        *st = zip_stat_t{};
}

// As libzip makes it: one bit per command, the list ended by a negative one.
zip_int64_t zip_source_make_command_bitmap(zip_source_cmd_t first, ...) {
    zip_int64_t bitmap = ZIP_SOURCE_MAKE_COMMAND_BITMASK(first);
    va_list args;
    va_start(args, first);
    for (int cmd = va_arg(args, int); cmd >= 0; cmd = va_arg(args, int))
        bitmap |= ZIP_SOURCE_MAKE_COMMAND_BITMASK(cmd);
    va_end(args);
    return bitmap;
}

// An archive exists only once the library is loaded: these cannot be reached without it.
int zip_close(zip_t* archive) {
    TV_ZIP_FORWARD(zip_close);
    return real(archive);
}

void zip_discard(zip_t* archive) {
    TV_ZIP_FORWARD(zip_discard);
    real(archive);
}

zip_error_t* zip_get_error(zip_t* archive) {
    TV_ZIP_FORWARD(zip_get_error);
    return real(archive);
}

zip_int64_t zip_get_num_entries(zip_t* archive, zip_flags_t flags) {
    TV_ZIP_FORWARD(zip_get_num_entries);
    return real(archive, flags);
}

zip_int64_t zip_file_add(zip_t* archive, const char* name, zip_source_t* source,
                         zip_flags_t flags) {
    TV_ZIP_FORWARD(zip_file_add);
    return real(archive, name, source, flags);
}

zip_error_t* zip_file_get_error(zip_file_t* file) {
    TV_ZIP_FORWARD(zip_file_get_error);
    return real(file);
}

int zip_file_set_dostime(zip_t* archive, zip_uint64_t index, zip_uint16_t time, zip_uint16_t date,
                         zip_flags_t flags) {
    TV_ZIP_FORWARD(zip_file_set_dostime);
    return real(archive, index, time, date, flags);
}

int zip_file_set_external_attributes(zip_t* archive, zip_uint64_t index, zip_flags_t flags,
                                     zip_uint8_t opsys, zip_uint32_t attributes) {
    TV_ZIP_FORWARD(zip_file_set_external_attributes);
    return real(archive, index, flags, opsys, attributes);
}

zip_file_t* zip_fopen_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    TV_ZIP_FORWARD(zip_fopen_index);
    return real(archive, index, flags);
}

int zip_fclose(zip_file_t* file) {
    TV_ZIP_FORWARD(zip_fclose);
    return real(file);
}

zip_int64_t zip_fread(zip_file_t* file, void* buffer, zip_uint64_t length) {
    TV_ZIP_FORWARD(zip_fread);
    return real(file, buffer, length);
}

int zip_set_file_compression(zip_t* archive, zip_uint64_t index, zip_int32_t method,
                             zip_uint32_t level) {
    TV_ZIP_FORWARD(zip_set_file_compression);
    return real(archive, index, method, level);
}

zip_source_t* zip_source_buffer(zip_t* archive, const void* data, zip_uint64_t length,
                                int free_when_done) {
    TV_ZIP_FORWARD(zip_source_buffer);
    return real(archive, data, length, free_when_done);
}

zip_source_t* zip_source_function(zip_t* archive, zip_source_callback callback, void* userdata) {
    TV_ZIP_FORWARD(zip_source_function);
    return real(archive, callback, userdata);
}

void zip_source_free(zip_source_t* source) {
    TV_ZIP_FORWARD(zip_source_free);
    if (real != nullptr)
        real(source);
}

int zip_stat_index(zip_t* archive, zip_uint64_t index, zip_flags_t flags, zip_stat_t* st) {
    TV_ZIP_FORWARD(zip_stat_index);
    return real(archive, index, flags, st);
}

}  // extern "C"
