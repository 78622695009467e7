#pragma once

#include <string>

namespace pole {

// A transfer library error number (HttpsFailure::code) with its reason in
// plain words for the user: "60 (the server's certificate is not trusted)".
// A number without words of our own gets the library's own description,
// and one the library does not know stays bare.
std::string httpsFailureCodeText(int code);

}  // namespace pole
