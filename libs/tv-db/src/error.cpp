/*
 * Builds DbError values through named factories or from a CoreError, and renders them as text. The
 * kind picks the prefix that text() puts before the detail; the SQLite code is read by
 * lock_refused().
 */
#include "tv_db/error.hpp"

#include <sqlite3.h>

namespace tv_db {

DbError DbError::database(std::string message) {
    return {Kind::Database, std::move(message)};
}

DbError DbError::sqlite(int code, std::string message) {
    return {Kind::Database, std::move(message), code};
}

DbError DbError::data(std::string message) {
    return {Kind::Data, std::move(message)};
}

DbError DbError::not_found() {
    return {Kind::NotFound, {}};
}

DbError DbError::message(std::string message) {
    return {Kind::Message, std::move(message)};
}

DbError::DbError(const tv_core::CoreError& error) : kind_(Kind::Message), detail_(error.message) {
    // An overflow stays Kind::Message, invalid text becomes Kind::Data and so gains the "data
    // error: " prefix, and other kinds keep their own message without a prefix.
    switch (error.kind) {
        case tv_core::CoreErrorKind::overflow:
            // Whichever figure overflowed, the user sees one text.
            detail_ = tv_core::amount_too_large().message;
            break;
        case tv_core::CoreErrorKind::invalid_text:
            kind_ = Kind::Data;
            break;
        default:
            break;
    }
}

std::string DbError::text() const {
    switch (kind_) {
        case Kind::Database:
            return "database error: " + detail_;
        case Kind::Data:
            return "data error: " + detail_;
        case Kind::NotFound:
            return "not found";
        case Kind::Message:
            break;
    }
    return detail_;
}

bool DbError::lock_refused() const {
    // The low 8 bits of an extended SQLite code hold the primary one: SQLITE_BUSY_SNAPSHOT, 517,
    // masks to 5, SQLITE_BUSY.
    const int primary = code_ & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

}  // namespace tv_db
