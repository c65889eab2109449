/*
 * Checks the 44-digit bar code of a title, the typed line and bars made from it, and the exact
 * text of the errors raised on the way. Titles built by Titulo go through CodigoBarra(), and
 * slices of the result are read with mid: 5 for the due-date factor, 9 for the amount, 19 for the
 * bank's free field. The typed-line and bar tests set a code straight on a TblCobCodBar instead.
 * Bank rules come from a registry keyed by class name that some tests extend, so code 999 must
 * stay unregistered for the unknown-bank cases to hold.
 */
#include <gtest/gtest.h>

#include "boleto/codigo_barra.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "titulos.h"

using namespace boleto;
using boleto::teste::MensagemDe;
using boleto::teste::Titulo;
using orvex::Currency;

namespace {

// The worked example: bank 341, agency 0057, account 12345, portfolio 109, title number
// 12345678, due on 01/03/2025, 100.00.
std::unique_ptr<TblTitulo> Exemplo341() {
    // The due date and the amount are not among these values: they come from Titulo, since a plain
    // TblTitulo starts with a null date and a zero amount.
    return Titulo(
        {{"banco", "341"}, {"A", "0057"}, {"C", "12345"}, {"K", "109"}, {"N", "12345678"}});
}

// Stand-in banks: one whose free field has 26 digits, one that publishes nothing.
class TBancoCampoLongo : public orvex::TPersistent {
public:
    // One digit more than the 25 that fit, so the length is what gets refused.
    QString CampoLivre(TblTitulo&) { return QString(26, QLatin1Char('1')); }
};
class TBancoVazio : public orvex::TPersistent {};
// A bank whose free-field rule is replaced while titles are being worked out.
class TBancoTrocado : public orvex::TPersistent {
public:
    // Both rules return 25 valid digits, so the repeated digit alone tells which one ran.
    QString Uns(TblTitulo&) { return QString(25, QLatin1Char('1')); }
    QString Dois(TblTitulo&) { return QString(25, QLatin1Char('2')); }
};

}  // namespace

TEST(CodigoBarra, WorkedExample) {
    auto t = Exemplo341();
    auto cb = t->CodigoBarra();
    // Reads as 341, currency 9, check digit 3, factor 1007, amount 0000010000, then the free field
    // 109 12345678 0 0057 12345 7 000. The factor is 10007 days since 07/10/1997 less 9000, as the
    // count went back to 1000 on 22/02/2025.
    EXPECT_EQ(cb->Codigo(), "34193100700000100001091234567800057123457000");
    // The free field is split 5, 10 and 10 over the first three groups, each closed by its own
    // modulus 10 digit (3, 6 and 1). The code's check digit 3 stands alone, followed by factor and
    // amount.
    EXPECT_EQ(cb->LinhaDigitavel(), "34191.09123 34567.800056 71234.570001 3 10070000010000");
    EXPECT_EQ(cb->LinhaDigitavel().size(), 54);
    EXPECT_TRUE(t->ChaveASBACE().isEmpty());
}

TEST(CodigoBarra, AmountInWholeCentsAndBoundsOfTheFields) {
    auto t = Exemplo341();
    t->SetValorDocumento(Currency::Parse("1234.56"));
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(9, 10), "0000123456");
    t->SetValorDocumento(Currency::Parse("100.005"));  // half a cent goes up
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(9, 10), "0000010001");
    t->SetValorDocumento(Currency::Parse("99999999.99"));  // the largest amount that fits
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(9, 10), "9999999999");
    t->SetValorDocumento(Currency::Parse("0"));
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(9, 10), "0000000000");

    t->SetValorDocumento(Currency::Parse("100"));
    // The two ends of the accepted period: day 0 gives 0000, and 13/10/2049 is day 18999, which
    // less 9000 is 9999, the last four-digit factor.
    t->SetDataVencimento(QDateTime(QDate(1997, 10, 7), QTime(0, 0)));
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(5, 4), "0000");
    t->SetDataVencimento(QDateTime(QDate(2049, 10, 13), QTime(0, 0)));
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(5, 4), "9999");
}

