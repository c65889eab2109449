/*
 * Runs an HTTP or HTTPS server on the loopback address from its own thread, and builds the XML and
 * certificates that SOAP tests use with it. A test queues replies; the worker gathers a
 * connection's bytes until a request is whole, and Next records it and takes the oldest reply,
 * whose mode decides what happens to the connection. FMutex guards replies, requests and the
 * start-up hand-over, while sockets and buffers stay on the server's thread. A reply must be
 * queued before the request that is to receive it, or that request gets a 500. The free functions
 * at the end need no server.
 */
#include "soap_test_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QEventLoop>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>

namespace soaptest {

// The listening socket and its connections, all made and used on the server's thread.
class TSoapTestServer::TWorker : public QObject {
public:
    explicit TWorker(TSoapTestServer& owner) : FOwner(owner) {}

    // On the server's thread.
    void Listen(const QSslCertificate* cert, const QSslKey* key) {
        if (cert) {
            auto* server = new QSslServer(this);
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(*cert);
            conf.setPrivateKey(*key);
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(conf);
            FServer = server;
        } else {
            FServer = new QTcpServer(this);
        }
        // With TLS a socket joins the pending queue after its handshake, so this signal, unlike
        // newConnection, comes when nextPendingConnection has a socket to give.
        connect(FServer, &QTcpServer::pendingConnectionAvailable, this, [this] { OnConnection(); });
        // Port 0 lets the system pick a free port, so servers running side by side do not collide;
        // Port() reads the number chosen.
        FServer->listen(QHostAddress::LocalHost, 0);
    }
    quint16 Port() const { return FServer->serverPort(); }

private:
    void OnConnection();
    void OnData(QTcpSocket* socket);

    TSoapTestServer& FOwner;
    QTcpServer* FServer = nullptr;
    QMap<QTcpSocket*, QByteArray> FBuffers;
};

TSoapTestServer::TSoapTestServer() { Start(nullptr, nullptr); }

TSoapTestServer::TSoapTestServer(const QSslCertificate& cert, const QSslKey& key) : FTls(true) {
    Start(&cert, &key);
}

// A std::thread, and what passes between it and the test goes under FMutex: ThreadSanitizer
// does not see a hand-over through Qt (a queued call, a QThread's start or end).
void TSoapTestServer::Start(const QSslCertificate* cert, const QSslKey* key) {
    // cert and key point at the constructor's arguments. Start does not return until Listen has
    // used them, so the caller may drop them after construction.
    FThread = std::thread([this, cert, key] { Serve(cert, key); });
    std::unique_lock lock(FMutex);
    FStarted.wait(lock, [this] { return FLoop != nullptr; });
}

// On the server's thread: the worker lives and dies here. Qt gives this thread a loop of its own.
void TSoapTestServer::Serve(const QSslCertificate* cert, const QSslKey* key) {
    // Declared before the worker, so destroyed after it. A quit queued before exec begins waits as
    // an event, so a server destroyed at once still ends its thread.
    QEventLoop loop;
    TWorker worker(*this);
    worker.Listen(cert, key);
    {
        std::lock_guard lock(FMutex);
        // FPort is not written again after this block, which is why Url can read it without the
        // lock.
        FPort = worker.Port();
        FLoop = &loop;
    }
    FStarted.notify_all();
    loop.exec();
}

TSoapTestServer::~TSoapTestServer() {
    // The loop's quit, queued by name: nothing of ours goes with it.
    QMetaObject::invokeMethod(FLoop, "quit", Qt::QueuedConnection);
    // Joined before the members go: until then the worker may still lock FMutex and reach the
    // queues through FOwner.
    FThread.join();
}

QString TSoapTestServer::Url(const QString& path) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FTls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(FPort)
        .arg(path);
}

void TSoapTestServer::Enqueue(TCannedReply reply) {
    std::lock_guard lock(FMutex);
    FReplies.push_back(std::move(reply));
}

void TSoapTestServer::Reply(const QByteArray& body, int status, const QByteArray& contentType) {
    TCannedReply r;
    r.Body = body;
    r.Status = status;
    r.ContentType = contentType;
    Enqueue(std::move(r));
}

void TSoapTestServer::ReplyRaw(const QByteArray& bytes, bool keepOpen) {
    TCannedReply r;
    r.Mode = keepOpen ? TCannedReply::RawOpen : TCannedReply::Raw;
    r.Bytes = bytes;
    Enqueue(std::move(r));
}

