// XML Schema wrappers, the XML writer's escaping and the reader's refusals.

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "platform/soap/remotable.h"
#include "platform/soap/soap_errors.h"
#include "platform/soap/xml_tree.h"
#include "soap_test_server.h"

namespace {

// Checks the text forms of SOAP values in both directions. The date and decimal wrappers are given
// lexical text and must return it in their own form, or refuse it and keep their old value.
// TXmlWriter is compared with exact strings and bytes, and TXMLDocument with what ParseXml reads
// back. The remaining tests feed ParseXml documents that are malformed, too large, late or in
// various encodings, and look at the node tree or at the message that soaptest::Raised returns for
// the expected exception.
TEST(XSDateTime, ReadsAndWritesItsLexicalForm) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A zero offset is written as Z, while a time without an offset stays without one. Fractions
    // come out with three digits, so .5 becomes .500 and .1234567 is cut to .123. Blanks around
    // the text are dropped.
    const Case cases[] = {
        {"2024-02-29T13:45:10", "2024-02-29T13:45:10"},
        {"2024-02-29T13:45:10Z", "2024-02-29T13:45:10Z"},
        {"2024-02-29T13:45:10+00:00", "2024-02-29T13:45:10Z"},
        {"2024-02-29T13:45:10.5-03:00", "2024-02-29T13:45:10.500-03:00"},
        {"2024-02-29T13:45:10.1234567+05:30", "2024-02-29T13:45:10.123+05:30"},
        {" 0001-01-01T00:00:00 ", "0001-01-01T00:00:00"},
    };
    for (const auto& c : cases) {
        soap::TXSDateTime dt;
        dt.XSToNative(QString::fromLatin1(c.in));
        EXPECT_EQ(dt.NativeToXS(), QString::fromLatin1(c.out)) << c.in;
    }
    EXPECT_EQ(soap::TXSDateTime().NativeToXS(), QStringLiteral("0001-01-01T00:00:00"));
}

TEST(XSDateTime, RefusesTextThatIsNoDateTime) {
    // 2023 is no leap year, a date alone is not a dateTime, offsets in XML Schema end at 14:00,
    // and blanks are accepted around the text but not inside it, as before the Z.
    for (const char* bad :
         {"2023-02-29T00:00:00", "2024-13-01T00:00:00", "abc", "2024-01-01", "2024-01-01T25:00:00",
          "2024-01-01T10:00:00+15:00", "", "2024-01-01T10:00:00 Z"}) {
        soap::TXSDateTime dt;
        EXPECT_THROW(dt.XSToNative(QString::fromLatin1(bad)), soap::ESOAPError) << bad;
        // The object was new, so unchanged means the default value; a partly parsed date must not
        // remain behind after the exception.
        EXPECT_EQ(dt.NativeToXS(), QStringLiteral("0001-01-01T00:00:00")) << "unchanged: " << bad;
    }
}

TEST(XSDateTime, KeepsTheOffsetOfTheDateTimeItWasGiven) {
    const QDateTime brt(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::OffsetFromUTC, -3 * 3600);
    soap::TXSDateTime dt(brt);
    EXPECT_EQ(dt.NativeToXS(), QStringLiteral("2024-05-06T07:08:09-03:00"));
    // QDateTime compares instants, so this would hold for the same moment in UTC too. The offset
    // needs the check of its own that follows.
    EXPECT_EQ(dt.AsDateTime(), brt);
    EXPECT_EQ(dt.AsDateTime().offsetFromUtc(), -3 * 3600);
}

TEST(XSDecimal, HoldsTheLexicalTextOfADecimal) {
    // The text is kept as given: the plus sign, the bare point and the leading zeros survive, and
    // the last value has 29 digits, far more than a double can hold.
    for (const char* good :
         {"123.45", "-0.001", "+7", ".5", "10.", "000", "12345678901234567890.123456789"}) {
        soap::TXSDecimal d(QString::fromLatin1(good));
        EXPECT_EQ(d.DecimalString(), QString::fromLatin1(good));
    }
    EXPECT_EQ(soap::TXSDecimal(qint64(-42)).DecimalString(), QStringLiteral("-42"));
    EXPECT_DOUBLE_EQ(soap::TXSDecimal(QStringLiteral("1.25")).AsDouble(), 1.25);
    // Exponents, NaN and INF belong to the floating-point types of XML Schema and not to its
    // decimal, and the decimal separator is a point whatever the locale.
    for (const char* bad : {"1e5", "abc", "", "1,5", "--1", "1.2.3", "NaN", "INF"}) {
        // Starting from 3 makes it visible that a refused text leaves the earlier value in place.
        soap::TXSDecimal d(qint64(3));
        EXPECT_THROW(d.SetDecimalString(QString::fromLatin1(bad)), soap::ESOAPError) << bad;
        EXPECT_EQ(d.DecimalString(), QStringLiteral("3"));
    }
}

