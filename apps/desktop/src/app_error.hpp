#pragma once

#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "tv_core/error.hpp"
#include "tv_db/error.hpp"
#include "tv_mail/error.hpp"
#include "tv_pdf/render.hpp"

// The one error type of every command handler. Its display text is all the
// page ever sees of a failure, and what background work stores when it records
// one, so each variant names the failed step before the detail.
class AppError {
  public:
    enum class PdfStage { Template, Export };
    enum class MailKind { Sending, Other };

    struct Db {
        tv_db::DbError error;
    };
    struct Pdf {
        PdfStage stage;
        std::string message;
    };
    struct Mail {
        MailKind kind;
        std::string message;
    };
    // "File error: {detail}": the system's message for a failed file operation,
    // or a check's own words about the file.
    struct File {
        std::string detail;
    };
    struct Message {
        std::string text;
    };

    using Variant = std::variant<Db, Pdf, Mail, File, Message>;

    AppError(Db db) : value_(std::move(db)) {}
    // Storage failures pass through unchanged, so the user sees the storage text.
    AppError(tv_db::DbError error) : value_(Db{std::move(error)}) {}
    AppError(Pdf pdf) : value_(std::move(pdf)) {}
    AppError(Mail mail) : value_(std::move(mail)) {}
    // An e-mail failure keeps its kind: a sending failure or a message.
    AppError(const tv_mail::MailError& error)
        : value_(Mail{
              error.kind() == tv_mail::MailError::Kind::Send ? MailKind::Sending : MailKind::Other,
              error.text()}) {}
    AppError(File file) : value_(std::move(file)) {}
    AppError(Message message) : value_(std::move(message)) {}
    // An I/O failure passed on by a handler.
    AppError(std::error_code error) : value_(File{error.message()}) {}
    // A tv-core failure, converted as storage converts it (tv_db::DbError).
    AppError(const tv_core::CoreError& error) : AppError(tv_db::DbError(error)) {}
    // A render failure keeps its stage: template or export.
    AppError(const tv_pdf::PdfError& error)
        : value_(Pdf{error.kind == tv_pdf::PdfError::Kind::Template ? PdfStage::Template
                                                                    : PdfStage::Export,
                     error.message}) {}

    [[nodiscard]] static AppError message(std::string text) { return Message{std::move(text)}; }
    // A file failure described by our own text: "File error: {text}".
    [[nodiscard]] static AppError file(std::string text) { return File{std::move(text)}; }
    // A failed system call's errno, read as an I/O failure.
    [[nodiscard]] static AppError from_errno(int code) {
        return std::error_code(code, std::generic_category());
    }

    [[nodiscard]] const Variant& value() const { return value_; }

    // The text the page shows, e.g. "File error: No such file or directory".
    [[nodiscard]] std::string display() const;

  private:
    Variant value_;
};
