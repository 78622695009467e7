/*
 * Reads an XML document node by node with libxml2, after checks of its own on the raw bytes.
 * fromFile() loads the file and hands it to fromBytes(), which turns marked UTF-16 into UTF-8,
 * refuses bad bytes, other encodings and a DOCTYPE, and only then creates the parser. A successful
 * read() moves the parser on by one node and copies it into State, where the accessors find it, so
 * what they return by reference changes with the next read(). Errors reach State through
 * callbacks, and once one is recorded, read() keeps throwing the same text.
 */
#include "Platform/XmlReader.h"

#include "Core/Files.h"
#include "Core/Text.h"

#include <fmt/format.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlreader.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace pole {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// XML's own white space; isspace() would also take form feed and vertical tab.
bool isXmlSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view skipSpace(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() && isXmlSpace(text[i])) ++i;
    // When everything is space, i equals the size and substr() gives an empty view instead of
    // throwing.
    return text.substr(i);
}

// The encoding named by a leading XML declaration, if it names one.
std::optional<std::string> declaredEncoding(std::string_view document) {
    // The space after "<?xml" tells a declaration from an instruction whose name merely starts
    // that way, such as <?xml-stylesheet?>. The size test has to come before document[5].
    if (!document.starts_with("<?xml") || document.size() < 6 || !isXmlSpace(document[5])) return std::nullopt;
    const std::size_t end = document.find("?>");
    if (end == std::string_view::npos) return std::nullopt;  // malformed; the parser says so
    const std::string_view declaration = document.substr(0, end);
    const std::size_t key = declaration.find("encoding");
    if (key == std::string_view::npos) return std::nullopt;
    std::string_view rest = skipSpace(declaration.substr(key + 8));
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    rest = skipSpace(rest.substr(1));
    if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return std::nullopt;
    const char quote = rest.front();
    // The search starts behind the opening quote. For "UTF-8" in quotes the closing one is at 6,
    // so substr(1, 5) gives the bare name.
    const std::size_t close = rest.find(quote, 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(1, close - 1));
}

// Walks the prolog (declaration, comments, processing instructions) up to the
// first markup that is neither; a document type declaration found there is
// refused before the parser reads its internal subset, so no entity declared
// in it is ever expanded.
bool prologHasDoctype(std::string_view document) noexcept {
    std::string_view rest = document;
    while (true) {
        rest = skipSpace(rest);
        std::size_t end = std::string_view::npos;
        if (rest.starts_with("<!--")) {
            // Starting at 4 keeps the opening's own hyphens from counting as the end: in "<!-->" a
            // search from 0 would find "-->" at 2.
            end = rest.find("-->", 4);
            // An unclosed comment is left for the parser to report, with a line number where it
            // has one.
            if (end == std::string_view::npos) return false;
            rest = rest.substr(end + 3);
        } else if (rest.starts_with("<?")) {
            end = rest.find("?>", 2);
            if (end == std::string_view::npos) return false;
            rest = rest.substr(end + 2);
        } else {
            return rest.starts_with("<!DOCTYPE");
        }
    }
}

// A document that starts with a UTF-16 byte-order mark (a Windows editor saves
// "Unicode" text so) as UTF-8 without the mark; nothing for any other document.
std::optional<std::string> utf16DocumentAsUtf8(std::string_view bytes) {
    const bool bigEndian = bytes.starts_with(kUtf16BeBom);
    if (!bigEndian && !bytes.starts_with(kUtf16LeBom)) return std::nullopt;
    bytes.remove_prefix(2);
    if (bytes.size() % 2 != 0) throw XmlEncodingError("The document is not valid UTF-16: it ends in half a character.");
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        // The mark decides which byte is the high one: 41 00 after FF FE and 00 41 after FE FF
        // both give U+0041.
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    std::string text;
    try {
        text = toUtf8(units);
    } catch (const std::runtime_error&) {
        throw XmlEncodingError("The document is not valid UTF-16: a surrogate is unpaired.");
    }
    // U+FEFF after the mark is a character before the root, not a second mark.
    if (text.starts_with(kUtf8Bom)) throw XmlError("The document has text before its root element.");
    return text;
}

