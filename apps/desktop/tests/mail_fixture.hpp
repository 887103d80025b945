#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "docs_fixture.hpp"
#include "keyring_session.hpp"
#include "smtp_test_server.hpp"
#include "tv_app/services/secret_store.hpp"
#include "tv_certs/root_certificates.hpp"

namespace mail_test {

using nlohmann::json;
using tv_test::SmtpServerOptions;
using tv_test::SmtpTestServer;

// The private secret store of this test process. GLib keeps the first session
// bus a process uses, so it is entered once, before any secret-store call.
inline tv_test::KeyringSession& process_keyring() {
    static tv_test::KeyringSession session;
    static std::once_flag entered;
    std::call_once(entered, [] { session.enter(); });
    return session;
}

inline void trust_test_authority() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto added = tv_certs::add_test_authority_file(tv_test::test_certificates() / "ca.pem");
        ASSERT_TRUE(added) << added.error();
    });
}

// The documents fixture with a working secret store and the local SMTP server.
class MailTest : public docs_test::DocsTest {
  protected:
    void SetUp() override {
        process_keyring();
        trust_test_authority();
        DocsTest::SetUp();
        if (HasFatalFailure())
            return;
        // Every test's businesses start again at id 1: forget what an earlier
        // test of this process stored for them.
        for (std::int64_t id = 0; id <= 4; ++id)
            if (auto entry = services::smtp_password_entry(id))
                static_cast<void>(entry->delete_credential());
        ok("save_customer", {{"business_id", business_},
                             {"id", customer_},
                             {"input",
                              {{"name", "Ann"},
                               {"currency", "EUR"},
                               {"company", "Ann & Co"},
                               {"email", "ann@customer.test"},
                               {"cc_emails", "books@customer.test"}}}});
    }

    // Settings for the server; "none" for a plain one.
    static json smtp_config(const SmtpTestServer& server, const std::string& security = "none",
                            const std::string& username = "") {
        return {{"host", "127.0.0.1"},  {"port", server.port()},
                {"security", security}, {"username", username},
                {"from_name", "Shop"},  {"from_email", "billing@shop.test"},
                {"reply_to", nullptr},  {"bcc_self", false}};
    }
    json save_smtp(const json& config, json password = nullptr) {
        json args = {{"business_id", business_}, {"config", config}};
        if (!password.is_null())
            args["password"] = std::move(password);
        return ok("save_smtp", args);
    }
    json get_smtp() { return ok("get_smtp", {{"business_id", business_}}); }

    static json email(const std::string& to, json cc = nullptr,
                      const std::string& subject = "Invoice INV-0001",
                      const std::string& body = "Please find it attached.") {
        return {{"to", to}, {"cc", std::move(cc)}, {"subject", subject}, {"body", body}};
    }
    commands::Reply send_document(std::int64_t id, const json& args) {
        return call("send_document_email",
                    {{"business_id", business_}, {"id", id}, {"args", args}});
    }
    json log() { return ok("email_log", {{"business_id", business_}}); }

    // Everything the database holds, as text, to look for what must never be stored.
    std::string whole_database() {
        std::string all;
        for (const json& table : rows("SELECT name FROM sqlite_master WHERE type='table'"))
            all += json(rows("SELECT * FROM " + table["name"].get<std::string>())).dump();
        return all;
    }
};

}  // namespace mail_test
