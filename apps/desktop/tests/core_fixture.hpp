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
    // A business in USD unless the input names its currency.
    std::int64_t create_business(json input, bool apply_preset = false) {
        if (!input.contains("currency"))
            input["currency"] = "USD";
        return ok("create_business", {{"input", std::move(input)}, {"apply_preset", apply_preset}})
            .get<std::int64_t>();
    }
};

}  // namespace core_test
