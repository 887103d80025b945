#pragma once

#include <expected>
#include <utility>

// Unwraps a std::expected or returns its error from the enclosing function, so
// the happy path reads straight down. The enclosing function's error type must
// be constructible from the expression's error type.
#define TV_TRY(expr)                                                   \
    __extension__({                                                    \
        auto&& tv_try_result_ = (expr);                                \
        if (!tv_try_result_.has_value())                               \
            return std::unexpected(std::move(tv_try_result_).error()); \
        std::move(tv_try_result_).value();                             \
    })

namespace tv_core {

// Drops a result on purpose, where going on is right whether it succeeded or
// not. The one way to ignore one: the call says why in a comment beside it.
template <class Result>
constexpr void ignore_result(const Result&) noexcept {}

}  // namespace tv_core
