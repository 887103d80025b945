// The e-mail of an invoice: its proposal on the large business with the MIME
// message around a 1 MB PDF, and the sending of that message to the local
// test server, plain and with STARTTLS.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <fmt/format.h>

#include "app_bench.hpp"
#include "data/large_business.hpp"
#include "smtp_test_server.hpp"
#include "tv_app/services/email.hpp"
#include "tv_app/state.hpp"
#include "tv_certs/root_certificates.hpp"
#include "tv_db/document_reads.hpp"
#include "tv_mail/address.hpp"
#include "tv_mail/message.hpp"
#include "tv_mail/smtp.hpp"

namespace {

using tv_bench::LARGE_BUSINESS_ID;

// The static handle keeps the opened copy alive until the process ends, so the returned reference
// stays valid. The first call pays for opening it; the benchmarks make that call through
// some_invoice() before their loops, which keeps the opening out of the timings.
state::AppState& large_business() {
    static const auto host = tv_bench::open_app_copy("mail-work");
    return *host->app_state();
}

// The newest invoice of the large business.
std::int64_t some_invoice() {
    tv_db::documents::ListFilter filter;
    filter.kind = "invoice";
    // One row is enough: the filter sets no order of its own, so which invoice comes first is up
    // to the list query.
    filter.limit = 1;
    auto rows = large_business().db.run(tv_db::documents::list, LARGE_BUSINESS_ID, filter);
    // A failed read and an empty list end the same way, as the lines below need a first row to
    // read.
    if (!rows || rows->empty())
        tv_bench::fail("the large business has no invoice", "");
    return (*rows)[0]["id"].get<std::int64_t>();
}

// 1 MB that does not compress, as a PDF with images would be.
const std::vector<std::uint8_t>& pdf_bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<std::uint8_t> out(1 << 20);
        // The fixed seed gives the same bytes in every run, so results can be compared between
        // runs. Each draw has 32 bits, of which the cast below keeps the lowest 8.
        std::mt19937 random(42);
        for (auto& b : out)
            b = static_cast<std::uint8_t>(random());
        return out;
    }();
    return bytes;
}

tv_mail::SmtpConfig config_for(std::uint16_t port, const std::string& security) {
    tv_mail::SmtpConfig config;
    config.host = "localhost";
    config.port = port;
    config.security = security;
    config.from_name = "Shop";
    config.from_email = "billing@shop.test";
    return config;
}

// Takes the PDF by value so that the caller decides its cost: a moved vector passes its buffer on,
// a named constant is copied.
tv_mail::OutgoingEmail email_of(const nlohmann::json& draft, std::vector<std::uint8_t> pdf) {
    auto to = tv_mail::split_recipients(draft["to"].get<std::string>());
    // A draft without a recipient still has to give a message that can be written and sent.
    if (to.empty())
        to = {"customer@example.com"};
    tv_mail::OutgoingEmail email{std::move(to),
                                 tv_mail::split_recipients(draft["cc"].get<std::string>()),
                                 draft["subject"].get<std::string>(),
                                 draft["body"].get<std::string>(),
                                 {}};
    // Added after construction because a braced list of attachments would copy its elements, and
    // with them the whole PDF; here the buffer is moved along.
    email.attachments.push_back(
        {draft["attachment"].get<std::string>(), "application/pdf", std::move(pdf)});
    return email;
}

nlohmann::json compose(std::int64_t id) {
    auto draft =
        services::compose_document_email(large_business(), LARGE_BUSINESS_ID, id, std::nullopt);
    if (!draft)
        tv_bench::fail("compose_document_email failed", draft.error().display());
    // Without the move, returning the dereferenced result would copy the whole JSON draft, inside
    // the timed loops too.
    return std::move(*draft);
}

void BM_ComposeDocumentEmail(benchmark::State& state) {
    const std::int64_t id = some_invoice();
    for (auto _ : state)
        benchmark::DoNotOptimize(compose(id));
}
BENCHMARK(BM_ComposeDocumentEmail)->Unit(benchmark::kMillisecond);

// The proposal and the whole message as it goes to the server.
void BM_ComposeAndWriteMessage(benchmark::State& state) {
    const std::int64_t id = some_invoice();
    // No server is started for this benchmark; the port merely completes the configuration.
    const tv_mail::SmtpConfig config = config_for(25, "none");
    for (auto _ : state) {
        // The PDF is the renderer's; its bytes are moved into the message, never copied.
        state.PauseTiming();
        // Each iteration needs a fresh copy, since the move below gives its buffer away. Copying
        // with the clock paused keeps that megabyte out of the figure.
        std::vector<std::uint8_t> pdf = pdf_bytes();
        state.ResumeTiming();
        auto message = tv_mail::prepare_message(config, email_of(compose(id), std::move(pdf)),
                                                std::chrono::system_clock::now());
        if (!message) {
            // The library expects the loop to be left once an error is reported, hence the break.
            state.SkipWithError(message.error().display().c_str());
            break;
        }
        benchmark::DoNotOptimize(message->text.data());
    }
    // Counts the PDF's bytes, not the length of the written message: 10 iterations make 10,485,760
    // bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pdf_bytes().size()));
}
BENCHMARK(BM_ComposeAndWriteMessage)->Unit(benchmark::kMillisecond);

// The message alone, for telling its share from the proposal's.
void BM_WriteMessage(benchmark::State& state) {
    const tv_mail::SmtpConfig config = config_for(25, "none");
    // Composed once, before timing starts, and reused by every iteration, so the loop holds no
    // work on the proposal.
    const tv_mail::OutgoingEmail email = email_of(compose(some_invoice()), pdf_bytes());
    for (auto _ : state) {
        auto message = tv_mail::prepare_message(config, email, std::chrono::system_clock::now());
        benchmark::DoNotOptimize(message->text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pdf_bytes().size()));
}
BENCHMARK(BM_WriteMessage)->Unit(benchmark::kMillisecond);

// One connection per message, as every sending opens its own.
void BM_SendEmail(benchmark::State& state, const std::string& security) {
    // The library may call this function several times while it settles the iteration count, and
    // both variants share it; the flag adds the test authority once per process.
    static std::once_flag trusted;
    std::call_once(trusted, [] {
        if (auto added = tv_certs::add_test_authority_file(tv_test::test_certificates() / "ca.pem");
            !added)
            tv_bench::fail("the tests' authority", added.error());
    });
    // The server calls its unencrypted mode "plain" where the mail configuration says "none";
    // "starttls" is the same word for both.
    tv_test::SmtpTestServer server({.security = security == "none" ? "plain" : security});
    // The port is known only once the server exists, so the server is built first; as a local
    // declared before the loop, it also outlives every sending.
    const tv_mail::SmtpConfig config = config_for(server.port(), security);
    const tv_mail::OutgoingEmail email = email_of(compose(some_invoice()), pdf_bytes());
    for (auto _ : state) {
        if (auto sent = tv_mail::send_email(config, "", email); !sent) {
            state.SkipWithError(sent.error().display().c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pdf_bytes().size()));
}
// Wall time is the measure here, as CPU time would leave out the waiting for the server's replies.
BENCHMARK_CAPTURE(BM_SendEmail, plain, std::string("none"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_SendEmail, starttls, std::string("starttls"))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
