/*
 * Gives the document enums their text through json::variant_name and builds discounts, lines and
 * whole documents from JSON values. Each from_value keeps its field reader in a function-local
 * static, so the reader is built on the first call, once even when threads race, and reused
 * afterwards.
 */
#include "tv_core/document_input.hpp"

namespace tv_core {

std::string_view to_string(DiscountKind kind) {
    return json::variant_name(kind);
}
std::string_view to_string(PriceMode mode) {
    return json::variant_name(mode);
}
std::string_view to_string(TaxRounding rounding) {
    return json::variant_name(rounding);
}

json::Result<Discount> Discount::from_value(const json::Json& value) {
    static const json::RecordReader<Discount> reader = json::fields_reader<Discount>();
    return reader.read(value);
}

json::Result<LineDoc> LineDoc::from_value(const json::Json& value) {
    static const json::RecordReader<LineDoc> reader = json::fields_reader<LineDoc>();
    return reader.read(value);
}

json::Result<DocumentInput> DocumentInput::from_value(const json::Json& value) {
    static const json::RecordReader<DocumentInput> reader = json::fields_reader<DocumentInput>();
    return reader.read(value);
}

}  // namespace tv_core
