#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// The certificate authorities that TLS connections (e-mail, the updater) trust.
namespace tv_certs {

// Debian's public root bundle (PEM), as embedded when the program was built.
[[nodiscard]] std::string_view embedded_bundle();

// What a connection trusts: the embedded bundle followed by any authority a
// test added. A connection takes one snapshot and keeps it.
[[nodiscard]] std::shared_ptr<const std::string> trusted_roots();

// Adds the PEM certificates of a test's own authority for the rest of the
// process. Refused when the text holds no certificate.
[[nodiscard]] std::expected<void, std::string> add_test_authority(std::string_view pem);

// The test-only setting: the PEM file of the tests' authority. tv-cmd reads it
// at every start, the window only under --automation, like the dialogs'
// scripted answers.
inline constexpr const char* TEST_AUTHORITY_VARIABLE = "TALLYVANE_TEST_CA";

// Adds the authority in the file when one is named; nothing when `path` is empty.
[[nodiscard]] std::expected<void, std::string> add_test_authority_file(
    const std::filesystem::path& path);

}  // namespace tv_certs
