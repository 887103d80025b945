/*
 * Builds the table of libzip functions that the archive code calls, looking each one up in a
 * library loaded at run time. Functions that can be reached before an archive is open carry a
 * replacement for when the library is absent. These replacements work together: the failed open
 * yields a code, the code becomes an error record, and the record yields a readable text.
 */
#include "tv_app/services/zip_library.hpp"

#include "tv_core/shared_library.hpp"

namespace services {

namespace {

// An error record made without the library says so.
void no_error_record(zip_error_t* error) {
    *error = zip_error_t{ZIP_ER_INTERNAL, 0, nullptr};
}

}  // namespace

// The table is built once, by whichever thread calls first, while other threads wait for it. The
// outcome is kept for the life of the process, so a failed load is not tried again.
const ZipFunctions& libzip() {
    static const ZipFunctions functions = [] {
        tv_core::SharedLibrary zip(TV_LIBZIP_SONAME);
        // The designated initializers must follow the order of the fields in ZipFunctions. A third
        // argument is the replacement and must match the real function's signature; a function
        // given none must be called only with an open archive or something obtained from one.
        return ZipFunctions{
            .open = TV_SHARED_FUNCTION(zip, zip_open,
                                       [](const char*, int, int* errorp) -> zip_t* {
                                           // The caller passes this code to error_init_with_code,
                                           // whose replacement records ZIP_ER_INTERNAL as well.
                                           // The system type is then ZIP_ET_NONE, so the user
                                           // reads "Backup archive error: libzip could not be
                                           // loaded".
                                           if (errorp != nullptr)
                                               *errorp = ZIP_ER_INTERNAL;
                                           // A null archive makes ZipWriter::open and
                                           // ZipReader::open return early, before they reach a
                                           // function that has no replacement.
                                           return nullptr;
                                       }),
            .close = TV_SHARED_FUNCTION(zip, zip_close),
            .discard = TV_SHARED_FUNCTION(zip, zip_discard),
            .get_error = TV_SHARED_FUNCTION(zip, zip_get_error),
            .get_num_entries = TV_SHARED_FUNCTION(zip, zip_get_num_entries),
            .error_init = TV_SHARED_FUNCTION(zip, zip_error_init,
                                             [](zip_error_t* error) { no_error_record(error); }),
            .error_init_with_code =
                TV_SHARED_FUNCTION(zip, zip_error_init_with_code,
                                   [](zip_error_t* error, int) { no_error_record(error); }),
            .error_fini = TV_SHARED_FUNCTION(zip, zip_error_fini, [](zip_error_t*) {}),
            .error_set = TV_SHARED_FUNCTION(zip, zip_error_set, [](zip_error_t*, int, int) {}),
            .error_strerror = TV_SHARED_FUNCTION(
                zip, zip_error_strerror, [](zip_error_t*) { return "libzip could not be loaded"; }),
            .error_code_zip = TV_SHARED_FUNCTION(
                zip, zip_error_code_zip, [](const zip_error_t* error) { return error->zip_err; }),
            .error_code_system =
                TV_SHARED_FUNCTION(zip, zip_error_code_system,
                                   [](const zip_error_t* error) { return error->sys_err; }),
            .error_system_type = TV_SHARED_FUNCTION(zip, zip_error_system_type,
                                                    [](const zip_error_t*) { return ZIP_ET_NONE; }),
            .error_to_data = TV_SHARED_FUNCTION(
                zip, zip_error_to_data,
                [](const zip_error_t*, void*, zip_uint64_t) -> zip_int64_t { return -1; }),
            .file_add = TV_SHARED_FUNCTION(zip, zip_file_add),
            .file_get_error = TV_SHARED_FUNCTION(zip, zip_file_get_error),
            .file_set_dostime = TV_SHARED_FUNCTION(zip, zip_file_set_dostime),
            .file_set_external_attributes =
                TV_SHARED_FUNCTION(zip, zip_file_set_external_attributes),
            .set_file_compression = TV_SHARED_FUNCTION(zip, zip_set_file_compression),
            .fopen_index = TV_SHARED_FUNCTION(zip, zip_fopen_index),
            .fread = TV_SHARED_FUNCTION(zip, zip_fread),
            .fclose = TV_SHARED_FUNCTION(zip, zip_fclose),
            .stat_init =
                TV_SHARED_FUNCTION(zip, zip_stat_init, [](zip_stat_t* st) { *st = zip_stat_t{}; }),
            .stat_index = TV_SHARED_FUNCTION(zip, zip_stat_index),
            .source_buffer = TV_SHARED_FUNCTION(zip, zip_source_buffer),
            .source_function = TV_SHARED_FUNCTION(zip, zip_source_function),
            .source_free = TV_SHARED_FUNCTION(zip, zip_source_free, [](zip_source_t*) {}),
            .source_make_command_bitmap = TV_SHARED_FUNCTION(zip, zip_source_make_command_bitmap),
        };
    }();
    return functions;
}

}  // namespace services
