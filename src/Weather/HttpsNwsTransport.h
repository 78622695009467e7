#pragma once

#include "Weather/NwsTransport.h"

namespace pole::weather {

// Carries the weather client's requests over the program's HTTPS client.
class HttpsNwsTransport final : public NwsTransport {
public:
    NwsReply get(const NwsRequest& request) override;
};

}  // namespace pole::weather