TEST(XmlWriter, EscapesMarkupAndWritesWhatLatin1CannotHoldAsReferences) {
    // True selects ISO-8859-1, which decides what must become a reference: ç and ã exist there and
    // stay, while the euro sign becomes &#8364;.
    soap::TXmlWriter w(true);
    w.StartElement(QStringLiteral("urn:a"), QStringLiteral("e"));
    w.Attribute({}, QStringLiteral("at"), QStringLiteral("a\"b<c>&\n"));
    // The emoji is a surrogate pair in the QString but must give one reference, &#128512;, since a
    // reference to half a pair is not valid XML. The carriage return is written as &#13; because a
    // parser would otherwise turn it into a line feed.
    w.Text(QStringLiteral("x<y & z> ção € \U0001F600 \r"));
    w.EndElement();
    EXPECT_EQ(w.Result(), QStringLiteral("<NS1:e at=\"a&quot;b&lt;c&gt;&amp;&#10;\">x&lt;y &amp; "
                                         "z&gt; ção &#8364; &#128512; &#13;</NS1:e>"));
    // The prefix NS1 is made up by the writer, and its declaration is handed out separately.
    // Result() alone uses the prefix without binding it, so whoever encloses the fragment has to
    // add Declarations().
    EXPECT_EQ(w.Declarations(), QStringLiteral("xmlns:NS1=\"urn:a\""));

    // Without the argument the writer works in UTF-8, where no character needs a reference for the
    // sake of the encoding. An empty namespace gives a name with no prefix and no declaration.
    soap::TXmlWriter utf8;
    utf8.StartElement({}, QStringLiteral("e"));
    utf8.Text(QStringLiteral("€ \U0001F600"));
    utf8.EndElement();
    EXPECT_EQ(utf8.Result(), QStringLiteral("<e>€ \U0001F600</e>"));
}

// The writer's bytes are the message's: UTF-8, or ISO-8859-1 with references for the rest.
TEST(XmlWriter, WritesStraightInTheEncodingOfTheMessage) {
    struct Case {
        bool latin1;
        QString text;
        QByteArray bytes;
    };
    // The same ç is two bytes in UTF-8, C3 A7, and one in ISO-8859-1, E7. Tabs and line feeds in
    // text go out as they are, unlike the line feed in an attribute value, which becomes a
    // reference.
    const Case cases[] = {
        {false, QStringLiteral("ação € \U0001F600"),
         "<e a=\"\xC3\xA7\">a\xC3\xA7\xC3\xA3o \xE2\x82\xAC \xF0\x9F\x98\x80</e>"},
        {true, QStringLiteral("ação € \U0001F600"),
         "<e a=\"\xE7\">a\xE7\xE3o &#8364; &#128512;</e>"},
        {false, QStringLiteral("a\tb\nc"), "<e a=\"\xC3\xA7\">a\tb\nc</e>"},
    };
    for (const auto& c : cases) {
        soap::TXmlWriter w(c.latin1);
        w.StartElement({}, QStringLiteral("e"));
        w.Attribute({}, QStringLiteral("a"), QStringLiteral("ç"));
        w.Text(c.text);
        w.EndElement();
        EXPECT_EQ(w.Bytes().toByteArray(), c.bytes) << c.text.toStdString();
    }
}