// fromUtf16: the document was UTF-16 and is now UTF-8; its declaration may
// still name UTF-16, or UTF-8 when an editor re-saved a UTF-8 document.
void checkDocumentBytes(std::string_view bytes, bool fromUtf16) {
    if (bytes.empty()) throw XmlError("The document is empty.");
    // NUL is well-formed UTF-8 but no XML character, so it needs a test of its own. UTF-16 without
    // a mark ends here too when it holds ASCII letters, as each carries a zero byte.
    if (bytes.find('\0') != std::string_view::npos) throw XmlError("The document contains a NUL byte.");
    if (!isValidUtf8(bytes)) throw XmlEncodingError("The document is not valid UTF-8.");
    std::string_view body = bytes;
    // declaredEncoding() and prologHasDoctype() look at the very first byte, so with the mark left
    // on both would find nothing.
    if (body.starts_with(kUtf8Bom)) body.remove_prefix(kUtf8Bom.size());
    if (const auto encoding = declaredEncoding(body)) {
        const std::string name = asciiLower(*encoding);
        const bool utf16Name = name == "utf-16" || name == "utf-16le" || name == "utf-16be";
        // A name of utf-16 passes only for converted text; in a document that came as UTF-8 it
        // contradicts the bytes and is refused.
        if (name != "utf-8" && !(fromUtf16 && utf16Name))
            throw XmlError(
                fmt::format("Unsupported document encoding \"{}\"; only UTF-8 and UTF-16 are read.", *encoding));
    }
    if (prologHasDoctype(body)) throw XmlError("A document type declaration (DOCTYPE) is not allowed.");
}

// The library's global setup has to be done before several threads use it; call_once makes a
// second thread wait until the first has finished.
void initialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// A null pointer, which libxml2 gives for a missing value, becomes an empty string. The text is
// copied because the pointer belongs to the reader and may not outlast its next step.
std::string text(const xmlChar* value) {
    return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

}  // namespace

// The parser, its error record and the current node. It lives on the heap behind a unique_ptr
// because libxml2 holds its address as the context for onError(), and that address must survive a
// move of the XmlReader.
struct XmlReader::State {
    std::string bytes;  // the parser reads this buffer in place
    xmlTextReaderPtr reader = nullptr;
    std::string firstError;
    // failed makes read() throw firstError again, finished makes it return false. fail() sets
    // both, and read() tests failed first.
    bool failed = false;
    bool finished = false;

    XmlNodeType type = XmlNodeType::Element;
    std::string localName;
    std::string value;
    int depth = 0;
    bool empty = false;
    std::vector<XmlAttribute> attributes;
    std::vector<XmlAttribute> namespaceDeclarations;

    // The body runs before the members are destroyed, so the parser is gone before the buffer it
    // reads.
    ~State() {
        if (reader != nullptr) xmlFreeTextReader(reader);
    }

    static void onError(void* context, xmlErrorPtr error) { static_cast<State*>(context)->recordError(error); }

    void recordError(const xmlError* error) {
        if (error == nullptr || error->level == XML_ERR_WARNING) return;
        if (!failed) {
            std::string message = trimWhitespace(error->message != nullptr ? error->message : "XML error");
            firstError = error->line > 0 ? fmt::format("line {}: {}", error->line, message) : message;
        }
        failed = true;
    }

    // The message is a fallback for when libxml2 recorded nothing, which is why callers that have
    // seen failed set can pass an empty one.
    [[noreturn]] void fail(std::string message) {
        failed = true;
        finished = true;
        if (firstError.empty()) firstError = std::move(message);
        throw XmlError(firstError);
    }
};

namespace {

// libxml2 reports some errors (encoding, memory) through the calling thread's
// global handlers instead of the reader's own; while a reader works, this
// thread's handlers feed the reader's error record, so nothing goes to stderr.
class ThreadErrorCapture {
public:
    // The old handlers are saved in the initialiser list, before the body replaces them, so that
    // the destructor can put them back even when read() throws.
    ThreadErrorCapture(void* context, xmlStructuredErrorFunc handler)
        : structured_(xmlStructuredError),
          structuredContext_(xmlStructuredErrorContext),
          generic_(xmlGenericError),
          genericContext_(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(context, handler);
        // A null handler would bring back libxml2's default, which prints to stderr, hence a
        // function that does nothing.
        xmlSetGenericErrorFunc(nullptr, silentGenericError);
    }
    ~ThreadErrorCapture() {
        xmlSetStructuredErrorFunc(structuredContext_, structured_);
        xmlSetGenericErrorFunc(genericContext_, generic_);
    }
    ThreadErrorCapture(const ThreadErrorCapture&) = delete;
    ThreadErrorCapture& operator=(const ThreadErrorCapture&) = delete;

private:
    static void silentGenericError(void*, const char*, ...) {}

    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
    xmlGenericErrorFunc generic_;
    void* genericContext_;
};

}  // namespace

