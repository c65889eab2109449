/*
 * Supplies the XML namespace URIs for the service contracts: fixed texts for the standard ones,
 * and for vendors an environment setting that wins over a built-in default.
 */
#include "services/contract_namespaces.h"

#include <QByteArray>

namespace services::ns {

QString DataContract(const QString& clrNamespace) {
    return QStringLiteral("http://schemas.datacontract.org/2004/07/") + clrNamespace;
}

QString SerializationArrays() {
    return QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/Arrays");
}

QString Message() { return QStringLiteral("http://schemas.microsoft.com/Message"); }

QString Service() { return QStringLiteral("http://tempuri.org/"); }

QString Vendor(const QString& key) {
    // Read again on each call; "pamcard" looks up ORVEX_SOAP_NS_PAMCARD. An empty variable counts
    // as unset. The defaults below match lower-case keys only.
    const QByteArray setting = "ORVEX_SOAP_NS_" + key.toUpper().toLatin1();
    const QString value = qEnvironmentVariable(setting.constData());
    if (!value.isEmpty()) return value;
    if (key == QLatin1String("pamcard"))
        return QStringLiteral("http://webservice.pamcard.jee.pamcary.com.br");
    if (key == QLatin1String("safetrace")) return QStringLiteral("http://www.safetrace.com.br/");
    if (key == QLatin1String("sivirafull"))
        return QStringLiteral("http://www.ravex.com.br/sivirafull/Service.asmx");
    return {};
}

}  // namespace services::ns
