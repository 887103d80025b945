#include "tv_app/commands/core/records.hpp"

#include "tv_core/try.hpp"

namespace commands::core {

namespace json = tv_core::json;

json::Result<std::vector<CustomerInput>> read_customer_rows(const json::Json& value) {
    if (!value.is_array())
        return std::unexpected(json::invalid_type(value, json::expecting::sequence));
    std::vector<CustomerInput> rows;
    rows.reserve(value.size());
    for (const json::Json& element : value)
        rows.push_back(TV_TRY(CustomerInput::from_value(element)));
    return rows;
}

}  // namespace commands::core
