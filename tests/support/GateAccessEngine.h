#pragma once

#include "Reports/AccessEngine.h"
#include "support/Gate.h"

#include <memory>
#include <string_view>

namespace pole::test {

// An Access engine that holds the export's first call until the test lets
// it go, then answers as this platform's engine does: an export that stays
// under way for as long as a test needs.
class GateAccessEngine final : public AccessEngine {
public:
    std::shared_ptr<AccessObject> create(std::string_view className) override {
        gate_.pass();
        return systemAccessEngine().create(className);
    }
    bool entered() { return gate_.entered(); }
    void release() { gate_.release(); }

private:
    Gate gate_;
};

}  // namespace pole::test
