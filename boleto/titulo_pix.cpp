// The PIX methods of a title: each copies the title's PIX settings into the operation's
// records, runs one PIX operation and keeps its result in QRCodePix.

#include "boleto/cobranca.h"
#include "boleto/erros.h"
#include "boleto/pix_cobranca.h"
#include "pix/pix_excecoes.h"

namespace boleto {

namespace {

void Esvaziar(TQrCodePIX& q) {
    q.SetidLocation({});
    q.SetLocation({});
    q.SetQrCode({});
    q.SetIdTX({});
}

void Guardar(TQrCodePIX& q, const TDadosQrCode& d) {
    q.SetidLocation(d.idLocation);
    q.SetLocation(d.Location);
    q.SetQrCode(d.QrCode);
    q.SetIdTX(d.IdTX);
}

// The title's PIX settings and charge as the operations take them.
struct TPedidoPix {
    TConfiguracaoPix cfg;
    TCobranca cob;
};

TPedidoPix Pedido(const TEmissaoQrCode& AEmissao) {
    TPedidoPix p;
    CopiarEmissao(AEmissao, p.cfg, p.cob);
    return p;
}

// The stored location id as a number above 0 (a text that is no number raises).
bool TemLocation(const QString& idLocation) {
    bool ok = false;
    const double id = QLocale().toDouble(idLocation.trimmed(), &ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(idLocation));
    return id > 0;
}

}  // namespace

TQrCodePIX& TblTitulo::GerarCobrancaImediataPix() {
    if (EmissaoQrCode().Gerar() != 1) {
        Esvaziar(QRCodePix());
        return QRCodePix();
    }
    auto [cfg, cob] = Pedido(EmissaoQrCode());
    QRCodePix().SetQrCode({});
    EmissaoQrCode().SetTXID({});
    Guardar(QRCodePix(), GerarCobrancaImediata(cfg, cob));
    return QRCodePix();
}

TQrCodePIX& TblTitulo::GerarCobrancaPix() {
    if (EmissaoQrCode().Gerar() != 1) {
        Esvaziar(QRCodePix());
        return QRCodePix();
    }
    auto [cfg, cob] = Pedido(EmissaoQrCode());
    // Two live charges for one title are never left: when the stored one cannot be cancelled
    // the new one is not created, and the stored data stay as they are.
    if (!cob.QR_TXID.isEmpty() && cfg.CodigoBanco == 341) {
        QString problema;
        if (!CancelarCobrancaComVencimento(cfg, cob, &problema))
            throw Exception(QStringLiteral("Não foi possível cancelar a cobrança PIX anterior "
                                           "(TXID %1): %2. A nova cobrança não foi gerada.")
                                .arg(cob.QR_TXID, problema));
    }
    EmissaoQrCode().SetTXID({});
    Guardar(QRCodePix(), GerarCobrancaComVencimento(cfg, cob));
    return QRCodePix();
}

TQrCodePIX& TblTitulo::GerarLocationPix() {
    if (EmissaoQrCode().Gerar() != 1) {
        Esvaziar(QRCodePix());
        return QRCodePix();
    }
    auto [cfg, cob] = Pedido(EmissaoQrCode());
    QRCodePix().SetIdTX(cob.QR_TXID);
    if (cob.QR_IDLOCATION.trimmed().isEmpty()) {
        EmissaoQrCode().SetTXID({});
        Guardar(QRCodePix(), CriarLocationPix(cfg, cob));
        return QRCodePix();
    }
    const TDadosQrCode d = QrCodeLocationArmazenada(cfg, cob);
    QRCodePix().SetQrCode(d.QrCode);
    QRCodePix().SetidLocation(d.idLocation);
    QRCodePix().SetLocation(d.Location);
    if (!d.IdTX.trimmed().isEmpty()) QRCodePix().SetIdTX(d.IdTX);
    return QRCodePix();
}

TQrCodePIX& TblTitulo::ConsultarLocation() {
    if (EmissaoQrCode().Gerar() != 1) return QRCodePix();
    try {
        auto [cfg, cob] = Pedido(EmissaoQrCode());
        QRCodePix().SetQrCode({});
        if (TemLocation(cob.QR_IDLOCATION)) {
            EmissaoQrCode().SetTXID({});
            Guardar(QRCodePix(), ConsultarLocationPix(cfg, cob));
        }
    } catch (const std::exception&) {
        // A query ends silently; QRCodePix stays as it then stands.
    }
    return QRCodePix();
}

std::unique_ptr<TConsultaImediata> TblTitulo::ConsultarCobrancaImediataTXId() {
    auto r = std::make_unique<TConsultaImediata>();
    if (EmissaoQrCode().Gerar() != 1) return r;
    try {
        auto [cfg, cob] = Pedido(EmissaoQrCode());
        QRCodePix().SetQrCode({});
        QString idConsultado;
        if (TemLocation(cob.QR_IDLOCATION)) {
            EmissaoQrCode().SetTXID({});
            const TDadosQrCode d = ConsultarLocationPix(cfg, cob);
            Guardar(QRCodePix(), d);
            idConsultado = d.IdTX;
        }
        r->QrCodePIX().Assign(QRCodePix());
        r->ConsultaJson = idConsultado;
        if (!QRCodePix().IdTX().isEmpty()) {
            EmissaoQrCode().SetTXID(QRCodePix().IdTX());
            cob.QR_TXID = QRCodePix().IdTX();
            TDadosPagamento pagamento;
            ConsultarPagamentoCobrancaImediata(cfg, cob, pagamento, r->CobCompleta());
            r->RetornoJson = QString::fromUtf8(r->CobCompleta().AsJSON());
            TPagamentoPix& p = r->DadosPagamento();
            p.endToEndId = pagamento.endToEndId;
            p.Valor = pagamento.Valor;
            p.DataHora = pagamento.DataHora;
            p.Status = pagamento.Status;
            p.Retorno = pagamento.Retorno;
        }
    } catch (const std::exception&) {
        // Ends silently; the result as filled so far.
    }
    return r;
}

}  // namespace boleto
