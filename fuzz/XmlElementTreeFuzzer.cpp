// The element tree: a tree within its limits, or XmlTreeError.
#include "FuzzSupport.h"
#include "Platform/XmlElementTree.h"

namespace {

constexpr pole::XmlTreeLimits kLimits{65536, 200, 12};

void measure(const pole::XmlElement& element, std::size_t depth, std::size_t& elements) {
    FUZZ_CHECK(!element.name.empty());
    FUZZ_CHECK(depth <= kLimits.maxDepth);
    ++elements;
    for (const pole::XmlElement& child : element.children) measure(child, depth + 1, elements);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pole;
    try {
        const XmlElement root = parseXmlElementTree(fuzz::inputText(data, size), kLimits);
        std::size_t elements = 0;
        measure(root, 1, elements);
        FUZZ_CHECK(elements <= kLimits.maxElements);
    } catch (const XmlTreeError& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    return 0;
}
