#include "Reports/AccessEngine.h"

#include <stdexcept>

namespace pole {

namespace {

class MissingAccessEngine final : public AccessEngine {
public:
    std::shared_ptr<AccessObject> create(std::string_view) override {
        throw std::runtime_error("Microsoft Access data components are unavailable.");
    }
};

}  // namespace

AccessEngine& systemAccessEngine() {
    static MissingAccessEngine engine;
    return engine;
}

}  // namespace pole
