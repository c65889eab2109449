/*
 * Turns a title's PIX data into bank requests and the bank's answers into plain records. An
 * operation that talks to the bank makes a TClientePix, fills the request object held by one of
 * its endpoints, makes the call and copies the answer out before the client goes away. Nothing is
 * kept between calls: whatever a later call needs (QR_TXID, QR_IDLOCATION, QR_LOCATION) comes back
 * in through TCobranca. A refused creation gives an empty TDadosQrCode, while a payer name without
 * a document raises an exception. Two functions at the end rebuild a QR code from stored data
 * without a bank request.
 */
#include "boleto/pix_cobranca.h"

#include "boleto/erros.h"
#include "pix/brcode.h"
#include "pix/pix_cd.h"
#include "pix/pix_endpoints.h"
#include "pix/pix_excecoes.h"
#include "pix/pix_itau.h"
#include "pix/pix_util.h"

namespace boleto {

namespace {

constexpr int kBancoComPix = 341;
const QString kRemovida = QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR");

// The client of one operation: made, configured, and freed when the operation ends.
struct TClientePix {
    pix::TPixCDLoc PixCD;
    pix::TPixCDPSPItau PSP;
    bool ComProvedor = false;
    explicit TClientePix(const TConfiguracaoPix& cfg) {
        ComProvedor = ConfigurarPixCD(cfg, PixCD, PSP);
    }
    // The body runs before the members are destroyed, so the provider lets go of PixCD while both
    // still exist.
    ~TClientePix() { PSP.SetPixCD(nullptr); }
};

// A blank name gives an empty payer, even when a document is filled in. With a name, the digit
// count picks the field: 11 digits or fewer go to cpf, 12 or more to cnpj. The length is not
// checked beyond that.
pix::TPixDevedor Devedor(const TCobranca& cob) {
    pix::TPixDevedor d;
    const QString nome = cob.CompradorNome.trimmed();
    if (nome.isEmpty()) return d;
    const QString digitos = pix::SoNumeros(cob.CompradorDocumento);
    if (digitos.isEmpty())
        throw Exception(QStringLiteral(
            "Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
    d.nome = nome;
    if (digitos.size() <= 11)
        d.cpf = digitos;
    else
        d.cnpj = digitos;
    return d;
}

// The bank's charge still asks for what the title asks for.
bool MesmoValorEDevedor(const pix::TPixCobCompleta& c, const pix::TPixCobSolicitada& s) {
    // A charge without a payer reads as empty strings here, so it matches a request without one.
    // The name is trimmed on the bank's side because Devedor has already trimmed the requested
    // one.
    if (c.valorOriginal() != s.original) return false;
    const QJsonObject d = c.Objeto().value(QLatin1String("devedor")).toObject();
    return d.value(QLatin1String("cpf")).toString() == s.devedor.cpf &&
           d.value(QLatin1String("cnpj")).toString() == s.devedor.cnpj &&
           d.value(QLatin1String("nome")).toString().trimmed() == s.devedor.nome;
}

// The four fields of a created charge; the fallback code is built outside any trap, so a
// missing receiver name or city reaches the caller.
TDadosQrCode DaCobrancaGerada(pix::TPixCDLoc& pixCD, const pix::TPixCobGerada& g,
                              const QString& txid) {
    TDadosQrCode r;
    r.QrCode = g.pixCopiaECola.trimmed();
    // The bank's own copy-and-paste text comes first; the code is built from the location only
    // when that text is blank.
    if (r.QrCode.isEmpty()) r.QrCode = pixCD.GerarQRCodeDinamico(g.locLocation);
    r.idLocation = QString::number(g.locId);
    r.Location = g.locLocation;
    r.IdTX = txid;
    return r;
}

}  // namespace

// Neither record has a place for Gerar, so a caller that depends on it has to look at it before
// using them.
void CopiarEmissao(const TEmissaoQrCode& e, TConfiguracaoPix& c, TCobranca& b) {
    c.ChavePIX = e.ChavePIX();
    c.RecebedorNome = e.RecebedorNome();
    c.RecebedorCEP = e.RecebedorCEP();
    c.RecebedorCidade = e.RecebedorCidade();
    c.RecebedorUF = e.RecebedorUF();
    c.Ambiente = e.Ambiente();
    c.TimeOut = e.TimeOut();
    c.CodigoBanco = e.CodigoBanco();
    c.ClientID = e.ClientID();
    c.ClientSecret = e.ClientSecret();
    c.ArqChavePrivada = e.ArqChavePrivada();
    c.ArqCertificado = e.ArqCertificado();
    b.CompradorDocumento = e.CompradorDocumento();
    b.CompradorNome = e.CompradorNome();
    b.Vencimento = e.Vencimento();
    b.DiasPagarAposVenc = e.DiasPagarAposVenc();
    b.ValorOriginal = e.ValorOriginal();
    b.MultaModaliade = e.MultaModaliade();
    b.MultaValorPerc = e.MultaValorPerc();
    b.JurosModaliade = e.JurosModaliade();
    b.JurosValorPerc = e.JurosValorPerc();
    b.DescontoModaliade = e.DescontoModaliade();
    b.DescontoValorPerc = e.DescontoValorPerc();
    b.TempoExpiracao = e.TempoExpiracao();
    b.AlterarValor = e.AlterarValor();
    b.QR_TXID = e.TXID();
    b.QR_IDLOCATION = e.idLocation();
    b.QR_LOCATION = e.Location();
}

// The result tells whether a provider was attached, and callers must check it before using an
// endpoint. Receiver, environment and timeout are set for any bank.
bool ConfigurarPixCD(const TConfiguracaoPix& cfg, pix::TPixCDLoc& pixCD, pix::TPixCDPSPItau& psp) {
    pix::TPixRecebedor& r = pixCD.Recebedor();
    r.SetNome(cfg.RecebedorNome);
    r.SetCEP(cfg.RecebedorCEP);
    r.SetCidade(cfg.RecebedorCidade);
    r.SetUF(cfg.RecebedorUF);
    bool comProvedor = false;
    if (cfg.CodigoBanco == kBancoComPix) {
        psp.SetPixCD(&pixCD);
        psp.SetChavePIX(cfg.ChavePIX);
        psp.SetClientID(cfg.ClientID);
        psp.SetClientSecret(cfg.ClientSecret);
        psp.SetArquivoChavePrivada(cfg.ArqChavePrivada);
        psp.SetArquivoCertificado(cfg.ArqCertificado);
        comProvedor = true;
    }
    // Clamped before the cast, so an out-of-range setting still lands on one of three values: -1
    // becomes 0 and 7 becomes 2.
    pixCD.Ambiente = static_cast<pix::TPixCDAmbienteLoc>(qBound(0, cfg.Ambiente, 2));
    pixCD.TimeOut = cfg.TimeOut;
    return comProvedor;
}

bool ConfigurarPixCDLoc(const TConfiguracaoPix& cfg, pix::TPixCDLoc& pixCD,
                        pix::TPixCDPSPItau& psp) {
    return ConfigurarPixCD(cfg, pixCD, psp);
}

// Tries the stored charge first and creates a new one only when that yields no QR code. Calling it
// again for an unchanged, still active charge therefore keeps the same txid.
TDadosQrCode GerarCobrancaImediata(const TConfiguracaoPix& cfg, const TCobranca& cob) {
    TDadosQrCode r;
    TClientePix c(cfg);
    if (!c.ComProvedor) return r;
    pix::TPixEndPointCob& ep = c.PSP.epCob();
    pix::TPixCobSolicitada& s = ep.CobSolicitada();
    s.Clear();
    s.chave = c.PSP.ChavePIX();
    s.expiracao = cob.TempoExpiracao;
    s.devedor = Devedor(cob);
    s.original = cob.ValorOriginal;
    s.modalidadeAlteracao = cob.AlterarValor;

    // The stored charge is reused while the bank holds it active for the same amount and payer.
    if (!cob.QR_TXID.isEmpty()) {
        // s refers to the endpoint's own request, so a copy is held across the query: it serves
        // the comparison and is put back for a possible creation.
        const pix::TPixCobSolicitada pedida = s;
        if (ep.ConsultarCobrancaImediata(cob.QR_TXID) &&
            ep.CobCompleta().status() == pix::stcATIVA &&
            MesmoValorEDevedor(ep.CobCompleta(), pedida))
            r = QrCodeCobrancaExistente(cfg, cob, c.PixCD);
        s = pedida;
    }
    if (!r.QrCode.isEmpty()) return r;

    // The reuse attempt may have filled the location and txid without getting a code. Without this
    // reset, a failed creation would return those old identifiers.
    r = TDadosQrCode();
    const QString txid = pix::GerarNovoTxId();
    if (!ep.CriarCobrancaImediata(txid)) return r;
    return DaCobrancaGerada(c.PixCD, ep.CobGerada(), txid);
}

// Asks for a new charge under a fresh txid on each call; a stored QR_TXID plays no part here.
TDadosQrCode GerarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob) {
    TDadosQrCode r;
    TClientePix c(cfg);
    if (!c.ComProvedor) return r;
    pix::TPixEndPointCobV& ep = c.PSP.epCobV();
    pix::TPixCobVSolicitada& s = ep.CobVSolicitada();
    s.Clear();
    s.chave = c.PSP.ChavePIX();
    s.dataDeVencimento = cob.Vencimento;
    s.validadeAposVencimento = cob.DiasPagarAposVenc;
    s.devedor = Devedor(cob);
    s.original = cob.ValorOriginal;
    s.multa = {cob.MultaModaliade, cob.MultaValorPerc};
    s.juros = {cob.JurosModaliade, cob.JurosValorPerc};
    s.desconto.modalidade = cob.DescontoModaliade;
    // Modalities 1 and 2 are tied to a date, so they go as a one-entry list that ends on the due
    // date: modality 2 with 5 and a due date of 10 March gives {10 March, 5}. The others, 0
    // included, carry the bare value in valorPerc.
    if (cob.DescontoModaliade == pdmValorFixo || cob.DescontoModaliade == pdmPercentual)
        s.desconto.descontoDataFixa.append({cob.Vencimento, cob.DescontoValorPerc});
    else
        s.desconto.valorPerc = cob.DescontoValorPerc;

    const QString txid = pix::GerarNovoTxId();
    if (!ep.CriarCobranca(txid)) return r;
    return DaCobrancaGerada(c.PixCD, ep.CobVGerada(), txid);
}

// Without a txid there is nothing to cancel, which counts as success for any bank. A bank without
// a provider gives false and leaves problema untouched.
bool CancelarCobrancaComVencimento(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                   QString* problema) {
    if (cob.QR_TXID.isEmpty()) return true;
    TClientePix c(cfg);
    if (!c.ComProvedor) return false;
    pix::TPixEndPointCobV& ep = c.PSP.epCobV();
    ep.CobVRevisada().Clear();
    ep.CobVRevisada().status = kRemovida;
    const bool ok = ep.RevisarCobranca(cob.QR_TXID);
    // The detail text is preferred, with the title as the substitute when it is empty.
    if (!ok && problema) {
        const pix::TPixProblema& p = ep.Problema();
        *problema = p.detail.isEmpty() ? p.title : p.detail;
    }
    return ok;
}

// True means the query went through, not that the charge was paid: the payment shows in
// pagamento.Status. With an empty txid it also returns true, and both output records stay as the
// caller passed them.
bool ConsultarPagamentoCobrancaImediata(const TConfiguracaoPix& cfg, const TCobranca& cob,
                                        TDadosPagamento& pagamento,
                                        pix::TPixCobCompleta& cobCompleta) {
    if (cob.QR_TXID.isEmpty()) return true;
    TClientePix c(cfg);
    if (!c.ComProvedor) return false;
    pix::TPixEndPointCob& ep = c.PSP.epCob();
    const bool ok = ep.ConsultarCobrancaImediata(cob.QR_TXID);
    const pix::TPixCobCompleta& consultada = ep.CobCompleta();
    // Cleared first, so a charge that is not concluded does not keep an amount or identifier from
    // an earlier query. Status, JSON and cobCompleta are copied even when the query fails.
    pagamento.Valor = Currency();
    pagamento.endToEndId.clear();
    pagamento.Status = consultada.status();
    pagamento.Retorno = consultada.AsJSON();
    cobCompleta.Assign(consultada);
    const QList<pix::TPixPagamento> pagamentos = consultada.pix();
    // Only the first payment is reported. A concluded charge that lists none keeps the cleared
    // amount and identifier.
    if (pagamento.Status == pix::stcCONCLUIDA && !pagamentos.isEmpty()) {
        pagamento.Valor = pagamentos.first().valor;
        pagamento.endToEndId = pagamentos.first().endToEndId;
        pagamento.DataHora = pagamentos.first().horario;
    }
    return ok;
}

TDadosQrCode CriarLocationPix(const TConfiguracaoPix& cfg, const TCobranca&) {
    TDadosQrCode r;
    TClientePix c(cfg);
    if (!c.ComProvedor) return r;
    pix::TPixEndPointLoc& ep = c.PSP.epLoc();
    ep.LocSolicitada().Clear();
    if (!ep.CriarLocation(pix::GerarNovoTxId())) return r;
    const pix::TPixLocation& loc = ep.LocCompleta();
    r.QrCode = ep.CopiaECola().trimmed();
    if (r.QrCode.isEmpty()) r.QrCode = c.PixCD.GerarQRCodeDinamico(loc.location);
    r.idLocation = QString::number(loc.id);
    r.Location = loc.location;
    // The txid returned is the one the location holds, not the one generated for the request.
    r.IdTX = loc.txid;
    return r;
}

TDadosQrCode ConsultarLocationPix(const TConfiguracaoPix& cfg, const TCobranca& cob) {
    TDadosQrCode r;
    TClientePix c(cfg);
    if (!c.ComProvedor) return r;
    pix::TPixEndPointLoc& ep = c.PSP.epLoc();
    ep.LocSolicitada().Clear();
    if (!ep.ConsultarLocation(cob.QR_IDLOCATION)) return r;
    const pix::TPixLocation& loc = ep.LocCompleta();
    // A query always builds the code from the location, where CriarLocationPix first tries the
    // endpoint's text.
    r.QrCode = c.PixCD.GerarQRCodeDinamico(loc.location);
    r.idLocation = QString::number(loc.id);
    r.Location = loc.location;
    r.IdTX = loc.txid;
    return r;
}

// Works from stored data alone and needs both txid and location. A PIX error while building leaves
// QrCode empty but keeps the identifiers; GerarCobrancaImediata takes the empty code as a sign to
// create a new charge.
TDadosQrCode QrCodeCobrancaExistente(const TConfiguracaoPix&, const TCobranca& cob,
                                     pix::TPixCDLoc& pixCD) {
    TDadosQrCode r;
    if (cob.QR_TXID.isEmpty() || cob.QR_LOCATION.isEmpty()) return r;
    r.Location = cob.QR_LOCATION;
    r.idLocation = cob.QR_IDLOCATION;
    r.IdTX = cob.QR_TXID;
    try {
        r.QrCode = pixCD.GerarQRCodeDinamico(cob.QR_LOCATION, cob.QR_TXID);
    } catch (const pix::EPixException&) {
        r.QrCode.clear();
    }
    return r;
}

// Needs no client: the receiver data comes straight from the configuration. The location and its
// id are required, while the txid may be empty. Errors from the code builder reach the caller,
// unlike in QrCodeCobrancaExistente.
TDadosQrCode QrCodeLocationArmazenada(const TConfiguracaoPix& cfg, const TCobranca& cob) {
    TDadosQrCode r;
    if (cob.QR_IDLOCATION.isEmpty() || cob.QR_LOCATION.isEmpty()) return r;
    r.Location = cob.QR_LOCATION;
    r.idLocation = cob.QR_IDLOCATION;
    r.IdTX = cob.QR_TXID;
    pix::TBRCodeDados d;
    d.MerchantName = cfg.RecebedorNome;
    d.MerchantCity = cfg.RecebedorCidade;
    d.PostalCode = cfg.RecebedorCEP;
    d.TxId = cob.QR_TXID;
    r.QrCode = pix::GerarBRCodeDinamico(d, cob.QR_LOCATION);
    return r;
}

}  // namespace boleto
