#pragma once
// What the fillings of the boleto forms share: the working texts of one filling and the rules
// that fill a band's bank header, beneficiary, common fields, payer and PIX block. Used by
// boleto_preencher.cpp (TBoleto) and boleto_variantes.cpp (the variant forms).

#include <QString>
#include <QStringList>

#include "boleto/boleto_form.h"
#include "boleto/cobranca.h"

namespace boleto::impressao {

// The working texts of one filling.
struct TTextos {
    QString AgenciaCodigoCedente;
    QString NossoNumero;
    QString Carteira;
    QString EspecieDocumento;
    QString UsoBanco;
    QString CIP;
    QStringList Instrucoes;
};

// "dd/mm/yyyy"; "#,##0.00" and "R$ #,##0.00" with the Brazilian separators.
QString Data(const QDateTime& AData);
QString Valor(const Currency& AValor);
QString ValorReais(const Currency& AValor);
bool DataZero(const QDateTime& AData);

QString CodigoBanco(const TblTitulo& ATitulo);
QString Correspondente(const TblTitulo& ATitulo);

// Raises "Nosso Número em branco ou Inválido (...)!" for a blank or zero nosso número, and the
// number-conversion error for one that is not a number.
void VerificarNossoNumero(const QString& ANossoNumero);

// The default working texts (with the nosso-número check), then the bank's FormatarBoleto when
// the bank has one.
TTextos TextosPadrao(TblTitulo& ATitulo, bool AAgenciaSempre);
void FormatarPeloBanco(TblTitulo& ATitulo, TTextos& ATextos);

// The generated lines ("Protestar em", "Conceder abatimento", ...), when the title asks.
QStringList InstrucoesGeradas(const TblTitulo& ATitulo);
// The three lines of correspondent 320.
QStringList InstrucoesCorrespondente320(const TblTitulo& ATitulo);

// The printed bank code "CCC-D": the fixed text of the banks that publish one, else the code
// and its check digit.
QString CodigoBancoImpresso(const TblTitulo& ATitulo, bool AEntrega);

// The beneficiary's name, upper-cased, with the suffix of correspondents 707 and 637.
QString NomeCedente(const TblTitulo& ATitulo);

// The beneficiary's address line, moving the name beside or under its caption.
void EnderecoCedente(TBoleto& AForm, const TblTitulo& ATitulo, const QString& ASufixo,
                     bool ASempreVazio = false);

// The payer's name, document and address lines; the guarantor's too when AAvalista.
void Sacado(TBoleto& AForm, const TblTitulo& ATitulo, const QString& ASufixo, bool AAvalista);
// A number longer than its mask's places loses its leading zeros; one that would lose a digit
// raises ECampoLongo (named after the title's property).
QString CPFCGC(const TblTitulo& ATitulo, TTipoInscricao ATipo, const QString& ANumero);
// Raises what CPFCGC raises for the payer's and the guarantor's documents as the boleto shows
// them.
void ConferirDocumentos(const TblTitulo& ATitulo);

// The PIX QR of a section, or a full-width instruction block without one.
void BlocoPix(TBoleto& AForm, const TblTitulo& ATitulo, const QString& ASufixo);

// The logo of the title's bank and the bank-name text of a band.
void LogoENome(TBoleto& AForm, const TblTitulo& ATitulo, const QString& ABanda,
               const QString& ASufixo);
// The payment-place caption of a band, by bank and correspondent.
QString LegendaLocalPagamento(const TblTitulo& ATitulo, const QString& ANomeBanco);
// The payment place, upper-cased but for bank 409.
QString LocalPagamento(const TblTitulo& ATitulo);
// The fields every grid section shares: responsibility caption, dates, document, CIP, species,
// acceptance, nosso número, wallet, currency, amounts and instruction lines.
void CamposComuns(TBoleto& AForm, const TblTitulo& ATitulo, const TTextos& ATextos,
                  const QString& ASufixo);
// The delivery receipt's values.
void Entrega(TBoleto& AForm, const TblTitulo& ATitulo, const TTextos& ATextos,
             const QString& ACodigoImpresso, const QString& ALocal, const QString& ANomeCedente,
             const QString& AMoeda);
// The typed line at the top right of the payer's receipt, when the beneficiary asks for it.
void LinhaDigitavelRecibo(TBoleto& AForm, const TblTitulo& ATitulo, const QString& ALinha);

// The QR symbol of a BR Code as the boleto prints it.
QImage SimboloQrCode(const QString& ATexto);

}  // namespace boleto::impressao
