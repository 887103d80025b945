#pragma once

#include <nlohmann/json.hpp>

namespace tv_core::locale {

// The fixed texts printed on documents and statements: an object with the languages en, es,
// pt, fr and de, each an object of the same 58 label keys and their texts. Parsed once from the
// embedded labels.json on first use (from any thread) and read-only afterwards.
const nlohmann::json& labels();

}  // namespace tv_core::locale
