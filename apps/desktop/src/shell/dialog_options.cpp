/*
 * Turns the JSON arguments of a file dialog into DialogOptions, and a JSON list into scripted
 * answers handed out one at a time. Small readers each check one member and return either a value
 * or a text naming the problem; the first problem ends the reading, and the public function adds a
 * common prefix to it.
 */
#include "tv_shell/dialog_options.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "tv_core/try.hpp"

namespace shell {

namespace {

using Json = nlohmann::json;

// A missing or null member counts as an empty text; a value of another type is an error.
// contains() must come first, because operator[] on a const object requires the key to exist.
std::expected<std::string, std::string> text_member(const Json& object, const char* key) {
    if (!object.contains(key) || object[key].is_null())
        return std::string();
    if (!object[key].is_string())
        return std::unexpected(fmt::format("{} must be a text", key));
    return object[key].get<std::string>();
}

// Absent and null both mean false. Numbers and texts are not converted, so 1 or "true" is refused.
std::expected<bool, std::string> flag_member(const Json& object, const char* key) {
    if (!object.contains(key) || object[key].is_null())
        return false;
    if (!object[key].is_boolean())
        return std::unexpected(fmt::format("{} must be true or false", key));
    return object[key].get<bool>();
}

std::expected<FileFilter, std::string> read_filter(const Json& value) {
    if (!value.is_object() || !value.contains("extensions") || !value["extensions"].is_array())
        return std::unexpected("a filter needs a name and a list of extensions");
    FileFilter filter;
    filter.name = TV_TRY(text_member(value, "name"));
    for (const Json& extension : value["extensions"]) {
        if (!extension.is_string())
            return std::unexpected("a filter's extensions must be texts");
        filter.extensions.push_back(extension.get<std::string>());
    }
    return filter;
}

// Null options give the defaults, so a dialog can be asked for without any.
std::expected<DialogOptions, std::string> read_options(const Json& options) {
    DialogOptions out;
    if (options.is_null())
        return out;
    if (!options.is_object())
        return std::unexpected("options must be an object");
    out.title = TV_TRY(text_member(options, "title"));
    out.directory = TV_TRY(flag_member(options, "directory"));
    out.multiple = TV_TRY(flag_member(options, "multiple"));
    out.default_path = TV_TRY(text_member(options, "defaultPath"));
    if (options.contains("filters") && !options["filters"].is_null()) {
        if (!options["filters"].is_array())
            return std::unexpected("filters must be a list");
        for (const Json& value : options["filters"])
            out.filters.push_back(TV_TRY(read_filter(value)));
    }
    return out;
}

}  // namespace

std::expected<DialogOptions, std::string> read_dialog_options(const Json& args) {
    // Arguments that are not an object, or lack "options", are read as null and so as the
    // defaults.
    const Json options = args.is_object() && args.contains("options") ? args["options"] : Json();
    auto read = read_options(options);
    // For {"directory": "yes"} the caller gets "Invalid dialog options: directory must be true or
    // false".
    if (!read)
        return std::unexpected(fmt::format("Invalid dialog options: {}", read.error()));
    return read;
}

std::expected<ScriptedAnswers, std::string> ScriptedAnswers::parse(const std::string& text) {
    // With exceptions turned off, malformed text comes back as a discarded value, which is tested
    // next.
    const Json script = Json::parse(text, nullptr, false);
    if (script.is_discarded() || !script.is_array())
        return std::unexpected("the scripted dialog answers must be a JSON list");
    ScriptedAnswers answers;
    for (const Json& answer : script) {
        // An empty list passes as a list of paths, since all_of holds when there is nothing to
        // check. A list such as ["a", 1] does not.
        const bool paths = answer.is_array() && std::ranges::all_of(answer, &Json::is_string);
        if (!answer.is_string() && !answer.is_null() && !answer.is_boolean() && !paths)
            return std::unexpected(
                "a scripted dialog answer is a path, null, a list of paths, true or false");
        answers.answers_.push_back(answer);
    }
    return answers;
}

// Answers leave in script order, each used once. When they run out the result is null, the same as
// a scripted null.
Json ScriptedAnswers::next() {
    if (answers_.empty())
        return nullptr;
    // The value is moved out first, as pop_front destroys the element.
    Json answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace shell
