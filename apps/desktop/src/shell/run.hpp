#pragma once

namespace lib {

// The program: builds the window shell, runs the setup step and the main loop
// until the window closes. Never returns; the process ends inside it.
[[noreturn]] void run(int argc, char** argv);

}  // namespace lib
