#include "tv_mail/smtp.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "tv_certs/root_certificates.hpp"
#include "tv_core/text.hpp"
#include "tv_core/try.hpp"
#include "tv_core/utf8.hpp"
#include "tv_mail/curl_library.hpp"

namespace tv_mail {

namespace {

constexpr long CONNECT_TIMEOUT_SECONDS = 30;
// Keep-alive probes find a peer that vanished while the line is quiet.
constexpr long KEEPALIVE_IDLE_SECONDS = 30;
constexpr long KEEPALIVE_INTERVAL_SECONDS = 10;

std::atomic<long> progress_limit_seconds{PROGRESS_LIMIT.count()};
constexpr std::string_view ADDRESS_LITERAL = "[127.0.0.1]";

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { libcurl().global_init(CURL_GLOBAL_DEFAULT); });
}

// The computer's host name for EHLO; the address literal when it cannot be
// read, is not UTF-8, or holds what no host name can (space, control, slash).
std::string client_name() {
    const long max = sysconf(_SC_HOST_NAME_MAX);
    std::vector<char> buffer(static_cast<std::size_t>(std::max(max, 255L)) + 1, '\0');
    if (gethostname(buffer.data(), buffer.size() - 1) != 0)
        return std::string(ADDRESS_LITERAL);
    std::string name(buffer.data(), strnlen(buffer.data(), buffer.size()));
    const bool usable = !name.empty() && tv_core::is_valid_utf8(name) &&
                        std::none_of(name.begin(), name.end(), [](char c) {
                            const auto u = static_cast<unsigned char>(c);
                            return u <= 0x20 || u == 0x7F || c == '/';
                        });
    return usable ? name : std::string(ADDRESS_LITERAL);
}

struct UrlDeleter {
    void operator()(CURLU* url) const { libcurl().url_cleanup(url); }
};
struct CurlDeleter {
    void operator()(CURL* handle) const { libcurl().easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { libcurl().slist_free_all(list); }
};

// The server URL made through libcurl's URL interface, so that nothing in the
// host can change what the URL says. The path is the name EHLO gives.
std::optional<std::string> server_url(TlsMode tls, const std::string& host, std::uint16_t port,
                                      const std::string& client) {
    std::unique_ptr<CURLU, UrlDeleter> url(libcurl().url());
    if (!url)
        return std::nullopt;
    const bool bare_ipv6 = host.find(':') != std::string::npos && !host.starts_with("[");
    const std::string url_host = bare_ipv6 ? "[" + host + "]" : host;
    const std::string path = "/" + client;
    const std::string port_text = std::to_string(port);
    if (libcurl().url_set(url.get(), CURLUPART_SCHEME, tls == TlsMode::Implicit ? "smtps" : "smtp",
                          0) != CURLUE_OK ||
        libcurl().url_set(url.get(), CURLUPART_HOST, url_host.c_str(), 0) != CURLUE_OK ||
        libcurl().url_set(url.get(), CURLUPART_PORT, port_text.c_str(), 0) != CURLUE_OK ||
        libcurl().url_set(url.get(), CURLUPART_PATH, path.c_str(), CURLU_URLENCODE) != CURLUE_OK)
        return std::nullopt;
    char* text = nullptr;
    if (libcurl().url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        return std::nullopt;
    std::string out(text);
    libcurl().free(text);
    return out;
}

// One complete server reply: its code and its lines as received, line ends removed.
struct Reply {
    int code = 0;
    std::vector<std::string> lines;
};

// What the server said on one connection, read from libcurl's trace of the
// server's lines only. What we send (the AUTH exchange holds the encoded
// password) is never looked at or kept.
struct Conversation {
    std::string pending;
    Reply current;
    Reply last;
    // The first reply that refused something: libcurl ends with QUIT, whose
    // "221 Bye" would otherwise be all that is left of the reason.
    Reply refusal;
    bool heard = false;  // any line from the server at all
    bool expect_capabilities = false;
    std::vector<std::string> mechanisms;
    bool authenticated = false;
    bool reached_request = false;
    bool stopped_for_login = false;
    bool needs_login = false;
    std::string_view upload;
    std::size_t uploaded = 0;
    std::vector<curl_socket_t> sockets;  // open, as libcurl opened and closed them

    void take(std::string_view data) {
        pending.append(data);
        std::size_t start = 0;
        for (auto end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n', start)) {
            std::string_view line(pending.data() + start, end - start);
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            take_line(line);
            start = end + 1;
        }
        pending.erase(0, start);
    }

    void take_line(std::string_view line) {
        if (line.size() < 3 || !std::all_of(line.begin(), line.begin() + 3,
                                            [](char c) { return c >= '0' && c <= '9'; }))
            return;
        heard = true;
        current.code = std::stoi(std::string(line.substr(0, 3)));
        current.lines.emplace_back(line);
        if (line.size() > 3 && line[3] == '-')
            return;
        last = std::move(current);
        current = Reply{};
        if (last.code >= 400 && refusal.code == 0)
            refusal = last;
        on_reply(last);
    }

    void on_reply(const Reply& reply) {
        if (reply.code == 220) {
            // The greeting, or STARTTLS's go-ahead: the next 250 answers EHLO.
            expect_capabilities = true;
        } else if (reply.code == 250 && expect_capabilities) {
            expect_capabilities = false;
            mechanisms.clear();
            for (const std::string& line : reply.lines)
                read_auth_line(line.size() > 4 ? std::string_view(line).substr(4) : "");
        } else if (reply.code == 235) {
            authenticated = true;
        }
    }

    void read_auth_line(std::string_view capability) {
        std::string upper(capability);
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return std::toupper(c); });
        if (!upper.starts_with("AUTH ") && !upper.starts_with("AUTH="))
            return;
        std::size_t start = 5;
        while (start < upper.size()) {
            const std::size_t end = std::min(upper.find(' ', start), upper.size());
            if (end > start)
                mechanisms.push_back(upper.substr(start, end - start));
            start = end + 1;
        }
    }

