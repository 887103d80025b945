#pragma once

#include <mutex>

namespace tv_core {

// A system library opened the first time one of its functions is needed, so
// that a process which never sends mail or reads a vector logo never pays for
// loading it (and everything it pulls in) at start.
//
// Callers reach its functions through a table of typed pointers of their own
// (CurlFunctions, ZipFunctions, ...), filled from this handle when the table is
// first asked for. The trap: the program must never define a function by the
// library's own name. The window exports every function it defines, so GTK's
// and WebKit's own calls into the library would land in that definition.
class SharedLibrary {
  public:
    explicit SharedLibrary(const char* soname) : soname_(soname) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The function `name` of the library, or nullptr when the library or the
    // name cannot be found. The library stays loaded for the process's life.
    [[nodiscard]] void* symbol(const char* name);

    // The function `name` as a pointer of its declared type.
    template <typename Fn>
    [[nodiscard]] Fn* function(const char* name) {
        return reinterpret_cast<Fn*>(symbol(name));
    }

    // The same, or `missing` when it cannot be found: a stand-in that fails
    // as the library's own function fails, for a call that can come before
    // anything of the library exists.
    template <typename Fn>
    [[nodiscard]] Fn* function(const char* name, Fn* missing) {
        Fn* found = function<Fn>(name);
        return found != nullptr ? found : missing;
    }

  private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

}  // namespace tv_core

#define TV_SHARED_FUNCTION_TEXT(name) #name
// The library's function `name`, typed by the declaration in its header (and
// named as the header names it: ICU renames u_charType to u_charType_72),
// optionally followed by the stand-in for when it is missing.
#define TV_SHARED_FUNCTION(library, name, ...) \
    (library).function<decltype(::name)>(TV_SHARED_FUNCTION_TEXT(name) __VA_OPT__(, ) __VA_ARGS__)
