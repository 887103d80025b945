#include "tv_core/shared_library.hpp"

#include <dlfcn.h>

namespace tv_core {

void* SharedLibrary::symbol(const char* name) {
    // Local: its names stay out of the global scope, where they would meet the forwarders'.
    std::call_once(opened_, [this] { handle_ = ::dlopen(soname_, RTLD_LAZY | RTLD_LOCAL); });
    return handle_ == nullptr ? nullptr : ::dlsym(handle_, name);
}

}  // namespace tv_core
