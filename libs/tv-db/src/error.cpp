#include "tv_db/error.hpp"

namespace tv_db {

DbError DbError::database(std::string message) {
    return {Kind::Database, std::move(message)};
}

DbError DbError::data(std::string message) {
    return {Kind::Data, std::move(message)};
}

DbError DbError::not_found() {
    return {Kind::NotFound, {}};
}

DbError DbError::message(std::string message) {
    return {Kind::Message, std::move(message)};
}

std::string DbError::text() const {
    switch (kind_) {
        case Kind::Database:
            return "database error: " + detail_;
        case Kind::Data:
            return "data error: " + detail_;
        case Kind::NotFound:
            return "not found";
        case Kind::Message:
            break;
    }
    return detail_;
}

}  // namespace tv_db
