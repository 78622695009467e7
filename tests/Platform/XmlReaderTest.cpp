/*
 * Tests a pull reader for XML, in which read moves to the next node, the accessors describe that
 * node, and false marks the end. The describe functions flatten a whole document into one string,
 * so many tests compare a single line or just expect an error on the way. Other tests cover UTF-16
 * input, errors that must not be printed, large documents, the file size limit, FIFOs and readers
 * on several threads.
 */
#include "Platform/XmlReader.h"

#include "support/TempDir.h"
#include "support/Utf16Bytes.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

using namespace pole;

namespace {

// One line per node: kind, depth, name or content, "/" for an empty element,
// attributes as [name=value].
std::string describe(XmlReader& reader) {
    // Nodes are joined by a space: "<a k="v">x</a>" gives "E0:a[k=v] T1:x /E0:a". Content is one
    // level deeper than its element, and an end tag has the depth of its start tag. When read
    // throws, the text collected so far is lost and the caller gets just the exception.
    std::string out;
    while (reader.read()) {
        if (!out.empty()) out += ' ';
        switch (reader.nodeType()) {
            case XmlNodeType::Element:
                out += "E";
                break;
            case XmlNodeType::EndElement:
                out += "/E";
                break;
            case XmlNodeType::Text:
                out += "T";
                break;
            case XmlNodeType::CData:
                out += "C";
                break;
            case XmlNodeType::Whitespace:
                out += "W";
                break;
            case XmlNodeType::Comment:
                out += "#";
                break;
            case XmlNodeType::ProcessingInstruction:
                out += "?";
                break;
        }
        out += std::to_string(reader.depth()) + ":";
        // Text, CDATA, whitespace and comments have no name and are shown by their value. A
        // processing instruction has both, as in "?0:pi=data".
        const bool named = reader.nodeType() == XmlNodeType::Element || reader.nodeType() == XmlNodeType::EndElement ||
                           reader.nodeType() == XmlNodeType::ProcessingInstruction;
        out += named ? reader.localName() : reader.value();
        if (reader.nodeType() == XmlNodeType::ProcessingInstruction) out += "=" + reader.value();
        if (reader.isEmptyElement()) out += "/";
        for (const auto& a : reader.attributes()) out += "[" + a.localName + "=" + a.value + "]";
    }
    return out;
}

// Reads to the end, so an error near the end of the document is thrown as well. The reader needs a
// name here because the other overload takes a non-const reference.
std::string describe(std::string document) {
    auto reader = XmlReader::fromBytes(std::move(document));
    return describe(reader);
}

TEST(XmlReader, ReportsNodesOfWellFormedDocuments) {
    // Whitespace between elements is a node of its own, while the line breaks around the root
    // yield none. In attribute values a literal tab or line feed becomes a space, but one written
    // as a character reference is kept. Names appear without their prefix, and namespace
    // declarations do not appear among the attributes.
    const struct {
        const char* document;
        const char* nodes;
    } cases[] = {
        {"<a/>", "E0:a/"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a></a>", "E0:a /E0:a"},
        {"<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n<a>x</a>\n", "E0:a T1:x /E0:a"},
        {"\xEF\xBB\xBF<a>bom</a>", "E0:a T1:bom /E0:a"},
        {"<a><b>1</b><c/>\n  <d k=\"v\" m='w'/></a>", "E0:a E1:b T2:1 /E1:b E1:c/ W1:\n   E1:d/[k=v][m=w] /E0:a"},
        {"<p:a xmlns:p=\"urn:x\" xmlns=\"urn:y\" p:k=\"1\"><p:b/></p:a>", "E0:a[k=1] E1:b/ /E0:a"},
        {"<a>&lt;&gt;&amp;&quot;&apos;</a>", "E0:a T1:<>&\"' /E0:a"},
        {"<a k=\"x&#9;y&#10;z&#13;\">t&#9;u&#10;&#x20AC;</a>", "E0:a[k=x\ty\nz\r] T1:t\tu\n\xE2\x82\xAC /E0:a"},
        {"<a k=\"x\ty\nz\">v</a>", "E0:a[k=x y z] T1:v /E0:a"},
        {"<a><![CDATA[<not markup>]]></a>", "E0:a C1:<not markup> /E0:a"},
        {"<!-- before --><?pi data?><a><!--in--></a>", "#0: before  ?0:pi=data E0:a #1:in /E0:a"},
        {"<a>caf\xC3\xA9 \xF0\x9F\x98\x80</a>", "E0:a T1:caf\xC3\xA9 \xF0\x9F\x98\x80 /E0:a"},
        {"<a>one<b/>two</a>", "E0:a T1:one E1:b/ T1:two /E0:a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // An unexpected error is recorded for its own case and the loop goes on with the others.
        try {
            EXPECT_EQ(describe(c.document), c.nodes);
        } catch (const XmlError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(XmlReader, RefusesUnsafeOrMalformedDocuments) {
    // Entity a holds 10 characters, and b, c and d each repeat the one before ten times, so &d;
    // would expand to 10 * 10 * 10 * 10 = 10,000 characters.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><l>&d;</l>";
    // Strings with a NUL inside are given their length, as they would otherwise end at the first
    // NUL. C0 AF is a two-byte form of "/", which must be written in one byte, and ED A0 80 would
    // decode to the surrogate U+D800. A declared encoding other than UTF-8 is refused here even
    // where the bytes themselves are valid UTF-8.
    const struct {
        std::string document;
        const char* why;
    } cases[] = {
        {"", "empty"},
        {"   ", "no root"},
        {"<a>", "unclosed"},
        {"<a></b>", "mismatched"},
        {"<a/><b/>", "two roots"},
        {"<a k='1' k='2'/>", "duplicate attribute"},
        {"<!DOCTYPE a><a/>", "plain DOCTYPE"},
        {"<?xml version=\"1.0\"?>\n<!-- c --><!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>", "external DTD"},
        {"<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>", "external entity"},
        {laughs, "entity expansion"},
        {"<a>&undefined;</a>", "undefined entity in text"},
        {"<a k=\"&undefined;\"/>", "undefined entity in attribute"},
        {"<a>&#0;</a>", "character reference to NUL"},
        {"<a>&#xD800;</a>", "character reference to a surrogate"},
        {"<a>\xC3</a>", "truncated UTF-8"},
        {"<a>\xC0\xAF</a>", "overlong UTF-8"},
        {"<a>\xED\xA0\x80</a>", "UTF-8 surrogate"},
        {"<a k=\"\xFF\"/>", "stray byte in attribute"},
        {std::string("<a>\0</a>", 8), "NUL byte"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xC3\xA9</a>", "Latin-1 declaration"},
        {"<?xml version=\"1.0\" encoding = 'UTF-16'?><a/>", "UTF-16 declaration on UTF-8 bytes"},
        {std::string("<\0a\0/\0>\0", 8), "UTF-16 bytes without a byte-order mark"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_THROW(describe(c.document), XmlError);
    }
}

// A document saved as UTF-16 by a Windows editor is read as if it had been
// written in UTF-8: same nodes, same UTF-8 text.
TEST(XmlReader, ReadsUtf16DocumentsThatStartWithAByteOrderMark) {
    // Written in UTF-8 and converted for each case. U+1F600 takes a surrogate pair in UTF-16, the
    // other characters take one unit each. The line break after the root must not show up as a
    // node.
    const char* body = "<a k=\"caf\xC3\xA9\">\xF0\x9F\x98\x80 &#x20AC;&amp;<!--c--><b/>\xE4\xB8\xAD</a>\r\n";
    const std::string nodes = "E0:a[k=caf\xC3\xA9] T1:\xF0\x9F\x98\x80 \xE2\x82\xAC& #1:c E1:b/ T1:\xE4\xB8\xAD /E0:a";
    // The byte-order mark settles the encoding: a declaration that says UTF-16, UTF-16LE, UTF-8 or
    // nothing leads to the same nodes.
    const struct {
        std::string declaration;
        bool bigEndian;
    } cases[] = {
        {"", false},
        {"", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n", false},
        {"<?xml version='1.0' encoding='utf-16'?>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>", false},
        {"<?xml version=\"1.0\"?>", true},
        // A UTF-8 document re-saved as "Unicode" keeps its declaration.
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.declaration + (c.bigEndian ? " big-endian" : " little-endian"));
        try {
            EXPECT_EQ(describe(test::utf16WithBom(c.declaration + body, c.bigEndian)), nodes);
        } catch (const XmlError& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST(XmlReader, RefusesUtf16DocumentsThatAreNotValidUtf16OrWellFormed) {
    const std::string le = test::utf16WithBom("<a>x</a>");
    const auto withUnit = [&](std::string unit) {  // a little-endian unit placed before "x"
        std::string bytes = le;
        // The mark takes 2 bytes and "<a>" takes 3 units of 2 bytes, so "x" starts at offset 2 + 6
        // = 8. Each call works on its own copy, which leaves le intact for the next case.
        return bytes.insert(8, unit);
    };
    // Read as little-endian, 3D D8 is the high surrogate D83D and 00 DE the low surrogate DE00.
    // NUL and U+0001 are valid UTF-16 but not allowed in XML, so they count as ordinary errors and
    // not as encoding errors. The complete text is 2 + 8 * 2 = 18 bytes long, and dropping one
    // leaves half a unit.
    const struct {
        std::string document;
        const char* why;
        bool encoding;  // bytes not valid in the document's encoding
    } cases[] = {
        {le.substr(0, le.size() - 1), "odd number of bytes", true},
        {"\xFF\xFE", "byte-order mark alone", false},
        {withUnit(std::string("\x3D\xD8", 2)), "high surrogate without its low half", true},
        {withUnit(std::string("\x00\xDE", 2)), "low surrogate alone", true},
        {withUnit(std::string("\x00\xDE\x3D\xD8", 4)), "surrogates in the wrong order", true},
        {withUnit(std::string("\0\0", 2)), "NUL character", false},
        {withUnit(std::string("\x01\x00", 2)), "control character", false},
        {test::utf16WithBom("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>"), "Latin-1 declaration", false},
        {test::utf16WithBom("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>"), "DOCTYPE", false},
        {test::utf16WithBom("\xEF\xBB\xBF<a/>"), "a second byte-order mark", false},
        {test::utf16WithBom("<a>", true), "unclosed, big-endian", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // The handler for XmlEncodingError has to stand before the one for XmlError, because the
        // first handler that fits is taken.
        try {
            describe(c.document);
            ADD_FAILURE() << "read";
        } catch (const XmlEncodingError&) {
            EXPECT_TRUE(c.encoding);
        } catch (const XmlError&) {
            EXPECT_FALSE(c.encoding);
        }
    }
}

TEST(XmlReader, InvalidUtf8IsAnEncodingError) {
    // E9 opens a three-byte sequence in UTF-8, and the "<" after it cannot continue one.
    EXPECT_THROW(describe("<a>caf\xE9</a>"), XmlEncodingError);
    try {
        describe("<a></b>");
        ADD_FAILURE() << "no error";
    } catch (const XmlEncodingError&) {
        ADD_FAILURE() << "a syntax error is not an encoding error";
    } catch (const XmlError&) {
    }
}

TEST(XmlReader, ErrorsAreReportedNotPrinted) {
    // Capture stderr around a failing parse: libxml2 must stay silent.
    std::fflush(stderr);
    // Keeps the real stderr open under another number, so that it can be put back on descriptor 2.
    // Swapping the descriptor and not the FILE also catches output that bypasses stdio.
    const int saved = ::dup(2);
    test::TempDir dir;
    const auto capturePath = dir / "stderr.txt";
    FILE* capture = std::fopen(capturePath.c_str(), "w");
    // Stands before the swap, so that a failure here leaves stderr as it was.
    ASSERT_NE(capture, nullptr);
    ::dup2(::fileno(capture), 2);
    std::string message;
    try {
        describe("<a>\n<b>&nope;</b></a>");
    } catch (const XmlError& e) {
        message = e.what();
    }
    // A second kind of error, mismatched tags, for which only the silence matters.
    try {
        describe("<a><b></a>");
    } catch (const XmlError&) {
    }
    // Whatever is still buffered has to reach the capture file before descriptor 2 points to the
    // real stderr again.
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::fclose(capture);
    EXPECT_EQ(test::readFile(capturePath), "");
    EXPECT_NE(message.find("nope"), std::string::npos) << message;
    EXPECT_NE(message.find("line 2"), std::string::npos) << message;
}

TEST(XmlReader, DeepOrLargeDocumentsDoNotCrash) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    // The tags are never closed, so an error is due in any case. It has to arrive as an exception
    // and not as an exhausted stack.
    EXPECT_THROW(describe(deep), XmlError);

    std::string nested;
    for (int i = 0; i < 200; ++i) nested += "<a>";
    for (int i = 0; i < 200; ++i) nested += "</a>";
    // 200 levels are accepted: the reader itself is not bound to the depth of 17 that the tree
    // tests set.
    EXPECT_NO_THROW(describe(nested));

    std::string wide = "<r>";
    for (int i = 0; i < 20000; ++i) wide += "<i n=\"" + std::to_string(i) + "\">text</i>";
    wide += "</r>";
    auto reader = XmlReader::fromBytes(wide);
    int elements = 0;
    std::string last;
    while (reader.read())
        if (reader.nodeType() == XmlNodeType::Element) {
            ++elements;
            // The root has no n, so the pointer is null there and last stays unchanged. The value
            // is copied, so the pointer is not needed after the next read.
            if (const auto* n = reader.attribute("n")) last = *n;
        }
    // 20,000 items and the root. The items are numbered from 0, so the last one is 19999.
    EXPECT_EQ(elements, 20001);
    EXPECT_EQ(last, "19999");
    EXPECT_EQ(reader.attribute("missing"), nullptr);

    const std::string bigText = "<a>" + std::string(3'000'000, 'x') + "</a>";
    auto big = XmlReader::fromBytes(bigText);
    ASSERT_TRUE(big.read());
    // The first read stops at the start tag, the second at the text, which must come as one node
    // and not in pieces.
    ASSERT_TRUE(big.read());
    EXPECT_EQ(big.value().size(), 3'000'000u);
}

TEST(XmlReader, ReadsFilesWithinTheLimit) {
    test::TempDir dir;
    test::writeFile(dir / "doc.xml", "<a>1</a>");
    // The document is exactly 8 bytes long: a limit of 8 accepts it and 7 refuses it.
    auto reader = XmlReader::fromFile(dir / "doc.xml", 8);
    EXPECT_EQ(describe(reader), "E0:a T1:1 /E0:a");
    EXPECT_THROW(XmlReader::fromFile(dir / "doc.xml", 7), XmlError);
    EXPECT_THROW(XmlReader::fromFile(dir / "missing.xml", 100), XmlError);

    // A FIFO in a configuration folder is refused at once, not waited on.
    test::makeFifo(dir / "pipe.xml");
    // Opening a FIFO for reading blocks by default until a writer comes, so a reader that waited
    // would show in fired below.
    test::Watchdog watchdog(test::feedFifos({dir / "pipe.xml"}));
    try {
        XmlReader::fromFile(dir / "pipe.xml", 100);
        ADD_FAILURE() << "a FIFO was read as a document";
    } catch (const XmlError& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open " + (dir / "pipe.xml").string() + ".");
    }
    EXPECT_FALSE(watchdog.fired()) << "waited for a writer";
}

TEST(XmlReader, AfterAnErrorReadKeepsFailingAndEndStaysEnd) {
    auto bad = XmlReader::fromBytes("<a><b/></c>");
    // Nodes before the wrong end tag may still be delivered, so the loop reads on until the error
    // comes.
    EXPECT_THROW(while (bad.read()){}, XmlError);
    // The error has to stay: a false here would look like the normal end of a document.
    EXPECT_THROW(bad.read(), XmlError);

    auto good = XmlReader::fromBytes("<a/>");
    EXPECT_TRUE(good.read());
    EXPECT_FALSE(good.read());
    EXPECT_FALSE(good.read());
}

TEST(XmlReader, ReadersOnSeveralThreadsStayApart) {
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread changes only its own element, so no lock is
    // needed.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                try {
                    // The value of k differs from thread to thread, so nodes that crossed over
                    // from another reader would show up as a mismatch.
                    if (describe("<a k=\"" + std::to_string(t) + "\">x</a>") !=
                        "E0:a[k=" + std::to_string(t) + "] T1:x /E0:a")
                        ++failures[t];
                } catch (const XmlError&) {
                    ++failures[t];
                }
                // Failing parses alternate with good ones, so an error that leaked into another
                // reader would make a good parse fail. Here it is the lack of an exception that
                // counts as a failure.
                try {
                    describe("<a>&bad;</a>");
                    ++failures[t];
                } catch (const XmlError&) {
                }
            }
        });
    // The counts may be read only after every thread has ended.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace

namespace {

TEST(XmlReader, NamespaceDeclarationsAreKeptApart) {
    auto reader = XmlReader::fromBytes("<p:a xmlns:p=\"urn:x\" xmlns=\"urn:y\" p:k=\"1\"><b/></p:a>");
    ASSERT_TRUE(reader.read());
    ASSERT_EQ(reader.namespaceDeclarations().size(), 2u);
    EXPECT_EQ(reader.namespaceDeclarations()[0].localName, "p");
    EXPECT_EQ(reader.namespaceDeclarations()[0].value, "urn:x");
    // The default namespace has no prefix, so its declaration goes by the name xmlns, while
    // xmlns:p goes by p.
    EXPECT_EQ(reader.namespaceDeclarations()[1].localName, "xmlns");
    ASSERT_EQ(reader.attributes().size(), 1u);
    EXPECT_EQ(reader.attributes()[0].localName, "k");
    ASSERT_TRUE(reader.read());
    // The list belongs to the current element alone: b is in scope of both declarations but makes
    // none itself.
    EXPECT_TRUE(reader.namespaceDeclarations().empty());
}

}  // namespace
