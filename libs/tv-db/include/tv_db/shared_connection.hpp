#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "tv_db/connection.hpp"

namespace tv_db {

// The one connection of the process behind its mutex, shared by reference
// counting (what AppState.db holds). The connection is opened without SQLite's
// own mutex, so every use must go through lock().
//
// Every store function takes the locked Connection& first and runs under its
// caller's lock, inside the caller's transaction where there is one. A caller
// that does not hold the lock goes through run(), which holds it for the call.
class SharedConnection {
  public:
    explicit SharedConnection(Connection conn);

    class Guard {
      public:
        Connection& operator*() const { return *conn_; }
        Connection* operator->() const { return conn_; }

      private:
        friend class SharedConnection;
        Guard(std::mutex& mutex, Connection& conn) : lock_(mutex), conn_(&conn) {}
        std::unique_lock<std::mutex> lock_;
        Connection* conn_;
    };

    // Blocks until this thread holds the connection; released with the guard.
    [[nodiscard]] Guard lock() const;

    // Runs a store function under the lock, released before the result is
    // handed back:  TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    template <class Fn, class... Args>
    auto run(Fn&& fn, Args&&... args) const -> std::invoke_result_t<Fn, Connection&, Args...> {
        Guard conn = lock();
        return std::invoke(std::forward<Fn>(fn), *conn, std::forward<Args>(args)...);
    }

  private:
    struct Inner {
        explicit Inner(Connection c) : conn(std::move(c)) {}
        std::mutex mutex;
        Connection conn;
    };
    std::shared_ptr<Inner> inner_;
};

}  // namespace tv_db
