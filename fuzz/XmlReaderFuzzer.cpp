// The XML reader: events in good order with strict UTF-8 text, or XmlError.
#include "Core/Text.h"
#include "FuzzSupport.h"
#include "Platform/XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    try {
        XmlReader reader = XmlReader::fromBytes(fuzz::inputText(data, size));
        int open = 0;  // elements open
        while (reader.read()) {
            FUZZ_CHECK(reader.depth() >= 0);
            FUZZ_CHECK(isValidUtf8(reader.localName()) && isValidUtf8(reader.value()));
            switch (reader.nodeType()) {
                case XmlNodeType::Element:
                    FUZZ_CHECK(!reader.localName().empty());
                    FUZZ_CHECK(reader.depth() == open);
                    for (const XmlAttribute& attribute : reader.attributes()) {
                        FUZZ_CHECK(!attribute.localName.empty());
                        FUZZ_CHECK(isValidUtf8(attribute.localName) && isValidUtf8(attribute.value));
                        FUZZ_CHECK(reader.attribute(attribute.localName) != nullptr);
                    }
                    if (!reader.isEmptyElement()) ++open;
                    break;
                case XmlNodeType::EndElement:
                    FUZZ_CHECK(open > 0);
                    --open;
                    FUZZ_CHECK(reader.depth() == open);
                    break;
                default:
                    break;
            }
        }
        FUZZ_CHECK(open == 0);
        FUZZ_CHECK(!reader.read());
    } catch (const XmlError& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
