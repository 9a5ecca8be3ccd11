#include "service/Xml.h"

#include <cstring>
#include <libxml/dict.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Codec.h"
#include "service/Text.h"

namespace {

xmlParserInputPtr DenyExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
    return nullptr;
}

// Any entity declaration stops the parse: answers never need one, and refusing
// them rules out entity expansion bombs and external entities alike.
void RejectEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void RejectUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*) {
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void RejectAttributeDecl(void* ctx, const xmlChar*, const xmlChar*, int, int, const xmlChar*,
                         xmlEnumerationPtr tree) {
    if (tree) xmlFreeEnumeration(tree);
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void IgnoreError(void*, xmlErrorPtr) {}
void IgnoreGenericError(void*, const char*, ...) {}

// libxml2 reports some errors (encoding errors among them) through its global
// handlers, which write to stderr, rather than through the parse's own. Its
// globals are per thread: the defaults for new threads are set once, and the
// calling thread's own whenever it parses.
void SilenceThread() {
    thread_local bool silenced = false;
    if (silenced) return;
    xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    xmlSetStructuredErrorFunc(nullptr, IgnoreError);
    silenced = true;
}

// More attributes than this on one element end the reading before libxml2
// sees the document: its duplicate check is quadratic in their number, and no
// answer carries attributes at all.
constexpr size_t MaxAttributesPerElement = 256;

// A kept context is replaced once its dictionary holds more names than this,
// so answers full of made-up names cannot grow it without end.
constexpr size_t MaxKeptNames = 4096;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The converter's name for a declared Chinese encoding, or nullptr. GB2312 and the
// other GBK aliases are read as GBK, their superset.
const char* GbCodec(std::string_view name) {
    std::string n;
    for (char c : name)
        n.push_back(Lower(c));
    if (n == "gb18030") return "GB18030";
    if (n == "gbk" || n == "gb2312" || n == "cp936" || n == "x-gbk" || n == "euc-cn" || n == "ms936" ||
        n == "windows-936")
        return "GBK";
    return nullptr;
}

// Every start tag has at most limit attributes. Comments, CDATA sections,
// processing instructions and declarations are stepped over as the parser
// would; wherever this scan and the parser could part ways the document is not
// well-formed and the parser fails there, before it reaches any later tag.
bool AttributesWithinLimit(std::string_view x, size_t limit) {
    auto skipPast = [&](size_t from, std::string_view end) {
        const size_t e = x.find(end, from);
        return e == std::string_view::npos ? x.size() : e + end.size();
    };
    size_t i = 0;
    while ((i = x.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = x.substr(i);
        if (rest.substr(0, 4) == "<!--") {
            i = skipPast(i + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            i = skipPast(i + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?") {
            i = skipPast(i + 2, "?>");
        } else if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "</") {
            i = skipPast(i + 2, ">");
        } else {
            size_t count = 0;
            char quote = 0;
            ++i;
            for (; i < x.size(); ++i) {
                const char c = x[i];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '=') {
                    if (++count > limit) return false;
                } else if (c == '>') {
                    break;
                }
            }
        }
    }
    return true;
}

// How the bytes are encoded, as far as libxml2 would tell from their start.
enum class Family { Bytes, Utf16LE, Utf16BE, Ucs4LE, Ucs4BE, Ebcdic };

Family DetectFamily(std::string_view b) {
    auto starts = [&](std::string_view p) { return b.substr(0, p.size()) == p; };
    using namespace std::string_view_literals;
    if (starts("\xFF\xFE\0\0"sv) || starts("<\0\0\0"sv)) return Family::Ucs4LE;
    if (starts("\0\0\xFE\xFF"sv) || starts("\0\0\0<"sv)) return Family::Ucs4BE;
    if (starts("\xFF\xFE"sv) || starts("<\0?\0"sv)) return Family::Utf16LE;
    if (starts("\xFE\xFF"sv) || starts("\0<\0?"sv)) return Family::Utf16BE;
    if (starts("\x4C\x6F\xA7\x94"sv)) return Family::Ebcdic;
    return Family::Bytes;
}

// Whether a declared encoding writes ASCII markup as the same bytes, so the
// attribute scan reads the document as the parser will. Names the converter does not
// know are left to the parser, which then fails or knows them as ASCII-based.
bool IsAsciiCompatible(const std::string& name) {
    std::string n;
    for (char c : name)
        n.push_back(Lower(c));
    if (n.empty() || n == "utf-8" || n == "utf8" || n == "us-ascii" || n == "ascii" || n == "iso-8859-1")
        return true;
    thread_local std::vector<std::pair<std::string, bool>> known;
    for (const auto& k : known)
        if (k.first == n) return k.second;
    bool compatible = true;
    TCodec encoder(name.c_str(), "UTF-8");
    if (encoder.IsOpen()) {
        static constexpr std::string_view probe = "<a b='c' d=\"e\"/>\n?!-[]";
        std::string encoded;
        compatible = encoder.Convert(probe, encoded) && encoded == probe;
    }
    if (known.size() < 32) known.emplace_back(n, compatible);
    return compatible;
}

} // namespace

void XmlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(DenyExternalEntity);
        xmlThrDefSetGenericErrorFunc(nullptr, IgnoreGenericError);
        xmlThrDefSetStructuredErrorFunc(nullptr, IgnoreError);
        SilenceThread();
    });
}

