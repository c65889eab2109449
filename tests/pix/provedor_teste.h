#pragma once
// A local HTTPS stand-in for a PIX provider: loopback only, its certificates issued at test time
// by a test CA, able to ask for (or require) a client certificate. It runs on a thread of its
// own, records every request and answers through the test's handler.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace pixteste {

// A CA, a server certificate for 127.0.0.1 and localhost, and a client certificate, written
// to a temporary folder.
class TTestCA {
public:
    TTestCA();
    QString Pasta() const { return FPasta.path(); }
    QString CA() const { return Arquivo("ca.pem"); }
    QString ServidorCert() const { return Arquivo("servidor.pem"); }
    QString ServidorChave() const { return Arquivo("servidor.key"); }
    QString ClienteCert() const { return Arquivo("cliente.pem"); }
    QString ClienteChave() const { return Arquivo("cliente.key"); }  // PKCS#8 PEM
    QString ClientePFX() const { return Arquivo("cliente.pfx"); }    // password "senha-pfx"
    QString ClienteCertDER() const { return Arquivo("cliente.der"); }
    QString ClienteChaveRSA() const { return Arquivo("cliente-rsa.key"); }  // "BEGIN RSA"
    // Another CA and a server certificate it issued (not trusted by the clients).
    QString EstranhoCert() const { return Arquivo("estranho.pem"); }
    QString EstranhoChave() const { return Arquivo("estranho.key"); }
    QString Arquivo(const char* nome) const { return FPasta.filePath(QLatin1String(nome)); }
    static QByteArray Ler(const QString& arquivo);

private:
    QTemporaryDir FPasta;
};

struct TRequisicao {
    QByteArray Metodo;
    QByteArray Alvo;                               // path and query
    QList<QPair<QByteArray, QByteArray>> Headers;  // in order received
    QByteArray Corpo;
    bool ComCertificado = false;  // the client showed a certificate
    QByteArray Header(const QByteArray& nome) const;
    QByteArray Caminho() const {
        return Alvo.left(Alvo.indexOf('?') < 0 ? Alvo.size() : Alvo.indexOf('?'));
    }
    QByteArray Consulta() const {
        return Alvo.indexOf('?') < 0 ? QByteArray() : Alvo.mid(Alvo.indexOf('?') + 1);
    }
};

struct TResposta {
    int Status = 200;
    QByteArray Corpo;
    QList<QPair<QByteArray, QByteArray>> Headers;
    bool Silencio = false;  // read the request and never answer
};

using TManipulador = std::function<TResposta(const TRequisicao&)>;

class TProvedorTeste {
public:
    enum TCertCliente { Pedir, Exigir };
    TProvedorTeste(const QString& cert, const QString& chave, const QString& ca,
                   TCertCliente modo = Pedir);
    ~TProvedorTeste();

    QString Host() const;  // "127.0.0.1:port"
    QString Url(const QString& caminho = {}) const {
        return QStringLiteral("https://") + Host() + caminho;
    }
    void Manipulador(TManipulador m);
    std::vector<TRequisicao> Requisicoes() const;
    void Limpar();

private:
    void Rodar();
    void Atender(int fd);

    void* FCtx = nullptr;
    int FSocket = -1;
    int FPorta = 0;
    std::atomic<bool> FParar{false};
    mutable std::mutex FMutex;
    TManipulador FManipulador;
    std::vector<TRequisicao> FRequisicoes;
    std::thread FThread;
};

}  // namespace pixteste
