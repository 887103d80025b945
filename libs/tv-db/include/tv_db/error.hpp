#pragma once

#include <string>
#include <utility>

#include "tv_core/error.hpp"

namespace tv_db {

// The one error of the storage library. Its text is what the user sees, so the
// four forms differ only in how that text is made.
class DbError {
  public:
    enum class Kind {
        Database,  // SQLite or the statement layer: "database error: {}"
        Data,      // JSON that cannot be read or written: "data error: {}"
        NotFound,  // a single-row read by id found nothing: "not found"
        Message,   // a check of the library refused its input: the message alone
    };

    [[nodiscard]] static DbError database(std::string message);
    // SQLite's own refusal, with its result code, of the database form.
    [[nodiscard]] static DbError sqlite(int code, std::string message);
    [[nodiscard]] static DbError data(std::string message);
    [[nodiscard]] static DbError not_found();
    [[nodiscard]] static DbError message(std::string message);

    // The one conversion of a tv-core failure, so TV_TRY passes it on: every
    // overflow is the message "Amount is too large", text that cannot be written
    // as JSON the data form, anything else the message form with the core's text.
    DbError(const tv_core::CoreError& error);

    [[nodiscard]] Kind kind() const { return kind_; }
    // The detail without the form's prefix (empty for not found).
    [[nodiscard]] const std::string& detail() const { return detail_; }
    // The display text.
    [[nodiscard]] std::string text() const;
    // SQLite refused the call for a lock held elsewhere (SQLITE_BUSY, SQLITE_LOCKED):
    // told by its code, whatever text came with it.
    [[nodiscard]] bool lock_refused() const;

    friend bool operator==(const DbError&, const DbError&) = default;

  private:
    DbError(Kind kind, std::string detail, int code = 0)
        : kind_(kind), detail_(std::move(detail)), code_(code) {}

    Kind kind_;
    std::string detail_;
    int code_ = 0;  // SQLite's extended result code; 0 for a failure of the library's own
};

}  // namespace tv_db