TEST(CodigoBarra, RefusesWhatWouldNotFitInFortyFourDigits) {
    auto t = Exemplo341();
    // This is 10000000000 cents, eleven digits for a field of ten.
    t->SetValorDocumento(Currency::Parse("100000000.00"));
    EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }),
              "O valor do documento 100000000,00 excede o máximo de 99.999.999,99 do código de "
              "barras");
    t->SetValorDocumento(Currency::Parse("-1"));
    EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }),
              "O valor do documento -1,00 é negativo e não pode ir no código de barras");

    t->SetValorDocumento(Currency::Parse("100"));
    const QString fora =
        "A data de vencimento %s está fora do período do fator de vencimento do código de barras "
        "(07/10/1997 a 13/10/2049)";
    t->SetDataVencimento(QDateTime(QDate(2049, 10, 14), QTime(0, 0)));  // factor 10000
    EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }), Formatar(fora, "14/10/2049"));
    t->SetDataVencimento(QDateTime(QDate(1997, 10, 6), QTime(0, 0)));  // factor -1
    EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }), Formatar(fora, "06/10/1997"));
    // A missing date has its own message, distinct from a date outside the period.
    t->SetDataVencimento(QDateTime());
    EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }),
              "A data de vencimento do título não foi informada");

    // A non-digit reaching the code: the conversion error, never a code.
    t->SetDataVencimento(QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    // The valid date set just before matters: with the null one, the missing date would be
    // reported instead of the letter.
    t->SetCarteira("1A9");
    EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }), "'A' is not a valid integer value");
    auto t653 = Titulo({{"banco", "653"}, {"N", "12345678"}});
    t653->Cedente().SetCodigoEmpresaBanco("ABC");
    EXPECT_EQ(MensagemDe([&] { t653->CodigoBarra(); }), "'A' is not a valid integer value");
}

TEST(CodigoBarra, UnknownBanksAreNamedInTheMessage) {
    struct Caso {
        const char* banco;
        const char* mensagem;
    } casos[] = {
        {"999", "Os boletos para o banco 999 não estão disponíveis"},
        {"229", "Os boletos para o banco 237 não estão disponíveis"},
        {"", "Os boletos para o banco 000 não estão disponíveis"},
        {"ABC", "Os boletos para o banco ABC não estão disponíveis"},
    };
    for (const auto& c : casos) {
        auto t = Titulo({{"banco", c.banco}, {"N", "1"}});
        EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }), c.mensagem);
    }
}

TEST(CodigoBarra, TypedLineNeedsFortyFourDigits) {
    TblCobCodBar cb;
    cb.SetCodigo("3419310070000010000109123456780005712345700");  // 43 digits
    EXPECT_EQ(
        MensagemDe([&] { cb.LinhaDigitavel(); }),
        "O código de barras deve ter 44 dígitos: 3419310070000010000109123456780005712345700");
    // 44 characters this time, so the length is right and the letter is what fails.
    cb.SetCodigo("3419310070000010000109123456780005712345700X");
    EXPECT_EQ(MensagemDe([&] { cb.LinhaDigitavel(); }), "'X' is not a valid integer value");
}

TEST(CodigoBarra, InterleavedTwoOfFivePattern) {
    struct Caso {
        const char* codigo;
        const char* padrao;
    } casos[] = {
        {"", "0000100"},
        {"12", "00001001000011100"},
        {"1", "00000100101001100"},  // an odd count gets a leading 0
        {"90",
         "0000"
         "0010011100"
         "100"},
        {"1A", "Erro"},
    };
    for (const auto& c : casos) {
        TblCobCodBar cb;
        cb.SetCodigo(c.codigo);
        EXPECT_EQ(cb.GerarPadraoBarras(), c.padrao) << c.codigo;
    }
}

