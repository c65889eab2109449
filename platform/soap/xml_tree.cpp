#include "platform/soap/xml_tree.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

#include "platform/soap/soap_errors.h"

namespace soap {

const TXmlAttr* TXmlNode::Attr(const QString& ns, const QString& name) const {
    for (const auto& a : Attrs)
        if (a.Name == name && a.Ns == ns) return &a;
    return nullptr;
}

bool TXmlNode::IsNil() const {
    const TXmlAttr* a = Attr(kXsiNs, QStringLiteral("nil"));
    if (!a) return false;
    const QString v = a->Value.trimmed();
    return v == QLatin1String("true") || v == QLatin1String("1");
}

namespace {

bool HasEncodingDeclaration(const QByteArray& bytes) {
    qsizetype start = 0;
    if (bytes.startsWith("\xEF\xBB\xBF")) return true;  // a BOM decides as well
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) return true;
    while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\n' ||
                                    bytes[start] == '\r' || bytes[start] == '\t'))
        ++start;
    if (bytes.mid(start, 5) != "<?xml") return false;
    const qsizetype end = bytes.indexOf("?>", start);
    return end > 0 && bytes.mid(start, end - start).contains("encoding");
}

ESOAPReplyError Malformed(const QXmlStreamReader& r, const QString& what) {
    return ESOAPReplyError(
        QStringLiteral("Resposta SOAP inválida: XML malformado (linha %1, coluna "
                       "%2): %3")
            .arg(r.lineNumber())
            .arg(r.columnNumber())
            .arg(what));
}

using TScope = std::vector<std::pair<QString, QString>>;  // prefix, uri

bool ResolveQName(const std::vector<TScope>& scopes, const QString& qname, QString& uri,
                  QString& local) {
    const QString value = qname.trimmed();
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    const QString prefix = colon < 0 ? QString() : value.left(colon);
    local = colon < 0 ? value : value.mid(colon + 1);
    if (local.isEmpty()) return false;
    if (prefix == QLatin1String("xml")) {
        uri = QStringLiteral("http://www.w3.org/XML/1998/namespace");
        return true;
    }
    for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
        for (const auto& [p, u] : *s)
            if (p == prefix) {
                uri = u;
                return true;
            }
    if (prefix.isEmpty()) {  // no default namespace in scope
        uri.clear();
        return true;
    }
    return false;
}

// Attributes one element may carry. The XML reader checks each attribute against the ones before
// it, so a single tag with many thousands of them holds the caller for seconds; no service
// sends more than a few namespace declarations and type marks.
constexpr qsizetype kMaxAtributos = 64;

template <typename Char>
bool Em(const Char* p, qsizetype n, qsizetype i, const char* what) {
    for (; *what; ++what, ++i)
        if (i >= n || p[i] != static_cast<Char>(*what)) return false;
    return true;
}

// Where `what` next starts from `from`, or n.
template <typename Char>
qsizetype Find(const Char* p, qsizetype n, qsizetype from, const char* what) {
    for (qsizetype i = from; i < n; ++i)
        if (p[i] == static_cast<Char>(*what) && Em(p, n, i, what)) return i;
    return n;
}

ESOAPReplyError DtdRecusado() {
    return ESOAPReplyError(
        QStringLiteral("Resposta SOAP inválida: DTD e entidades externas não são aceitas"));
}

// One pass over the text before parsing: refuses a document type declaration (any other "<!"
// than a comment or CDATA) before the XML reader spends time on its declarations, and a start
// tag with more than kMaxAtributos attributes (an attribute is an '=' outside quotes).
// Comments, CDATA and processing instructions are stepped over; the parser judges the rest.
template <typename Char>
void PreExamina(const Char* p, qsizetype n) {
    qsizetype i = 0;
    while ((i = Find(p, n, i, "<")) < n) {
        if (Em(p, n, i, "<!--")) {
            i = Find(p, n, i + 4, "-->") + 3;
        } else if (Em(p, n, i, "<![CDATA[")) {
            i = Find(p, n, i + 9, "]]>") + 3;
        } else if (Em(p, n, i, "<!")) {
            throw DtdRecusado();
        } else if (Em(p, n, i, "<?")) {
            i = Find(p, n, i + 2, "?>") + 2;
        } else {
            qsizetype atributos = 0;
            Char aspas = 0;
            for (++i; i < n; ++i) {
                const Char c = p[i];
                if (aspas) {
                    if (c == aspas) aspas = 0;
                } else if (c == Char('"') || c == Char('\'')) {
                    aspas = c;
                } else if (c == Char('=')) {
                    if (++atributos > kMaxAtributos)
                        throw ESOAPReplyError(
                            QStringLiteral("Resposta SOAP inválida: um elemento tem mais de %1 "
                                           "atributos")
                                .arg(kMaxAtributos));
                } else if (c == Char('>')) {
                    break;
                }
            }
        }
    }
}

