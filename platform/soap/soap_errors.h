#pragma once
// Errors of the SOAP client stack. Messages never carry message bodies or credentials.

#include <QString>
#include <stdexcept>

namespace soap {

class ESOAPError : public std::runtime_error {
public:
    explicit ESOAPError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// A fault that the service answered; the message is its fault string.
class ESOAPFault : public ESOAPError {
public:
    ESOAPFault(const QString& faultCode, const QString& faultString, const QString& faultActor,
               const QString& faultDetail)
        : ESOAPError(faultString.isEmpty() ? QStringLiteral("Falha SOAP: %1").arg(faultCode)
                                           : faultString),
          FaultCode(faultCode),
          FaultString(faultString),
          FaultActor(faultActor),
          FaultDetail(faultDetail) {}
    QString FaultCode, FaultString, FaultActor, FaultDetail;
};

// The call did not reach the service or got no usable HTTP answer.
class ESOAPTransportError : public ESOAPError {
public:
    explicit ESOAPTransportError(const QString& message, int httpStatus = 0)
        : ESOAPError(message), HttpStatus(httpStatus) {}
    int HttpStatus;
};

class ESOAPTimeout : public ESOAPTransportError {
public:
    using ESOAPTransportError::ESOAPTransportError;
};

// The call's time ran out while its reply was being read.
inline ESOAPTimeout ReplyTimeout() {
    return ESOAPTimeout(QStringLiteral("Tempo esgotado lendo a resposta do serviço"));
}

// The reply could not be read: malformed XML, DTD, wrong shape, unknown enumeration text, nil
// where a value is required.
class ESOAPReplyError : public ESOAPError {
public:
    using ESOAPError::ESOAPError;
};

}  // namespace soap