std::string DeclaredEncoding(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (bytes.substr(0, 5) != "<?xml") return {};
    const size_t end = bytes.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view decl = bytes.substr(0, end);
    size_t pos = decl.find("encoding");
    if (pos == std::string_view::npos) return {};
    pos += 8;
    while (pos < decl.size() &&
           (decl[pos] == ' ' || decl[pos] == '\t' || decl[pos] == '\r' || decl[pos] == '\n'))
        ++pos;
    if (pos >= decl.size() || decl[pos] != '=') return {};
    ++pos;
    while (pos < decl.size() &&
           (decl[pos] == ' ' || decl[pos] == '\t' || decl[pos] == '\r' || decl[pos] == '\n'))
        ++pos;
    if (pos >= decl.size() || (decl[pos] != '"' && decl[pos] != '\'')) return {};
    const char quote = decl[pos++];
    const size_t close = decl.find(quote, pos);
    if (close == std::string_view::npos) return {};
    return std::string(decl.substr(pos, close - pos));
}

XmlDocument::XmlDocument() {
    XmlGlobalInit();
}

XmlDocument::~XmlDocument() {
    Clear();
    if (m_ctxt) xmlFreeParserCtxt(m_ctxt);
}

void XmlDocument::Clear() {
    if (m_doc) xmlFreeDoc(m_doc);
    m_doc = nullptr;
}