// Element names and namespaces repeat from element to element: the first few dozen distinct
// ones are made once and shared by the nodes.
class TNomes {
public:
    QString Obter(QStringView texto) {
        for (const QString& s : FNomes)
            if (s == texto) return s;
        QString novo = texto.toString();
        if (FNomes.size() < 64) FNomes.push_back(novo);
        return novo;
    }

private:
    std::vector<QString> FNomes;
};

TXmlNode Parse(QXmlStreamReader& r, int maxDepth) {
    r.setNamespaceProcessing(true);
    TNomes nomes;
    TXmlNode root;
    bool haveRoot = false;
    std::vector<TXmlNode*> stack;
    std::vector<TScope> scopes;
    while (!r.atEnd()) {
        switch (r.readNext()) {
            case QXmlStreamReader::DTD:
                throw DtdRecusado();
            case QXmlStreamReader::EntityReference:
                throw ESOAPReplyError(
                    QStringLiteral("Resposta SOAP inválida: referência a entidade não é aceita"));
            case QXmlStreamReader::StartElement: {
                if (static_cast<int>(stack.size()) >= maxDepth)
                    throw Malformed(r, QStringLiteral("aninhamento profundo demais"));
                TXmlNode* node;
                if (stack.empty()) {
                    if (haveRoot) throw Malformed(r, QStringLiteral("mais de um elemento raiz"));
                    haveRoot = true;
                    node = &root;
                } else {
                    node = &stack.back()->Children.emplace_back();
                }
                node->Ns = nomes.Obter(r.namespaceUri());
                node->Name = nomes.Obter(r.name());
                node->Line = r.lineNumber();
                TScope scope;
                for (const auto& d : r.namespaceDeclarations())
                    scope.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
                scopes.push_back(std::move(scope));
                for (const auto& a : r.attributes())
                    node->Attrs.push_back(
                        {a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
                if (const TXmlAttr* t = node->Attr(kXsiNs, QStringLiteral("type")))
                    node->HasXsiType =
                        ResolveQName(scopes, t->Value, node->XsiTypeNs, node->XsiTypeName);
                if (const TXmlAttr* t = node->Attr(kSoapEncNs, QStringLiteral("arrayType"))) {
                    QString v = t->Value;
                    const qsizetype bracket = v.indexOf(QLatin1Char('['));
                    if (bracket >= 0) v.truncate(bracket);
                    node->HasArrayType =
                        ResolveQName(scopes, v, node->ArrayTypeNs, node->ArrayTypeName);
                }
                stack.push_back(node);
                break;
            }
            case QXmlStreamReader::Characters:
                if (!stack.empty()) stack.back()->Text += r.text();
                break;
            case QXmlStreamReader::EndElement:
                stack.pop_back();
                scopes.pop_back();
                break;
            default:
                break;
        }
    }
    if (r.hasError()) throw Malformed(r, r.errorString());
    if (!haveRoot) throw Malformed(r, QStringLiteral("documento vazio"));
    return root;
}

}  // namespace

TXmlNode ParseXml(const QByteArray& bytes, const QByteArray& charsetHint, int maxDepth) {
    if (!charsetHint.isEmpty() && !HasEncodingDeclaration(bytes)) {
        QStringDecoder decoder(charsetHint.constData());
        if (decoder.isValid()) {
            const QString text = decoder(bytes);
            if (!decoder.hasError()) {
                PreExamina(text.utf16(), text.size());
                QXmlStreamReader r(text);
                return Parse(r, maxDepth);
            }
        }
    }
    // Text in 16-bit units is scanned as such; every other encoding a service uses writes the
    // markup characters as single bytes.
    const auto encoding = QStringConverter::encodingForData(bytes);
    if (encoding && *encoding != QStringConverter::Utf8 && *encoding != QStringConverter::Latin1) {
        QStringDecoder decoder(*encoding);
        const QString text = decoder(bytes);
        PreExamina(text.utf16(), text.size());
    } else {
        PreExamina(bytes.constData(), bytes.size());
    }
    QXmlStreamReader r(bytes);
    return Parse(r, maxDepth);
}

// ---- writer

TXmlWriter::TXmlWriter(bool latin1) : FLatin1(latin1) {}

QString TXmlWriter::Prefix(const QString& uri) {
    auto it = FPrefixes.find(uri);
    if (it != FPrefixes.end()) return it->second;
    const QString prefix = QStringLiteral("NS%1").arg(FNext++);
    FPrefixes.emplace(uri, prefix);
    FOrder.emplace_back(prefix, uri);
    return prefix;
}

void TXmlWriter::DeclarePrefix(const QString& prefix, const QString& uri) {
    if (FPrefixes.count(uri)) return;
    FPrefixes.emplace(uri, prefix);
    FOrder.emplace_back(prefix, uri);
}

void TXmlWriter::CloseStartTag() {
    if (FStartOpen) {
        FOut += QLatin1Char('>');
        FStartOpen = false;
    }
}

void TXmlWriter::StartElement(const QString& uri, const QString& name) {
    CloseStartTag();
    QString qname = uri.isEmpty() ? name : Prefix(uri) + QLatin1Char(':') + name;
    FOut += QLatin1Char('<');
    FOut += qname;
    FStack.push_back(std::move(qname));
    FStartOpen = true;
}

void TXmlWriter::Attribute(const QString& uri, const QString& name, const QString& value) {
    FOut += QLatin1Char(' ');
    if (!uri.isEmpty()) {
        FOut += Prefix(uri);
        FOut += QLatin1Char(':');
    }
    FOut += name;
    FOut += QLatin1String("=\"");
    Escape(value, true);
    FOut += QLatin1Char('"');
}

void TXmlWriter::QNameAttribute(const QString& uri, const QString& name, const QString& valueUri,
                                const QString& valueName, const QString& suffix) {
    const QString value =
        valueUri.isEmpty() ? valueName : Prefix(valueUri) + QLatin1Char(':') + valueName;
    Attribute(uri, name, value + suffix);
}

void TXmlWriter::Text(const QString& text) {
    if (text.isEmpty()) return;
    CloseStartTag();
    Escape(text, false);
}

void TXmlWriter::EndElement() {
    if (FStartOpen) {
        FOut += QLatin1String("/>");
        FStartOpen = false;
    } else {
        FOut += QLatin1String("</");
        FOut += FStack.back();
        FOut += QLatin1Char('>');
    }
    FStack.pop_back();
}

void TXmlWriter::WriteNode(const TXmlNode& node) {
    StartElement(node.Ns, node.Name);
    for (const auto& a : node.Attrs) Attribute(a.Ns, a.Name, a.Value);
    if (!node.Children.empty()) {
        for (const auto& c : node.Children) WriteNode(c);
    } else {
        Text(node.Text);
    }
    EndElement();
}

QString TXmlWriter::Declarations() const {
    QString out;
    for (const auto& [prefix, uri] : FOrder) {
        if (!out.isEmpty()) out += QLatin1Char(' ');
        out += QStringLiteral("xmlns:%1=\"").arg(prefix);
        for (QChar c : uri) {
            if (c == QLatin1Char('&'))
                out += QLatin1String("&amp;");
            else if (c == QLatin1Char('"'))
                out += QLatin1String("&quot;");
            else if (c == QLatin1Char('<'))
                out += QLatin1String("&lt;");
            else
                out += c;
        }
        out += QLatin1Char('"');
    }
    return out;
}

void TXmlWriter::Escape(const QString& text, bool attribute) {
    const qsizetype n = text.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    // Printable ASCII that needs no reference is copied a run at a time.
    qsizetype corrida = 0;
    const auto copiar = [&](qsizetype ate) {
        if (ate > corrida) FOut.append(text.constData() + corrida, ate - corrida);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"') continue;
        copiar(i);
        corrida = i + 1;
        char32_t cp = c;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
                cp = QChar::surrogateToUcs4(c, text[i + 1].unicode());
                ++i;
                corrida = i + 1;
            } else {
                cp = 0xFFFF;  // a lone surrogate: not representable
            }
        } else if (QChar::isLowSurrogate(c)) {
            cp = 0xFFFF;
        }
        const bool valid = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (!valid)
            throw ESOAPError(QStringLiteral("Texto com caractere que o XML não admite (código %1)")
                                 .arg(static_cast<uint>(cp)));
        switch (cp) {
            case '&':
                FOut += QLatin1String("&amp;");
                continue;
            case '<':
                FOut += QLatin1String("&lt;");
                continue;
            case '>':
                FOut += QLatin1String("&gt;");
                continue;
            case '\r':
                FOut += QLatin1String("&#13;");
                continue;
            default:
                break;
        }
        if (attribute) {
            if (cp == '"') {
                FOut += QLatin1String("&quot;");
                continue;
            }
            if (cp == '\n') {
                FOut += QLatin1String("&#10;");
                continue;
            }
            if (cp == '\t') {
                FOut += QLatin1String("&#9;");
                continue;
            }
        }
        if (FLatin1 && cp > 0xFF) {
            FOut += QStringLiteral("&#%1;").arg(static_cast<uint>(cp));
            continue;
        }
        if (cp >= 0x10000) {
            FOut += text[i - 1];
            FOut += text[i];
        } else {
            FOut += QChar(static_cast<char16_t>(cp));
        }
    }
    copiar(n);
}

}  // namespace soap