void TSoapTestServer::Enqueue(TCannedReply::TMode mode, int times) {
    for (int i = 0; i < times; ++i) {
        TCannedReply r;
        r.Mode = mode;
        Enqueue(std::move(r));
    }
}

std::vector<TRecordedRequest> TSoapTestServer::Requests() const {
    std::lock_guard lock(FMutex);
    return FRequests;
}

TRecordedRequest TSoapTestServer::Last() const {
    std::lock_guard lock(FMutex);
    return FRequests.empty() ? TRecordedRequest{} : FRequests.back();
}

TCannedReply TSoapTestServer::Next(TRecordedRequest request) {
    std::lock_guard lock(FMutex);
    // Recorded before any byte of the reply goes out, so a test whose call has been answered finds
    // its request in Last().
    FRequests.push_back(std::move(request));
    TCannedReply reply;
    if (!FReplies.empty()) {
        reply = std::move(FReplies.front());
        FReplies.pop_front();
    } else {
        reply.Status = 500;
        reply.ContentType = "text/plain";
        reply.Body = "no canned reply";
    }
    return reply;
}

void TSoapTestServer::TWorker::OnConnection() {
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { OnData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            FBuffers.remove(socket);
            // Deleted later, not here: the socket is still emitting this signal.
            socket->deleteLater();
        });
    }
}

void TSoapTestServer::TWorker::OnData(QTcpSocket* socket) {
    // A request may arrive in pieces. Its bytes are kept per socket and parsed again from the
    // start on each arrival until headers and body are whole.
    QByteArray& buffer = FBuffers[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    TRecordedRequest req;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // "POST /soap HTTP/1.1" gives Method "POST" and Path "/soap"; value() yields an empty array
    // where a part is missing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    req.Method = first.value(0);
    req.Path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            req.Headers.insert(lines[i].left(colon).trimmed().toLower(),
                               lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = req.Headers.value("content-length", "0").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": with headerEnd 100 and length 20, nothing is answered
    // before 124 bytes are in.
    if (buffer.size() < headerEnd + 4 + length) return;
    req.Body = buffer.mid(headerEnd + 4, length);
    // Cleared before the socket is closed below: abort() can emit disconnected at once, whose
    // handler removes this entry and would leave the reference dangling.
    buffer.clear();

    const TCannedReply reply = FOwner.Next(std::move(req));
    // The socket stays open with nothing written, so the caller waits until its own timeout.
    if (reply.Mode == TCannedReply::Silent) return;
    if (reply.Mode == TCannedReply::Close) {
        socket->abort();
        return;
    }
    if (reply.Mode == TCannedReply::Hangup) {
        socket->disconnectFromHost();
        return;
    }
    if (reply.Mode == TCannedReply::Raw || reply.Mode == TCannedReply::RawOpen) {
        socket->write(reply.Bytes);
        if (reply.Mode == TCannedReply::Raw) socket->disconnectFromHost();
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.Status) +
                     (reply.Status == 200 ? " OK" : " Error") + "\r\n";
    out += "Content-Type: " + reply.ContentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.Body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += reply.Body;
    if (!reply.LastByteAt.isForever()) {
        // With body "abc" the headers and "ab" go now and "c" when the deadline comes.
        // Content-Length already counts all three, so the caller keeps waiting for the last byte.
        socket->write(out.chopped(1));
        const auto hold =
            std::chrono::milliseconds(std::max<qint64>(reply.LastByteAt.remainingTime(), 0));
        // The socket is the timer's context, so the call is dropped if the connection is deleted
        // first.
        QTimer::singleShot(hold, Qt::PreciseTimer, socket, [socket, last = out.right(1)] {
            socket->write(last);
            socket->disconnectFromHost();
        });
        return;
    }
    socket->write(out);
    socket->disconnectFromHost();
}

std::string CanonicalXml(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    r.setNamespaceProcessing(true);
    // One list of prefix and URI pairs per open element, the innermost last.
    std::vector<std::vector<std::pair<QString, QString>>> scopes;
    const auto resolve = [&](const QString& qname) {
        const qsizetype colon = qname.indexOf(QLatin1Char(':'));
        const QString prefix = colon < 0 ? QString() : qname.left(colon);
        const QString local = colon < 0 ? qname : qname.mid(colon + 1);
        for (auto s = scopes.rbegin(); s != scopes.rend(); ++s)
            for (const auto& [p, u] : *s)
                if (p == prefix) return QStringLiteral("{%1}%2").arg(u, local);
        return QStringLiteral("{}%1").arg(local);
    };
    QString out;
    int depth = 0;
    QString text;
    // The reader may deliver one text in several runs, so they are joined until the next tag.
    // Blank text is dropped; other text keeps its outer spaces.
    const auto flushText = [&] {
        if (!text.trimmed().isEmpty())
            out += QString(depth * 2, QLatin1Char(' ')) + QLatin1Char('"') + text +
                   QLatin1String("\"\n");
        text.clear();
    };
    while (!r.atEnd()) {
        switch (r.readNext()) {
            case QXmlStreamReader::StartElement: {
                flushText();
                std::vector<std::pair<QString, QString>> scope;
                for (const auto& d : r.namespaceDeclarations())
                    scope.emplace_back(d.prefix().toString(), d.namespaceUri().toString());
                // Pushed before the attributes are read, because xsi:type may use a prefix
                // declared on its own element.
                scopes.push_back(scope);
                QStringList attrs;
                for (const auto& a : r.attributes()) {
                    QString value = a.value().toString();
                    const bool qnameValue =
                        (a.name() == QLatin1String("type") &&
                         a.namespaceUri() ==
                             QLatin1String("http://www.w3.org/2001/XMLSchema-instance")) ||
                        (a.name() == QLatin1String("arrayType") &&
                         a.namespaceUri() ==
                             QLatin1String("http://schemas.xmlsoap.org/soap/encoding/"));
                    if (qnameValue) value = resolve(value);
                    attrs << QStringLiteral("{%1}%2=%3")
                                 .arg(a.namespaceUri().toString(), a.name().toString(), value);
                }
                attrs.sort();
                out +=
                    QString(depth * 2, QLatin1Char(' ')) +
                    QStringLiteral("{%1}%2").arg(r.namespaceUri().toString(), r.name().toString());
                if (!attrs.isEmpty()) out += QLatin1Char(' ') + attrs.join(QLatin1Char(' '));
                out += QLatin1Char('\n');
                ++depth;
                break;
            }
            case QXmlStreamReader::Characters:
                text += r.text();
                break;
            case QXmlStreamReader::EndElement:
                flushText();
                --depth;
                scopes.pop_back();
                break;
            default:
                break;
        }
    }
    // A parse error replaces the partial text, so a truncated document cannot match a whole one.
    if (r.hasError()) return ("XML ERROR: " + r.errorString()).toStdString();
    return out.toStdString();
}

// The encoding is only named in the prolog; body must already be in it, as nothing is converted
// here.
QByteArray Envelope(const QByteArray& body, const QByteArray& encoding) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>" +
           body + "</soap:Body></soap:Envelope>";
}

std::string RequestIn(const QByteArray& ns, const QByteArray& inner) {
    return CanonicalXml("<s:Envelope " + ns + "><s:Body>" + inner + "</s:Body></s:Envelope>");
}

QByteArray ReplyIn(const QByteArray& ns, const QByteArray& op, const QByteArray& result) {
    return Envelope("<t:" + op + "Response " + ns + "><t:" + op + "Result>" + result + "</t:" + op +
                    "Result></t:" + op + "Response>");
}

QString ClosedUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which serverPort() returns 0.
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/soap").arg(port);
}

