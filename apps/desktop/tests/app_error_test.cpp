/*
 * Pins the exact text that display() gives for database, PDF, mail, file and core failures, and
 * the JSON form in which an error goes back as a reply. The checks compare whole strings, so a
 * changed prefix or punctuation mark fails here.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "tv_app/app_error.hpp"
#include "tv_app/commands/command.hpp"

namespace {

TEST(AppError, DisplayTextNamesTheFailedStepBeforeTheDetail) {
    struct Case {
        AppError error;
        std::string text;
    };
    // The rows build AppError straight from DbError, Pdf, Mail and std::error_code values, so they
    // also need those conversions to stay implicit. The kind decides the prefix: Mail with Sending
    // puts "Could not send email: " before the detail, while Other shows the detail alone.
    const Case cases[] = {
        {tv_db::DbError::not_found(), "not found"},
        {tv_db::DbError::database("file is not a database"),
         "database error: file is not a database"},
        {tv_db::DbError::data("bad json"), "data error: bad json"},
        {tv_db::DbError::message("Customer name is required"), "Customer name is required"},
        {AppError::Pdf{AppError::PdfStage::Template, "unknown key `x`"},
         "PDF template error: unknown key `x`"},
        {AppError::Pdf{AppError::PdfStage::Export, "no pages"}, "PDF export error: no pages"},
        {AppError::Mail{AppError::MailKind::Sending, "550 mailbox unavailable"},
         "Could not send email: 550 mailbox unavailable"},
        {AppError::Mail{AppError::MailKind::Other, "Invalid email address: a@"},
         "Invalid email address: a@"},
        {std::make_error_code(std::errc::no_such_file_or_directory),
         "File error: No such file or directory"},
        {AppError::message("Logo must be smaller than 5 MB"), "Logo must be smaller than 5 MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.display(), c.text);
}

TEST(AppError, FileErrorsAndCoreFailuresHaveOneSpellingEach) {
    EXPECT_EQ(AppError(AppError::File{"logos/x.png is not in the receipts folder"}).display(),
              "File error: logos/x.png is not in the receipts folder");
    // Core failures split by kind: an amount that is too large has its own sentence, while
    // invalid_text shares the "data error: " prefix of the database's data errors.
    EXPECT_EQ(AppError(tv_core::amount_too_large()).display(), "Amount is too large");
    EXPECT_EQ(
        AppError(tv_core::CoreError{tv_core::CoreErrorKind::invalid_text, "bad byte"}).display(),
        "data error: bad byte");
}

TEST(AppError, ErrorReplyIsTheDisplayTextAsAJsonString) {
    auto reply = commands::error_reply(AppError::message("Choose a folder for the backup"));
    ASSERT_TRUE(reply.is_string());
    // dump() adds the quotes, so this shows a bare JSON string and not an object around the text.
    EXPECT_EQ(reply.dump(), "\"Choose a folder for the backup\"");
}

}  // namespace