TEST(CodigoBarra, BarImageGeometry) {
    TblCobCodBar cb;
    cb.SetCodigo("12");  // 12 narrow and 5 wide elements
    QImage curta = cb.Imagem();
    EXPECT_EQ(curta.width(), 27);
    EXPECT_EQ(curta.height(), 50);
    // 0000 1001000011 100: black and white alternate, wide elements 3 pixels.
    const char* esperado =
        "BWBW"
        "BBBWBWWWBWBWBBBWWW"
        "BBBWB";
    // Fatal on purpose: the loop below indexes esperado by pixel column.
    ASSERT_EQ(int(strlen(esperado)), curta.width());
    for (int x = 0; x < curta.width(); ++x)
        for (int y : {0, 25, 49})
            EXPECT_EQ(curta.pixelColor(x, y) == Qt::black ? 'B' : 'W', esperado[x]) << x;

    auto t = Exemplo341();
    QImage imagem = t->CodigoBarra()->Imagem();
    // 4 start, 22 pairs of 10 and 3 stop characters make 227. Two of each digit's five elements
    // are wide, so 89 wide and 138 narrow give 89 * 3 + 138 = 405.
    EXPECT_EQ(imagem.width(), 405);  // 227 pattern characters
    EXPECT_EQ(imagem.height(), 50);

    cb.SetCodigo("12X4");
    QImage erro = cb.Imagem();
    EXPECT_EQ(erro.height(), 50);
    EXPECT_GT(erro.width(), 0);  // wide enough to show the word
}

TEST(CodigoBarra, BankClassWithoutTheMethodOrWithAWrongFreeField) {
    InicializaUnidades();
    orvex::registry::RegisterClass<TBancoCampoLongo>("TblBanco998")
        .Publish("GetCampoLivreCodigoBarra", &TBancoCampoLongo::CampoLivre);
    orvex::registry::RegisterClass<TBancoVazio>("TblBanco997");

    auto longo = Titulo({{"banco", "998"}, {"N", "1"}});
    EXPECT_EQ(MensagemDe([&] { longo->CodigoBarra(); }),
              "O campo livre do banco 998 tem 26 posições; o código de barras exige 25");

    // The class is found but publishes nothing, so each message names the missing operation
    // instead of calling the bank unknown.
    auto vazio = Titulo({{"banco", "997"}, {"N", "1"}});
    EXPECT_EQ(MensagemDe([&] { vazio->CodigoBarra(); }),
              "A geração de código de barras para títulos do banco 997 não está disponível");
    EXPECT_EQ(MensagemDe([&] { vazio->DigitoNossoNumero(); }),
              "O cálculo do dígito do nosso número para o banco 997 não está disponível");
    EXPECT_EQ(MensagemDe([&] { vazio->Cedente().ContaBancaria().Banco().Nome(); }),
              "O nome do banco 997 não está disponível");
}

TEST(CodigoBarra, ARuleReplacedInTheRegistryIsTheOneUsedNext) {
    InicializaUnidades();
    orvex::registry::RegisterClass<TBancoTrocado>("TblBanco996")
        .Publish("GetCampoLivreCodigoBarra", &TBancoTrocado::Uns);
    auto t = Titulo({{"banco", "996"}, {"N", "1"}});
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(19), QString(25, QLatin1Char('1')));
    // Asked twice so that a repeated lookup is covered before the rule changes.
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(19), QString(25, QLatin1Char('1')));

    orvex::registry::RegisterClass<TBancoTrocado>("TblBanco996")
        .Publish("GetCampoLivreCodigoBarra", &TBancoTrocado::Dois);
    // The same title object is used again, so neither it nor the lookup may hold on to the earlier
    // rule.
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(19), QString(25, QLatin1Char('2')));

    // Titles of other banks in between keep their own rules.
    auto itau = Exemplo341();
    EXPECT_EQ(itau->CodigoBarra()->Codigo(), "34193100700000100001091234567800057123457000");
    EXPECT_EQ(t->CodigoBarra()->Codigo().mid(19), QString(25, QLatin1Char('2')));
}
