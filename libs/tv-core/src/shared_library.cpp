#include "tv_core/shared_library.hpp"

#include <dlfcn.h>

namespace tv_core {

void* SharedLibrary::symbol(const char* name) {
    // Local: its functions are reached through this handle only, and nothing loaded later
    // binds to them by chance.
    std::call_once(opened_, [this] { handle_ = ::dlopen(soname_, RTLD_LAZY | RTLD_LOCAL); });
    return handle_ == nullptr ? nullptr : ::dlsym(handle_, name);
}

}  // namespace tv_core
