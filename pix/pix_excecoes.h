#pragma once
// The errors of the PIX client, carrying the system's messages.

#include <QString>
#include <stdexcept>

namespace pix {

class EPixException : public std::runtime_error {
public:
    explicit EPixException(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), FMensagem(mensagem) {}
    const QString& Mensagem() const { return FMensagem; }
    virtual QString ClassName() const { return QStringLiteral("EPixException"); }

private:
    QString FMensagem;
};

// HTTP-level errors (the token request, the certificate service).
class EPixHttpException : public EPixException {
public:
    using EPixException::EPixException;
    QString ClassName() const override { return QStringLiteral("EPixHttpException"); }
};

// Provider errors.
class EPSPException : public EPixException {
public:
    using EPixException::EPixException;
    QString ClassName() const override { return QStringLiteral("EPSPException"); }
};

// Key loading and signing requests.
class EOpenSSLException : public std::runtime_error {
public:
    explicit EOpenSSLException(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), FMensagem(mensagem) {}
    const QString& Mensagem() const { return FMensagem; }

private:
    QString FMensagem;
};

}  // namespace pix
