// Filling the general boleto form TBoleto from one title.

#include "boleto/boleto_preencher.h"

#include <QDate>
#include <algorithm>

#include "boleto/codigo_barra.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/larguras.h"
#include "boleto/rotinas.h"
#include "boleto/titulo_arquivo.h"
#include "pix/pix_util.h"
#include "platform/report/qrcode.h"

namespace boleto {

using namespace orvex::report;

namespace impressao {

// 30/12/1899 is day zero of OLE-style dates, so an unset date can arrive as that day as well as
// invalid. The time of day is ignored.
bool DataZero(const QDateTime& AData) {
    return !AData.isValid() || AData.date() == QDate(1899, 12, 30);
}

// An invalid date is printed as 30/12/1899, not as a blank. Callers that must leave an unset date
// out, such as InstrucoesGeradas, test DataZero first.
QString Data(const QDateTime& AData) {
    const QDate d = AData.isValid() ? AData.date() : QDate(1899, 12, 30);
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QString Valor(const Currency& AValor) {
    return QString::fromStdString(AValor.ToString(2, ',', '.'));
}

QString ValorReais(const Currency& AValor) { return QStringLiteral("R$ ") + Valor(AValor); }

QString CodigoBanco(const TblTitulo& ATitulo) {
    return ATitulo.Cedente().ContaBancaria().Banco().Codigo();
}

QString Correspondente(const TblTitulo& ATitulo) {
    return ATitulo.Cedente().ContaBancaria().BancoCorrespondente();
}

// The digits are checked before the zero test, so "00A" raises the conversion error, while "", "
// " and "000" raise the message below. Spaces at either end are ignored.
void VerificarNossoNumero(const QString& ANossoNumero) {
    const QString n = Trim(ANossoNumero);
    bool zero = true;
    for (QChar c : n) {
        ValorDigito(c);  // the conversion error for a text that is not a number
        if (c != QLatin1Char('0')) zero = false;
    }
    if (n.isEmpty() || zero)
        throw Exception(QStringLiteral("Nosso Número em branco ou Inválido (") + ANossoNumero +
                        QStringLiteral(")!"));
}

// EspecieDocumento, UsoBanco and Instrucoes are left empty here: FormatarPeloBanco hands the first
// two to the bank, and PreencherBoleto adds the instructions. Bank 399 prints the beneficiary code
// without the agency unless AAgenciaSempre is set.
TTextos TextosPadrao(TblTitulo& ATitulo, bool AAgenciaSempre) {
    TTextos t;
    const TblCedente& ced = ATitulo.Cedente();
    if (!AAgenciaSempre && CodigoBanco(ATitulo) == u"399")
        t.AgenciaCodigoCedente = ced.CodigoCedente();
    else
        t.AgenciaCodigoCedente =
            ced.ContaBancaria().CodigoAgencia() + QLatin1Char('/') + ced.CodigoCedente();
    // Checked before the check digit is asked for, so CalcularDigitoNossoNumero is not reached
    // with a blank, zero or non-numeric number.
    VerificarNossoNumero(ATitulo.NossoNumero());
    // With the option at 1, number 123 with check digit 4 is shown as "123-4"; with another value
    // it is shown as "123".
    if (ced.ContaBancaria().ImprimirDigitoBoleto() == 1)
        t.NossoNumero =
            ATitulo.NossoNumero() + QLatin1Char('-') + ATitulo.CalcularDigitoNossoNumero();
    else
        t.NossoNumero = ATitulo.NossoNumero();
    t.Carteira = ATitulo.Carteira();
    t.CIP = ced.ContaBancaria().CIP();
    return t;
}

void FormatarPeloBanco(TblTitulo& ATitulo, TTextos& ATextos) {
    // The bank classes are registered under three-digit codes, so the code is brought to three
    // places with zeros before the lookup.
    const QString codigo = FormatarCampo(CodigoBanco(ATitulo), 3, false, QLatin1Char('0'));
    const orvex::registry::TClass* classe = ClasseBanco(codigo);
    // A bank without a class, or whose class has no FormatarBoleto, is not an error: the texts
    // from TextosPadrao stand as they are.
    if (!classe) return;
    const orvex::registry::TPublishedMethod* metodo =
        classe->MethodAddress(QStringLiteral("FormatarBoleto"));
    if (!metodo) return;
    // The bank's method runs on an instance created for this call. It is handed five of the texts;
    // CIP and Instrucoes are not among them and keep the values they had.
    TMetodoBanco banco{classe->Create(), metodo};
    try {
        const TConferenciaCampos conferencia(ATitulo);
        banco.Chamar<TSigFormatarBoleto>(ATitulo, ATextos.AgenciaCodigoCedente, ATextos.NossoNumero,
                                         ATextos.Carteira, ATextos.EspecieDocumento,
                                         ATextos.UsoBanco);
    } catch (const ECampoLongo& e) {
        // The error met in the bank's method knows the text that was too long; the title is added
        // here so that the message can name the property it came from.
        FalhaCampoLongo(ATitulo, e);
    }
}

// The lines come in a fixed order: protest, rebate, discount, interest. Each depends on its own
// date or amount, so a title with the option on but nothing set gives an empty list.
QStringList InstrucoesGeradas(const TblTitulo& t) {
    QStringList r;
    if (t.GeraObsevacaoPadraoVariaveis() != 1) return r;
    if (!DataZero(t.DataProtesto())) r << QStringLiteral("Protestar em ") + Data(t.DataProtesto());
    // A rebate without a date of its own is valid until the due date, so this line always shows a
    // limit. The discount below differs: without a date it drops the "até" clause.
    if (t.ValorAbatimento().Raw() != 0)
        r << QStringLiteral("Conceder abatimento de ") + ValorReais(t.ValorAbatimento()) +
                 QStringLiteral(" para pagamento até ") +
                 Data(DataZero(t.DataAbatimento()) ? t.DataVencimento() : t.DataAbatimento());
    if (t.ValorDesconto().Raw() != 0) {
        QString linha = QStringLiteral("Conceder desconto de ") + ValorReais(t.ValorDesconto());
        if (!DataZero(t.DataDesconto()))
            linha += QStringLiteral(" para pagamento até ") + Data(t.DataDesconto());
        r << linha;
    }
    // The amount is worded as a charge per day of delay; a date only adds the day from which it
    // runs. For 1.50 without a date the line reads "Cobrar juros de R$ 1,50 por dia de atraso".
    if (t.ValorMoraJuros().Raw() != 0) {
        QString linha = QStringLiteral("Cobrar juros de ") + ValorReais(t.ValorMoraJuros());
        if (!DataZero(t.DataMoraJuros()))
            linha += QStringLiteral(" por dia de atraso para pagamento a partir de ") +
                     Data(t.DataMoraJuros());
        else
            linha += QStringLiteral(" por dia de atraso");
        r << linha;
    }
    return r;
}

QStringList InstrucoesCorrespondente320(const TblTitulo& t) {
    const TblCedente& c = t.Cedente();
    const TblEndereco& e = c.Endereco();
    return {
        QStringLiteral("Titulo cedido fiduciariamente, não pagar diretamente a ") + c.RazaoSocial(),
        c.RazaoSocial() + QStringLiteral(" CNPJ: ") + c.NumeroCPFCGC(),
        e.Rua() + QStringLiteral(", ") + e.Numero() + QStringLiteral(" - ") + e.CEP() +
            QLatin1Char(' ') + e.Bairro() + QLatin1Char(' ') + e.Cidade() + QLatin1Char(' ') +
            e.Estado()};
}

// AEntrega matters for bank 094 alone, which shows 094-9 on the delivery receipt and 094-1 in the
// other sections. Bank 237 has a fixed text just for correspondents 229 and 707; with another one
// it falls through to its own digit at the end.
QString CodigoBancoImpresso(const TblTitulo& ATitulo, bool AEntrega) {
    // The codes these banks publish for their boletos; the printed code routes nothing (it is
    // neither in the barcode nor in the typed line).
    const TblBanco& banco = ATitulo.Cedente().ContaBancaria().Banco();
    const QString codigo = banco.Codigo();
    const QString corr = Correspondente(ATitulo);
    if (codigo == u"237" && corr == u"229") return QStringLiteral("237-2");
    if (codigo == u"094") return AEntrega ? QStringLiteral("094-9") : QStringLiteral("094-1");
    if (codigo == u"748") return QStringLiteral("748-X");
    if (codigo == u"237" && corr == u"707") return QStringLiteral("237-4");
    if (codigo == u"329") return QStringLiteral("329-8");
    if (codigo == u"208") return QStringLiteral("208-1");
    return codigo + QLatin1Char('-') + banco.Digito();
}

// Used by the grid sections. The delivery receipt builds its name in PreencherBoleto with the 707
// suffix alone, so the CNPJ added here for correspondent 637 does not show there.
QString NomeCedente(const TblTitulo& t) {
    const QString nome = t.Cedente().Nome().toUpper();
    const QString corr = Correspondente(t);
    if (corr == u"707") return nome + QStringLiteral(" / BANCO DAYCOVAL S.A");
    if (corr == u"637" && !t.Cedente().NumeroCPFCGC().isEmpty())
        return nome + QStringLiteral("      CNPJ: ") + t.Cedente().NumeroCPFCGC();
    return nome;
}

// With an address, the name stands to the right of its caption (left 48) and the address goes
// below. Without one, the name drops under the caption at the left edge (left 8). In the payer's
// receipt that moves the name from top 61 to 71 and the caption from 63 to 61.
void EnderecoCedente(TBoleto& f, const TblTitulo& t, const QString& s, bool ASempreVazio) {
    struct TPos {
        qreal nome, endereco, esquerda, legenda;
    };
    // Address present / empty, per band.
    TPos com{61, 74, 48, 63}, sem{71, 74, 8, 61};
    // The positions of sections 2 and 3 are not one constant shift of the first set: in section 2
    // the name goes up 2 with an address (61 to 59) but 3 without one (71 to 68). Each set has to
    // be adjusted by itself.
    if (s == u"2") {
        com = {59, 72, 48, 61};
        sem = {68, 72, 8, 59};
    } else if (s == u"3") {
        com = {63, 76, 48, 65};
        sem = {72, 76, 8, 61};
    }
    TQRLabel& nome = f.Label(QStringLiteral("txtNomeCedente") + s);
    TQRLabel& endereco = f.Label(QStringLiteral("txtEnderecoCedente") + s);
    TQRLabel& legenda = f.Label(QStringLiteral("lblNomeCedente") + s);
    const QString texto = ASempreVazio ? QString() : t.Cedente().EnderecoCedente();
    const TPos& p = texto.isEmpty() ? sem : com;
    if (!texto.isEmpty()) {
        endereco.Caption = texto;
        endereco.Enabled = true;
    } else {
        endereco.Caption.clear();
        endereco.Enabled = false;
        endereco.Parent()->SendToBack(&endereco);
    }
    nome.Top = p.nome;
    nome.Left = p.esquerda;
    endereco.Top = p.endereco;
    legenda.Top = p.legenda;
}

namespace {

// What the mask of APosicoes digits is given of a number: its digits, typed with their
// punctuation or not; a longer one loses the zeros it was padded with (a number read from a bank
// file). One with more digits than that is no CPF or CNPJ, and is refused rather than shown
// with its surplus in front.
QString NaMascara(const TblTitulo& ATitulo, const QString& ANumero, int APosicoes) {
    // For 11 places, "00012345678901" becomes "12345678901" because the three digits cut are
    // zeros; with a 1 in front it would be refused. A number with fewer digits is returned as it
    // is and left to the mask.
    const QString digitos = pix::SoNumeros(ANumero);
    if (CorteSignificativo(digitos, APosicoes, false))
        FalhaCampoLongo(ATitulo, ECampoLongo(Trim(ANumero), APosicoes, &ANumero));
    return digitos.size() > APosicoes ? digitos.right(APosicoes) : digitos;
}

}  // namespace

// "12345678901" for a person gives "CPF: 123.456.789-01", and "12345678000195" for a company gives
// "CNPJ: 12.345.678/0001-95". Type tiOutro returns the number untouched, with no label and no
// length check.
QString CPFCGC(const TblTitulo& ATitulo, TTipoInscricao ATipo, const QString& ANumero) {
    switch (ATipo) {
        case tiPessoaFisica:
            return QStringLiteral("CPF: ") +
                   FormatarMascara(QStringLiteral("!000\\.000\\.000\\-00;0; "),
                                   NaMascara(ATitulo, ANumero, 11));
        case tiPessoaJuridica:
            return QStringLiteral("CNPJ: ") +
                   FormatarMascara(QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; "),
                                   NaMascara(ATitulo, ANumero, 14));
        case tiOutro:
            break;
    }
    return ANumero;
}

// The texts are thrown away; the calls are made for the error they may raise. They repeat the
// choices of Sacado, including the guarantor being checked as a company and only when it has a
// name, so a change there has to be made here too.
void ConferirDocumentos(const TblTitulo& t) {
    CPFCGC(t, t.Sacado().TipoInscricao(), t.Sacado().NumeroCPFCGC());
    if (!t.SacadoAvalista().Nome().isEmpty())
        CPFCGC(t, tiPessoaJuridica, t.SacadoAvalista().NumeroCPFCGC());
}

void Sacado(TBoleto& f, const TblTitulo& t, const QString& s, bool AAvalista) {
    const TblPessoa& p = t.Sacado();
    const TblEndereco& e = p.Endereco();
    f.Label(QStringLiteral("txtSacadoNome") + s).Caption = p.Nome().toUpper();
    f.Label(QStringLiteral("txtSacadoCPFCGC") + s).Caption =
        CPFCGC(t, p.TipoInscricao(), p.NumeroCPFCGC());
    f.Label(QStringLiteral("txtSacadoRuaNumeroComplemento") + s).Caption =
        (e.Rua() + QStringLiteral(", ") + e.Numero() + QStringLiteral("   ") + e.Complemento())
            .toUpper();
    const QString quatro = QStringLiteral("    ");
    // The CEP is reduced to digits before the mask puts the hyphen in, so "01310-100" and
    // "01310100" print alike.
    f.Label(QStringLiteral("txtSacadoCEPBairroCidadeEstado") + s).Caption =
        (FormatarMascara(QStringLiteral("00000-000;0; "), pix::SoNumeros(e.CEP())) + quatro +
         e.Bairro() + quatro + e.Cidade() + quatro + e.Estado())
            .toUpper();
    // Returning here keeps Label from being asked for guarantor components, which raises if the
    // section has none.
    if (!AAvalista) return;
    const TblPessoa& a = t.SacadoAvalista();
    TQRLabel& nome = f.Label(QStringLiteral("txtSacadoAvalistaNome") + s);
    TQRLabel& numero = f.Label(QStringLiteral("txtSacadoAvalistaCPFCGC") + s);
    // The guarantor's number is shown as a CNPJ whatever its own registration type. Without a name
    // the printed caption goes too, so no empty "guarantor" heading is left on the page.
    if (!a.Nome().isEmpty()) {
        nome.Caption = a.Nome().toUpper();
        numero.Caption = CPFCGC(t, tiPessoaJuridica, a.NumeroCPFCGC());
    } else {
        f.Label(QStringLiteral("lblSacadoAvalista") + s).Caption.clear();
        nome.Caption.clear();
        numero.Caption.clear();
    }
}

QImage SimboloQrCode(const QString& ATexto) {
    // Byte mode, one module of quiet zone. A BR Code is ASCII and must start with "000201":
    // a byte-order mark in front of it makes apps that take the bytes as they come refuse it,
    // so only text outside ASCII carries the mark that tells readers it is UTF-8.
    const QByteArray utf8 = ATexto.toUtf8();
    // The cast is needed where char is signed: a byte such as 0xC3 would be negative there, pass
    // the test below 0x80, and make accented text count as ASCII.
    const bool ascii = std::all_of(utf8.begin(), utf8.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return DesenharQRCode(ascii ? utf8 : QByteArray("\xEF\xBB\xBF") + utf8, 1);
}

// The symbol takes 134 units of the instruction block's width (502 down to 368), and the text
// shrinks from 7 to 6 points to fit. It needs both the option at 1 and a code present. Both
// branches set picture, visibility, width and font, so the result does not depend on an earlier
// filling.
void BlocoPix(TBoleto& f, const TblTitulo& t, const QString& s) {
    TQRImage& qr = f.Imagem(QStringLiteral("ImgQRCode") + s);
    TQRMemo& memo = f.Memo(QStringLiteral("txtInstrucoes") + s);
    if (t.EmissaoQrCode().Gerar() == 1 && !t.QRCodePix().QrCode().isEmpty()) {
        qr.Picture = SimboloQrCode(t.QRCodePix().QrCode());
        qr.Enabled = true;
        memo.Width = 368;
        memo.Font.setPointSizeF(6);
    } else {
        qr.Enabled = false;
        qr.Picture = QImage();
        memo.Width = 502;
        memo.Font.setPointSizeF(7);
    }
}

// The banks whose logo hides the bank-name text.
bool LogoSemNome(const QString& c) {
    static const QStringList bancos = {
        QStringLiteral("748"), QStringLiteral("341"), QStringLiteral("653"), QStringLiteral("033"),
        QStringLiteral("246"), QStringLiteral("756"), QStringLiteral("707"), QStringLiteral("224"),
        QStringLiteral("212"), QStringLiteral("643"), QStringLiteral("329"), QStringLiteral("604"),
        QStringLiteral("457"), QStringLiteral("094"), QStringLiteral("274"), QStringLiteral("133"),
        QStringLiteral("336"), QStringLiteral("208"), QStringLiteral("637")};
    return bancos.contains(c);
}

// Banks fall into four groups: logo and name together (399, 356), logo in place of the name
// (LogoSemNome), the name as large text (594), and the name as small text for the rest, whose logo
// stays empty. The name's caption is set first because a later branch may clear or replace it.
void LogoENome(TBoleto& f, const TblTitulo& t, const QString& ABanda, const QString& s) {
    const QString codigo = CodigoBanco(t);
    TQRBand* banda = f.FindBand(ABanda);
    TQRLabel& nome = f.Label(QStringLiteral("txtNomeBanco") + s);
    nome.Caption = t.Cedente().ContaBancaria().Banco().Nome();
    // The band's logos, each emptied; only the title's bank gets its picture back.
    const QImage propria = LogoBanco(codigo);
    TQRImage* logo = nullptr;
    for (const auto& e : banda->Elements()) {
        auto* img = dynamic_cast<TQRImage*>(e.get());
        if (!img || !img->Name().startsWith(QLatin1String("imgNomeBanco"), Qt::CaseInsensitive))
            continue;
        // The Tag holds the bank code as a number, so "033" matches Tag 33. The first match is
        // kept, and the pictures of all logos in the band are dropped, the match included, until a
        // branch below restores it.
        if (img->Tag == codigo.toInt() && !logo) logo = img;
        img->Picture = QImage();
    }
    if (codigo == u"399" || codigo == u"356") {
        if (logo) logo->Picture = propria;
    } else if (LogoSemNome(codigo)) {
        nome.Caption.clear();
        if (logo) {
            logo->Picture = propria;
            banda->BringToFront(logo);
        }
    } else if (codigo == u"594") {
        nome.Caption = QStringLiteral("ASA");
        nome.Font.setPointSizeF(19);
        // The header sits at a different height in each band: top 1 in the registration section, 4
        // in the payer's receipt, and 5 in both the delivery receipt and the compensation section.
        nome.Top = s == u"2" ? 1 : s.isEmpty() ? 4 : 5;
        banda->BringToFront(&nome);
    } else {
        nome.Font.setPointSizeF(codigo == u"004" ? 8 : 10);
    }
}

// ANomeBanco is used by the last return alone; the banks tested before it have a fixed caption.
// Bank 237 reaches that last return unless its correspondent is 229 or 707.
QString LegendaLocalPagamento(const TblTitulo& t, const QString& ANomeBanco) {
    const QString c = CodigoBanco(t), corr = Correspondente(t);
    if (c == u"341")
        return QStringLiteral(
            "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
    if (c == u"399")
        return QStringLiteral("Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
    if (c == u"409")
        return QStringLiteral("Local de Pagamento:   Até o vencimento pagável em qualquer Banco.");
    if (c == u"001" || c == u"329" || (c == u"237" && (corr == u"229" || corr == u"707")))
        return QStringLiteral("Local de Pagamento");
    return QStringLiteral("Local de Pagamento (Pagável preferencialmente em qualquer Agência ") +
           ANomeBanco + QLatin1Char(')');
}

QString LocalPagamento(const TblTitulo& t) {
    return CodigoBanco(t) == u"409" ? t.LocalPagamento() : t.LocalPagamento().toUpper();
}

void CamposComuns(TBoleto& f, const TblTitulo& t, const TTextos& x, const QString& s) {
    const QString c = CodigoBanco(t);
    // Unregistered titles of bank 341 leave the wallet, the amount boxes below the document value
    // and two of their captions blank.
    const bool naoRegistrada341 = c == u"341" && t.CobrancaRegistrada() == 0;
    // Gives the label's caption by reference, so each assignment below writes straight into the
    // form. The section suffix is added to the name, and a label missing from the layout raises
    // instead of being skipped.
    auto campo = [&](const char* nome) -> QString& {
        return f.Label(QLatin1String(nome) + s).Caption;
    };
    campo("lblInstrucoes") = t.Cedente().ContaBancaria().BoletoResponsabilidade() == u"S"
                                 ? QStringLiteral(
                                       "Instruções (Todas as informações deste bloqueto são de "
                                       "exclusiva responsabilidade do Sacador/Avalista.)")
                                 : QStringLiteral(
                                       "Instruções (Todas as informações deste bloqueto são de "
                                       "exclusiva responsabilidade do beneficiário.)");
    campo("txtDataDocumento") = Data(t.DataDocumento());
    campo("txtNumeroDocumento") = t.NumeroDocumento();
    // This component is spelled txtCip2 in the registration section and txtCIP in the others,
    // hence the separate name.
    f.Label(s == u"2" ? QStringLiteral("txtCip2") : QStringLiteral("txtCIP") + s).Caption = x.CIP;
    // Bank 399 shows PD even if its FormatarBoleto set another species; for the other banks the
    // text is whatever that method left, or empty.
    campo("txtEspecieDocumento") = c == u"399" ? QStringLiteral("PD") : x.EspecieDocumento;
    // Just adNao prints N; any other value of the field counts as accepted.
    campo("txtAceite") = t.AceiteDocumento() == adNao ? QStringLiteral("N") : QStringLiteral("S");
    campo("txtDataProcessamento") = Data(QDateTime::currentDateTime());
    campo("txtNossoNumero") = x.NossoNumero;
    campo("txtUsoBanco") = x.UsoBanco;
    if (naoRegistrada341)
        campo("txtCarteira").clear();
    else if (c == u"033" && x.Carteira == u"101")
        campo("txtCarteira") = QStringLiteral("RCR");
    else
        campo("txtCarteira") = x.Carteira;
    campo("txtEspecieMoeda") = c == u"399" ? QStringLiteral("REAL") : QStringLiteral("R$");
    campo("txtQuantidadeMoeda").clear();
    campo("txtValorMoeda").clear();
    campo("txtValorDocumento") = Valor(t.ValorDocumento());
    f.Memo(QStringLiteral("txtInstrucoes") + s).Lines = x.Instrucoes;
    // A zero or negative amount leaves its box empty rather than printing 0,00. The document value
    // above does not pass through here and is printed even when zero.
    auto positivo = [](const Currency& v) { return v.Raw() > 0 ? Valor(v) : QString(); };
    campo("txtValorDescontoAbatimento") = positivo(t.DescontoAbatimento());
    campo("txtValorCobrado") = positivo(t.ValorCobrado());
    campo("txtValorMoraMultaB") = positivo(t.ValorOutrosCreditos());
    campo("txtValorDescontoAbatimentoB").clear();
    campo("txtValorMoraMulta").clear();
    // This has to stay after the assignments above, which would otherwise fill the boxes again.
    if (naoRegistrada341) {
        campo("txtValorDescontoAbatimento").clear();
        campo("txtValorCobrado").clear();
        campo("txtValorMoraMultaB").clear();
        campo("lblOutrasDeducoes").clear();
        campo("lblOutrosAcrescimos").clear();
    }
}

// Fills plain values only. The band's logo, bank name and payment-place caption are set by
// PreencherBoleto beforehand, and the texts that vary by bank come in as parameters.
void Entrega(TBoleto& f, const TblTitulo& t, const TTextos& x, const QString& ACodigoImpresso,
             const QString& ALocal, const QString& ANomeCedente, const QString& AMoeda) {
    f.Label(QStringLiteral("txtCodigoBancoEntrega")).Caption = ACodigoImpresso;
    f.Label(QStringLiteral("txtLocalPagamentoEntrega")).Caption = ALocal;
    f.Label(QStringLiteral("txtDataVencimentoEntrega")).Caption = Data(t.DataVencimento());
    f.Label(QStringLiteral("txtNomeCedenteEntrega")).Caption = ANomeCedente;
    f.Label(QStringLiteral("txtAgenciaCodigoCedenteEntrega")).Caption = x.AgenciaCodigoCedente;
    f.Label(QStringLiteral("txtNumeroDocumentoEntrega")).Caption = t.NumeroDocumento();
    f.Label(QStringLiteral("txtDataProcessamentoEntrega")).Caption =
        Data(QDateTime::currentDateTime());
    f.Label(QStringLiteral("txtNossoNumeroEntrega")).Caption = x.NossoNumero;
    f.Label(QStringLiteral("txtEspecieMoedaEntrega")).Caption = AMoeda;
    f.Label(QStringLiteral("txtValorDocumentoEntrega")).Caption = Valor(t.ValorDocumento());
    f.Label(QStringLiteral("txtSacadoNomeEntrega")).Caption = t.Sacado().Nome().toUpper();
}

void LinhaDigitavelRecibo(TBoleto& f, const TblTitulo& t, const QString& ALinha) {
    TQRLabel& linha = f.Label(QStringLiteral("txtLinhaDigitavel"));
    TQRLabel& reciboSacado = f.Label(QStringLiteral("lblReciboSacado"));
    TQRLabel& reciboPagador = f.Label(QStringLiteral("lblReciboPagador"));
    TQRBand* recibo = f.FindBand(QStringLiteral("QRSubDetail1"));
    // The typed line and the "Recibo Sacado" label exclude each other: the one not used is
    // disabled and sent behind. When the line is shown, the receipt's title moves to
    // lblReciboPagador. Both branches set all three labels, so switching the option between
    // fillings leaves nothing behind.
    if (t.Cedente().LinhaDigitavelRecibPagador() == u"1") {
        linha.Caption = ALinha;
        linha.Enabled = true;
        recibo->BringToFront(&linha);
        reciboSacado.Enabled = false;
        recibo->SendToBack(&reciboSacado);
        reciboPagador.Enabled = true;
        reciboPagador.Caption = QStringLiteral("Recibo Pagador");
    } else {
        linha.Caption.clear();
        linha.Enabled = false;
        recibo->SendToBack(&linha);
        reciboSacado.Enabled = true;
        recibo->BringToFront(&reciboSacado);
        reciboPagador.Enabled = false;
        reciboPagador.Caption.clear();
    }
}

namespace {

// One grid section: the payer's receipt ("", with the guarantor), the registration section
// ("2") or the compensation section ("3", with the guarantor).
void Secao(TBoleto& f, const TblTitulo& t, const TTextos& x, const QString& ABanda,
           const QString& s) {
    // Must run before the payment-place caption is built, because that caption takes the bank name
    // from the label as this call leaves it: for bank 594 it says "ASA", not the registered name.
    LogoENome(f, t, ABanda, s);
    BlocoPix(f, t, s);
    f.Label(QStringLiteral("lblLocalPagamento") + s).Caption =
        LegendaLocalPagamento(t, f.Label(QStringLiteral("txtNomeBanco") + s).Caption);
    f.Label(QStringLiteral("txtCodigoBanco") + s).Caption = CodigoBancoImpresso(t, false);
    TQRLabel& local = f.Label(QStringLiteral("txtLocalPagamento") + s);
    local.Font.setPointSizeF(CodigoBanco(t) == u"001" ? 7 : 8);
    local.Caption = LocalPagamento(t);
    f.Label(QStringLiteral("txtDataVencimento") + s).Caption = Data(t.DataVencimento());
    f.Label(QStringLiteral("txtNomeCedente") + s).Caption = NomeCedente(t);
    EnderecoCedente(f, t, s);
    f.Label(QStringLiteral("txtAgenciaCodigoCedente") + s).Caption = x.AgenciaCodigoCedente;
    CamposComuns(f, t, x, s);
    Sacado(f, t, s, s != u"2");
    // The field repeats the nosso número except for unregistered titles of bank 399.
    // CriarBoletoPreenchido normally gives those a form of their own, but sends them here when
    // AGeral is set.
    f.Label(QStringLiteral("txtCodigoBaixa") + s).Caption =
        CodigoBanco(t) == u"399" && t.CobrancaRegistrada() == 0 ? QString() : x.NossoNumero;
}

}  // namespace

}  // namespace impressao

using namespace impressao;

// The working texts are settled first, then each band is filled from them, and the barcode comes
// last. A bad nosso número or an overlong bank field therefore raises before the form is touched,
// while a refused CPF or CNPJ raises with the form partly filled, so after an error the form is
// not to be used.
void TblTitulo::PreencherBoleto(TBoleto& ABoleto) {
    TBoleto& f = ABoleto;
    const QString codigo = CodigoBanco(*this);
    TTextos x = TextosPadrao(*this, false);
    FormatarPeloBanco(*this, x);

    // Bank 329 prints the title's own instructions ahead of the generated lines; the other banks
    // print them after. The lines of correspondent 320 close the list in either case.
    if (codigo == u"329") x.Instrucoes << Instrucoes();
    x.Instrucoes << InstrucoesGeradas(*this);
    if (codigo != u"329") x.Instrucoes << Instrucoes();
    if (Correspondente(*this) == u"320") x.Instrucoes << InstrucoesCorrespondente320(*this);

    const QString nomeBanco = Cedente().ContaBancaria().Banco().Nome();
    f.ReportTitle = QStringLiteral(" Cobrança - ") + NumeroDocumento() + QStringLiteral("  ") +
                    nomeBanco + QStringLiteral(" - Sacado: ") + Sacado().Nome();

    // Delivery receipt.
    TQRBand* entrega = f.FindBand(QStringLiteral("QRBandComprovanteEntrega"));
    // A band that will not print is not filled either, so its labels keep what they held. The
    // registration section further down works the same way.
    entrega->Enabled = ImprimeComprovanteEntrega() == aSim;
    if (entrega->Enabled) {
        QString nome = Cedente().Nome().toUpper();
        if (Correspondente(*this) == u"707") nome += QStringLiteral(" / BANCO DAYCOVAL S.A");
        // The order matters here as in Secao: the next statement reads the bank name that this
        // call puts in the label.
        LogoENome(f, *this, entrega->Name(), QStringLiteral("Entrega"));
        f.Label(QStringLiteral("lblLocalPagamentoEntrega")).Caption =
            LegendaLocalPagamento(*this, f.Label(QStringLiteral("txtNomeBancoEntrega")).Caption);
        Entrega(f, *this, x, CodigoBancoImpresso(*this, true), impressao::LocalPagamento(*this),
                nome, codigo == u"399" ? QStringLiteral("REAL") : QStringLiteral("R$"));
    }

    // Payer's receipt, with the typed line at the top right when the beneficiary asks.
    Secao(f, *this, x, QStringLiteral("QRSubDetail1"), QString());
    // One barcode object serves the receipt's typed line, the compensation section's typed line
    // and the bars, so the three cannot disagree.
    auto codigoBarra = CodigoBarra();
    LinhaDigitavelRecibo(f, *this, codigoBarra->LinhaDigitavel());

    TQRBand* registro = f.FindBand(QStringLiteral("QRFichaRegistro"));
    registro->Enabled = ImprimeFichaRegistro() == tSim;
    if (registro->Enabled) Secao(f, *this, x, registro->Name(), QStringLiteral("2"));

    Secao(f, *this, x, QStringLiteral("bandDetalhe"), QStringLiteral("3"));
    f.Label(QStringLiteral("txtLinhaDigitavel3")).Caption = codigoBarra->LinhaDigitavel();
    f.CodigoDeBarras(*codigoBarra);
}

}  // namespace boleto