bool XmlDocument::Parse(std::string_view bytes) {
    Clear();
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;

    SilenceThread();

    // The document reaches libxml2 in an ASCII-based encoding, so that its
    // tags can be looked at first: UTF-16 and UCS-4 are decoded here (and the
    // parser told to ignore the declaration), GBK and its family too as before.
    std::string decoded;
    const char* forced = nullptr;
    switch (DetectFamily(bytes)) {
    case Family::Bytes: {
        const std::string declared = DeclaredEncoding(bytes);
        if (const char* codec = GbCodec(declared)) {
            if (!DecodeToUtf8(codec, bytes, decoded)) return false;
            bytes = decoded;
            forced = "UTF-8";
        } else if (!IsAsciiCompatible(declared)) {
            return false; // a declaration the bytes cannot be read in
        }
        break;
    }
    case Family::Utf16LE:
    case Family::Utf16BE:
    case Family::Ucs4LE:
    case Family::Ucs4BE: {
        const Family f = DetectFamily(bytes);
        const bool bom = bytes[0] == '\xFF' || bytes[0] == '\xFE' || (bytes.size() > 3 && bytes[2] == '\xFE');
        const bool wide = f == Family::Ucs4LE || f == Family::Ucs4BE;
        if (bom) bytes.remove_prefix(wide ? 4 : 2);
        const char* codec = f == Family::Utf16LE   ? "UTF-16LE"
                            : f == Family::Utf16BE ? "UTF-16BE"
                            : f == Family::Ucs4LE  ? "UCS-4LE"
                                                   : "UCS-4BE";
        if (!DecodeToUtf8(codec, bytes, decoded)) return false;
        bytes = decoded;
        forced = "UTF-8";
        break;
    }
    case Family::Ebcdic:
        return false; // never an answer; its tags cannot be looked at
    }
    if (!AttributesWithinLimit(bytes, MaxAttributesPerElement)) return false;

    if (m_ctxt && xmlDictSize(m_ctxt->dict) > static_cast<int>(MaxKeptNames)) {
        xmlFreeParserCtxt(m_ctxt);
        m_ctxt = nullptr;
    }
    if (!m_ctxt) m_ctxt = xmlNewParserCtxt();
    if (!m_ctxt) return false;
    xmlParserCtxtPtr ctxt = m_ctxt;
    ctxt->sax->entityDecl = RejectEntityDecl;
    ctxt->sax->unparsedEntityDecl = RejectUnparsedEntityDecl;
    ctxt->sax->attributeDecl = RejectAttributeDecl;
    ctxt->sax->serror = IgnoreError;
    ctxt->sax->error = nullptr;
    ctxt->sax->warning = nullptr;
    // COMPACT keeps short texts inside their nodes; the tree is only read.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT |
                        (forced ? XML_PARSE_IGNORE_ENC : 0);
    xmlDoc* doc =
        xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, forced, options);
    const bool wellFormed = doc && ctxt->wellFormed && !ctxt->disableSAX;
    if (!wellFormed) {
        if (doc) xmlFreeDoc(doc);
        return false;
    }
    m_doc = doc;
    return true;
}

xmlNode* XmlDocument::Root() const {
    return m_doc ? xmlDocGetRootElement(m_doc) : nullptr;
}

xmlNode* ElementAtOrAfter(xmlNode* node) {
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

xmlNode* ChildElement(const xmlNode* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (xmlNode* c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && c->name && name == reinterpret_cast<const char*>(c->name))
            return c;
    return nullptr;
}

XmlName::XmlName(const XmlDocument& doc, std::string_view name) : m_text(name) {
    const xmlDoc* d = doc.Doc();
    if (!d || !d->dict || name.size() > static_cast<size_t>(INT32_MAX)) return;
    m_byAddress = true;
    m_interned =
        xmlDictExists(d->dict, reinterpret_cast<const xmlChar*>(name.data()), static_cast<int>(name.size()));
}

bool XmlName::Matches(const xmlNode* element) const {
    if (m_byAddress) return m_interned && element->name == m_interned;
    return element->name && m_text == reinterpret_cast<const char*>(element->name);
}

xmlNode* ChildElement(const xmlNode* parent, const XmlName& name) {
    if (!parent) return nullptr;
    for (xmlNode* c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && name.Matches(c)) return c;
    return nullptr;
}

size_t ChildElementCount(const xmlNode* parent) {
    size_t n = 0;
    if (!parent) return n;
    for (xmlNode* c = parent->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) ++n;
    return n;
}

void ElementTextInto(const xmlNode* element, std::string& out) {
    if (!element || !element->children) {
        out.clear();
        return;
    }
    const xmlNode* only = element->children;
    if (only->next || (only->type != XML_TEXT_NODE && only->type != XML_CDATA_SECTION_NODE))
        throw XmlTextError();
    if (only->content)
        out.assign(reinterpret_cast<const char*>(only->content));
    else
        out.clear();
}

std::string ElementText(const xmlNode* element) {
    std::string text;
    ElementTextInto(element, text);
    return text;
}
