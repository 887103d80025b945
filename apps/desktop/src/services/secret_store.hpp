#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace services {

// One business's SMTP password in the desktop secret store (the Secret Service
// over the session bus). Every call blocks until the store answers; none ever
// logs, shows or stores the password elsewhere.
class SecretEntry {
  public:
    // The stored password (the empty text included); none when there is no
    // such secret or the store cannot give it (unavailable or locked).
    [[nodiscard]] std::optional<std::string> get_password() const;
    // False when the store did not take it.
    [[nodiscard]] bool set_password(const std::string& password) const;
    // False when the store could not delete it; deleting nothing succeeds.
    [[nodiscard]] bool delete_credential() const;

    [[nodiscard]] const std::string& user() const { return user_; }

  private:
    friend std::expected<SecretEntry, std::string> smtp_password_entry(std::int64_t business_id);
    explicit SecretEntry(std::string user) : user_(std::move(user)) {}

    std::string user_;
};

// The entry of a business: service = the application identifier, user =
// "smtp-{id}". Made only when the Secret Service answers on the session bus;
// the error says why not (never shown to the user).
[[nodiscard]] std::expected<SecretEntry, std::string> smtp_password_entry(std::int64_t business_id);

}  // namespace services
