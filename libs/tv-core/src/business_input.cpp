#include "tv_core/business_input.hpp"

namespace tv_core {

json::Result<BusinessInput> BusinessInput::from_value(const json::Json& value) {
    using B = BusinessInput;
    static const json::RecordReader<B> reader(
        "struct BusinessInput", {
                                    json::field("name", &B::name),
                                    json::field("legal_name", &B::legal_name),
                                    json::field("email", &B::email),
                                    json::field("phone", &B::phone),
                                    json::field("website", &B::website),
                                    json::field("address_line1", &B::address_line1),
                                    json::field("address_line2", &B::address_line2),
                                    json::field("city", &B::city),
                                    json::field("region", &B::region),
                                    json::field("postal_code", &B::postal_code),
                                    json::field("country", &B::country),
                                    json::field("tax_id_label", &B::tax_id_label),
                                    json::field("tax_id", &B::tax_id),
                                    json::field("extra_ids", &B::extra_ids),
                                    json::field("currency", &B::currency),
                                    json::field("locale", &B::locale),
                                    json::field("date_format", &B::date_format),
                                    json::field("payment_terms_days", &B::payment_terms_days),
                                    json::field("quote_validity_days", &B::quote_validity_days),
                                    json::field("price_mode", &B::price_mode),
                                    json::field("tax_rounding", &B::tax_rounding),
                                    json::field("logo_path", &B::logo_path),
                                    json::field("payment_details", &B::payment_details),
                                    json::field("default_notes", &B::default_notes),
                                    json::field("default_terms", &B::default_terms),
                                    json::field("default_footer", &B::default_footer),
                                });
    return reader.read(value);
}

}  // namespace tv_core
