#include "options.hpp"

#include <cstdlib>
#include <string_view>

namespace shell {

Options read_options(int argc, char** argv) {
    Options options;
    for (int i = 0; i < argc; ++i) {
        options.argv.emplace_back(argv[i]);
        if (i > 0 && std::string_view(argv[i]) == "--automation")
            options.automation = true;
    }
    if (options.automation) {
        if (const char* script = std::getenv(kDialogScriptVariable))
            options.dialog_script = script;
    }
    return options;
}

}  // namespace shell
