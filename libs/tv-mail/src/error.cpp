#include "tv_mail/error.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "tv_core/icu_library.hpp"

namespace tv_mail {

namespace {

struct Advice {
    std::array<std::string_view, 3> words;
    std::string_view text;
};

constexpr std::array<Advice, 2> ADVICE = {{
    {{"535", "authentication", "credentials"},
     "The server rejected your username or password. Many providers require an app password. "
     "({})"},
    {{"timed out", "connection refused", "dns"},
     "Could not reach the mail server. Check the host, port and security setting. ({})"},
}};

// Full Unicode lower-casing (İ becomes i̇, Σ at the end of a word ς), in the
// root locale; a byte that is not UTF-8 becomes U+FFFD. ICU's C functions,
// so that ICU is loaded only when a text is lower-cased.
std::string lower_case(std::string_view text) {
    constexpr UChar32 REPLACEMENT = 0xFFFD;
    UErrorCode error = U_ZERO_ERROR;
    // UTF-16 takes no more units than UTF-8 takes bytes.
    std::u16string wide(std::max<std::size_t>(text.size(), 1), u'\0');
    std::int32_t length = 0;
    tv_core::libicu().str_from_utf8_with_sub(
        wide.data(), static_cast<std::int32_t>(wide.size()), &length, text.data(),
        static_cast<std::int32_t>(text.size()), REPLACEMENT, nullptr, &error);
    if (U_FAILURE(error))
        return std::string(text);
    // Lower-casing may lengthen the text (İ gains a dot above): the first
    // call tells how long when it does not fit.
    std::u16string lower(wide.size(), u'\0');
    std::int32_t lower_length = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        error = U_ZERO_ERROR;
        lower_length = tv_core::libicu().str_to_lower(
            lower.data(), static_cast<std::int32_t>(lower.size()), wide.data(), length, "", &error);
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        lower.resize(static_cast<std::size_t>(lower_length));
    }
    if (U_FAILURE(error))
        return std::string(text);
    std::string out(static_cast<std::size_t>(lower_length) * 3, '\0');
    std::int32_t out_length = 0;
    error = U_ZERO_ERROR;
    tv_core::libicu().str_to_utf8_with_sub(out.data(), static_cast<std::int32_t>(out.size()),
                                           &out_length, lower.data(), lower_length, REPLACEMENT,
                                           nullptr, &error);
    if (U_FAILURE(error))
        return std::string(text);
    out.resize(static_cast<std::size_t>(out_length));
    return out;
}

}  // namespace

std::string MailError::display() const {
    return kind_ == Kind::Send ? "Could not send email: " + text_ : text_;
}

std::string friendly_smtp_error(std::string_view failure) {
    const std::string lowered = lower_case(failure);
    for (const Advice& advice : ADVICE)
        for (std::string_view word : advice.words)
            if (lowered.find(word) != std::string::npos)
                return fmt::format(fmt::runtime(advice.text), failure);
    return std::string(failure);
}

}  // namespace tv_mail
