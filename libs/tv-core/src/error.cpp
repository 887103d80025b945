/*
 * Builds the overflow error whose message speaks of an amount.
 */
#include "tv_core/error.hpp"

namespace tv_core {

CoreError amount_too_large() {
    return {CoreErrorKind::overflow, "Amount is too large"};
}

}  // namespace tv_core
