/*
 * Replaces each {name} one variable at a time, so a value holding {other} is filled too if that
 * variable comes later.
 */
#include "tv_mail/placeholders.hpp"

namespace tv_mail {

std::string fill_placeholders(std::string_view text, const TemplateVariables& variables) {
    std::string result(text);
    for (const auto& [name, value] : variables) {
        const std::string pattern = "{" + name + "}";
        std::string next;
        std::size_t from = 0;
        // Searches the old text, so an inserted value is not rescanned for its own name.
        for (auto at = result.find(pattern); at != std::string::npos;
             at = result.find(pattern, from)) {
            next.append(result, from, at - from).append(value);
            from = at + pattern.size();
        }
        // Still 0 only without a match, as a pattern has at least two characters.
        if (from == 0)
            continue;
        next.append(result, from);
        result = std::move(next);
    }
    return result;
}

}  // namespace tv_mail
