/*
 * Checks the embedded bundle, the snapshots and the refusals against the real process-wide roots.
 * These cannot be reset, so an authority added in one test stays for the later ones.
 */
#include "tv_certs/root_certificates.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::string_view BEGIN = "-----BEGIN CERTIFICATE-----";

std::size_t count_certificates(std::string_view pem) {
    std::size_t n = 0;
    for (auto at = pem.find(BEGIN); at != std::string_view::npos; at = pem.find(BEGIN, at + 1))
        ++n;
    return n;
}

TEST(RootCertificates, EmbedsDebiansPublicRoots) {
    std::string_view bundle = tv_certs::embedded_bundle();
    EXPECT_TRUE(bundle.starts_with(BEGIN));
    EXPECT_GT(count_certificates(bundle), 100u);
    EXPECT_TRUE(bundle.ends_with("-----END CERTIFICATE-----\n"));
}

TEST(RootCertificates, TestAuthorityJoinsLaterSnapshotsOnly) {
    auto before = tv_certs::trusted_roots();
    // Holds only while no earlier test in the process has added an authority.
    EXPECT_EQ(*before, tv_certs::embedded_bundle());

    // The body is no real certificate: adding looks only for the BEGIN marker.
    const std::string pem = std::string(BEGIN) + "\nAAAA\n-----END CERTIFICATE-----\n";
    ASSERT_TRUE(tv_certs::add_test_authority(pem));
    auto after = tv_certs::trusted_roots();
    // Plain concatenation matches because the bundle ends in a newline, so no separator is put in.
    EXPECT_EQ(*after, std::string(tv_certs::embedded_bundle()) + pem);
    EXPECT_EQ(*before, tv_certs::embedded_bundle());
}

TEST(RootCertificates, RefusesAuthoritiesThatHoldNoCertificate) {
    EXPECT_FALSE(tv_certs::add_test_authority("not a certificate"));
    auto missing = tv_certs::add_test_authority_file("/nonexistent/tv-test-ca.pem");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("/nonexistent/tv-test-ca.pem"), std::string::npos);
    EXPECT_TRUE(tv_certs::add_test_authority_file(""));
}

}  // namespace
