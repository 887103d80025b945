/*
 * Turns each kind of AppError into the one line of text shown for it, adding a prefix where the
 * kind itself names the failed step.
 */
#include "tv_app/app_error.hpp"

#include <type_traits>

std::string AppError::display() const {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, Db>) {
                return v.error.text();
            } else if constexpr (std::is_same_v<V, Pdf>) {
                return (v.stage == PdfStage::Template ? "PDF template error: "
                                                      : "PDF export error: ") +
                       v.message;
            } else if constexpr (std::is_same_v<V, Mail>) {
                return v.kind == MailKind::Sending ? "Could not send email: " + v.message
                                                   : v.message;
            } else if constexpr (std::is_same_v<V, File>) {
                return "File error: " + v.detail;
            } else {
                // Only Message reaches this branch; a new alternative without a text member fails
                // to compile here.
                return v.text;
            }
        },
        value_);
}
