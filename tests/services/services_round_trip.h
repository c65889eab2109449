#pragma once
// Every operation of a document port type called through the run time against the loopback
// stand-in: the request must be the operation's element with its parameters in order, the
// SOAPAction the port's pattern, and the reply's result must come back as the declared type.

#include <QString>
#include <QStringList>

#include "platform/soap/soap_types.h"
#include "soap_test_server.h"

namespace servicestest {

// The operation element of a request and its child elements, each as {namespace}name.
QStringList RequestOutline(const QByteArray& envelope);

// Calls each operation once with default arguments (a fresh object for each contract
// parameter). Returns one line per operation that failed, empty when all passed.
QStringList RoundTripEveryOperation(soaptest::TSoapTestServer& server, const soap::TIntfInfo& port,
                                    const QString& ns, const QString& actionPrefix);

}  // namespace servicestest
