#pragma once

#include "Platform/HttpsClient.h"

#include <string>
#include <string_view>

namespace pole {

// A transfer library error number (HttpsFailure::code) with its reason in
// plain words for the user: "60 (the server's certificate is not trusted)".
// A number without words of our own gets the library's own description,
// and one the library does not know stays bare.
std::string httpsFailureCodeText(int code);

// The failure's number and reason as httpsFailureCodeText gives them, where a
// refused certificate says why: expired or not yet valid (when the computer's
// clock may be the fault), issued for another name than the host, or signed
// by no trusted authority. hostOrigin names where the user set the host
// ("sync.ini"); it is given beside the host when the name is at fault.
std::string httpsFailureText(const HttpsFailure& failure, std::string_view hostOrigin = {});

}  // namespace pole
