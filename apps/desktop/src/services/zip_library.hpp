#pragma once

// libzip, loaded the first time an archive is written or read: it brings
// libcrypto and bzip2 along, which a command that makes no backup should not
// load at start.
#include <zip.h>

namespace services {

// The libzip functions the archives call. Without the library no archive
// opens (ZIP_ER_INTERNAL), while an error record, which can be made before
// any archive, still works; the rest is reached only through an archive.
struct ZipFunctions {
    decltype(&::zip_open) open;
    decltype(&::zip_close) close;
    decltype(&::zip_discard) discard;
    decltype(&::zip_get_error) get_error;
    decltype(&::zip_get_num_entries) get_num_entries;
    decltype(&::zip_error_init) error_init;
    decltype(&::zip_error_init_with_code) error_init_with_code;
    decltype(&::zip_error_fini) error_fini;
    decltype(&::zip_error_set) error_set;
    decltype(&::zip_error_strerror) error_strerror;
    decltype(&::zip_error_code_zip) error_code_zip;
    decltype(&::zip_error_code_system) error_code_system;
    decltype(&::zip_error_system_type) error_system_type;
    decltype(&::zip_error_to_data) error_to_data;
    decltype(&::zip_file_add) file_add;
    decltype(&::zip_file_get_error) file_get_error;
    decltype(&::zip_file_set_dostime) file_set_dostime;
    decltype(&::zip_file_set_external_attributes) file_set_external_attributes;
    decltype(&::zip_set_file_compression) set_file_compression;
    decltype(&::zip_fopen_index) fopen_index;
    decltype(&::zip_fread) fread;
    decltype(&::zip_fclose) fclose;
    decltype(&::zip_stat_init) stat_init;
    decltype(&::zip_stat_index) stat_index;
    decltype(&::zip_source_buffer) source_buffer;
    decltype(&::zip_source_function) source_function;
    decltype(&::zip_source_free) source_free;
    decltype(&::zip_source_make_command_bitmap) source_make_command_bitmap;
};

// Loads libzip on the first call.
[[nodiscard]] const ZipFunctions& libzip();

}  // namespace services
