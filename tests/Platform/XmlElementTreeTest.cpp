/*
 * Tests the turning of an XML document into a tree of elements with joined text and attributes
 * keyed by local name, and the fault that goes with each refusal. Whole documents go through
 * parseXmlElementTree, with faultOf turning the exception into a value that can be compared. The
 * last test drives XmlTreeBuilder by hand, with calls that are out of order or incomplete.
 */
#include "Platform/XmlElementTree.h"

#include <gtest/gtest.h>

#include <optional>

using namespace pole;

namespace {

// In order: the greatest document size in bytes, number of elements and depth of nesting.
const XmlTreeLimits kWide{1 << 20, 1000, 17};

// nullopt means that the document was parsed.
std::optional<XmlTreeFault> faultOf(std::string_view document, const XmlTreeLimits& limits = kWide) {
    try {
        parseXmlElementTree(document, limits);
        return std::nullopt;
    } catch (const XmlTreeError& e) {
        return e.fault();
    }
}

// Each level is one element, so nested(2) is "<e><e></e></e>", with depth 2 and two elements.
std::string nested(int levels) {
    std::string open;
    std::string close;
    for (int i = 0; i < levels; ++i) {
        open += "<e>";
        close += "</e>";
    }
    return open + close;
}

// The root counts too, so the loop starts at 1: siblings(3) is "<r><c/><c/></r>".
std::string siblings(int count) {
    std::string out = "<r>";
    for (int i = 1; i < count; ++i) out += "<c/>";
    return out + "</r>";
}

TEST(XmlElementTree, BuildsTheTree) {
    const XmlElement root = parseXmlElementTree(
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><!-- before -->"
        "<p:root xmlns:p=\"urn:a\" xmlns:q=\"urn:b\" z=\"1\" q:a=\"&lt;&#9;&#10;&#13;\">"
        " one <![CDATA[<two>]]><?pi data?><child k=\"v\"/>three&amp;<!-- c --><child><g/></child>\n</p:root>"
        "<!-- after -->\n",
        kWide);
    EXPECT_EQ(root.name, "root");
    // Text from before, between and after the children ends up in one string. CDATA adds its
    // content, while the comment and the processing instruction add nothing.
    EXPECT_EQ(root.text, " one <two>three&\n");
    // The prefix of q:a is dropped and the two xmlns declarations are not listed. Tab and line
    // breaks survive because they were written as character references.
    EXPECT_EQ(root.attributes, (std::map<std::string, std::string>{{"a", "<\t\n\r"}, {"z", "1"}}));
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].attributes.at("k"), "v");
    EXPECT_TRUE(root.children[0].children.empty());
    ASSERT_EQ(root.children[1].children.size(), 1u);
    EXPECT_EQ(root.children[1].children[0].name, "g");
}

TEST(XmlElementTree, RefusesBadDocumentsWithTheirFault) {
    // p:x and q:x are different names to an XML parser but both become x in the tree, hence a
    // fault of their own. Text after the root is Unreadable even when a second root follows it.
    const struct {
        std::string document;
        XmlTreeFault fault;
    } cases[] = {
        {"", XmlTreeFault::EmptyOrTooLarge},
        {"<a x=\"\xFF\"/>", XmlTreeFault::InvalidUtf8},
        {"<a></b>", XmlTreeFault::Unreadable},
        {"<a>", XmlTreeFault::Unreadable},
        {"just text", XmlTreeFault::Unreadable},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", XmlTreeFault::Unreadable},
        {std::string("<a>\0</a>", 8), XmlTreeFault::Unreadable},
        {"<a x=\"1\" x=\"2\"/>", XmlTreeFault::Unreadable},  // same name: not well-formed
        {"<a xmlns:p=\"urn:1\" xmlns:q=\"urn:2\" p:x=\"1\" q:x=\"2\"/>", XmlTreeFault::DuplicateAttribute},
        {"<a/><b/>", XmlTreeFault::MultipleRoots},
        {"<?xml version=\"1.0\"?><a></a>\n<!-- c --><b><c/></b>", XmlTreeFault::MultipleRoots},
        {"<a/>text<b/>", XmlTreeFault::Unreadable},
        {"<a/>text", XmlTreeFault::Unreadable},
        {"<a/></a>", XmlTreeFault::Unreadable},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(faultOf(c.document), c.fault) << testing::PrintToString(c.document);
    }
}

TEST(XmlElementTree, HoldsTheLimitsAtTheirEdges) {
    const std::string atLimit = siblings(50);  // 50 elements
    // All limits are inclusive. The document has 3 + 49 * 4 + 4 = 203 bytes, so a limit of 203
    // accepts it and 202 refuses it.
    EXPECT_EQ(faultOf(atLimit, {atLimit.size(), 50, 17}), std::nullopt);
    EXPECT_EQ(faultOf(atLimit, {atLimit.size() - 1, 50, 17}), XmlTreeFault::EmptyOrTooLarge);
    EXPECT_EQ(faultOf(siblings(51), {1 << 20, 50, 17}), XmlTreeFault::TooComplex);
    EXPECT_EQ(faultOf(nested(17), {1 << 20, 50, 17}), std::nullopt);
    // 18 elements are well within the limit of 50, so it is the depth that is refused here.
    EXPECT_EQ(faultOf(nested(18), {1 << 20, 50, 17}), XmlTreeFault::TooComplex);
    // A second root that would pass the element limit counts as too many elements.
    EXPECT_EQ(faultOf("<a/><b/>", {1 << 20, 1, 17}), XmlTreeFault::TooComplex);
    EXPECT_EQ(faultOf("<a/><b/>", {1 << 20, 2, 17}), XmlTreeFault::MultipleRoots);
}

TEST(XmlElementTree, BuilderRefusesEventsNoReaderShouldSend) {
    {
        XmlTreeBuilder builder(kWide);
        // The last argument marks an empty element, which is complete at once and leaves nothing
        // for closeElement to close.
        builder.openElement("a", {}, true);
        EXPECT_THROW(builder.closeElement(), XmlTreeError);
    }
    {
        XmlTreeBuilder builder(kWide);
        builder.openElement("a", {}, true);
        try {
            builder.openElement("b", {}, true);
            ADD_FAILURE();
        } catch (const XmlTreeError& e) {
            EXPECT_EQ(e.fault(), XmlTreeFault::MultipleRoots);
        }
    }
    // finish needs a root that has been closed: it refuses both a builder without elements and one
    // whose root is still open.
    for (const bool openRoot : {false, true}) {
        XmlTreeBuilder builder(kWide);
        if (openRoot) builder.openElement("a", {}, false);
        try {
            builder.finish();
            ADD_FAILURE();
        } catch (const XmlTreeError& e) {
            EXPECT_EQ(e.fault(), XmlTreeFault::Incomplete);
        }
    }
    XmlTreeBuilder builder(kWide);
    builder.addText("ignored outside the root");
    builder.openElement("a", {{"k", "v"}}, false);
    builder.addText("x");
    builder.closeElement();
    const XmlElement root = builder.finish();
    EXPECT_EQ(root.text, "x");
    try {
        XmlTreeBuilder malformed(kWide);
        malformed.closeElement();
        ADD_FAILURE();
    } catch (const XmlTreeError& e) {
        EXPECT_EQ(e.fault(), XmlTreeFault::Malformed);
    }
}

}  // namespace