XmlReader::XmlReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
// These members are defaulted here because destroying the unique_ptr needs the complete State. A
// reader that was moved from has no state, so it may only be assigned to or destroyed.
XmlReader::XmlReader(XmlReader&&) noexcept = default;
XmlReader& XmlReader::operator=(XmlReader&&) noexcept = default;
XmlReader::~XmlReader() = default;

XmlReader XmlReader::fromFile(const std::filesystem::path& path, std::size_t maxBytes) {
    const FileDescriptor fd = openRegularFile(path);
    if (!fd.valid()) throw XmlError(fmt::format("Cannot open {}.", path.string()));
    // The limit counts the bytes as stored. Converted UTF-16 can come out larger, as one two-byte
    // unit may take three bytes in UTF-8.
    std::optional<FileBytes> read = readOpenFile(fd.get(), maxBytes);
    if (!read) throw XmlError(fmt::format("Cannot read {}.", path.string()));
    if (read->tooLarge) throw XmlError(fmt::format("{} is larger than {} bytes.", path.string(), maxBytes));
    return fromBytes(std::move(read->bytes));
}

XmlReader XmlReader::fromBytes(std::string bytes) {
    std::optional<std::string> converted = utf16DocumentAsUtf8(bytes);
    if (converted) bytes = std::move(*converted);
    checkDocumentBytes(bytes, converted.has_value());
    // libxml2 takes the length as an int. The test follows the conversion because that may have
    // made the text longer.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw XmlError("The document is too large.");
    initialiseLibxml();
    auto state = std::make_unique<State>();
    state->bytes = std::move(bytes);
    // Needed before the reader exists, since its own handler can be set only afterwards. Declared
    // after state, it is destroyed first on a throw, so no handler is left pointing at a freed
    // State.
    ThreadErrorCapture capture(state.get(), &State::onError);
    // No XML_PARSE_NOENT (no entity substitution), no DTD loading, attribute
    // defaulting or validation, and no network. The bytes are UTF-8 by now,
    // whatever the declaration names.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    state->reader =
        xmlReaderForMemory(state->bytes.data(), static_cast<int>(state->bytes.size()), nullptr, "UTF-8", options);
    if (state->reader == nullptr) state->fail("Cannot create the XML reader.");
    xmlTextReaderSetStructuredErrorHandler(state->reader, &State::onError, state.get());
    // Creation can record an error and still return a reader.
    if (state->failed) state->fail({});
    return XmlReader(std::move(state));
}

