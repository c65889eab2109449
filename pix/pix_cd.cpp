/*
 * Holds the receiver's data and turns it, with a location or a PIX key, into BR Code texts.
 * TPixRecebedor cuts or checks values as they are set; TPixCDLoc validates them, fills a
 * TBRCodeDados and leaves the encoding to the BR Code functions, logging the request and the
 * result. TPixCDLoc also keeps a two-way link with a PSP component, which can supply the key for
 * static codes.
 */
#include "pix/pix_cd.h"

#include <QDateTime>
#include <QFile>
#include <QStringConverter>

#include "pix/brcode.h"
#include "pix/pix_excecoes.h"
#include "pix/pix_psp.h"
#include "pix/pix_util.h"

namespace pix {

// ---- TPixRecebedor

void TPixRecebedor::SetNome(const QString& valor) {
    // 25 characters here and 15 for the city are the same limits the BR Code builder applies to
    // these fields.
    const QString v = CortarTexto(valor, 25);
    if (v != FNome) FNome = v;
}

void TPixRecebedor::SetCidade(const QString& valor) {
    const QString v = CortarTexto(valor, 15);
    if (v != FCidade) FCidade = v;
}

// Blank clears the state. An invalid one raises and leaves the previous value in place.
void TPixRecebedor::SetUF(const QString& valor) {
    const QString v = valor.trimmed();
    if (v == FUF) return;
    if (!v.isEmpty()) {
        const QString erro = ValidarUF(v);
        if (!erro.isEmpty()) throw EPixException(erro);
    }
    FUF = v;
}

void TPixRecebedor::SetCEP(const QString& valor) { FCEP = SoNumeros(valor); }

void TPixRecebedor::SetCodCategoriaComerciante(int valor) {
    if (valor == FCodCategoriaComerciante) return;
    // 0 is accepted as "no category". Otherwise 99 is refused and 100, written 0100, is the lowest
    // value taken.
    if (valor != 0 && (valor < 100 || valor > 9999))
        throw EPixException(QStringLiteral("MCC fora da Faixa, 0100-9999"));
    FCodCategoriaComerciante = valor;
}

// ---- TPixCDLoc

TPixCDLoc::TPixCDLoc() = default;

// The PSP points back at this object, so it is told before the object disappears.
TPixCDLoc::~TPixCDLoc() {
    if (FPSP) FPSP->EsquecerPixCD();
}

void TPixCDLoc::SetPSP(TPixCDPSP* psp) {
    if (psp == FPSP) return;
    RegistrarLog(
        psp ? QStringLiteral("Atribuindo PSP: %1, Nome: %2").arg(psp->ClassName(), psp->Name)
            : QStringLiteral("Atribuindo PSP: Nil"),
        1);
    TPixCDPSP* anterior = FPSP;
    // FPSP changes before each call to the PSP so that a call back into SetPSP ends at the first
    // test: with nullptr while the old one is released, with the new psp while it is attached.
    // Setting it later could make the two setters call each other without end.
    FPSP = nullptr;
    if (anterior && anterior->PixCD() == this) anterior->SetPixCD(nullptr);
    FPSP = psp;
    if (psp && psp->PixCD() != this) psp->SetPixCD(this);
}

void TPixCDLoc::RegistrarLog(const QString& linha, int nivel) {
    bool tratado = false;
    // The handler sees each line whatever its level, and keeps it out of the file by setting
    // `tratado`.
    if (QuandoGravarLog) QuandoGravarLog(linha, tratado);
    if (tratado || NivelLog < nivel || ArqLOG.isEmpty()) return;
    QFile f(ArqLOG);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;  // a log failure is ignored
    const QString texto =
        QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")) +
        QStringLiteral(" - ") + linha + QStringLiteral("\r\n");
    // The file is Latin-1, so characters outside that set are not preserved.
    auto encoder = QStringEncoder(QStringConverter::Latin1);
    f.write(encoder.encode(texto));
}

// Gathers all problems, one per line, so the caller can report them together; an empty result
// means the receiver is complete.
QString TPixCDLoc::ValidarRecebedor() const {
    QString erros;
    if (FRecebedor.Nome().isEmpty()) erros += QStringLiteral("Nome do Recebedor não informado\r\n");
    if (FRecebedor.Cidade().isEmpty())
        erros += QStringLiteral("Cidade do Recebedor não informada\r\n");
    return erros;
}

// Never returns. The checks below raise through it so that the refusal is in the log before the
// caller sees the exception.
void TPixCDLoc::LevantarLogado(const QString& mensagem) {
    const EPixException e(mensagem);
    RegistrarLog(e.ClassName() + QStringLiteral(": ") + mensagem, 1);
    throw e;
}

QString TPixCDLoc::GerarQRCodeDinamico(const QString& Location, const QString& TxID,
                                       Currency Valor) {
    // TxID and amount appear only when given: location "host/x", no TxID and 10.5 log as
    // "GerarQRCodeDinamico( host/x, 10.50 )".
    QString linha = QStringLiteral("GerarQRCodeDinamico( ") + Location;
    if (!TxID.trimmed().isEmpty()) linha += QStringLiteral(", ") + TxID;
    if (Valor > Currency())
        linha += QStringLiteral(", ") + QString::fromStdString(Valor.ToString(2, '.'));
    RegistrarLog(linha + QStringLiteral(" )"), 1);
    const QString erros = ValidarRecebedor();
    if (!erros.isEmpty()) LevantarLogado(erros);
    TBRCodeDados d;
    d.MerchantName = FRecebedor.Nome();
    d.MerchantCity = FRecebedor.Cidade();
    d.PostalCode = FRecebedor.CEP();
    // A blank TxID becomes "***" in the code; another is validated with the limits 26 and 35,
    // against 1 and 25 for a static code.
    d.TxId = TxID.trimmed();
    d.Valor = Valor;
    const QString texto = GerarBRCodeDinamico(d, Location);
    RegistrarLog(QStringLiteral("   ") + texto, 1);
    return texto;
}

QString TPixCDLoc::GerarQRCodeEstatico(const QString& ChavePix, Currency Valor,
                                       const QString& infoAdicional, const QString& TxId) {
    RegistrarLog(
        QStringLiteral("GerarQRCodeEstatico( %1, %2, %3, %4 )")
            .arg(QString::fromStdString(Valor.ToString(2, '.')), ChavePix, infoAdicional, TxId),
        1);
    QString erros = ValidarRecebedor();
    // The key's type is examined only when the key is not blank, so a missing key gives one
    // message, added to those about the receiver.
    if (ChavePix.trimmed().isEmpty())
        erros += QStringLiteral("Chave Pix não informada\r\n");
    else if (DetectarTipoChave(ChavePix) == tchNenhuma)
        erros += QStringLiteral("Chave Pix inválida\r\n");
    if (!erros.isEmpty()) LevantarLogado(erros);
    TBRCodeDados d;
    d.MerchantName = FRecebedor.Nome();
    d.MerchantCity = FRecebedor.Cidade();
    d.PostalCode = FRecebedor.CEP();
    d.TxId = TxId.trimmed();
    // A zero amount leaves the amount field out of the code.
    d.Valor = Valor;
    const QString texto = GerarBRCodeEstatico(d, ChavePix, infoAdicional);
    RegistrarLog(QStringLiteral("   ") + texto, 1);
    return texto;
}

QString TPixCDLoc::GerarQRCodeEstatico(Currency Valor, const QString& infoAdicional,
                                       const QString& TxId) {
    // Without a PSP there is no key to read, so this raises before the other overload logs or
    // checks anything.
    if (!FPSP) throw EPixException(QStringLiteral("Componente PSP não atribuido"));
    return GerarQRCodeEstatico(FPSP->ChavePIX(), Valor, infoAdicional, TxId);
}

}  // namespace pix
