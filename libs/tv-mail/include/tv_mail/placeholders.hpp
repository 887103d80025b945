#pragma once

#include <map>
#include <string>
#include <string_view>

namespace tv_mail {

// A template's variables: placeholder name (without braces) to its value.
using TemplateVariables = std::map<std::string, std::string>;

// Every "{name}" of a variable replaced by its value, one variable after the
// other, left to right without overlaps. An unknown placeholder stays as written.
[[nodiscard]] std::string fill_placeholders(std::string_view text,
                                            const TemplateVariables& variables);

}  // namespace tv_mail
