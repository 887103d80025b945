/*
 * Reads a PaymentInput from JSON through one reader, built on the first call and then reused.
 */
#include "tv_core/payment_input.hpp"

namespace tv_core {

json::Result<PaymentInput> PaymentInput::from_value(const json::Json& value) {
    static const json::RecordReader<PaymentInput> reader = json::fields_reader<PaymentInput>();
    return reader.read(value);
}

}  // namespace tv_core
