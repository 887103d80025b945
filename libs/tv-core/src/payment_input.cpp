#include "tv_core/payment_input.hpp"

namespace tv_core {

json::Result<PaymentInput> PaymentInput::from_value(const json::Json& value) {
    using P = PaymentInput;
    static const json::RecordReader<P> reader("struct PaymentInput",
                                              {
                                                  json::field("date", &P::date),
                                                  json::field("amount", &P::amount),
                                                  json::field("method", &P::method),
                                                  json::field("reference", &P::reference),
                                                  json::field("notes", &P::notes),
                                              });
    return reader.read(value);
}

}  // namespace tv_core
