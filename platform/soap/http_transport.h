#pragma once
// HTTP POST of SOAP messages, run to its end on the calling thread over the shared HTTP layer
// (platform/http).
//
// Each call opens a connection of its own and sends its request once: a request is never sent
// again when the connection drops, whatever the stage, since the service may already have acted
// on it (an insurance endorsement, a freight payment).

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QUrl>

#include "platform/soap/soap_errors.h"
#include "platform/soap/xml_tree.h"

namespace soap {

struct TIntfInfo;

struct THTTPOptions {
    // whole call: writing the request, connection, redirects, the transfer and reading the
    // reply into the result
    int TimeoutMs = 60000;
    // PEM file with the certificate authorities to trust instead of the system's; empty: system.
    QString CABundle;
    qint64 MaxReplyBytes = 64LL * 1024 * 1024;
    // what one reply may hold (see TXmlLimits)
    qint64 MaxReplyElements = TXmlLimits{}.MaxElements;
    qint64 MaxReplyAttributes = TXmlLimits{}.MaxAttributes;
};

struct THTTPReply {
    int Status = 0;
    QByteArray ContentType;
    QByteArray Body;
};

// A contract unit whose replies are small sets a smaller cap for its port type; a call of that
// port type takes the smaller of it and the options' cap.
void SetMaxReplyBytes(const TIntfInfo& intf, qint64 bytes);
qint64 MaxReplyBytesOf(const TIntfInfo& intf, qint64 fallback);

class THTTPReqResp {
public:
    THTTPReqResp(QString url, THTTPOptions options = {});

    // Raises ESOAPTransportError (ESOAPTimeout on a time-out) when no whole HTTP answer arrives.
    // The peer is verified on https; a 307 or 308 redirect is followed only within the same
    // origin, other redirects come back as they are.
    THTTPReply Execute(const QByteArray& body, const QString& soapAction,
                       const QByteArray& contentType) const;
    // The same within a deadline set by the caller, which counts its own work against it.
    THTTPReply Execute(const QByteArray& body, const QString& soapAction,
                       const QByteArray& contentType, const QDeadlineTimer& deadline) const;
    // The error of a call that ran out of time.
    ESOAPTimeout TimedOut() const;
    // The service as messages name it: without user information, query or fragment.
    QString Where() const;

    const QString& URL() const { return FURL; }
    THTTPOptions& Options() { return FOptions; }

private:
    QString FURL;
    QUrl FParsed;  // FURL read once
    THTTPOptions FOptions;
};

}  // namespace soap