    [[nodiscard]] bool offers_password_login() const {
        return std::any_of(mechanisms.begin(), mechanisms.end(),
                           [](const std::string& m) { return m == "PLAIN" || m == "LOGIN"; });
    }

    [[nodiscard]] std::string refusal_text() const {
        std::string out;
        for (const std::string& line : refusal.lines) {
            if (!out.empty())
                out += ' ';
            out += line;
        }
        return out;
    }
};

// QUIT ends every connection, whatever happened on it, and its answer changes
// nothing. libcurl waits for that answer as long as for any reply, so a server
// gone quiet would hold a sending that had already failed for another whole
// limit. A connection shut for reading ends that wait at once, and QUIT still
// goes out.
void stop_reading(const Conversation& conversation) {
    for (const curl_socket_t socket : conversation.sockets)
        ::shutdown(socket, SHUT_RD);
}

// libcurl says QUIT on a connection it gives up within the transfer.
void on_command(const Conversation& conversation, std::string_view command) {
    constexpr std::string_view QUIT = "QUIT";
    if (command.size() >= QUIT.size() &&
        std::equal(QUIT.begin(), QUIT.end(), command.begin(),
                   [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); }))
        stop_reading(conversation);
}

int on_trace(CURL*, curl_infotype type, char* data, std::size_t size, void* userp) {
    auto* conversation = static_cast<Conversation*>(userp);
    if (type == CURLINFO_HEADER_IN)
        conversation->take(std::string_view(data, size));
    else if (type == CURLINFO_HEADER_OUT)
        on_command(*conversation, std::string_view(data, size));
    return 0;
}

// Runs once the connection is open (greeting, TLS, EHLO, login done) and before
// the first command of the request: a set user name that did not log in stops
// here, before any byte of the envelope or the message is sent.
int on_connected(void* userp, char*, char*, int, int) {
    auto* conversation = static_cast<Conversation*>(userp);
    if (conversation->needs_login && !conversation->authenticated) {
        conversation->stopped_for_login = true;
        return CURL_PREREQFUNC_ABORT;
    }
    conversation->reached_request = true;
    return CURL_PREREQFUNC_OK;
}

std::size_t on_read(char* buffer, std::size_t size, std::size_t count, void* userp) {
    auto* conversation = static_cast<Conversation*>(userp);
    const std::size_t n =
        std::min(size * count, conversation->upload.size() - conversation->uploaded);
    std::memcpy(buffer, conversation->upload.data() + conversation->uploaded, n);
    conversation->uploaded += n;
    return n;
}

int on_socket_open(void* userp, curl_socket_t socket, curlsocktype) {
    static_cast<Conversation*>(userp)->sockets.push_back(socket);
    return CURL_SOCKOPT_OK;
}

