#pragma once
// The remote invokable object: what a typed proxy calls for each operation.

#include <QString>
#include <span>

#include "platform/soap/http_transport.h"
#include "platform/soap/registry.h"
#include "platform/soap/soap_message.h"

namespace soap {

class THTTPRIO {
public:
    THTTPRIO(const TIntfInfo& intf, QString url, THTTPOptions options = {},
             const TInvokableClassRegistry& inv = InvRegistry(),
             const TRemotableTypeRegistry& rem = RemClassRegistry());

    // Sends operation `method` of the port type and reads its reply into the arguments' storage
    // and result. Raises ESOAPFault, ESOAPTransportError or ESOAPReplyError.
    void Invoke(int method, std::span<const TCallArg> args, void* result);

    const QString& URL() const { return FTransport.URL(); }
    THTTPOptions& HTTPOptions() { return FTransport.Options(); }

private:
    const TIntfInfo& FIntf;
    THTTPReqResp FTransport;
    TSOAPConverter FConverter;
};

}  // namespace soap
