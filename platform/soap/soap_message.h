#pragma once
// Writes SOAP 1.1 requests and reads replies, document/literal or rpc/encoded, from the
// registrations alone.
//
// Arguments of a call, by the parameter's type kind:
//   input (TCallArg::In), the value itself:  QString*, std::int32_t*, ..., bool*, QVariant*,
//     QByteArray*, the enum*, const TRemotable* for a class (null: nil), the std::vector* for an
//     array (null: nil), const TXSDateTime* / const TXSDecimal* (null: nil); for a nullable scalar
//     the std::optional<T>*.
//   in-out and output (TCallArg::Out), the caller's storage: QString*, ..., std::unique_ptr<T>*,
//     the std::optional<std::vector>* of an array, std::unique_ptr<TXSDateTime>*.
// The result goes to the storage of the result type. Nothing reaches the caller's storage unless
// the whole reply was read. A reply whose result element is absent gives a null result; a body
// without any operation response is refused.

#include <QByteArray>
#include <QString>
#include <span>

#include "platform/soap/registry.h"
#include "platform/soap/soap_types.h"
#include "platform/soap/xml_tree.h"

namespace soap {

struct TCallArg {
    const void* In = nullptr;
    void* Out = nullptr;
};

struct TSOAPRequest {
    QByteArray Body;
    QString SOAPAction;
    QByteArray ContentType;
};

class TSOAPConverter {
public:
    explicit TSOAPConverter(const TInvokableClassRegistry& inv = InvRegistry(),
                            const TRemotableTypeRegistry& rem = RemClassRegistry());

    TSOAPRequest MakeRequest(const TIntfInfo& intf, int method,
                             std::span<const TCallArg> args) const;
    // Raises ESOAPFault for a fault, ESOAPReplyError for a reply that cannot be read or that is
    // over the limits, ESOAPTimeout when reading it passes their deadline.
    void ProcessResponse(const TIntfInfo& intf, int method, const QByteArray& body,
                         const QByteArray& contentType, std::span<const TCallArg> args,
                         void* result, const TXmlLimits& limits = {}) const;
    // Raises ESOAPFault when the body is a SOAP fault, ESOAPTimeout when reading it passes the
    // deadline; anything else returns.
    void RaiseFaultIfAny(const QByteArray& body, const QByteArray& contentType,
                         const TXmlLimits& limits = {}) const;

private:
    const TInvokableClassRegistry& FInv;
    const TRemotableTypeRegistry& FRem;
};

// The charset parameter of a Content-Type header.
QByteArray CharsetOf(const QByteArray& contentType);

}  // namespace soap
