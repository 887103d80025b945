#pragma once

#include <deque>
#include <expected>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace shell {

struct FileFilter {
    std::string name;
    std::vector<std::string> extensions;
};

// The options of "plugin:dialog|open" and "plugin:dialog|save" as the page sends them.
struct DialogOptions {
    std::string title;
    bool directory = false;
    bool multiple = false;
    std::vector<FileFilter> filters;
    // Save only: a suggested file name, or a path whose folder the dialog opens in.
    std::string default_path;
};

// Reads the call's arguments ({"options": {...}}; missing options mean defaults).
[[nodiscard]] std::expected<DialogOptions, std::string> read_dialog_options(
    const nlohmann::json& args);

// Dialog answers given by a test instead of a person, handed out in order: a
// path, null for a cancelled dialog, a list of paths, or true or false for a
// message dialog's OK or Cancel.
class ScriptedAnswers {
  public:
    [[nodiscard]] static std::expected<ScriptedAnswers, std::string> parse(const std::string& text);
    // The next answer; null (cancelled) once the script has run out.
    [[nodiscard]] nlohmann::json next();

  private:
    std::deque<nlohmann::json> answers_;
};

}  // namespace shell
