#pragma once

#include <mutex>

namespace tv_core {

// A system library opened the first time one of its functions is called, so
// that a process which never sends mail or reads a vector logo never pays for
// loading it (and everything it pulls in) at start.
//
// The forwarding functions that use it take the library's own names, so
// callers keep calling the library's interface as documented. The trap: a
// forwarder must look its target up through this handle, never by a global
// lookup, which would find the forwarder itself.
class SharedLibrary {
  public:
    explicit SharedLibrary(const char* soname) : soname_(soname) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The function `name` of the library, or nullptr when the library or the
    // name cannot be found. The library stays loaded for the process's life.
    [[nodiscard]] void* symbol(const char* name);

    // The function `name` as a pointer of the forwarder's own type.
    template <typename Fn>
    [[nodiscard]] Fn* function(const char* name) {
        return reinterpret_cast<Fn*>(symbol(name));
    }

  private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

}  // namespace tv_core
