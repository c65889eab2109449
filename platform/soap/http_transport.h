#pragma once
// HTTP POST of SOAP messages over Qt Network, run to its end on the calling thread.

#include <QByteArray>
#include <QString>

namespace soap {

struct THTTPOptions {
    int TimeoutMs = 60000;  // whole call, connection included
    // PEM file with the certificate authorities to trust instead of the system's; empty: system.
    QString CABundle;
    qint64 MaxReplyBytes = 64LL * 1024 * 1024;
};

struct THTTPReply {
    int Status = 0;
    QByteArray ContentType;
    QByteArray Body;
};

class THTTPReqResp {
public:
    THTTPReqResp(QString url, THTTPOptions options = {});

    // Raises ESOAPTransportError (ESOAPTimeout on a time-out) when no HTTP answer arrives.
    // The peer is verified on https; redirects are followed only within the same origin.
    THTTPReply Execute(const QByteArray& body, const QString& soapAction,
                       const QByteArray& contentType) const;

    const QString& URL() const { return FURL; }
    THTTPOptions& Options() { return FOptions; }

private:
    QString FURL;
    THTTPOptions FOptions;
};

}  // namespace soap