TSelfSigned MakeSelfSigned() {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> x509(X509_new(), X509_free);
    ASN1_INTEGER_set(X509_get_serialNumber(x509.get()), 1);
    // Valid from an hour ago, so a small clock difference does not matter, until a day from now.
    X509_gmtime_adj(X509_getm_notBefore(x509.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x509.get()), 24 * 3600);
    // The field counts from zero: 2 means X.509 v3, the version that has extensions.
    X509_set_version(x509.get(), 2);
    X509_set_pubkey(x509.get(), key.get());
    X509_NAME* name = X509_get_subject_name(x509.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(x509.get(), name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x509.get(), x509.get(), nullptr, nullptr, 0);
    // The address is checked against the alternative name, and CA:TRUE lets a client take the
    // certificate as its own root.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x509.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signed last, since the signature covers the fields and extensions set above.
    X509_sign(x509.get(), key.get(), EVP_sha256());

    const auto pem = [](auto write) {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        write(bio.get());
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        // Copied out because the bytes belong to the BIO, which is freed on return.
        return QByteArray(data, n);
    };
    const QByteArray certPem = pem([&](BIO* b) { PEM_write_bio_X509(b, x509.get()); });
    const QByteArray keyPem = pem([&](BIO* b) {
        PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return {QSslCertificate(certPem, QSsl::Pem), QSslKey(keyPem, QSsl::Rsa, QSsl::Pem), certPem};
}

}  // namespace soaptest
