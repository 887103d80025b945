/*
 * Checks minisign signatures with libsodium. verify_signature decodes the key and signature files,
 * compares their key ids, then checks two Ed25519 signatures: one over the data or its hash, one
 * over the trusted comment. The readers return nothing for any malformed input, which becomes the
 * one BAD_ENCODING error. Lengths are checked while reading, and the later steps rely on that.
 */
#include "tv_shell/minisign.hpp"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace shell::updater {

namespace {

constexpr std::string_view BAD_ENCODING = "Invalid encoding in minisign data";
constexpr std::string_view OTHER_KEY =
    "The signature was created with a different key than the one provided";

// Skips CR and LF but must consume the whole text; any other stray character gives nothing.
std::optional<std::string> decode_base64(std::string_view text) {
    // Repeated calls are harmless: libsodium returns 1 when it is already set up, and only a
    // negative value is a failure.
    if (sodium_init() < 0)
        return std::nullopt;
    // Four characters decode to at most three bytes, so the text's own length is always room
    // enough.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), "\r\n", &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(len);
    return out;
}

// Drops empty lines and a trailing CR: "a\r\n\nb\n" gives "a" and "b".
std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start <= text.size();) {
        // Without a further newline the end is the text's size, so start becomes size + 1 and the
        // loop stops.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty())
            lines.emplace_back(line);
    }
    return lines;
}

struct PublicKey {
    std::string key_id;
    std::string key;
};

struct Signature {
    // True for algorithm "ED", where the signature covers the data's hash, and false for "Ed",
    // where it covers the data itself.
    bool prehashed = false;
    std::string key_id;
    std::string signature;
    std::string trusted_comment;
    std::string global_signature;
};

std::optional<PublicKey> read_public_key(std::string_view base64_file) {
    const auto file = decode_base64(base64_file);
    if (!file)
        return std::nullopt;
    const auto lines = lines_of(*file);
    if (lines.size() != 2 || !lines[0].starts_with("untrusted comment:"))
        return std::nullopt;
    const auto bin = decode_base64(lines[1]);
    // Two bytes of algorithm, eight of key id and 32 of key make 42.
    if (!bin || bin->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || bin->substr(0, 2) != "Ed")
        return std::nullopt;
    return PublicKey{bin->substr(2, 8), bin->substr(10)};
}

std::optional<Signature> read_signature(std::string_view base64_file) {
    const auto file = decode_base64(base64_file);
    if (!file)
        return std::nullopt;
    const auto lines = lines_of(*file);
    // The space belongs to the prefix: the second signature covers just the text after it, so the
    // cut must be exact.
    constexpr std::string_view trusted = "trusted comment: ";
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment:") ||
        !lines[2].starts_with(trusted))
        return std::nullopt;
    const auto bin = decode_base64(lines[1]);
    const auto global = decode_base64(lines[3]);
    // Here the layout is 2 + 8 + 64 = 74 bytes, and the second signature is 64 bytes with no
    // header.
    if (!bin || bin->size() != 2 + 8 + crypto_sign_BYTES || !global ||
        global->size() != crypto_sign_BYTES)
        return std::nullopt;
    const std::string alg = bin->substr(0, 2);
    if (alg != "Ed" && alg != "ED")
        return std::nullopt;
    return Signature{alg == "ED", bin->substr(2, 8), bin->substr(10),
                     lines[2].substr(trusted.size()), *global};
}

// libsodium is not told the lengths of signature and key, so they must be 64 and 32 bytes; the two
// readers ensure that.
bool ed25519_ok(std::string_view signature, std::string_view message, std::string_view key) {
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                       reinterpret_cast<const unsigned char*>(message.data()),
                                       message.size(),
                                       reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

}  // namespace

std::expected<void, std::string> verify_signature(std::string_view pubkey,
                                                  std::string_view signature,
                                                  std::span<const std::uint8_t> data) {
    const auto key = read_public_key(pubkey);
    const auto sig = read_signature(signature);
    if (!key || !sig)
        return std::unexpected(std::string(BAD_ENCODING));
    // Equal ids prove nothing by themselves; a mismatch just gives a more telling error than a
    // failed check.
    if (key->key_id != sig->key_id)
        return std::unexpected(std::string(OTHER_KEY));
    std::string_view message(reinterpret_cast<const char*>(data.data()), data.size());
    // Declared outside the branch because message may view it until the checks below are done.
    std::string hash;
    if (sig->prehashed) {
        hash.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash(reinterpret_cast<unsigned char*>(hash.data()), hash.size(), data.data(),
                           data.size(), nullptr, 0);
        message = hash;
    }
    // The second check binds the trusted comment to this signature; without it the comment could
    // be changed unnoticed.
    if (!ed25519_ok(sig->signature, message, key->key) ||
        !ed25519_ok(sig->global_signature, sig->signature + sig->trusted_comment, key->key))
        return std::unexpected(std::string(VERIFICATION_FAILED));
    return {};
}

}  // namespace shell::updater
