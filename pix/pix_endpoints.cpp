/*
 * Runs the location and charge calls: each takes the request record filled by the caller, sends it
 * through the base class's Chamar and reads the reply into a result record. Charge calls share
 * ChamarCobranca, which checks the TXID, prepares the request, adds the path and body and makes
 * the call. Failures come back as false, and a TXID out of rule or an unreadable reply puts its
 * message in FProblema. Fill the request record before the call and read the results only after
 * true.
 */
#include "pix/pix_endpoints.h"

#include "pix/pix_excecoes.h"
#include "pix/pix_util.h"

namespace pix {

namespace {

// A charge's TXID outside the rule is refused before anything is sent.
bool TxIdAceito(const QString& txid, TPixProblema& problema) {
    // ValidarTxId returns the reason as text, and an empty text means accepted.
    const QString erro = ValidarTxId(txid, 26, 35);
    if (erro.isEmpty()) return true;
    problema.Clear();
    problema.title = erro;
    problema.detail = erro;
    return false;
}

// A reply that cannot be read is a failed call, with the reason as its problem.
template <class F>
bool Ler(TPixProblema& problema, F&& ler) {
    // Only EPixException is turned into a problem; any other exception passes through to the
    // caller.
    try {
        ler();
        return true;
    } catch (const EPixException& e) {
        problema.Clear();
        problema.title = e.Mensagem();
        problema.detail = e.Mensagem();
        return false;
    }
}

}  // namespace

bool TPixEndPoint::ChamarCobranca(const QString& metodo, const QString& TxId,
                                  const QByteArray* corpo, int sucesso, QByteArray& resposta) {
    // Returns before FProblema.Clear below, so the refusal written by TxIdAceito is what the
    // caller finds.
    if (!TxIdAceito(TxId, FProblema)) return false;
    FPSP->PrepararHTTP();
    FPSP->URLPathParams() << TxId;
    // A null body means a call without one, as the GET queries make.
    if (corpo) EscreverCorpo(metodo, *corpo);
    FProblema.Clear();
    return Chamar(metodo, sucesso, resposta);
}

// ---- locations

TPixEndPointLoc::TPixEndPointLoc(TPixCDPSP* AOwner) : TPixEndPoint(AOwner, QStringLiteral("/loc")) {
    // Copied once at construction; TPixLocation::Clear keeps the flag, so later resets do not lose
    // the TXID check.
    FLocSolicitada.IsBacen = AOwner->IsBacen();
    FLocCompleta.IsBacen = AOwner->IsBacen();
}

void TPixEndPointLoc::Clear() {
    FLocSolicitada.Clear();
    FLocCompleta.Clear();
    FCopiaECola.clear();
    FProblema.Clear();
}

bool TPixEndPointLoc::LerLocation(const QByteArray& resposta) {
    return Ler(FProblema, [&] { FLocCompleta.LerJson(resposta); });
}

bool TPixEndPointLoc::CriarLocation(const QString& TxId) {
    RegistrarLog(QStringLiteral("CriarLocation( %1 )").arg(TxId), 2);
    // The body is taken before FLocSolicitada is cleared below, so each call consumes its request:
    // a second call without refilling it sends the default.
    QByteArray corpo = FLocSolicitada.AsJSON().trimmed();
    QByteArray resto = corpo;
    // With the braces removed, "{}" leaves nothing, which means no field was filled; the body then
    // asks for a location of kind "cob".
    resto.replace('{', QByteArray()).replace('}', QByteArray());
    if (resto.trimmed().isEmpty()) corpo = "{\"tipoCob\" : \"cob\"}";
    FPSP->PrepararHTTP();
    EscreverCorpo(QStringLiteral("POST"), corpo);
    FLocSolicitada.Clear();
    FLocCompleta.Clear();
    FCopiaECola.clear();
    FProblema.Clear();
    QByteArray resposta;
    if (!Chamar(QStringLiteral("POST"), 201, resposta)) return false;
    if (!LerLocation(resposta)) return false;

    TPixCDLoc* componente = FPSP->PixCD();
    // The BR Code needs the receiver's name and city, so it is tried only when both are filled.
    if (FCopiaECola.trimmed().isEmpty() && componente && !FLocCompleta.location.isEmpty() &&
        !componente->Recebedor().Nome().isEmpty() && !componente->Recebedor().Cidade().isEmpty()) {
        try {
            FCopiaECola = componente->GerarQRCodeDinamico(FLocCompleta.location);
        } catch (const EPixException&) {
            // The location already exists at the provider, so a failed BR Code leaves an empty
            // text and the call still returns true.
            FCopiaECola.clear();
        }
    }
    return true;
}

bool TPixEndPointLoc::ConsultarLocation(const QString& idLocation) {
    // Leaves before Clear, so the results of the previous call stay as they were.
    if (idLocation.isEmpty()) return false;
    RegistrarLog(QStringLiteral("ConsultarLocation( %1 )").arg(idLocation), 2);
    Clear();
    FPSP->PrepararHTTP();
    FPSP->URLPathParams() << idLocation;
    QByteArray resposta;
    if (!Chamar(QStringLiteral("GET"), 200, resposta)) return false;
    return LerLocation(resposta);
}

// ---- immediate charges

TPixEndPointCob::TPixEndPointCob(TPixCDPSP* AOwner)
    : TPixEndPoint(AOwner, QStringLiteral("/cob")) {}

void TPixEndPointCob::Clear() {
    FCobSolicitada.Clear();
    FCobGerada.Clear();
    FCobCompleta.Clear();
    FProblema.Clear();
}

bool TPixEndPointCob::CriarCobrancaImediata(const QString& TxId) {
    RegistrarLog(QStringLiteral("CriarCobrancaImediata( %1 )").arg(TxId), 2);
    // Cleared before the TXID check, so even a refused call leaves no earlier charge to be
    // mistaken for the new one. FCobSolicitada is kept, and the same request can be sent again.
    FCobGerada.Clear();
    const QByteArray corpo = FCobSolicitada.AsJSON();
    QByteArray resposta;
    if (!ChamarCobranca(QStringLiteral("PUT"), TxId, &corpo, 201, resposta)) return false;
    return Ler(FProblema, [&] { FCobGerada.LerJson(resposta); });
}

bool TPixEndPointCob::ConsultarCobrancaImediata(const QString& TxId) {
    RegistrarLog(QStringLiteral("ConsultarCobrancaImediata( %1 )").arg(TxId), 2);
    // ChamarCobranca may fail before any reply, so the old charge goes first.
    FCobCompleta.Clear();
    QByteArray resposta;
    if (!ChamarCobranca(QStringLiteral("GET"), TxId, nullptr, 200, resposta)) return false;
    return Ler(FProblema, [&] { FCobCompleta.LerJson(resposta); });
}

// ---- charges with a due date

TPixEndPointCobV::TPixEndPointCobV(TPixCDPSP* AOwner)
    : TPixEndPoint(AOwner, QStringLiteral("/cobv")) {}

void TPixEndPointCobV::Clear() {
    FCobVSolicitada.Clear();
    FCobVRevisada.Clear();
    FCobVGerada.Clear();
    FProblema.Clear();
}

bool TPixEndPointCobV::CriarCobranca(const QString& TxId) {
    RegistrarLog(QStringLiteral("CriarCobranca( %1 )").arg(TxId), 2);
    FCobVGerada.Clear();
    // As with immediate charges, the request record outlives the call; use Clear before filling in
    // an unrelated charge.
    const QByteArray corpo = FCobVSolicitada.AsJSON();
    QByteArray resposta;
    if (!ChamarCobranca(QStringLiteral("PUT"), TxId, &corpo, 201, resposta)) return false;
    return Ler(FProblema, [&] { FCobVGerada.LerJson(resposta); });
}

bool TPixEndPointCobV::RevisarCobranca(const QString& TxId) {
    RegistrarLog(QStringLiteral("RevisarCobranca( %1 )").arg(TxId), 2);
    const QByteArray corpo = FCobVRevisada.AsJSON();
    QByteArray resposta;
    // The reply's body is not read: the 200 alone decides, and FCobVGerada keeps what the creation
    // left.
    return ChamarCobranca(QStringLiteral("PATCH"), TxId, &corpo, 200, resposta);
}

}  // namespace pix