bool XmlReader::read() {
    State& s = *state_;
    if (s.failed) throw XmlError(s.firstError);
    if (s.finished) return false;
    // The old node is cleared before the parser moves, so nothing of it shows after the end or an
    // error; only type keeps its last value.
    s.localName.clear();
    s.value.clear();
    s.attributes.clear();
    s.namespaceDeclarations.clear();
    s.empty = false;
    s.depth = 0;

    ThreadErrorCapture capture(&s, &State::onError);
    const int result = xmlTextReaderRead(s.reader);
    // The parser can record an error and still deliver a node, so the flag counts as much as the
    // result, which is 1 for a node, 0 at the end and negative on failure.
    if (s.failed || result < 0) s.fail("The document is not well-formed XML.");
    if (result == 0) {
        s.finished = true;
        return false;
    }

    xmlTextReaderPtr r = s.reader;
    switch (xmlTextReaderNodeType(r)) {
        case XML_READER_TYPE_ELEMENT:
            s.type = XmlNodeType::Element;
            break;
        case XML_READER_TYPE_END_ELEMENT:
            s.type = XmlNodeType::EndElement;
            break;
        case XML_READER_TYPE_TEXT:
            s.type = XmlNodeType::Text;
            break;
        case XML_READER_TYPE_CDATA:
            s.type = XmlNodeType::CData;
            break;
        case XML_READER_TYPE_WHITESPACE:
        case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
            s.type = XmlNodeType::Whitespace;
            break;
        case XML_READER_TYPE_COMMENT:
            s.type = XmlNodeType::Comment;
            break;
        case XML_READER_TYPE_PROCESSING_INSTRUCTION:
            s.type = XmlNodeType::ProcessingInstruction;
            break;
        case XML_READER_TYPE_DOCUMENT_TYPE:
            // Backs up prologHasDoctype(). fail() does not return, so this case needs no break.
            s.fail("A document type declaration (DOCTYPE) is not allowed.");
        case XML_READER_TYPE_ENTITY_REFERENCE:
        case XML_READER_TYPE_ENTITY:
        case XML_READER_TYPE_END_ENTITY:
            // With entity substitution off, a reference such as &name; would come as a node of its
            // own. Predefined ones like &amp; and character references arrive as plain text.
            s.fail("Entity references are not allowed.");
        default:
            s.fail("Unsupported XML node.");
    }

    // The root has depth 0 and its children 1.
    s.depth = xmlTextReaderDepth(r);
    if (s.type == XmlNodeType::Element || s.type == XmlNodeType::EndElement) {
        // The prefix is dropped: p:item gives "item".
        s.localName = text(xmlTextReaderConstLocalName(r));
    } else if (s.type == XmlNodeType::ProcessingInstruction) {
        // An instruction's target goes into localName and the rest into value.
        s.localName = text(xmlTextReaderConstName(r));
        s.value = text(xmlTextReaderConstValue(r));
    } else {
        s.value = text(xmlTextReaderConstValue(r));
    }
    if (!isValidUtf8(s.localName) || !isValidUtf8(s.value)) s.fail("Invalid UTF-8 in the document.");

    if (s.type == XmlNodeType::Element) {
        // Has to be asked before the cursor moves to an attribute, where the answer would be no.
        // <a/> gives true and no EndElement follows it; <a></a> gives false and one does.
        s.empty = xmlTextReaderIsEmptyElement(r) == 1;
        while (xmlTextReaderMoveToNextAttribute(r) == 1) {
            XmlAttribute attribute{text(xmlTextReaderConstLocalName(r)), text(xmlTextReaderConstValue(r))};
            if (!isValidUtf8(attribute.localName) || !isValidUtf8(attribute.value))
                s.fail("Invalid UTF-8 in the document.");
            // Namespace declarations are kept apart so that attribute() never finds one:
            // xmlns:id="u" has the local name "id" and would pass for an attribute id.
            if (xmlTextReaderIsNamespaceDecl(r) == 1)
                s.namespaceDeclarations.push_back(std::move(attribute));
            else
                s.attributes.push_back(std::move(attribute));
        }
        xmlTextReaderMoveToElement(r);
        // Fetching the attributes can record errors too, after the check that follows
        // xmlTextReaderRead().
        if (s.failed) s.fail({});
    }
    return true;
}

// Before the first read() the accessors give State's defaults: type Element, depth 0 and empty
// strings.
XmlNodeType XmlReader::nodeType() const noexcept { return state_->type; }
const std::string& XmlReader::localName() const noexcept { return state_->localName; }
const std::string& XmlReader::value() const noexcept { return state_->value; }
int XmlReader::depth() const noexcept { return state_->depth; }
bool XmlReader::isEmptyElement() const noexcept { return state_->empty; }
const std::vector<XmlAttribute>& XmlReader::attributes() const noexcept { return state_->attributes; }
const std::vector<XmlAttribute>& XmlReader::namespaceDeclarations() const noexcept {
    return state_->namespaceDeclarations;
}

// Prefixes are ignored, so of a:id and b:id the first one listed is found. The pointer leads into
// the current node's attributes and is no longer valid after the next read().
const std::string* XmlReader::attribute(std::string_view localName) const noexcept {
    for (const auto& attribute : state_->attributes)
        if (attribute.localName == localName) return &attribute.value;
    return nullptr;
}

}  // namespace pole
