#include "tv_app/commands/core/records.hpp"

#include "tv_core/try.hpp"

namespace commands::core {

namespace json = tv_core::json;

json::Result<TaxInput> read_tax_input(const json::Json& value) {
    using T = TaxInput;
    static const json::RecordReader<T> reader("struct TaxInput",
                                              {
                                                  json::field("name", &T::name),
                                                  json::field("rate", &T::rate),
                                                  json::field("compound", &T::compound),
                                                  json::field("is_default", &T::is_default),
                                              });
    return reader.read(value);
}

json::Result<ItemInput> read_item_input(const json::Json& value) {
    using I = ItemInput;
    static const json::RecordReader<I> reader("struct ItemInput",
                                              {
                                                  json::field("name", &I::name),
                                                  json::field("description", &I::description),
                                                  json::field("sku", &I::sku),
                                                  json::field("unit", &I::unit),
                                                  json::field("unit_price", &I::unit_price),
                                                  json::field("tax_ids", &I::tax_ids),
                                              });
    return reader.read(value);
}

json::Result<CustomerInput> read_customer_input(const json::Json& value) {
    using C = CustomerInput;
    static const json::RecordReader<C> reader(
        "struct CustomerInput", {
                                    json::field("name", &C::name),
                                    json::field("company", &C::company),
                                    json::field("email", &C::email),
                                    json::field("cc_emails", &C::cc_emails),
                                    json::field("phone", &C::phone),
                                    json::field("website", &C::website),
                                    json::field("tax_id", &C::tax_id),
                                    json::field("billing_line1", &C::billing_line1),
                                    json::field("billing_line2", &C::billing_line2),
                                    json::field("billing_city", &C::billing_city),
                                    json::field("billing_region", &C::billing_region),
                                    json::field("billing_postal_code", &C::billing_postal_code),
                                    json::field("billing_country", &C::billing_country),
                                    json::field("shipping_line1", &C::shipping_line1),
                                    json::field("shipping_line2", &C::shipping_line2),
                                    json::field("shipping_city", &C::shipping_city),
                                    json::field("shipping_region", &C::shipping_region),
                                    json::field("shipping_postal_code", &C::shipping_postal_code),
                                    json::field("shipping_country", &C::shipping_country),
                                    json::field("currency", &C::currency),
                                    json::field("language", &C::language),
                                    json::field("notes", &C::notes),
                                    json::field("payment_terms_days", &C::payment_terms_days),
                                    json::field("tax_exempt", &C::tax_exempt),
                                });
    return reader.read(value);
}

json::Result<std::vector<CustomerInput>> read_customer_rows(const json::Json& value) {
    if (!value.is_array())
        return std::unexpected(json::invalid_type(value, json::expecting::sequence));
    std::vector<CustomerInput> rows;
    rows.reserve(value.size());
    for (const json::Json& element : value)
        rows.push_back(TV_TRY(read_customer_input(element)));
    return rows;
}

}  // namespace commands::core
