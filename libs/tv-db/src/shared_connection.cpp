#include "tv_db/shared_connection.hpp"

namespace tv_db {

SharedConnection::SharedConnection(Connection conn)
    : inner_(std::make_shared<Inner>(std::move(conn))) {}

SharedConnection::Guard SharedConnection::lock() const {
    return Guard(inner_->mutex, inner_->conn);
}

}  // namespace tv_db
