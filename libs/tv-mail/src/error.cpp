#include "tv_mail/error.hpp"

#include <array>

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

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

// Full Unicode lower-casing (İ becomes i̇, Σ at the end of a word ς).
std::string lower_case(std::string_view text) {
    std::string out;
    icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
        .toLower(icu::Locale::getRoot())
        .toUTF8String(out);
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
