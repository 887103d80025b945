#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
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

    // The path of the database file; empty for a database in memory.
    [[nodiscard]] const std::string& file_name() const;

    // While one lives, this thread's lock() and run() of `shared` reach
    // `reader` instead: another connection of the same file, used by this
    // thread alone meanwhile. How the calling worker reads the books as last
    // committed while another thread holds the connection through a long write.
    class ReadsFrom {
      public:
        ReadsFrom(const SharedConnection& shared, Connection& reader);
        ~ReadsFrom();
        ReadsFrom(const ReadsFrom&) = delete;
        ReadsFrom& operator=(const ReadsFrom&) = delete;

      private:
        friend class SharedConnection;
        const void* shared_;
        Connection* reader_;
        std::mutex mutex_;
        ReadsFrom* outer_;
    };

    // Runs a store function under the lock, released before the result is
    // handed back:  TV_TRY(state.db.run(tv_db::businesses::get, business_id));
    template <class Fn, class... Args>
    auto run(Fn&& fn, Args&&... args) const -> std::invoke_result_t<Fn, Connection&, Args...> {
        Guard conn = lock();
        return std::invoke(std::forward<Fn>(fn), *conn, std::forward<Args>(args)...);
    }

  private:
    struct Inner {
        explicit Inner(Connection c);
        std::mutex mutex;
        Connection conn;
        std::string file_name;
    };
    std::shared_ptr<Inner> inner_;
};

}  // namespace tv_db
