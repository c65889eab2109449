#pragma once
// A loopback stand-in for SOAP services: records each HTTP request and answers it with the next
// canned reply. It serves from a thread of its own: a call blocks the thread that makes it, so
// a stand-in on the caller's thread would never be served.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/soap/soap_errors.h"

class QEventLoop;

namespace soaptest {

struct TRecordedRequest {
    QByteArray Method, Path;
    QMap<QByteArray, QByteArray> Headers;  // names in lower case
    QByteArray Body;
};

struct TCannedReply {
    // Close: reset the connection after reading the request; Hangup: close it in order,
    // unanswered; Raw: write Bytes as they stand and close; RawOpen: write them and keep it open.
    enum TMode { Answer, Silent, Close, Hangup, Raw, RawOpen };
    int Status = 200;
    QByteArray ContentType = "text/xml; charset=utf-8";
    QByteArray Body;
    TMode Mode = Answer;
    QByteArray Bytes{};
    // An answer whose last byte is held back until then: the reply ends at a moment of the
    // test's choosing.
    QDeadlineTimer LastByteAt{QDeadlineTimer::Forever};
};

class TSoapTestServer {
public:
    TSoapTestServer();
    // An https stand-in presenting this certificate.
    TSoapTestServer(const QSslCertificate& cert, const QSslKey& key);
    ~TSoapTestServer();
    TSoapTestServer(const TSoapTestServer&) = delete;
    TSoapTestServer& operator=(const TSoapTestServer&) = delete;

    QString Url(const QString& path = QStringLiteral("/soap")) const;
    void Enqueue(TCannedReply reply);
    void Reply(const QByteArray& body, int status = 200,
               const QByteArray& contentType = "text/xml; charset=utf-8");
    // Answers the next request with these bytes (Raw, or RawOpen when the connection stays open).
    void ReplyRaw(const QByteArray& bytes, bool keepOpen = false);
    void Enqueue(TCannedReply::TMode mode, int times = 1);
    // Copies: the server's thread may record more meanwhile.
    std::vector<TRecordedRequest> Requests() const;
    TRecordedRequest Last() const;

private:
    class TWorker;
    void Start(const QSslCertificate* cert, const QSslKey* key);
    void Serve(const QSslCertificate* cert, const QSslKey* key);
    // The request recorded and the reply to give it.
    TCannedReply Next(TRecordedRequest request);

    bool FTls = false;
    mutable std::mutex FMutex;
    std::condition_variable FStarted;
    QEventLoop* FLoop = nullptr;  // the server thread's, set once it listens
    quint16 FPort = 0;
    std::deque<TCannedReply> FReplies;
    std::vector<TRecordedRequest> FRequests;
    std::thread FThread;
};

// A namespace-aware canonical text of a document: one line per element with its namespace URI,
// its attributes sorted (QName values of xsi:type and SOAP-ENC:arrayType resolved), and its
// non-blank text. Prefixes and namespace declarations do not matter. (A std::string, so that
// test failures print it as text.)
std::string CanonicalXml(const QByteArray& xml);

// The message of the error of type E that call raised, or a text that says it raised none or
// another one.
template <class E = soap::ESOAPError, class F>
QString Raised(F&& call) {
    try {
        call();
    } catch (const E& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QStringLiteral("(another error: %1)").arg(QString::fromUtf8(e.what()));
    }
    return QStringLiteral("(no error)");
}

// A SOAP 1.1 envelope around body (which declares its own prefixes).
QByteArray Envelope(const QByteArray& body, const QByteArray& encoding = "utf-8");

// A request envelope around inner (as CanonicalXml) and an envelope replying to op with its
// "<op>Result", both declaring the prefixes of ns ("xmlns:s=..." with s, xsi and t for
// http://tempuri.org/ among them).
std::string RequestIn(const QByteArray& ns, const QByteArray& inner);
QByteArray ReplyIn(const QByteArray& ns, const QByteArray& op, const QByteArray& result);

// A port with nothing listening (a refused connection).
QString ClosedUrl();

// A self-signed certificate for 127.0.0.1, its key and its PEM text.
struct TSelfSigned {
    QSslCertificate Cert;
    QSslKey Key;
    QByteArray Pem;
};
TSelfSigned MakeSelfSigned();

}  // namespace soaptest
