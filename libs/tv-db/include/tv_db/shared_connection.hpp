#pragma once

#include <memory>
#include <mutex>

#include "tv_db/connection.hpp"

namespace tv_db {

// The one connection of the process behind its mutex, shared by reference
// counting (what AppState.db holds). The connection is opened without SQLite's
// own mutex, so every use must go through lock().
//
// Storage operations come in two forms: those that take a SharedConnection
// lock it themselves for their whole run; those that take a Connection& run
// under the caller's lock, inside the caller's transaction where there is one.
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

  private:
    struct Inner {
        explicit Inner(Connection c) : conn(std::move(c)) {}
        std::mutex mutex;
        Connection conn;
    };
    std::shared_ptr<Inner> inner_;
};

}  // namespace tv_db
