#pragma once
// Expected requests of the contract tests, written by hand, and the loopback stand-in.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "soap_test_server.h"

namespace servicestest {

inline QString Esc(const QString& s) { return s.toHtmlEscaped(); }

// One accessor of an rpc request: name, XML Schema type (empty: none) and text, or raw content.
struct TPart {
    QString Name;
    QString XsType;
    QString Text;
    bool Nil = false;
    QString Raw{};  // inner XML instead of text (arrays)
    QString RawAttrs{};
};

// (Compared as text: the encoding of the request is checked on its bytes.)
inline std::string RpcRequest(const QString& ns, const QString& op, const std::vector<TPart>& parts,
                              const QByteArray& = "utf-8") {
    QString x =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?><e:Envelope "
            "xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\" xmlns:m=\"urn:U_SDM\" "
            "xmlns:a=\"urn:ActionWebService\"><e:Body "
            "e:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><p:%1 xmlns:p=\"%2\">")
            .arg(op, ns);
    for (const auto& p : parts) {
        x += QLatin1Char('<') + p.Name;
        if (p.Nil) x += QStringLiteral(" xsi:nil=\"true\"");
        if (!p.XsType.isEmpty()) x += QStringLiteral(" xsi:type=\"%1\"").arg(p.XsType);
        if (!p.RawAttrs.isEmpty()) x += QLatin1Char(' ') + p.RawAttrs;
        x += QLatin1Char('>') + (p.Raw.isEmpty() ? Esc(p.Text) : p.Raw) + QStringLiteral("</") +
             p.Name + QLatin1Char('>');
    }
    x += QStringLiteral("</p:%1></e:Body></e:Envelope>").arg(op);
    return soaptest::CanonicalXml(x.toUtf8());
}

inline TPart S(const QString& name, const QString& text) {
    return {name, QStringLiteral("xsd:string"), text};
}
inline TPart I(const QString& name, int v) {
    return {name, QStringLiteral("xsd:int"), QString::number(v)};
}

// A document/literal request whose parameters are plain texts in the port's namespace.
inline std::string DocRequest(const QString& ns, const QString& op,
                              const std::vector<std::pair<QString, QString>>& params) {
    QString x = QStringLiteral(
                    "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
                    "<p:%1 xmlns:p=\"%2\">")
                    .arg(op, ns);
    for (const auto& [n, v] : params) x += QStringLiteral("<p:%1>%2</p:%1>").arg(n, Esc(v));
    x += QStringLiteral("</p:%1></e:Body></e:Envelope>").arg(op);
    return soaptest::CanonicalXml(x.toUtf8());
}

// An rpc reply: the operation's response holding the given accessors.
inline QByteArray RpcReply(const QString& ns, const QString& op, const QString& inner,
                           const QByteArray& encoding = "utf-8") {
    const QString x = QStringLiteral(
                          "<r:%1Response xmlns:r=\"%2\" xmlns:m=\"urn:U_SDM\" "
                          "xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                          "xmlns:a=\"urn:ActionWebService\">%3</r:%1Response>")
                          .arg(op, ns, inner);
    return soaptest::Envelope(encoding == "utf-8" ? x.toUtf8() : x.toLatin1(), encoding);
}

}  // namespace servicestest