int on_socket_close(void* userp, curl_socket_t socket) {
    auto& sockets = static_cast<Conversation*>(userp)->sockets;
    sockets.erase(std::remove(sockets.begin(), sockets.end(), socket), sockets.end());
    return ::close(socket);
}

std::size_t on_write(char*, std::size_t size, std::size_t count, void*) {
    return size * count;  // NOOP's reply is only looked at for its code
}

// One connection through libcurl, from connect to close.
struct Attempt {
    const SmtpTransport& transport;
    Conversation conversation;
    char error_buffer[CURL_ERROR_SIZE] = {};
    long os_errno = 0;

    CURLcode run(const std::string& url, const std::optional<std::string>& username,
                 const std::string& password, const std::string& roots,
                 const PreparedMessage* message) {
        init_curl_once();
        std::unique_ptr<CURL, CurlDeleter> curl(libcurl().easy_init());
        if (!curl)
            return CURLE_FAILED_INIT;
        CURL* h = curl.get();
        std::unique_ptr<curl_slist, ListDeleter> recipients;
        curl_blob blob{const_cast<char*>(roots.data()), roots.size(), CURL_BLOB_COPY};
        conversation.needs_login = username.has_value();

        libcurl().easy_setopt(h, CURLOPT_URL, url.c_str());
        libcurl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        libcurl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        libcurl().easy_setopt(h, CURLOPT_ERRORBUFFER, error_buffer);
        libcurl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
        // A server that goes quiet (before a reply, or while it should be
        // taking the message) ends the sending instead of holding it for good.
        const long progress = progress_limit_seconds.load();
        libcurl().easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, progress);
        libcurl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        libcurl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME, progress);
        libcurl().easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
        libcurl().easy_setopt(h, CURLOPT_TCP_KEEPIDLE, KEEPALIVE_IDLE_SECONDS);
        libcurl().easy_setopt(h, CURLOPT_TCP_KEEPINTVL, KEEPALIVE_INTERVAL_SECONDS);
        libcurl().easy_setopt(h, CURLOPT_VERBOSE, 1L);
        libcurl().easy_setopt(h, CURLOPT_DEBUGFUNCTION, on_trace);
        libcurl().easy_setopt(h, CURLOPT_DEBUGDATA, &conversation);
        libcurl().easy_setopt(h, CURLOPT_PREREQFUNCTION, on_connected);
        libcurl().easy_setopt(h, CURLOPT_PREREQDATA, &conversation);
        libcurl().easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
        libcurl().easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, on_socket_open);
        libcurl().easy_setopt(h, CURLOPT_SOCKOPTDATA, &conversation);
        libcurl().easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, on_socket_close);
        libcurl().easy_setopt(h, CURLOPT_CLOSESOCKETDATA, &conversation);
        // Only the embedded roots: never the machine's own bundle or folder.
        libcurl().easy_setopt(h, CURLOPT_CAINFO, nullptr);
        libcurl().easy_setopt(h, CURLOPT_CAPATH, nullptr);
        libcurl().easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
        if (transport.tls() == TlsMode::StartTls)
            libcurl().easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        if (username) {
            libcurl().easy_setopt(h, CURLOPT_USERNAME, username->c_str());
            libcurl().easy_setopt(h, CURLOPT_PASSWORD, password.c_str());
            libcurl().easy_setopt(h, CURLOPT_LOGIN_OPTIONS, "AUTH=PLAIN;AUTH=LOGIN");
        }
        if (message) {
            for (const std::string& r : message->recipients) {
                curl_slist* next =
                    libcurl().slist_append(recipients.get(), ("<" + r + ">").c_str());
                if (!next)
                    return CURLE_OUT_OF_MEMORY;
                recipients.release();
                recipients.reset(next);
            }
            const std::string from = "<" + message->sender + ">";
            libcurl().easy_setopt(h, CURLOPT_MAIL_FROM, from.c_str());
            libcurl().easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
            conversation.upload = message->text;
            libcurl().easy_setopt(h, CURLOPT_UPLOAD, 1L);
            libcurl().easy_setopt(h, CURLOPT_READFUNCTION, on_read);
            libcurl().easy_setopt(h, CURLOPT_READDATA, &conversation);
            libcurl().easy_setopt(h, CURLOPT_INFILESIZE_LARGE,
                                  static_cast<curl_off_t>(message->text.size()));
            libcurl().easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024L);
        } else {
            libcurl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
        }
        const CURLcode code = libcurl().easy_perform(h);
        libcurl().easy_getinfo(h, CURLINFO_OS_ERRNO, &os_errno);
        // One it keeps says QUIT as it is cleaned up, through a handle of its own
        // that reports nothing here.
        stop_reading(conversation);
        return code;
    }

    // The failure in the server's words or the system's, never from what we sent,
    // and without the host and port: a port such as 5350 must not read as a
    // refused password to friendly_smtp_error.
    [[nodiscard]] std::string failure_text(CURLcode code) const {
        const Conversation& c = conversation;
        if (c.stopped_for_login ||
            (code == CURLE_LOGIN_DENIED && !c.authenticated && c.refusal.code == 0))
            return std::string(NO_PASSWORD_LOGIN);
        if (c.refusal.code != 0)
            return c.refusal_text();
        switch (code) {
            case CURLE_COULDNT_RESOLVE_HOST:
                return "DNS lookup failed";
            case CURLE_COULDNT_CONNECT:
                return os_errno != 0 ? std::generic_category().message(static_cast<int>(os_errno))
                                     : std::string("Connection refused");
            case CURLE_OPERATION_TIMEDOUT:
                return c.heard ? std::string(STOPPED_ANSWERING)
                               : std::string("Connection timed out");
            default:
                return error_buffer[0] != '\0' ? std::string(error_buffer)
                                               : std::string(libcurl().easy_strerror(code));
        }
    }
};

}  // namespace

