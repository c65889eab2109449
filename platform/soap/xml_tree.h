#pragma once
// A small namespace-resolved XML tree for reading replies (expat), and a writer for requests.

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace soap {

inline const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");
inline const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
inline const QString kSoapEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kSoapEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");
inline const QString kSoap12EnvNs = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
// Bound to the prefix xml in every document; no other prefix may name it.
inline const QString kXmlNs = QStringLiteral("http://www.w3.org/XML/1998/namespace");

struct TXmlAttr {
    QString Ns;
    QString Name;
    QString Value;
};

// The QName-valued attributes of an element, resolved while parsing. Few distinct ones occur in
// a document: nodes share them.
struct TXmlTypes {
    bool HasXsiType = false;
    QString XsiTypeNs, XsiTypeName;
    bool HasArrayType = false;
    QString ArrayTypeNs, ArrayTypeName;  // item type of a SOAP-encoded array, without the [n]

    bool operator==(const TXmlTypes&) const = default;
};

// Kept small: a reply may hold up to a million of them.
struct TXmlNode {
    QString Ns;    // namespace URI, empty when unqualified
    QString Name;  // local name
    std::vector<TXmlAttr> Attrs;
    QString Text;  // character data directly inside the element
    std::vector<TXmlNode> Children;
    std::shared_ptr<const TXmlTypes> Types;  // none when the element has neither attribute

    const TXmlAttr* Attr(const QString& ns, const QString& name) const;
    bool IsNil() const;
    bool HasElementChildren() const { return !Children.empty(); }

    bool HasXsiType() const { return Types && Types->HasXsiType; }
    const QString& XsiTypeNs() const { return Types ? Types->XsiTypeNs : Vazio(); }
    const QString& XsiTypeName() const { return Types ? Types->XsiTypeName : Vazio(); }
    bool HasArrayType() const { return Types && Types->HasArrayType; }
    const QString& ArrayTypeNs() const { return Types ? Types->ArrayTypeNs : Vazio(); }
    const QString& ArrayTypeName() const { return Types ? Types->ArrayTypeName : Vazio(); }

private:
    static const QString& Vazio();
};

// What reading one document may take. A service's largest replies hold some tens of thousands
// of elements; the caps keep a hostile one from holding the caller and its memory for minutes
// while it stays under the byte cap of the transfer.
struct TXmlLimits {
    int MaxDepth = 512;
    qint64 MaxElements = 1'000'000;
    qint64 MaxAttributes = 2'000'000;  // namespace declarations included
    QDeadlineTimer Deadline{QDeadlineTimer::Forever};
};

// Parses a whole document (expat). A DTD, entity references other than the predefined ones,
// malformed XML, an XML version other than 1.0, nesting deeper than MaxDepth and more elements
// or attributes than the caps raise ESOAPReplyError; reading past the deadline raises
// ESOAPTimeout. charsetHint decodes a document that declares no encoding (the HTTP charset);
// empty means the XML default.
TXmlNode ParseXml(const QByteArray& bytes, const QByteArray& charsetHint, const TXmlLimits& limits);
TXmlNode ParseXml(const QByteArray& bytes, const QByteArray& charsetHint = {}, int maxDepth = 512);

// Writes an element tree straight in its encoding (UTF-8, or ISO-8859-1). Prefixes are given
// out per namespace on first use; the caller declares them (Declarations) on the root it writes
// around the result.
class TXmlWriter {
public:
    // latin1: characters beyond ISO-8859-1 are written as character references.
    explicit TXmlWriter(bool latin1 = false);

    QString Prefix(const QString& uri);
    void DeclarePrefix(const QString& prefix, const QString& uri);  // fixed prefixes
    void StartElement(const QString& uri, const QString& name);
    void Attribute(const QString& uri, const QString& name, const QString& value);
    void QNameAttribute(const QString& uri, const QString& name, const QString& valueUri,
                        const QString& valueName, const QString& suffix = {});
    void Text(const QString& text);
    void EndElement();
    void WriteNode(const TXmlNode& node);  // a whole tree, as read

    QString Declarations() const;                    // xmlns:p="uri" for every prefix handed out
    void AppendDeclarations(QByteArray& out) const;  // the same, encoded
    QString Result() const;                          // what was written, as text
    QByteArrayView Bytes() const { return {FOut.data(), qsizetype(FOut.size())}; }  // encoded

private:
    struct TPrefixo {
        QString Uri, Prefix;
        std::string Bytes;  // the prefix, encoded
    };
    const TPrefixo& PrefixOf(const QString& uri);
    void CloseStartTag();
    void Raw(QStringView text) { Encoded(text, FOut); }  // names, as the encoding takes them
    void Escape(QStringView text, bool attribute);
    void Encoded(QStringView text, std::string& out) const;

    bool FLatin1;
    std::string FOut;
    std::vector<std::pair<qsizetype, qsizetype>> FStack;  // where each open element's name is
    bool FStartOpen = false;
    std::vector<TPrefixo> FPrefixos;  // in the order given out
    int FNext = 1;
};

}  // namespace soap
