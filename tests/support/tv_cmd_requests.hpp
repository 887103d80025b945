#pragma once

// Requests for tv-cmd's standard input, as the tests that run it write them.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tv_test {

inline nlohmann::json request(const std::string& cmd, nlohmann::json args) {
    return {{"cmd", cmd}, {"args", std::move(args)}};
}

// The requests as tv-cmd reads them, one a line.
inline std::string request_lines(const std::vector<nlohmann::json>& requests) {
    std::string input;
    for (const nlohmann::json& r : requests)
        input += r.dump() + "\n";
    return input;
}

// A new invoice of business 1 to its customer 1, issued 2025-03-10 in EUR, of the one line.
inline nlohmann::json save_invoice(nlohmann::json line) {
    return request("save_document", {{"business_id", 1},
                                     {"id", nullptr},
                                     {"input",
                                      {{"kind", "invoice"},
                                       {"customer_id", 1},
                                       {"issue_date", "2025-03-10"},
                                       {"currency", "EUR"},
                                       {"lines", nlohmann::json::array({std::move(line)})}}}});
}

}  // namespace tv_test
