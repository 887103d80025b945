/*
 * Reads customer import rows through the generic JSON vector reader, returning its failure
 * unchanged.
 */
#include "tv_app/commands/core/records.hpp"

namespace commands::core {

tv_core::json::Result<std::vector<CustomerInput>> read_customer_rows(
    const tv_core::json::Json& value) {
    return tv_core::json::read_value<std::vector<CustomerInput>>(value);
}

}  // namespace commands::core
