#pragma once
// The XML namespaces of the service contracts, in one place.
//
// Standard namespaces of the services' serializer and of .NET web services are fixed. The
// vendors' namespace URIs come from each service's published description and are settings: an
// environment variable ORVEX_SOAP_NS_<KEY> (key in capitals) replaces the default.
// Keys and defaults:
// - pamcard: http://webservice.pamcard.jee.pamcary.com.br (freight payment, WSTransacional);
// - safetrace: http://www.safetrace.com.br/ (meat traceability, LeitorCarnesWS);
// - sivirafull: http://www.ravex.com.br/sivirafull/Service.asmx (vehicle tracking).

#include <QString>

namespace services::ns {

// The data-contract namespace of CLR namespace N.
QString DataContract(const QString& clrNamespace);
QString SerializationArrays();
QString Message();
QString Service();
// A vendor's namespace URI by key; an unknown key gives an empty text.
QString Vendor(const QString& key);

}  // namespace services::ns
