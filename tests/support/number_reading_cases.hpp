#pragma once

// The shared table of how typed numbers read (tests/data/number_reading.json), which the page's
// tests run too: the back end's readers are held to the same cases.
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace test_support {

struct NumberReadingCase {
    std::string text;
    // The decimal the text reads as, "" for blank text, none for text that does not read.
    std::optional<std::string> reads;
};

struct NumberReadingTable {
    nlohmann::json currencies;
    std::vector<NumberReadingCase> cases;
};

inline NumberReadingTable number_reading_table() {
    std::ifstream file(TV_NUMBER_READING_CASES);
    if (!file)
        throw std::runtime_error("cannot open " TV_NUMBER_READING_CASES);
    const nlohmann::json table = nlohmann::json::parse(file);
    NumberReadingTable out{table.at("currencies"), {}};
    for (const auto& group : table.at("groups"))
        for (const auto& entry : group.at("cases"))
            out.cases.push_back({entry.at(0).get<std::string>(),
                                 entry.at(1).is_null()
                                     ? std::nullopt
                                     : std::optional(entry.at(1).get<std::string>())});
    return out;
}

}  // namespace test_support
