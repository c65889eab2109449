// Filling the variant forms: bank 021 (TBoleto021), bank 104 (TBoleto104) and the
// non-registered titles of bank 399 (TBoletoSemRegistro). Each follows the general filling
// (boleto_preencher.cpp) and differs where its bank's boleto differs.

#include "boleto/boleto_preencher.h"
#include "boleto/codigo_barra.h"

namespace boleto {

using namespace orvex::report;
using namespace impressao;

namespace {

// Suffixes appended to a label's base name, so that one routine fills the same field in different
// sections: "txtNomeCedente" + kCompensacao asks the form for txtNomeCedente3. They must match the
// label names of the form.
const QString kRecibo = QString();
const QString kRegistro = QStringLiteral("2");
const QString kCompensacao = QStringLiteral("3");

// Bank code and check digit joined by a hyphen: "104" and "0" give "104-0".
QString CodigoEDigito(const TblTitulo& t) {
    const TblBanco& b = t.Cedente().ContaBancaria().Banco();
    return b.Codigo() + QLatin1Char('-') + b.Digito();
}

// What every grid section of a variant gets alike.
void Grade(TBoleto& f, const TblTitulo& t, const TTextos& x, const QString& s,
           const QString& ANomeCedente, int ATamanhoLocal) {
    f.Label(QStringLiteral("txtCodigoBanco") + s).Caption = CodigoEDigito(t);
    TQRLabel& local = f.Label(QStringLiteral("txtLocalPagamento") + s);
    // Zero keeps the font size the form already has; bank 021 passes 8, the other two variants
    // pass 0.
    if (ATamanhoLocal > 0) local.Font.setPointSizeF(ATamanhoLocal);
    local.Caption = t.LocalPagamento().toUpper();
    f.Label(QStringLiteral("txtDataVencimento") + s).Caption = Data(t.DataVencimento());
    f.Label(QStringLiteral("txtNomeCedente") + s).Caption = ANomeCedente;
    f.Label(QStringLiteral("txtAgenciaCodigoCedente") + s).Caption = x.AgenciaCodigoCedente;
    CamposComuns(f, t, x, s);
    // The last argument is false for the record sheet alone; the receipt and the compensation slip
    // pass true.
    Sacado(f, t, s, s != kRegistro);
    // This label gets the same formatted number as the rest of the section. The non-registered
    // variant blanks it again after calling Grade.
    f.Label(QStringLiteral("txtCodigoBaixa") + s).Caption = x.NossoNumero;
}

void ListaInstrucoes(const TblTitulo& t, TTextos& x) {
    // Generated lines come first and the title's own after them; whatever a caller adds for a
    // correspondent bank goes last. Callers complete x before filling the first section, because
    // each section receives x as it stands at that moment.
    x.Instrucoes << InstrucoesGeradas(t);
    x.Instrucoes << t.Instrucoes();
}

QString TituloRelatorio(const TblTitulo& t, const QString& ASeparador) {
    return QStringLiteral(" Cobrança - ") + t.NumeroDocumento() + ASeparador +
           t.Cedente().ContaBancaria().Banco().Nome() + QStringLiteral(" - Sacado: ") +
           t.Sacado().Nome();
}

// The suffix depends on correspondent 707. PreencherBoletoSemRegistro tests the same code to
// decide whether a CNPJ may follow the name, so the two conditions have to change together.
QString NomeComDaycoval(const TblTitulo& t) {
    QString nome = t.Cedente().Nome().toUpper();
    if (Correspondente(t) == u"707") nome += QStringLiteral(" / BANCO DAYCOVAL S.A");
    return nome;
}

// The digit line and the bars come from the same barcode object, so the printed number and the
// scanned one agree.
void Compensacao(TBoleto& f, TblCobCodBar& ACodigo) {
    f.Label(QStringLiteral("txtLinhaDigitavel3")).Caption = ACodigo.LinhaDigitavel();
    f.CodigoDeBarras(ACodigo);
}

}  // namespace

void TblTitulo::PreencherBoleto021(TBoleto& f) {
    TTextos x = TextosPadrao(*this, true);
    FormatarPeloBanco(*this, x);
    ListaInstrucoes(*this, x);
    f.ReportTitle = TituloRelatorio(*this, QStringLiteral("  "));
    const QString chave = QStringLiteral("CHAVE ASBACE: ");

    TQRBand* entrega = f.FindBand(QStringLiteral("QRBandComprovanteEntrega"));
    // The switch is set on every call, both ways, so a form used again does not keep the previous
    // title's choice. The labels of a disabled band are left untouched.
    entrega->Enabled = ImprimeComprovanteEntrega() == aSim;
    if (entrega->Enabled)
        Entrega(f, *this, x, CodigoEDigito(*this), LocalPagamento().toUpper(),
                Cedente().Nome().toUpper(), QStringLiteral("R$"));

    // Has to stay above the first ChaveASBACE() call; read earlier, the key would not yet be the
    // one this barcode sets.
    auto codigoBarra = CodigoBarra();  // also sets ChaveASBACE
    Grade(f, *this, x, kRecibo, Cedente().Nome().toUpper(), 8);
    EnderecoCedente(f, *this, kRecibo);
    LinhaDigitavelRecibo(f, *this, codigoBarra->LinhaDigitavel());
    f.Label(QStringLiteral("txtChaveASBACE1")).Caption = chave + ChaveASBACE();

    TQRBand* registro = f.FindBand(QStringLiteral("QRFichaRegistro"));
    registro->Enabled = ImprimeFichaRegistro() == tSim;
    if (registro->Enabled) {
        // The record sheet takes its name from NomeCedente, while the receipt and the compensation
        // slip print the upper-cased Nome.
        Grade(f, *this, x, kRegistro, NomeCedente(*this), 8);
        EnderecoCedente(f, *this, kRegistro);
        f.Label(QStringLiteral("txtChaveASBACE2")).Caption = chave + ChaveASBACE();
    }

    Grade(f, *this, x, kCompensacao, Cedente().Nome().toUpper(), 8);
    EnderecoCedente(f, *this, kCompensacao, true);
    f.Label(QStringLiteral("txtChaveASBACE3")).Caption = chave + ChaveASBACE();
    Compensacao(f, *codigoBarra);
}

void TblTitulo::PreencherBoleto104(TBoleto& f) {
    TTextos x = TextosPadrao(*this, true);
    FormatarPeloBanco(*this, x);
    ListaInstrucoes(*this, x);
    // Every line of this correspondent's text is added here, whereas the non-registered variant
    // takes only two of them.
    if (Correspondente(*this) == u"320") x.Instrucoes << InstrucoesCorrespondente320(*this);
    f.ReportTitle = TituloRelatorio(*this, QStringLiteral("  "));
    // Exactly "S" puts the responsibility on the sacador/avalista; any other value, empty
    // included, gives the beneficiário wording.
    const bool sacador = Cedente().ContaBancaria().BoletoResponsabilidade() == u"S";
    const QString legenda = QStringLiteral("Local de Pagamento");

    TQRBand* entrega = f.FindBand(QStringLiteral("QRBandComprovanteEntrega"));
    entrega->Enabled = ImprimeComprovanteEntrega() == aSim;
    if (entrega->Enabled) {
        f.Label(QStringLiteral("txtNomeBancoEntrega")).Caption.clear();
        f.Label(QStringLiteral("lblLocalPagamentoEntrega")).Caption = legenda;
        Entrega(f, *this, x, CodigoEDigito(*this), LocalPagamento().toUpper(),
                NomeComDaycoval(*this), QStringLiteral("R$"));
    }

    auto codigoBarra = CodigoBarra();
    // Fills one section completely, so the three sections differ only by suffix. It captures the
    // locals by reference and must not outlive this call.
    auto secao = [&](const QString& s) {
        f.Label(QStringLiteral("txtNomeBanco") + s).Caption.clear();
        f.Label(QStringLiteral("lblLocalPagamento") + s).Caption = legenda;
        Grade(f, *this, x, s, NomeCedente(*this), 0);
        EnderecoCedente(f, *this, s);
        QString responsabilidade =
            sacador ? QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista)")
                    : QStringLiteral("Instruções (Texto de Responsabilidade do Beneficiário)");
        // The record sheet's wording differs from the other sections only by the full stop before
        // the closing parenthesis.
        if (sacador && s == kRegistro)
            responsabilidade =
                QStringLiteral("Instruções (Texto de Responsabilidade do Sacador/Avalista.)");
        f.Label(QStringLiteral("lblInstrucoes") + s).Caption = responsabilidade;
    };
    secao(kRecibo);
    // The receipt's digit line has a label numbered 4, outside the section suffixes; the
    // compensation slip's is number 3.
    f.Label(QStringLiteral("txtLinhaDigitavel4")).Caption = codigoBarra->LinhaDigitavel();

