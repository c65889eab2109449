#pragma once
// The endpoints this client calls: locations ("/loc") and the two kinds of charge ("/cob",
// "/cobv"). Each call clears what the last one left, runs the provider's pipeline and judges
// success by the endpoint's code alone; any other code leaves the details in Problema.

#include "pix/pix_dados.h"
#include "pix/pix_psp.h"

namespace pix {

class TPixEndPointLoc : public TPixEndPoint {
public:
    explicit TPixEndPointLoc(TPixCDPSP* AOwner);

    TPixLocation& LocSolicitada() { return FLocSolicitada; }
    TPixLocation& LocCompleta() { return FLocCompleta; }
    const QString& CopiaECola() const { return FCopiaECola; }

    void Clear();
    // POST "/loc" (201). The TXID is only written to the log.
    bool CriarLocation(const QString& TxId);
    // GET "/loc/{id}" (200); an empty id is false with no request.
    bool ConsultarLocation(const QString& idLocation);

private:
    // Reads the reply into LocCompleta; a reply out of rule is a failed call.
    bool LerLocation(const QByteArray& resposta);

    TPixLocation FLocSolicitada, FLocCompleta;
    QString FCopiaECola;
};

class TPixEndPointCob : public TPixEndPoint {
public:
    explicit TPixEndPointCob(TPixCDPSP* AOwner);

    TPixCobSolicitada& CobSolicitada() { return FCobSolicitada; }
    TPixCobGerada& CobGerada() { return FCobGerada; }
    TPixCobCompleta& CobCompleta() { return FCobCompleta; }

    void Clear();
    // PUT "/cob/{txid}" (201).
    bool CriarCobrancaImediata(const QString& TxId);
    // GET "/cob/{txid}" (200).
    bool ConsultarCobrancaImediata(const QString& TxId);

private:
    TPixCobSolicitada FCobSolicitada;
    TPixCobGerada FCobGerada;
    TPixCobCompleta FCobCompleta;
};

class TPixEndPointCobV : public TPixEndPoint {
public:
    explicit TPixEndPointCobV(TPixCDPSP* AOwner);

    TPixCobVSolicitada& CobVSolicitada() { return FCobVSolicitada; }
    TPixCobVRevisada& CobVRevisada() { return FCobVRevisada; }
    TPixCobGerada& CobVGerada() { return FCobVGerada; }

    void Clear();
    // PUT "/cobv/{txid}" (201).
    bool CriarCobranca(const QString& TxId);
    // PATCH "/cobv/{txid}" (200).
    bool RevisarCobranca(const QString& TxId);

private:
    TPixCobVSolicitada FCobVSolicitada;
    TPixCobVRevisada FCobVRevisada;
    TPixCobGerada FCobVGerada;
};

}  // namespace pix
