#pragma once

// The local SMTP server of the tests (smtp_server.py under /usr/bin/python3)
// and the certificates its TLS modes use, made once per test process.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "child_process.hpp"

#ifndef TV_TEST_SUPPORT_DIR
#error "TV_TEST_SUPPORT_DIR must name tests/support"
#endif

namespace tv_test {

// ca.pem, server, wrong-name and unknown-ca (see make-test-certs.sh).
inline const fs::path& test_certificates() {
    static TempFolder folder("tv-certs");
    static std::once_flag made;
    std::call_once(made, [] {
        auto result = run_process(
            {"/bin/bash", TV_TEST_SUPPORT_DIR "/make-test-certs.sh", folder.path().string()});
        if (result.status != 0)
            throw std::runtime_error("make-test-certs.sh failed: " + result.err);
    });
    return folder.path();
}

struct SmtpServerOptions {
    std::string security = "plain";      // plain, starttls or tls
    std::string certificate = "server";  // server, wrong-name or unknown-ca
    std::optional<std::string> user = std::nullopt;
    std::string password = {};
    bool refuse_auth = false;
    std::string mechanisms = "PLAIN,LOGIN";
    bool hide_auth = false;
    std::optional<std::string> noop_reply = std::nullopt;
    bool refuse_mail = false;
    std::vector<std::string> refuse_rcpt = {};  // addresses whose RCPT is refused
    std::string silent_at = {};                 // "mail", "rcpt" or "data": never answers it
    bool silent_after_data = false;             // never answers the message's final dot
    bool drip_after_data = false;  // answers it with a continued line a second, never ending
};

struct ReceivedMessage {
    std::string data;         // the message as the server received it
    nlohmann::json envelope;  // mail_from, rcpt_tos, login, session
};

class SmtpTestServer {
  public:
    explicit SmtpTestServer(const SmtpServerOptions& options = {}) : folder_("tv-smtp") {
        std::vector<std::string> argv = {"/usr/bin/python3",
                                         TV_TEST_SUPPORT_DIR "/smtp_server.py",
                                         "--dir",
                                         mailbox().string(),
                                         "--security",
                                         options.security,
                                         "--mechanisms",
                                         options.mechanisms};
        if (options.security != "plain") {
            const fs::path certs = test_certificates();
            argv.insert(argv.end(), {"--cert", (certs / (options.certificate + ".pem")).string(),
                                     "--key", (certs / (options.certificate + ".key")).string()});
        }
        if (options.user)
            argv.insert(argv.end(), {"--user", *options.user, "--password", options.password});
        if (options.refuse_auth)
            argv.push_back("--refuse-auth");
        if (options.hide_auth)
            argv.push_back("--hide-auth");
        if (options.noop_reply)
            argv.insert(argv.end(), {"--noop-reply", *options.noop_reply});
        if (options.refuse_mail)
            argv.push_back("--refuse-mail");
        for (const std::string& address : options.refuse_rcpt)
            argv.insert(argv.end(), {"--refuse-rcpt", address});
        if (!options.silent_at.empty())
            argv.insert(argv.end(), {"--silent-at", options.silent_at});
        if (options.silent_after_data)
            argv.push_back("--silent-after-data");
        if (options.drip_after_data)
            argv.push_back("--drip-after-data");
        process_.emplace(argv, EnvChanges{}, folder_.path() / "server.log");
        auto line = process_->read_line(std::chrono::seconds(30));
        if (!line || !line->starts_with("port="))
            throw std::runtime_error("the test SMTP server did not start: " +
                                     read_whole_file(folder_.path() / "server.log"));
        port_ = static_cast<std::uint16_t>(std::stoi(line->substr(5)));
    }

    std::uint16_t port() const { return port_; }
    fs::path mailbox() const { return folder_.path() / "mailbox"; }

    // Every message taken so far, in the order received.
    std::vector<ReceivedMessage> messages() const {
        std::vector<ReceivedMessage> out;
        for (int n = 1;; ++n) {
            const fs::path base = mailbox() / ("message-" + std::to_string(n));
            if (!fs::exists(base.string() + ".eml"))
                return out;
            out.push_back({read_whole_file(base.string() + ".eml"),
                           nlohmann::json::parse(read_whole_file(base.string() + ".json"))});
        }
    }

    // The session steps the server saw: ehlo, auth, noop, mail, rcpt, data_command
    // (DATA itself), data (the message taken), quit, closed (the connection ended).
    std::vector<nlohmann::json> events() const {
        std::vector<nlohmann::json> out;
        std::istringstream lines(read_whole_file(mailbox() / "events.jsonl"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                out.push_back(nlohmann::json::parse(line));
        return out;
    }

    // The events of one kind.
    std::vector<nlohmann::json> events(std::string_view kind) const {
        std::vector<nlohmann::json> out;
        for (auto& e : events())
            if (e["event"] == kind)
                out.push_back(e);
        return out;
    }

  private:
    TempFolder folder_;
    std::optional<ChildProcess> process_;
    std::uint16_t port_ = 0;
};

}  // namespace tv_test