// A document read and written again (an xmlDocument value) keeps xml:lang and xml:space under
// their own prefix: binding another prefix to that namespace made XML no reader takes.
TEST(XmlWriter, WritesTheXmlNamespaceUnderItsOwnUndeclaredPrefix) {
    // The prefix s is not kept: the writer binds urn:s to its own NS1 and reuses that for the
    // nested element, so only the root carries the declaration.
    const soap::TXMLDocument doc(soap::ParseXml(
        "<s:schema xmlns:s=\"urn:s\" xml:lang=\"pt\"><s:a xml:space=\"preserve\"> x </s:a>"
        "</s:schema>"));
    const QString xml = doc.XML();
    EXPECT_EQ(xml.toStdString(),
              "<NS1:schema xmlns:NS1=\"urn:s\" xml:lang=\"pt\"><NS1:a xml:space=\"preserve\"> x "
              "</NS1:a></NS1:schema>");
    // Reading the output again proves that it is well formed and that both attributes are still in
    // the XML namespace, which comparing strings cannot show.
    const soap::TXmlNode lido = soap::ParseXml(xml.toUtf8());
    ASSERT_EQ(lido.Attrs.size(), 1u);
    EXPECT_EQ(lido.Attrs[0].Ns, soap::kXmlNs);
    EXPECT_EQ(lido.Attrs[0].Name, QStringLiteral("lang"));
    ASSERT_EQ(lido.Children.size(), 1u);
    EXPECT_EQ(lido.Children[0].Attrs[0].Ns, soap::kXmlNs);
    // The blanks around x are content and must survive both the reading and the writing.
    EXPECT_EQ(lido.Children[0].Text, QStringLiteral(" x "));
}

// A namespace name is an attribute value: line ends and tabs in it are written as references,
// or they would read back as blanks.
TEST(XmlWriter, WritesANamespaceNameAsItWasRead) {
    // The references put a real carriage return, line feed and tab into the namespace name.
    // Written raw they would be normalised to blanks on the next read, and the element would end
    // up in a different namespace.
    const soap::TXmlNode lido =
        soap::ParseXml("<p:r xmlns:p=\"urn:a&#13;b&#10;c&#9;d &amp;&quot;&lt;e\"/>");
    ASSERT_EQ(lido.Ns, QStringLiteral("urn:a\rb\nc\td &\"<e"));
    const QString xml = soap::TXMLDocument(lido).XML();
    EXPECT_EQ(xml.toStdString(), "<NS1:r xmlns:NS1=\"urn:a&#13;b&#10;c&#9;d &amp;&quot;&lt;e\"/>");
    EXPECT_EQ(soap::ParseXml(xml.toUtf8()).Ns, lido.Ns);
}

TEST(XmlWriter, RefusesCharactersXmlCannotCarry) {
    // A control character, a high surrogate with no partner, and U+FFFE. XML allows none of them
    // even as a reference, so escaping is no way out and the writer has to raise.
    for (const QString& bad :
         {QStringLiteral("a\x01"), QString(QChar(0xD800)), QString(QChar(0xFFFE))}) {
        soap::TXmlWriter w;
        w.StartElement({}, QStringLiteral("e"));
        EXPECT_THROW(w.Text(bad), soap::ESOAPError);
    }
}

TEST(XmlReader, RefusesDtdsEntitiesAndMalformedDocuments) {
    struct Case {
        const char* what;
        QByteArray xml;
        const char* message;
    };
    // The first four are refused for having a document type declaration at all, whatever it
    // declares, so no entity is expanded and no address is fetched. An entity used without any
    // declaration gets past that check and fails as invalid instead.
    const Case cases[] = {
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM "
         "\"file:///etc/passwd\">]><r>&x;</r>",
         "DTD"},
        {"internal entity", "<!DOCTYPE r [<!ENTITY a \"aaa\">]><r>&a;</r>", "DTD"},
        {"entity expansion",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
         "DTD"},
        {"external DTD", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/x.dtd\"><r/>", "DTD"},
        {"undeclared entity", "<r>&foo;</r>", "inválida"},
        {"unclosed element", "<r><a></r>", "XML malformado"},
        {"truncated", "<r><a>", "XML malformado"},
        {"empty", "", "XML malformado"},
        {"not xml", "HTTP error page", "XML malformado"},
    };
    for (const auto& c : cases) {
        const QString raised =
            soaptest::Raised<soap::ESOAPReplyError>([&] { soap::ParseXml(c.xml); });
        EXPECT_TRUE(raised.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << raised.toStdString();
    }
}

