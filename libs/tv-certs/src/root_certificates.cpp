/*
 * Keeps one process-wide PEM text of root certificates, seeded from the bundle linked into the
 * binary. Readers get a shared pointer to an immutable string; adding an authority builds a longer
 * copy under the mutex and swaps the pointer, so text already handed out never changes.
 */
#include "tv_certs/root_certificates.hpp"

#include <fstream>
#include <mutex>
#include <sstream>

extern "C" const char tv_certs_bundle[];
extern "C" const char tv_certs_bundle_end[];

namespace tv_certs {

namespace {

struct Roots {
    std::mutex mutex;
    std::shared_ptr<const std::string> current;
};

Roots& roots() {
    // Built on the first call, and only once even when threads race, as the language guarantees
    // for a function's static.
    static Roots r{{}, std::make_shared<const std::string>(embedded_bundle())};
    return r;
}

}  // namespace

std::string_view embedded_bundle() {
    return {tv_certs_bundle, static_cast<std::size_t>(tv_certs_bundle_end - tv_certs_bundle)};
}

std::shared_ptr<const std::string> trusted_roots() {
    Roots& r = roots();
    std::lock_guard lock(r.mutex);
    return r.current;
}

std::expected<void, std::string> add_test_authority(std::string_view pem) {
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string_view::npos)
        return std::unexpected(std::string("no PEM certificate in the test authority"));
    Roots& r = roots();
    std::lock_guard lock(r.mutex);
    // Connections that hold the old snapshot keep it; new ones see both.
    auto next = std::make_shared<std::string>(*r.current);
    // Without this newline the added BEGIN marker would run on from the last line of the old text.
    if (!next->empty() && next->back() != '\n')
        next->push_back('\n');
    next->append(pem);
    r.current = std::move(next);
    return {};
}

std::expected<void, std::string> add_test_authority_file(const std::filesystem::path& path) {
    // An empty path counts as no authority to add, which is a success.
    if (path.empty())
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return std::unexpected("cannot read the test authority " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    auto added = add_test_authority(text.str());
    if (!added)
        return std::unexpected(added.error() + " " + path.string());
    return {};
}

}  // namespace tv_certs
