// The configuration document reader: a document or a std::runtime_error.
#include "Configuration/ConfigXml.h"
#include "FuzzSupport.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    const auto path = fuzz::writeInput(data, size, "Document.xml");
    try {
        const ConfigXmlDocument document = readConfigXml(path);
        FUZZ_CHECK(!document.root.name.empty());
        FUZZ_CHECK(document.children.size() < static_cast<std::size_t>(kConfigXmlNodeLimit));
        for (const ConfigXmlNode& child : document.children) FUZZ_CHECK(!child.name.empty());
    } catch (const std::runtime_error& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
