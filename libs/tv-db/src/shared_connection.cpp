/*
 * Hands out one connection under its mutex, and lets a thread redirect its own locks to a reader
 * connection for as long as a ReadsFrom lives. The redirections form a per-thread stack linked
 * through outer_, so they must end in the reverse order of their creation.
 */
#include "tv_db/shared_connection.hpp"

#include <sqlite3.h>

namespace tv_db {

namespace {

// The innermost redirection of this thread, if any.
thread_local SharedConnection::ReadsFrom* reads_from = nullptr;

}  // namespace

SharedConnection::Inner::Inner(Connection c) : conn(std::move(c)) {
    const char* name = sqlite3_db_filename(conn.raw(), "main");
    if (name != nullptr)
        file_name = name;
}

SharedConnection::SharedConnection(Connection conn)
    : inner_(std::make_shared<Inner>(std::move(conn))) {}

SharedConnection::Guard SharedConnection::lock() const {
    // The search runs from the innermost redirection outwards and skips those for other shared
    // connections, so the latest match wins.
    for (ReadsFrom* r = reads_from; r != nullptr; r = r->outer_)
        if (r->shared_ == inner_.get())
            return Guard(r->mutex_, *r->reader_);
    return Guard(inner_->mutex, inner_->conn);
}

const std::string& SharedConnection::file_name() const {
    return inner_->file_name;
}

SharedConnection::ReadsFrom::ReadsFrom(const SharedConnection& shared, Connection& reader)
    : shared_(shared.inner_.get()), reader_(&reader), outer_(reads_from) {
    reads_from = this;
}

SharedConnection::ReadsFrom::~ReadsFrom() {
    reads_from = outer_;
}

}  // namespace tv_db
