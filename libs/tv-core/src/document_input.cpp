#include "tv_core/document_input.hpp"

namespace tv_core {

namespace {

template <class E>
std::string_view variant_name(E value) {
    for (const auto& v : json::EnumVariants<E>::variants)
        if (v.value == value)
            return v.name;
    return {};
}

}  // namespace

std::string_view to_string(DiscountKind kind) {
    return variant_name(kind);
}
std::string_view to_string(PriceMode mode) {
    return variant_name(mode);
}
std::string_view to_string(TaxRounding rounding) {
    return variant_name(rounding);
}

json::Result<Discount> Discount::from_value(const json::Json& value) {
    static const json::RecordReader<Discount> reader(
        "struct Discount", {json::required_field("kind", &Discount::kind),
                            json::required_field("value", &Discount::value)});
    return reader.read(value);
}

json::Result<LineDoc> LineDoc::from_value(const json::Json& value) {
    static const json::RecordReader<LineDoc> reader(
        "struct LineDoc", {
                              json::field("item_id", &LineDoc::item_id),
                              json::field("name", &LineDoc::name),
                              json::field("description", &LineDoc::description),
                              json::field("quantity", &LineDoc::quantity),
                              json::field("unit", &LineDoc::unit),
                              json::field("unit_price", &LineDoc::unit_price),
                              json::field("tax_ids", &LineDoc::tax_ids),
                              json::field("discount", &LineDoc::discount),
                          });
    return reader.read(value);
}

json::Result<DocumentInput> DocumentInput::from_value(const json::Json& value) {
    using D = DocumentInput;
    static const json::RecordReader<D> reader(
        "struct DocumentInput", {
                                    json::field("kind", &D::kind),
                                    json::field("customer_id", &D::customer_id),
                                    json::field("number", &D::number),
                                    json::field("reference", &D::reference),
                                    json::field("issue_date", &D::issue_date),
                                    json::field("due_date", &D::due_date),
                                    json::field("valid_until", &D::valid_until),
                                    json::field("currency", &D::currency),
                                    json::field("language", &D::language),
                                    json::field("price_mode", &D::price_mode),
                                    json::field("tax_rounding", &D::tax_rounding),
                                    json::field("tax_exempt", &D::tax_exempt),
                                    json::field("reverse_charge", &D::reverse_charge),
                                    json::field("discount", &D::discount),
                                    json::field("lines", &D::lines),
                                    json::field("notes", &D::notes),
                                    json::field("terms", &D::terms),
                                    json::field("footer", &D::footer),
                                    json::field("theme", &D::theme),
                                    json::field("status", &D::status),
                                    json::field("credit_for_id", &D::credit_for_id),
                                    json::field("recurring_profile_id", &D::recurring_profile_id),
                                });
    return reader.read(value);
}

}  // namespace tv_core