// A document type declaration is refused by the scan that runs before the XML reader: the
// reader's handling of a large internal subset grows faster than its size, and no time-out
// covers it. Wherever the declaration stands and however it is spelt, the refusal is quick.
TEST(XmlReader, RefusesALargeDtdBeforeTheReaderSeesIt) {
    QByteArray subset;
    // 40,000 attribute declarations for one element, which makes the subset large without using a
    // single entity.
    for (int i = 0; i < 40000; ++i)
        subset += "<!ATTLIST r a" + QByteArray::number(i) + " CDATA #IMPLIED>";
    const QByteArray corpo = "<r/>";
    // These vary what stands before the declaration, its letter case, the blank after the keyword
    // and the way the encoding is given. The last case has no DOCTYPE at all: an ENTITY
    // declaration on its own is enough for the refusal.
    const struct {
        const char* what;
        QByteArray xml;
        QByteArray charset;
    } cases[] = {
        {"first thing", "<!DOCTYPE r [" + subset + "]>" + corpo, {}},
        {"after declaration, comment and blanks",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- x -->\n\t<!DOCTYPE r [" + subset +
             "]>" + corpo,
         {}},
        {"lower case", "<!doctype r [" + subset + "]>" + corpo, {}},
        {"after a processing instruction", "<?pi x?><!DOCTYPE\nr [" + subset + "]>" + corpo, {}},
        {"through the HTTP charset", "<!DOCTYPE r [" + subset + "]>" + corpo, "ISO-8859-1"},
        {"a bare declaration in the subset", "<!ENTITY a \"b\"><r/>", {}},
    };
    ::alarm(20);  // the reader would take minutes over such a subset
    // If the scan missed a case, SIGALRM would end the whole test program. The 20 seconds cover
    // the loop and the UTF-16 document together, until alarm(0) cancels them.
    for (const auto& c : cases) {
        const QString raised =
            soaptest::Raised<soap::ESOAPReplyError>([&] { soap::ParseXml(c.xml, c.charset); });
        EXPECT_TRUE(raised.contains(QStringLiteral("DTD")))
            << c.what << ": " << raised.toStdString();
    }
    // The same in UTF-16.
    const QString texto = QString::fromLatin1("<!DOCTYPE r [" + subset + "]>" + corpo);
    QByteArray utf16("\xFF\xFE");
    // utf16() points to 16-bit units in the machine's byte order, so the length in bytes is twice
    // size(). The mark FF FE announces little-endian, and the two agree only on such a machine.
    utf16.append(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2);
    const QString raised = soaptest::Raised<soap::ESOAPReplyError>([&] { soap::ParseXml(utf16); });
    EXPECT_TRUE(raised.contains(QStringLiteral("DTD"))) << raised.toStdString();
    ::alarm(0);

    // The words in a comment, in CDATA or in text are only text.
    const soap::TXmlNode n = soap::ParseXml(
        "<!-- <!DOCTYPE r> --><r><![CDATA[<!DOCTYPE r>]]>&lt;!DOCTYPE r&gt;<!-- <!x --></r>");
    // One copy comes from the CDATA section and one from the escaped text; the two comments add
    // nothing.
    EXPECT_EQ(n.Text, QStringLiteral("<!DOCTYPE r><!DOCTYPE r>"));
}

TEST(XmlReader, LimitsNestingDepth) {
    QByteArray deep;
    for (int i = 0; i < 600; ++i) deep += "<a>";
    for (int i = 0; i < 600; ++i) deep += "</a>";
    EXPECT_THROW(soap::ParseXml(deep), soap::ESOAPReplyError);
    // The third argument raises the depth limit to 1000, which shows that the 600 levels were
    // refused for their depth and not for their form.
    EXPECT_NO_THROW(soap::ParseXml(deep, {}, 1000));
}

// A tag with a huge number of attributes is refused before the reader checks each against the
// others; markup-like text in values, comments and CDATA does not count.
TEST(XmlReader, LimitsTheAttributesOfOneElement) {
    // The names a0, a1 and so on are all different, so a refusal cannot come from a duplicate
    // attribute.
    auto tag = [](int n) {
        QByteArray x = "<r";
        for (int i = 0; i < n; ++i) x += " a" + QByteArray::number(i) + "=\"1\"";
        return x + "/>";
    };
    // 64 is the last number accepted; the documents with 65 further down pin the other side of the
    // limit.
    EXPECT_NO_THROW(soap::ParseXml(tag(64)));
    const QString raised =
        soaptest::Raised<soap::ESOAPReplyError>([&] { soap::ParseXml(tag(100000)); });
    EXPECT_TRUE(raised.contains(QStringLiteral("mais de 64 atributos"))) << raised.toStdString();
    // The same in UTF-16, and through the HTTP charset.
    const QString texto = QString::fromLatin1(tag(65));
    QByteArray utf16("\xFF\xFE");
    utf16.append(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2);
    EXPECT_THROW(soap::ParseXml(utf16), soap::ESOAPReplyError);
    EXPECT_THROW(soap::ParseXml(tag(65), "ISO-8859-1"), soap::ESOAPReplyError);

    // The root has two real attributes whose values contain equals signs, and the CDATA section
    // holds a hundred more. A scan that simply counted equals signs would go past 64 and refuse
    // the document.
    QByteArray muitos = "<r a='x=y=z' b=\"=>=\"><!-- = = = --><![CDATA[";
    for (int i = 0; i < 100; ++i) muitos += "k=";
    muitos += "]]><?pi = = ?>text = = =</r>";
    EXPECT_EQ(soap::ParseXml(muitos).Attrs.size(), 2u);
}

// A reply may hold only so many elements and attributes (namespace declarations included):
// one over a cap is refused at the first tag past it, whatever its encoding. Markup-like text in
// comments, CDATA, processing instructions and attribute values does not count.
TEST(XmlReader, RefusesADocumentOverItsCapsOnElementsAndAttributes) {
    const auto elementos = [](int n) {
        QByteArray x = "<r>";
        // Counting starts at 1 because the root is an element too: elementos(10) is one r and nine
        // a.
        for (int i = 1; i < n; ++i) x += "<a/>";
        return x + "</r>";
    };
    // Seven attributes in all, one on the root and two on each of three children, so a cap of 7
    // accepts the document and 6 refuses it.
    const QByteArray atributos = "<r a='1'><a b='1' c='2'/><a b='1' c='2'/><a b='1' c='2'/></r>";
    // It has no ordinary attribute, only two namespace declarations, and these alone exceed a cap
    // of 1.
    const QByteArray declaracoes = "<r xmlns='urn:a' xmlns:p='urn:b'><p:a/></r>";
    // What really counts here is two elements, r and the last a, and two attributes, x and y. The
    // caps are set to exactly those numbers, so counting one tag from the comment, the CDATA
    // section or a value would be noticed.
    const QByteArray disfarcado =
        "<r><!-- <a/><a/> --><![CDATA[<a/><a/>]]><?pi <a/> ?><a x=\"/>\" y='a>b/>'/></r>";
    const auto utf16 = [](const QByteArray& xml, bool bom) {
        // The byte order mark is optional here, since the caps must hold as well when the encoding
        // can be told only from the first bytes.
        const QString texto = QString::fromLatin1(xml);
        QByteArray b = bom ? QByteArray("\xFF\xFE") : QByteArray();
        return b.append(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2);
    };
    const struct {
        const char* what;
        QByteArray xml;
        qint64 maxElements, maxAttributes;
        const char* refusal;  // null: read
        QByteArray charset = {};
    } cases[] = {
        {"elements at the cap", elementos(10), 10, 100, nullptr},
        {"one element over", elementos(11), 10, 100, "grande demais: mais de 10 elementos"},
        {"attributes at the cap", atributos, 100, 7, nullptr},
        {"one attribute over", atributos, 100, 6, "grande demais: mais de 6 atributos"},
        {"namespace declarations", declaracoes, 100, 1, "mais de 1 atributos"},
        {"markup in text and values", disfarcado, 2, 2, nullptr},
        {"the cap written as a Brazilian number", elementos(1002), 1000, 100,
         "mais de 1.000 elementos"},
        {"UTF-16 with a byte order mark", utf16(elementos(11), true), 10, 100,
         "mais de 10 elementos"},
        {"UTF-16 without one", utf16(elementos(11), false), 10, 100, "mais de 10 elementos"},
        {"through the HTTP charset", elementos(11), 10, 100, "mais de 10 elementos", "ISO-8859-1"},
    };
    for (const auto& c : cases) {
        soap::TXmlLimits limits;
        limits.MaxElements = c.maxElements;
        limits.MaxAttributes = c.maxAttributes;
        const QString raised = soaptest::Raised<soap::ESOAPReplyError>(
            [&] { soap::ParseXml(c.xml, c.charset, limits); });
        // Raised returns "(no error)" when nothing was raised, so a case at its cap is checked
        // against that text, and any refusal shows its own message in the failure.
        if (c.refusal)
            EXPECT_TRUE(raised.startsWith(QStringLiteral("Resposta SOAP grande demais: ")) &&
                        raised.contains(QString::fromUtf8(c.refusal)))
                << c.what << ": " << raised.toStdString();
        else
            EXPECT_EQ(raised.toStdString(), "(no error)") << c.what;
    }
}

// Each child list is made at its size at once, not grown node by node (a reply of a million
// elements would move each of them many times over).
TEST(XmlReader, GivesEachChildListItsSizeAtOnce) {
    // The sample mixes self-closing tags, empty pairs with blanks inside the tags, and tag-like
    // text in a value, a comment, CDATA and a processing instruction. A size worked out ahead of
    // the nodes must not be misled by any of these.
    const soap::TXmlNode raiz = soap::ParseXml(
        "<?xml version=\"1.0\"?><r><a><b/><b x=\"/>\"/><c>t<d/></c></a><!-- <z/> -->\n"
        "<a/><a  ></a  >text<![CDATA[<q/>]]><?pi <y/> ?><e><f/><f/><f/><f/><f/><f/></e></r>");
    std::vector<std::pair<QString, std::size_t>> tamanhos;
    const std::function<void(const soap::TXmlNode&)> visitar = [&](const soap::TXmlNode& n) {
        tamanhos.emplace_back(n.Name, n.Children.size());
        // Equal capacity and size mean that no room was left over, as growth by doubling would
        // usually leave; for a node without children both are zero.
        EXPECT_EQ(n.Children.capacity(), n.Children.size()) << n.Name.toStdString();
        for (const auto& c : n.Children) visitar(c);
    };
    visitar(raiz);
    // Listed in the order of visiting, parent before children: r has four children, the first a
    // has three, and c has one, because its text is not a child.
    const std::vector<std::pair<QString, std::size_t>> esperado = {
        {"r", 4}, {"a", 3}, {"b", 0}, {"b", 0}, {"c", 1}, {"d", 0}, {"a", 0}, {"a", 0},
        {"e", 6}, {"f", 0}, {"f", 0}, {"f", 0}, {"f", 0}, {"f", 0}, {"f", 0}};
    EXPECT_EQ(tamanhos, esperado);
    // The root's own text is joined from the pieces between its children: the line feed after the
    // comment, "text" and the CDATA content.
    EXPECT_EQ(raiz.Text, QStringLiteral("\ntext<q/>"));
}

// Reading stops when the call's time is up, with the call's time-out error.
TEST(XmlReader, StopsWhenItsDeadlinePasses) {
    soap::TXmlLimits limits;
    // A timer of zero has already expired when parsing starts.
    limits.Deadline = QDeadlineTimer(0);
    QByteArray grande = "<r>";
    for (int i = 0; i < 300000; ++i) grande += "<a>1</a>";
    grande += "</r>";
    // The small document shows that the deadline is looked at even when there is almost nothing to
    // read. The large one has 300,001 elements.
    for (const QByteArray& xml : {QByteArray("<r/>"), grande}) {
        const QString raised =
            soaptest::Raised<soap::ESOAPTimeout>([&] { soap::ParseXml(xml, {}, limits); });
        EXPECT_EQ(raised.toStdString(), "Tempo esgotado lendo a resposta do serviço");
    }
}

TEST(XmlReader, DecodesTheDeclaredEncodingOrTheHttpCharset) {
    const QByteArray latin1 =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Ação</r>").toLatin1();
    EXPECT_EQ(soap::ParseXml(latin1).Text, QStringLiteral("Ação"));
    // With no declaration the parser would assume UTF-8, where these Latin-1 bytes are invalid, so
    // only the charset passed alongside makes the document readable.
    const QByteArray bare = QStringLiteral("<r>Ação</r>").toLatin1();
    EXPECT_EQ(soap::ParseXml(bare, "ISO-8859-1").Text, QStringLiteral("Ação"));
    EXPECT_EQ(soap::ParseXml(QStringLiteral("<r>Ação</r>").toUtf8(), "utf-8").Text,
              QStringLiteral("Ação"));
}

// Expat reads UTF-8, UTF-16, ISO-8859-1 and US-ASCII itself; other declared encodings are
// decoded before it reads them.
TEST(XmlReader, ReadsEncodingsTheParserDoesNotKnowAndRefusesUnknownOnes) {
    // In windows-1252 the byte 80 is the euro sign and 93 and 94 are curly quotes, while
    // ISO-8859-1 has control characters there. Falling back to Latin-1 would therefore give a
    // visibly different result, in the attribute as well as in the text.
    const soap::TXmlNode cp1252 = soap::ParseXml(
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r a=\"\x80\">\x93x\x94</r>");
    EXPECT_EQ(cp1252.Text, QStringLiteral("“x”"));
    ASSERT_EQ(cp1252.Attrs.size(), 1u);
    EXPECT_EQ(cp1252.Attrs[0].Value, QStringLiteral("€"));
    // A4 is the euro sign in ISO-8859-15 but the general currency sign in ISO-8859-1, so this
    // tells the two apart.
    EXPECT_EQ(soap::ParseXml("<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?><r>\xA4</r>").Text,
              QStringLiteral("€"));
    const QString raised = soaptest::Raised<soap::ESOAPReplyError>(
        [] { soap::ParseXml("<?xml version=\"1.0\" encoding=\"x-nenhuma\"?><r/>"); });
    EXPECT_TRUE(raised.contains(QStringLiteral("codificação x-nenhuma não suportada")))
        << raised.toStdString();
}

TEST(XmlReader, ReadsUtf16WithOrWithoutByteOrderMark) {
    const QString texto = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><s:E "
        "xmlns:s=\"urn:s\"><s:B>ação €</s:B></s:E>");
    const auto utf16 = [&](bool bom, bool le) {
        QByteArray b = bom ? (le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) : QByteArray();
        for (QChar c : texto) {
            // The bytes are put together by hand so that both orders can be made on any machine:
            // the euro sign, U+20AC, is AC 20 in little-endian and 20 AC in big-endian.
            const char alto = char(c.unicode() >> 8), baixo = char(c.unicode() & 0xFF);
            b.append(le ? baixo : alto).append(le ? alto : baixo);
        }
        return b;
    };
    // The last two pairs have no mark, so the order must be inferred from the opening "<", which
    // is 3C 00 or 00 3C.
    for (const auto& [bom, le] :
         {std::pair{true, true}, {true, false}, {false, true}, {false, false}}) {
        const soap::TXmlNode n = soap::ParseXml(utf16(bom, le));
        EXPECT_EQ(n.Ns, QStringLiteral("urn:s")) << bom << le;
        ASSERT_EQ(n.Children.size(), 1u) << bom << le;
        EXPECT_EQ(n.Children[0].Text, QStringLiteral("ação €")) << bom << le;
    }
}

