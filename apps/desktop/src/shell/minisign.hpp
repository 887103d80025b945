#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

// minisign signatures, as the release packages carry them: checked by the
// program on what it downloaded and again by the privileged install step on
// the copy it installs.
namespace shell::updater {

inline constexpr std::string_view VERIFICATION_FAILED = "The signature verification failed";

// Verifies `data` against a minisign signature (base64 of the signature file)
// with the public key (base64 of the key file): Ed25519 over the data ("Ed")
// or over its BLAKE2b-512 hash ("ED"), and the trusted comment's signature.
[[nodiscard]] std::expected<void, std::string> verify_signature(std::string_view pubkey,
                                                                std::string_view signature,
                                                                std::span<const std::uint8_t> data);

}  // namespace shell::updater
