#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pole {

// A failed system call: the errno it left behind. Callers that speak to the
// user turn it into their own sentence with systemErrorSentence.
class SystemCallError : public std::runtime_error {
public:
    SystemCallError(std::string_view call, int code);
    int code() const noexcept { return code_; }

private:
    int code_;
};

// sentence + " (system error " + code + ")."
std::string systemErrorSentence(std::string_view sentence, int code);

}  // namespace pole
