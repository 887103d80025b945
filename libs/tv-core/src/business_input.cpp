/*
 * Reads the input through one reader, built on the first call and reused.
 */
#include "tv_core/business_input.hpp"

namespace tv_core {

json::Result<BusinessInput> BusinessInput::from_value(const json::Json& value) {
    static const json::RecordReader<BusinessInput> reader = json::fields_reader<BusinessInput>();
    return reader.read(value);
}

}  // namespace tv_core
