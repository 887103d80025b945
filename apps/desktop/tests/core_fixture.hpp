#pragma once

#include <cstdint>

#include "command_fixture.hpp"

namespace core_test {

namespace fs = std::filesystem;
using nlohmann::json;
using tv_test::read_file;
using tv_test::write_file;

class CoreTest : public tv_test::CommandTest {
  protected:
    std::int64_t create_business(json input, bool apply_preset = false) {
        return ok("create_business", {{"input", std::move(input)}, {"apply_preset", apply_preset}})
            .get<std::int64_t>();
    }
};

}  // namespace core_test
