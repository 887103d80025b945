#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_host.hpp"
#include "tv_app/lib.hpp"
#include "tv_app/state.hpp"
#include "tv_db/rows.hpp"

namespace tv_test {

namespace fs = std::filesystem;
using nlohmann::json;

inline void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The width and height in a PNG's header, read back from its page image text
// ("data:image/png;base64,..."): the first 24 bytes are the first 32 characters.
inline std::pair<int, int> png_size(const std::string& data_url) {
    const std::string prefix = "data:image/png;base64,";
    EXPECT_TRUE(data_url.starts_with(prefix)) << data_url.substr(0, 40);
    if (data_url.size() < prefix.size() + 32)
        return {0, 0};
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<unsigned char> bytes;
    for (std::size_t i = prefix.size(); i < prefix.size() + 32; i += 4) {
        std::uint32_t v = 0;
        for (std::size_t k = 0; k < 4; ++k)
            v = v << 6 | static_cast<std::uint32_t>(alphabet.find(data_url[i + k]));
        bytes.push_back(static_cast<unsigned char>(v >> 16));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
        bytes.push_back(static_cast<unsigned char>(v));
    }
    auto be32 = [&](std::size_t at) {
        return bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
    };
    return {be32(16), be32(20)};
}

// A fresh data folder, started as the program starts, with the commands
// reached through the dispatcher.
class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tv-commands-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        auto opened = lib::open_state(data_dir());
        ASSERT_TRUE(opened) << opened.error();
        state_ = *opened;
        app_ = std::make_shared<TestHandle>(state_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    fs::path data_dir() const { return root_ / "data"; }
    fs::path files_dir() const { return data_dir() / "files"; }
    // A folder outside the data folder for files the user picks.
    fs::path outside() const { return root_; }

    // The host the commands are called through.
    virtual std::shared_ptr<AppHandle> host() { return app_; }

    commands::Reply call(const std::string& name, json args) {
        auto result = dispatch_and_wait(name, std::move(args), host());
        EXPECT_TRUE(result.handled) << name;
        return result.reply;
    }
    // The result of a call that must succeed.
    json ok(const std::string& name, json args = json::object()) {
        auto reply = call(name, std::move(args));
        EXPECT_TRUE(reply.ok) << name << ": " << reply.text;
        return reply.ok ? json::parse(reply.text) : json();
    }
    // The refusal text of a call that must fail.
    std::string refused(const std::string& name, json args = json::object()) {
        auto reply = call(name, std::move(args));
        EXPECT_FALSE(reply.ok) << name << " succeeded with " << reply.text;
        return reply.text;
    }

    // Direct storage access for fixtures and for checking what was stored, as one JSON array:
    // nlohmann-json 3.11.3 no longer compares a list of values with an array.
    json rows(const std::string& sql, const tv_db::Params& params = {}) {
        auto conn = state_->db.lock();
        auto result = tv_db::query_json(*conn, sql, params);
        EXPECT_TRUE(result) << result.error().text();
        return result ? json(*result) : json::array();
    }
    std::int64_t count(const std::string& sql, const tv_db::Params& params = {}) {
        auto conn = state_->db.lock();
        auto result = tv_db::query_row(*conn, sql, params, tv_db::first_int64);
        EXPECT_TRUE(result) << result.error().text();
        return result.value_or(-1);
    }
    void exec(const std::string& sql, const tv_db::Params& params = {}) {
        auto conn = state_->db.lock();
        auto result = tv_db::execute(*conn, sql, params);
        ASSERT_TRUE(result) << result.error().text();
    }

    fs::path root_;
    std::shared_ptr<state::AppState> state_;
    std::shared_ptr<TestHandle> app_;
};

}  // namespace tv_test
