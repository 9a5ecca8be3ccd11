// The hardened XML reader below the components.
#include "service/Xml.h"

#include <gtest/gtest.h>

namespace {

// Each case is parsed twice: by a fresh document and by one document reused across all cases.
// After every case, failed or not, the reused document must parse a plain document and find its
// child "a". Any entity declaration fails the parse, even one nothing refers to. A DOCTYPE with
// only element declarations, or with just a SYSTEM reference, is accepted.
TEST(XmlReader, RefusesEntityDeclarationsAndMalformedInput) {
    const struct {
        const char* name;
        std::string doc;
        bool ok;
    } cases[] = {
        {"plain", "<r><a>1</a></r>", true},
        {"doctype without declarations", "<!DOCTYPE r><r/>", true},
        {"doctype with element declaration", "<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", true},
        {"unused internal entity", R"(<!DOCTYPE r [<!ENTITY a "x">]><r/>)", false},
        {"parameter entity", R"(<!DOCTYPE r [<!ENTITY % p "x">]><r/>)", false},
        {"external entity", R"(<!DOCTYPE r [<!ENTITY x SYSTEM "file:///etc/passwd">]><r>&x;</r>)", false},
        {"external DTD", R"(<!DOCTYPE r SYSTEM "http://127.0.0.1:1/x.dtd"><r/>)", true},
        {"undeclared entity", "<r>&x;</r>", false},
        {"two roots", "<r/><r/>", false},
        {"empty", "", false},
        {"unknown encoding", R"(<?xml version="1.0" encoding="x-no-such"?><r/>)", false},
    };
    XmlDocument reused; // keeps its parser between documents
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        EXPECT_EQ(doc.Parse(c.doc), c.ok);
        // Root is non-null exactly when Parse succeeded, so a refused document exposes no partial
        // tree.
        EXPECT_EQ(doc.Root() != nullptr, c.ok);
        EXPECT_EQ(reused.Parse(c.doc), c.ok);
        ASSERT_TRUE(reused.Parse("<r><a>1</a></r>")) << "nothing of the document before sticks";
        EXPECT_EQ(ElementText(ChildElement(reused.Root(), "a")), "1");
    }
}

// XmlName(doc, s) resolves a name against the given document, and ChildElement matches on that. A
// document with 5000 distinct names still resolves its first and last name. After the next parse,
// a name from the earlier document finds nothing.
TEST(XmlReader, NamesResolvedPerDocument) {
    XmlDocument doc;
    // More distinct names than the reader keeps between documents.
    std::string many = "<r>";
    for (int i = 0; i < 5000; ++i)
        many += "<n" + std::to_string(i) + ">" + std::to_string(i) + "</n" + std::to_string(i) + ">";
    ASSERT_TRUE(doc.Parse(many + "</r>"));
    EXPECT_EQ(ElementText(ChildElement(doc.Root(), XmlName(doc, "n4999"))), "4999");
    EXPECT_EQ(ElementText(ChildElement(doc.Root(), XmlName(doc, "n0"))), "0");

    ASSERT_TRUE(doc.Parse("<r><a>x</a><b>short</b><b>second</b><c>a text longer than sixteen bytes</c></r>"));
    const xmlNode* r = doc.Root();
    EXPECT_EQ(ChildElement(r, XmlName(doc, "n4999")), nullptr);
    EXPECT_EQ(ChildElement(r, XmlName(doc, "missing")), nullptr);
    // This view holds "a" followed by a NUL byte, two bytes in all. It must not match element "a",
    // so the whole length counts and not a C-string prefix.
    EXPECT_EQ(ChildElement(r, XmlName(doc, std::string_view("a\0", 2))), nullptr);
    EXPECT_EQ(ElementText(ChildElement(r, XmlName(doc, "b"))), "short"); // the first of that name
    EXPECT_EQ(ElementText(ChildElement(r, XmlName(doc, "c"))), "a text longer than sixteen bytes");
    // A null parent gives null instead of failing, and so does a default XmlName at the next line.
    EXPECT_EQ(ChildElement(nullptr, XmlName(doc, "a")), nullptr);
    EXPECT_EQ(ChildElement(r, XmlName()), nullptr);
}

// The encoding is taken only from an XML declaration at the very start, optionally after a UTF-8
// byte order mark. Its case is kept, and single quotes and spaces around '=' are accepted. An
// element attribute, a later processing instruction or an unterminated value all give "".
TEST(XmlReader, DeclaredEncodingIsReadFromTheDeclarationOnly) {
    const struct {
        const char* doc;
        const char* encoding;
    } cases[] = {
        {R"(<?xml version="1.0" encoding="GBK"?><r/>)", "GBK"},
        {"\xEF\xBB\xBF<?xml version='1.0' encoding = 'gb2312' ?><r/>", "gb2312"},
        {R"(<?xml version="1.0"?><r encoding="GBK"/>)", ""},
        {R"(<r><?xml encoding="GBK"?></r>)", ""},
        {R"(<?xml version="1.0" encoding="GBK)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeclaredEncoding(c.doc), c.encoding) << c.doc;
}

// ChildElement also takes a plain name here. ElementText needs at most one text node: references
// are decoded and CDATA is read as text.
TEST(XmlReader, TextOfAnElement) {
    XmlDocument doc;
    ASSERT_TRUE(doc.Parse("<r><empty/><t>a&lt;b</t><c><![CDATA[x]]></c><e><x/></e><m>a<!--c-->b</m>"
                          "<w> </w><n>1</n><n>2</n></r>"));
    const xmlNode* r = doc.Root();
    EXPECT_EQ(ElementText(nullptr), "");
    EXPECT_EQ(ElementText(ChildElement(r, "empty")), "");
    EXPECT_EQ(ElementText(ChildElement(r, "missing")), "");
    EXPECT_EQ(ElementText(ChildElement(r, "t")), "a<b");
    EXPECT_EQ(ElementText(ChildElement(r, "c")), "x");
    EXPECT_EQ(ElementText(ChildElement(r, "w")), " ");
    EXPECT_EQ(ElementText(ChildElement(r, "n")), "1"); // the first of that name
    // Here the text is split by a comment into "a" and "b", two text nodes, so it throws like the
    // element child above.
    EXPECT_THROW(ElementText(ChildElement(r, "e")), XmlTextError);
    EXPECT_THROW(ElementText(ChildElement(r, "m")), XmlTextError);
    EXPECT_STREQ(XmlTextError().what(), "Element does not contain a single text node");
    // Text and comments are not counted: empty, t, c, e, m, w and the two n make 8.
    EXPECT_EQ(ChildElementCount(r), 8u);
}

} // namespace
