/*
 * Builds the exception's text from the call's name: "open" with code 13 becomes "open failed
 * (system error 13)."
 */
#include "Platform/SystemCallError.h"

#include <fmt/format.h>

namespace pole {

SystemCallError::SystemCallError(std::string_view call, int code)
    : std::runtime_error(systemErrorSentence(fmt::format("{} failed", call), code)), code_(code) {}

std::string systemErrorSentence(std::string_view sentence, int code) {
    return fmt::format("{} (system error {}).", sentence, code);
}

}  // namespace pole