// Without a byte order mark UTF-16 is still told by its first character, and scanned as such.
TEST(XmlReader, RefusesADtdInUtf16WithoutAByteOrderMark) {
    QByteArray subset;
    for (int i = 0; i < 40000; ++i)
        subset += "<!ATTLIST r a" + QByteArray::number(i) + " CDATA #IMPLIED>";
    const QString texto = QString::fromLatin1(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
        "<!DOCTYPE r [" +
        subset + "]><r/>");
    // No mark is put in front, and the bytes follow the machine's own order. A scan that looked
    // for "<!DOCTYPE" in single bytes would miss it, as every second byte is zero.
    const QByteArray utf16(reinterpret_cast<const char*>(texto.utf16()), texto.size() * 2);
    ::alarm(20);
    const QString raised = soaptest::Raised<soap::ESOAPReplyError>([&] { soap::ParseXml(utf16); });
    ::alarm(0);
    EXPECT_TRUE(raised.contains(QStringLiteral("DTD"))) << raised.toStdString();
}

TEST(XmlReader, SaysWhatIsWrongWithADocument) {
    const struct {
        QByteArray xml;
        const char* message;
    } cases[] = {
        {"<?xml version=\"1.1\"?><r/>", "versão 1.1 do XML não suportada"},
        {"<r/><s/>", "mais de um elemento raiz"},
        {"", "documento vazio"},
        {"  <?xml version=\"1.0\"?>", "XML malformado (linha 1"},
        {"<r><a></r>", "XML malformado (linha 1"},
        {"<p:r/>", "XML malformado"},
        {"<r a='1' a='2'/>", "XML malformado"},
        {"<r>\x01</r>", "XML malformado"},
        {"<r>\xC3</r>", "XML malformado"},
    };
    for (const auto& c : cases) {
        const QString raised =
            soaptest::Raised<soap::ESOAPReplyError>([&] { soap::ParseXml(c.xml); });
        // The fixed opening is checked together with the detail, so every refusal in the table is
        // recognisable as an invalid reply whatever its cause.
        EXPECT_TRUE(raised.startsWith(QStringLiteral("Resposta SOAP inválida: ")) &&
                    raised.contains(QString::fromUtf8(c.message)))
            << c.xml.toStdString() << ": " << raised.toStdString();
    }
}

