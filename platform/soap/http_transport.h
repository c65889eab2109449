#pragma once
// HTTP POST of SOAP messages, run to its end on the calling thread.
//
// Each call opens a connection of its own and sends its request once: a request is never sent
// again when the connection drops, whatever the stage, since the service may already have acted
// on it (an insurance endorsement, a freight payment).

#include <QByteArray>
#include <QString>

namespace soap {

struct THTTPOptions {
    int TimeoutMs = 60000;  // whole call, connection and redirects included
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

    // Raises ESOAPTransportError (ESOAPTimeout on a time-out) when no whole HTTP answer arrives.
    // The peer is verified on https; a 307 or 308 redirect is followed only within the same
    // origin, other redirects come back as they are.
    THTTPReply Execute(const QByteArray& body, const QString& soapAction,
                       const QByteArray& contentType) const;

    const QString& URL() const { return FURL; }
    THTTPOptions& Options() { return FOptions; }

private:
    QString FURL;
    THTTPOptions FOptions;
};

}  // namespace soap
