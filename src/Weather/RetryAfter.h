#pragma once

#include "Weather/WeatherObservation.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace pole::weather {

// The wait after a rate limit when the service names none.
inline constexpr std::uint64_t kDefaultRetrySeconds = 300;

// The delay in seconds a "Retry-After" value asks for: a whole value of digits
// (at least 1) as it stands, held at the largest count instead of overflowing;
// an HTTP date as the seconds from now until then, at least 300; 300 for no
// value, a value of 100 or more characters, or anything else.
std::uint64_t retryAfterSeconds(const std::optional<std::string_view>& value, Ticks now);

// An HTTP date (IMF-fixdate, or the obsolete RFC 850 and asctime forms) as
// whole seconds since 1970; none when the text is no such date.
std::optional<std::int64_t> parseHttpDate(std::string_view text, Ticks now);

}  // namespace pole::weather
