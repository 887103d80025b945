#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "tv_mail/error.hpp"
#include "tv_mail/message.hpp"
#include "tv_mail/smtp_config.hpp"

namespace tv_mail {

enum class TlsMode { Implicit, StartTls, None };

// Everything one connection to the business's server needs; it holds no open
// connection. Each send or test opens its own and closes it before returning.
class SmtpTransport {
  public:
    [[nodiscard]] const std::string& host() const { return host_; }
    [[nodiscard]] std::uint16_t port() const { return port_; }
    [[nodiscard]] TlsMode tls() const { return tls_; }
    // The name this computer gives in EHLO.
    [[nodiscard]] const std::string& client_name() const { return client_name_; }
    [[nodiscard]] bool authenticates() const { return username_.has_value(); }

    // One connection: connect, TLS, EHLO (STARTTLS and EHLO again), AUTH, then
    // the envelope and the message. The failure is the transport's own text.
    [[nodiscard]] std::expected<void, MailError> send(const PreparedMessage& message) const;
    // One connection as for sending, then NOOP.
    [[nodiscard]] std::expected<void, MailError> test_connection() const;

  private:
    friend std::expected<SmtpTransport, MailError> smtp_transport(const SmtpConfig&,
                                                                  const std::string&);
    SmtpTransport() = default;

    std::string url_;
    std::string host_;
    std::uint16_t port_ = 0;
    TlsMode tls_ = TlsMode::StartTls;
    std::string client_name_;
    std::optional<std::string> username_;
    std::string password_;
    std::shared_ptr<const std::string> trusted_roots_;
};

// The transport of a business's settings and password; touches no network.
// A blank host is refused with "SMTP host is not set. Configure email in
// Settings → Email.".
[[nodiscard]] std::expected<SmtpTransport, MailError> smtp_transport(const SmtpConfig& config,
                                                                     const std::string& password);

// Checks and writes the message, then sends it through its own connection.
// Blocks the calling thread until the server has taken it or the sending failed.
[[nodiscard]] std::expected<void, MailError> send_email(const SmtpConfig& config,
                                                        const std::string& password,
                                                        const OutgoingEmail& email);

// Connects as for sending and asks the server for NOOP; a refused NOOP gives
// "The server did not accept the connection".
[[nodiscard]] std::expected<void, MailError> test_smtp_connection(const SmtpConfig& config,
                                                                  const std::string& password);

// A connection on which no byte has moved for this long is given up with
// STOPPED_ANSWERING: 60 seconds. Only the tests shorten it.
inline constexpr std::chrono::seconds PROGRESS_LIMIT{60};
void set_progress_limit(std::chrono::seconds limit);

inline constexpr std::string_view STOPPED_ANSWERING = "the server stopped answering";

// The text of a send that stopped because the server offers no password login
// while a user name is set.
inline constexpr std::string_view NO_PASSWORD_LOGIN =
    "The server does not offer password login (AUTH PLAIN or LOGIN). Check the port and "
    "security setting.";

}  // namespace tv_mail