    TQRBand* registro = f.FindBand(QStringLiteral("QRFichaRegistro"));
    registro->Enabled = ImprimeFichaRegistro() == tSim;
    if (registro->Enabled) secao(kRegistro);

    secao(kCompensacao);
    Compensacao(f, *codigoBarra);
}

void TblTitulo::PreencherBoletoSemRegistro(TBoleto& f) {
    // Runs before anything is written to the form.
    VerificarNossoNumero(NossoNumero());
    // Starts from blank texts instead of TextosPadrao, so the four fields below are set by hand
    // before the bank's formatting works on them.
    TTextos x;
    x.AgenciaCodigoCedente = Cedente().CodigoCedente();
    x.NossoNumero = NossoNumero();
    x.Carteira = Carteira();
    x.CIP = Cedente().ContaBancaria().CIP();
    FormatarPeloBanco(*this, x);
    // Assigned a second time because FormatarPeloBanco works on x in between; this line has to
    // stay after that call.
    x.NossoNumero = NossoNumero();  // never with a check digit on this boleto
    ListaInstrucoes(*this, x);
    if (Correspondente(*this) == u"320") {
        const QStringList linhas = InstrucoesCorrespondente320(*this);
        // Skips the first line of the correspondent's text; the list must hold at least three
        // entries.
        x.Instrucoes << linhas[1] << linhas[2];
    }
    f.ReportTitle = QStringLiteral("Cobrança - ") + NumeroDocumento() + QStringLiteral(" - ") +
                    Cedente().ContaBancaria().Banco().Nome() + QStringLiteral(" - Sacado: ") +
                    Sacado().Nome();
    const QString legenda =
        QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
    QString nome = NomeComDaycoval(*this);
    // A 707 title already carries the bank's name after the cedente's, so it gets no CNPJ, and
    // neither does a cedente without a document number.
    if (Correspondente(*this) != u"707" && !Cedente().NumeroCPFCGC().isEmpty())
        nome += QStringLiteral("      CNPJ: ") + Cedente().NumeroCPFCGC();

    TQRBand* entrega = f.FindBand(QStringLiteral("QRBandComprovanteEntrega"));
    entrega->Enabled = ImprimeComprovanteEntrega() == aSim;
    if (entrega->Enabled) {
        LogoENome(f, *this, entrega->Name(), QStringLiteral("Entrega"));
        f.Label(QStringLiteral("lblLocalPagamentoEntrega")).Caption = legenda;
        // The delivery slip gets the name without the CNPJ, unlike the three sections filled
        // below, which use nome.
        Entrega(f, *this, x, CodigoEDigito(*this), LocalPagamento().toUpper(),
                NomeComDaycoval(*this), QStringLiteral("REAL"));
    }

    auto codigoBarra = CodigoBarra();
    auto secao = [&](const QString& ABanda, const QString& s) {
        LogoENome(f, *this, ABanda, s);
        f.Label(QStringLiteral("lblLocalPagamento") + s).Caption = legenda;
        Grade(f, *this, x, s, nome, 0);
        f.Label(QStringLiteral("txtParcela") + s).Caption = Parcela();
        // These labels are blanked after Grade because Grade writes to the section's labels,
        // txtCodigoBaixa among them; clearing them first would let the values come back.
        for (const char* vazio :
             {"txtEspecieDocumento", "txtAceite", "txtDataProcessamento", "txtCodigoBaixa"})
            f.Label(QLatin1String(vazio) + s).Caption.clear();
        f.Label(QStringLiteral("txtEspecieMoeda") + s).Caption = QStringLiteral("REAL");
    };
    secao(QStringLiteral("QRSubDetail1"), kRecibo);
    // Only the receipt shows the cedente's address here, in two labels fed from the street and the
    // complement; EnderecoCedente is not used in this variant.
    f.Label(QStringLiteral("txtCedenteRuaNumeroComplementoBairro")).Caption =
        Cedente().Endereco().Rua();
    f.Label(QStringLiteral("txtCedenteCEPEstado")).Caption = Cedente().Endereco().Complemento();

    TQRBand* registro = f.FindBand(QStringLiteral("QRFichaRegistro"));
    registro->Enabled = ImprimeFichaRegistro() == tSim;
    if (registro->Enabled) secao(registro->Name(), kRegistro);

    secao(QStringLiteral("bandDetalhe"), kCompensacao);
    Compensacao(f, *codigoBarra);
}

}  // namespace boleto