// U+FEFF is a byte order mark only at the start of the document; anywhere else it is a
// character of the text or of a value, even right after a tag or a reference.
TEST(XmlReader, KeepsAZeroWidthNoBreakSpaceInsideTheDocument) {
    const QString z(QChar(0xFEFF));
    // Places the character at the start of an attribute value, of a namespace name and of an
    // element's text, then after a reference and after a line feed. These are the spots where
    // decoding piece by piece could mistake it for a mark.
    const QString texto = "<r a=\"" + z + "v\" xmlns:p=\"" + z + "urn\"><p:b>" + z +
                          "x</p:b>&amp;" + z + "y<c>\n" + z + "</c></r>";
    for (const QByteArray& charset : {QByteArray(), QByteArray("utf-8")}) {
        // The three bytes in front are the real mark, and they must vanish, whether or not a
        // charset is given.
        const soap::TXmlNode r = soap::ParseXml("\xEF\xBB\xBF" + texto.toUtf8(), charset);
        // The declaration of p is not listed among the attributes; it shows only as the namespace
        // of the child b.
        ASSERT_EQ(r.Attrs.size(), 1u);
        EXPECT_EQ(r.Attrs[0].Value, z + "v");
        EXPECT_EQ(r.Text, "&" + z + "y");
        ASSERT_EQ(r.Children.size(), 2u);
        EXPECT_EQ(r.Children[0].Ns, z + "urn");
        EXPECT_EQ(r.Children[0].Name, QStringLiteral("b"));
        EXPECT_EQ(r.Children[0].Text, z + "x");
        EXPECT_EQ(r.Children[1].Text, "\n" + z);
    }
}

TEST(XmlReader, ResolvesQNamesOfTypeAttributes) {
    // The prefix inside an attribute value is plain text to an XML parser, so it has to be
    // resolved against the declarations in scope. The reader turns x:T into urn:x and T, and drops
    // the size from x:I[3], leaving I.
    const soap::TXmlNode n = soap::ParseXml(
        "<r xmlns:x=\"urn:x\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\"><a xsi:type=\"x:T\" "
        "enc:arrayType=\"x:I[3]\"/><b xsi:type=\"y:T\"/></r>");
    ASSERT_EQ(n.Children.size(), 2u);
    EXPECT_TRUE(n.Children[0].HasXsiType());
    EXPECT_EQ(n.Children[0].XsiTypeNs(), QStringLiteral("urn:x"));
    EXPECT_EQ(n.Children[0].XsiTypeName(), QStringLiteral("T"));
    EXPECT_EQ(n.Children[0].ArrayTypeName(), QStringLiteral("I"));
    EXPECT_FALSE(n.Children[1].HasXsiType());  // unknown prefix
}

}  // namespace
