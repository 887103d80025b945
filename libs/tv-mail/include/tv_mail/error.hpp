#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tv_mail {

// The one error of the e-mail library. A Message is a complete text about the
// input or the settings, shown unchanged; a Send is a failure while connecting
// or sending, shown after "Could not send email: ".
class MailError {
  public:
    enum class Kind { Message, Send };

    [[nodiscard]] static MailError message(std::string text) {
        return {Kind::Message, std::move(text)};
    }
    [[nodiscard]] static MailError send(std::string text) { return {Kind::Send, std::move(text)}; }

    [[nodiscard]] Kind kind() const { return kind_; }
    // The carried text, without the Send prefix.
    [[nodiscard]] const std::string& text() const { return text_; }
    // What the user sees.
    [[nodiscard]] std::string display() const;

    friend bool operator==(const MailError&, const MailError&) = default;

  private:
    MailError(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}

    Kind kind_;
    std::string text_;
};

// A connection or sending failure rewritten into advice on what to check, with
// the failure itself in parentheses; a failure that matches no advice comes
// back unchanged.
[[nodiscard]] std::string friendly_smtp_error(std::string_view failure);

}  // namespace tv_mail
