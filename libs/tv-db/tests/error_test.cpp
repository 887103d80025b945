/*
 * Converts a tv-core error of each listed kind to a DbError and checks the resulting kind and
 * text: invalid text turns into a Data error with a prefix, the other cases into a plain Message,
 * with overflow reworded on the way.
 */
#include "tv_db/error.hpp"

#include <gtest/gtest.h>

namespace {

using tv_core::CoreError;
using tv_core::CoreErrorKind;
using tv_db::DbError;

TEST(DbError, ACoreFailureBecomesTheFormItsKindCalls) {
    struct Case {
        CoreError core;
        DbError::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {tv_core::amount_too_large(), DbError::Kind::Message, "Amount is too large"},
        // Every overflow reads the same to the user, whatever tv-core called it.
        {{CoreErrorKind::overflow, "Decimal overflow"},
         DbError::Kind::Message,
         "Amount is too large"},
        {{CoreErrorKind::invalid_text, "invalid UTF-8 byte"},
         DbError::Kind::Data,
         "data error: invalid UTF-8 byte"},
        {{CoreErrorKind::invalid_date, "Invalid date: x"},
         DbError::Kind::Message,
         "Invalid date: x"},
        {{CoreErrorKind::division_by_zero, "Division by zero"},
         DbError::Kind::Message,
         "Division by zero"},
    };
    for (const Case& c : cases) {
        // Copy-initialisation compiles only while the conversion from CoreError is implicit, so
        // this line pins that too.
        const DbError error = c.core;
        EXPECT_EQ(error.kind(), c.kind) << c.core.message;
        EXPECT_EQ(error.text(), c.text) << c.core.message;
    }
}

}  // namespace
