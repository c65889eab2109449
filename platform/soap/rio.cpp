/*
 * Carries one remote call from arguments to results: the converter builds the request, the
 * transport exchanges it, and the converter reads the reply into the caller's storage. A single
 * deadline is made first and handed to both the exchange and the reading. The interface
 * description is held by reference and must outlive this object.
 */
#include "platform/soap/rio.h"

#include <QDeadlineTimer>
#include <algorithm>

#include "platform/soap/soap_errors.h"

namespace soap {

THTTPRIO::THTTPRIO(const TIntfInfo& intf, QString url, THTTPOptions options,
                   const TInvokableClassRegistry& inv, const TRemotableTypeRegistry& rem)
    : FIntf(intf), FTransport(std::move(url), std::move(options)), FConverter(inv, rem) {
    FTransport.Options().MaxReplyBytes = MaxReplyBytesOf(intf, FTransport.Options().MaxReplyBytes);
}

void THTTPRIO::Invoke(int method, std::span<const TCallArg> args, void* result) {
    // One time-out over the whole call: the request written, the exchange and the reply read.
    const THTTPOptions& options = FTransport.Options();
    TXmlLimits limits;
    // At least 1 ms, because Qt takes a negative time as a timer that never expires.
    limits.Deadline = QDeadlineTimer(std::max(options.TimeoutMs, 1));
    limits.MaxElements = options.MaxReplyElements;
    limits.MaxAttributes = options.MaxReplyAttributes;
    const TSOAPRequest req = FConverter.MakeRequest(FIntf, method, args);
    const THTTPReply reply =
        FTransport.Execute(req.Body, req.SOAPAction, req.ContentType, limits.Deadline);
    try {
        // SOAP 1.1 sends faults with HTTP 500, so the body is searched for one before the bare
        // status is reported.
        if (reply.Status != 200) {
            FConverter.RaiseFaultIfAny(reply.Body, reply.ContentType, limits);
            throw ESOAPTransportError(QStringLiteral("O serviço em %1 respondeu HTTP %2")
                                          .arg(FTransport.Where())
                                          .arg(reply.Status),
                                      reply.Status);
        }
        FConverter.ProcessResponse(FIntf, method, reply.Body, reply.ContentType, args, result,
                                   limits);
    } catch (const ESOAPTimeout&) {
        // A time-out while reading is reported in the transport's own form, like one during the
        // exchange.
        throw FTransport.TimedOut();
    }
}

}  // namespace soap
