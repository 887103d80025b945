#include "tv_db/text.hpp"

namespace tv_db {

std::string like_pattern(const std::optional<std::string>& search) {
    return "%" + std::string(trim(search.value_or(""))) + "%";
}

}  // namespace tv_db