void set_progress_limit(std::chrono::seconds limit) {
    progress_limit_seconds.store(static_cast<long>(limit.count()));
}

std::expected<void, MailError> SmtpTransport::send(const PreparedMessage& message) const {
    Attempt attempt{*this, {}, {}, 0};
    const CURLcode code = attempt.run(url_, username_, password_, *trusted_roots_, &message);
    if (code == CURLE_OK)
        return {};
    return std::unexpected(MailError::send(friendly_smtp_error(attempt.failure_text(code))));
}

std::expected<void, MailError> SmtpTransport::test_connection() const {
    Attempt attempt{*this, {}, {}, 0};
    const CURLcode code = attempt.run(url_, username_, password_, *trusted_roots_, nullptr);
    if (code == CURLE_OK)
        return {};
    // Once the connection was open, only the NOOP itself can have failed.
    if (attempt.conversation.reached_request)
        return std::unexpected(MailError::send(code == CURLE_OPERATION_TIMEDOUT
                                                   ? std::string(STOPPED_ANSWERING)
                                                   : "The server did not accept the connection"));
    return std::unexpected(MailError::send(friendly_smtp_error(attempt.failure_text(code))));
}

std::expected<SmtpTransport, MailError> smtp_transport(const SmtpConfig& config,
                                                       const std::string& password) {
    SmtpTransport transport;
    transport.host_ = std::string(tv_core::trim(config.host));
    if (transport.host_.empty())
        return std::unexpected(
            MailError::message("SMTP host is not set. Configure email in Settings → Email."));
    transport.client_name_ = client_name();
    transport.port_ = config.port == 0 ? 587 : config.port;
    transport.tls_ = config.security == "tls"    ? TlsMode::Implicit
                     : config.security == "none" ? TlsMode::None
                                                 : TlsMode::StartTls;
    auto url = server_url(transport.tls_, transport.host_, transport.port_, transport.client_name_);
    if (!url)
        return std::unexpected(
            MailError::message(fmt::format("SMTP host is not valid: {}", transport.host_)));
    transport.url_ = std::move(*url);
    std::string_view username = tv_core::trim(config.username);
    if (!username.empty()) {
        transport.username_ = std::string(username);
        transport.password_ = password;
    }
    transport.trusted_roots_ = tv_certs::trusted_roots();
    return transport;
}

std::expected<void, MailError> send_email(const SmtpConfig& config, const std::string& password,
                                          const OutgoingEmail& email) {
    const PreparedMessage message =
        TV_TRY(prepare_message(config, email, std::chrono::system_clock::now()));
    const SmtpTransport transport = TV_TRY(smtp_transport(config, password));
    return transport.send(message);
}

std::expected<void, MailError> test_smtp_connection(const SmtpConfig& config,
                                                    const std::string& password) {
    const SmtpTransport transport = TV_TRY(smtp_transport(config, password));
    return transport.test_connection();
}

}  // namespace tv_mail
