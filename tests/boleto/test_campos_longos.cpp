// Numbers longer than some place of their bank: each place keeps what its rule cuts, and a
// number is refused only when no place of its bank holds it, naming the widest; the zeros a
// number is padded with on the left go, and the boleto is the one the number without them gives.

#include <gtest/gtest.h>

#include <QHash>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "boleto/boleto_preencher.h"
#include "boleto/codigo_barra.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/larguras.h"
#include "boleto/rotinas.h"
#include "boleto_teste.h"
#include "titulos.h"

namespace boleto::teste {
namespace {

QString Recusa(const char* ACampo, const QString& AValor, int ALargura) {
    return QStringLiteral("%1 \"%2\" não cabe em %3 posições sem perder dígitos")
        .arg(QLatin1String(ACampo), AValor)
        .arg(ALargura);
}

const QString kQuarenta = QStringLiteral("1234567890123456789012345678901234567890");
const QString kVinte = QStringLiteral("12345678901234567890");

struct Familia {
    const char* nome;
    const char* linhas;  // a title of the bank that prints
    const char* nossoNumero;
    int larguraNossoNumero;  // the widest place of the bank for NossoNumero
    int larguraCarteira;     // for Carteira; 0: the bank prints it as given
};

const Familia kFamilias[] = {
    {"341",
     "Cedente.ContaBancaria.Banco.Codigo=341\nCedente.ContaBancaria.CodigoAgencia=0057\n"
     "Cedente.ContaBancaria.NumeroConta=12345\nCarteira=109\nCedente.CodigoCedente=12345\n"
     "Cedente.DigitoCodigoCedente=7",
     "12345678", 8, 3},
    {"001 convênio de 7",
     "Cedente.ContaBancaria.Banco.Codigo=001\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.CodigoConvenio=1234567\n"
     "Cedente.CodigoCedente=87654321\nCarteira=17",
     "123", 17, 2},
    {"001 convênio de 6",
     "Cedente.ContaBancaria.Banco.Codigo=001\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.CodigoConvenio=123456\n"
     "Cedente.CodigoCedente=87654321\nCarteira=17",
     "123", 11, 2},
    {"033",
     "Cedente.ContaBancaria.Banco.Codigo=033\nCedente.ContaBancaria.CodigoAgencia=4321\n"
     "Cedente.CodigoCedente=1234567\nCarteira=101",
     "12345678", 12, 3},
    {"104",
     "Cedente.ContaBancaria.Banco.Codigo=104\nCedente.ContaBancaria.CodigoAgencia=0123\n"
     "Carteira=1\nCedente.CodigoCedente=123456\nCedente.DigitoCodigoCedente=7",
     "14000000000012346", 17, 2},
    {"237",
     "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
     "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\n"
     "Cedente.DigitoCodigoCedente=4\nCarteira=09",
     "12345678901", 11, 2},
    {"237 regra padrão",
     "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
     "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\n"
     "Cedente.DigitoCodigoCedente=4\nCarteira=9\n"
     "Cedente.ContaBancaria.NossoNumeroRegraPadrao=1",
     "12345678901", 11, 3},
    {"237 correspondente 422",
     "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
     "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\n"
     "Cedente.DigitoCodigoCedente=4\nCarteira=09\nCedente.ContaBancaria.BancoCorrespondente=422",
     "45678901", 8, 2},
    {"756",
     "Cedente.ContaBancaria.Banco.Codigo=756\nCedente.ContaBancaria.CodigoAgencia=3069\n"
     "Cedente.CodigoCedente=000123\nCedente.DigitoCodigoCedente=4\nCarteira=1\nParcela=1",
     "1234567", 7, 2},
    {"748",
     "Cedente.ContaBancaria.Banco.Codigo=748\nCedente.ContaBancaria.CodigoAgencia=0710\n"
     "Cedente.ContaBancaria.PostoAgencia=05\nCarteira=1\nCedente.CodigoCedente=12345",
     "24123456", 8, 3},
    {"399",
     "Cedente.ContaBancaria.Banco.Codigo=399\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.NumeroConta=12345\nCedente.ContaBancaria.DigitoConta=67",
     "1234567890", 10, 0},
    {"021",
     "Cedente.ContaBancaria.Banco.Codigo=021\nCedente.ContaBancaria.CodigoAgencia=0102\n"
     "Cedente.ContaBancaria.NumeroConta=1234567\nCedente.ContaBancaria.DigitoConta=8\n"
     "Cedente.CodigoCedente=12345678901\nCedente.DigitoCodigoCedente=2\nCarteira=11",
     "12345678", 8, 2},
    {"094",
     "Cedente.ContaBancaria.Banco.Codigo=094\nCedente.ContaBancaria.CodigoAgencia=0001\n"
     "Cedente.CodigoCedente=1234567\nCarteira=09",
     "1234567890", 10, 2},
};

std::unique_ptr<TblTitulo> TituloDaFamilia(const Familia& AFamilia, const QString& AMais) {
    return TituloDe("comum.titulo", QString::fromUtf8(AFamilia.linhas) + "\nNossoNumero=" +
                                        QLatin1String(AFamilia.nossoNumero) + "\n" + AMais);
}

// What the boleto shows of a title and carries in its barcode.
struct Impresso {
    QString codigo, linha, nossoNumero, carteira;
    bool operator==(const Impresso&) const = default;
};

Impresso Imprimir(TblTitulo& ATitulo) {
    auto f = CriarBoletoPreenchido(ATitulo);
    return {f->CodigoBarras, Texto(*f, "txtLinhaDigitavel3"), Texto(*f, "txtNossoNumero3"),
            Texto(*f, "txtCarteira3")};
}

// Each bank family: a title number or portfolio with one digit more than the bank's widest
// place is refused, naming it and that place; padded with zeros it gives the boleto it gives
// without them. Itaú's nine-digit number would otherwise print as 109/23456789-7 and its barcode
// carry 23456789.
TEST(CamposLongos, CadaFamiliaRecusaSoOQuePassaDoMaiorLugarDoBanco) {
    for (const Familia& c : kFamilias) {
        SCOPED_TRACE(c.nome);
        auto base = TituloDaFamilia(c, QString());
        const Impresso certo = Imprimir(*base);
        ASSERT_EQ(certo.codigo.size(), 44);

        const QString umAMais =
            "1" + QString::fromLatin1(c.nossoNumero).rightJustified(c.larguraNossoNumero, u'0');
        for (const QString& n : {kQuarenta, umAMais}) {
            auto t = TituloDaFamilia(c, "NossoNumero=" + n);
            EXPECT_EQ(MensagemDe([&] { CriarBoletoPreenchido(*t); }),
                      Recusa("NossoNumero", n, c.larguraNossoNumero));
            EXPECT_EQ(MensagemDe([&] { t->CodigoBarra(); }),
                      Recusa("NossoNumero", n, c.larguraNossoNumero));
        }
        auto zeros =
            TituloDaFamilia(c, "NossoNumero=" + QString(40 - int(qstrlen(c.nossoNumero)), u'0') +
                                   QLatin1String(c.nossoNumero));
        EXPECT_EQ(Imprimir(*zeros), certo);

        auto carteira = TituloDaFamilia(c, "Carteira=" + kVinte);
        if (c.larguraCarteira == 0) {
            EXPECT_EQ(Imprimir(*carteira).carteira, kVinte);
            continue;
        }
        EXPECT_EQ(MensagemDe([&] { CriarBoletoPreenchido(*carteira); }),
                  Recusa("Carteira", kVinte, c.larguraCarteira));
        // Padded, the portfolio prints as its last places do: where a place keeps the first
        // characters (bank 104's "1 "), the padding goes before it cuts.
        const QString carteiraZeros = "000000" + base->Carteira();
        auto comZeros = TituloDaFamilia(c, "Carteira=" + carteiraZeros);
        auto cortada = TituloDaFamilia(c, "Carteira=" + carteiraZeros.right(c.larguraCarteira));
        EXPECT_EQ(Imprimir(*comZeros), Imprimir(*cortada));
    }
}

// The places of a bank that are narrower than its widest keep the cut the bank's rule makes,
// and the title prints: what each case's bank shows of the number and carries in its barcode's
// free field. One digit more than the widest place is refused.
TEST(CamposLongos, OsLugaresMaisEstreitosCortamComoORegraDoBanco) {
    struct Caso {
        const char* nome;
        const char* linhas;
        const char* rotulo;  // a label of the boleto, or "livre" for the barcode's free field
        QString esperado;    // the label's text, or a text the free field holds
        const char* campo;   // the refused property with one digit more...
        const char* maisUm;  // ...this value...
        int largura;         // ...and the widest place the message names
    };
    const Caso casos[] = {
        // 17 digits on the boleto and in the free field (positions 3-5, 1, 6-8, 2, 9-17).
        {"104 dezessete", "Codigo=104\nCedente.CodigoCedente=123456\nNossoNumero=14000000000012346",
         "txtNossoNumero3", "14000000000012346-9", "NossoNumero", "123456789012345678", 17},
        // Eleven digits for the check digit and the free field, ten on the boleto.
        {"745 onze", "Codigo=745\nCedente.CodigoConvenio=123456\nNossoNumero=12345678901",
         "txtNossoNumero3", "2345678901-0", "NossoNumero", "123456789012", 11},
        {"745 onze no código", "Codigo=745\nCedente.CodigoConvenio=123456\nNossoNumero=12345678901",
         "livre", "12345678901", nullptr, nullptr, 0},
        // The agency: four places for the check digit, three in the free field.
        {"453 agência", "Codigo=453\nCedente.ContaBancaria.CodigoAgencia=1234\nNossoNumero=1234567",
         "livre", "0234", "Cedente.ContaBancaria.CodigoAgencia", "12345", 4},
        // Thirteen digits in the free field, seven on the boleto, fifteen for the digit.
        {"356 treze", "Codigo=356\nNossoNumero=1234567890123", "txtNossoNumero3", "7890123",
         "NossoNumero", "1234567890123456", 15},
        {"275 quinze", "Codigo=275\nNossoNumero=123456789012345", "livre", "3456789012345",
         "NossoNumero", "1234567890123456", 15},
        // Nine places on the boleto for a code longer than seven, seven in the free field.
        {"033 código de 9", "Codigo=033\nCedente.CodigoCedente=123456789",
         "txtAgenciaCodigoCedente3", "0057/123456789", "Cedente.CodigoCedente", "1234567890", 9},
        // Five places for the agency on the boleto, four for the digit and the free field.
        {"212 agência de 5", "Codigo=212\nCedente.ContaBancaria.CodigoAgencia=12345",
         "txtAgenciaCodigoCedente3", "12345/00123456", "Cedente.ContaBancaria.CodigoAgencia",
         "123456", 5},
        {"246 agência de 5", "Codigo=246\nCedente.ContaBancaria.CodigoAgencia=12345", "livre",
         "2345", "Cedente.ContaBancaria.CodigoAgencia", "123456", 5},
        // Three places for the portfolio on the boleto, two in the free field.
        {"329 carteira de 3", "Codigo=329\nCarteira=123", "txtCarteira3", "123", "Carteira", "1234",
         3},
        {"336 carteira de 3", "Codigo=336\nCarteira=123", "txtCarteira3", "123", "Carteira", "1234",
         3},
        // Eleven on the boleto (N11), ten for the digit and in the free field.
        {"594 onze", "Codigo=594\nNossoNumero=12345678901", "txtNossoNumero3", "12345678901-",
         "NossoNumero", "123456789012", 11},
        // Two places for the portfolio in the free field, one on the boleto.
        {"756 carteira de 2", "Codigo=756\nCarteira=12\nNossoNumero=1234567", "txtCarteira3", "2",
         "Carteira", "123", 2},
        // Nine for the digit, six without its zeros elsewhere.
        {"756 código de 9", "Codigo=756\nCedente.CodigoCedente=123456789\nNossoNumero=1234567",
         "txtAgenciaCodigoCedente3", "0057/4567890", "Cedente.CodigoCedente", "1234567890", 9},
        {"748 carteira de 3", "Codigo=748\nCedente.CodigoCedente=12345\nCarteira=123",
         "txtCarteira3", "123", "Carteira", "1234", 3},
        // Unregistered: the free field takes the number without its last three digits, the
        // boleto shows it as it is.
        {"399 sem registro", "Codigo=399\nCobrancaRegistrada=0\nNossoNumero=12345678901234567890",
         "livre", "5678901234567", nullptr, nullptr, 0},
        // Twelve in the free field (B7+ on the boleto shows a longer code whole).
        {"094 código de 12", "Codigo=094\nCedente.CodigoCedente=123456789012",
         "txtAgenciaCodigoCedente3", "0057-1/123456789012-0", "Cedente.CodigoCedente",
         "1234567890123", 12},
        // B7+ alone shows any code whole.
        {"274 código de 8", "Codigo=274\nCedente.CodigoCedente=12345678",
         "txtAgenciaCodigoCedente3", "0057-1/12345678-0", nullptr, nullptr, 0},
        // Every place of these has the same width.
        {"341", "Codigo=341\nCedente.CodigoCedente=12345", "txtNossoNumero3", "009/12345678-",
         "NossoNumero", "123456789", 8},
        {"341 agência", "Codigo=341\nCedente.CodigoCedente=12345", "livre", "0057",
         "Cedente.ContaBancaria.CodigoAgencia", "12345", 4},
        {"001 agência", "Codigo=001\nCedente.CodigoConvenio=123456", "livre", "0057",
         "Cedente.ContaBancaria.CodigoAgencia", "12345", 4},
        {"347 carteira", "Codigo=347", "txtCarteira3", "09", "Carteira", "123", 2},
        {"237 agência do correspondente 320",
         "Codigo=237\nCedente.ContaBancaria.BancoCorrespondente=320\n"
         "Cedente.ContaBancaria.CodigoAgenciaCorrespondente=12",
         "txtCarteira3", "09", "Cedente.ContaBancaria.CodigoAgenciaCorrespondente", "123", 2},
    };
    const QString base = QStringLiteral(
        "Cedente.ContaBancaria.CodigoAgencia=0057\nCedente.ContaBancaria.DigitoAgencia=1\n"
        "Cedente.ContaBancaria.NumeroConta=12345\nCedente.ContaBancaria.DigitoConta=6\n"
        "Cedente.CodigoCedente=123456\nCedente.DigitoCodigoCedente=0\nCarteira=09\n"
        "NossoNumero=12345678\nCedente.ContaBancaria.PostoAgencia=05\n"
        "Cedente.ContaBancaria.TipoContrato=12\nCedente.ContaBancaria.NumeroContrato=3456789\n"
        "Cedente.ContaBancaria.DigitoContrato=0\nDataJuliana=1234\n");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString linhas = base + "Cedente.ContaBancaria.Banco." + QString::fromUtf8(c.linhas);
        auto t = TituloDe("comum.titulo", linhas);
        QString obtido;
        const QString erro = MensagemDe([&] {
            auto f = CriarBoletoPreenchido(*t);
            obtido = QLatin1String(c.rotulo) == QLatin1String("livre")
                         ? f->CodigoBarras.mid(19)
                         : Texto(*f, QLatin1String(c.rotulo));
        });
        ASSERT_EQ(erro.toStdString(), "(no error)");
        if (QLatin1String(c.rotulo) == QLatin1String("livre"))
            EXPECT_TRUE(obtido.contains(c.esperado)) << obtido.toStdString();
        else
            EXPECT_TRUE(obtido.startsWith(c.esperado)) << obtido.toStdString();
        if (!c.campo) continue;
        auto longo = TituloDe(
            "comum.titulo", linhas + "\n" + QLatin1String(c.campo) + "=" + QLatin1String(c.maisUm));
        EXPECT_EQ(MensagemDe([&] { CriarBoletoPreenchido(*longo); }),
                  Recusa(c.campo, QLatin1String(c.maisUm), c.largura));
    }
}

// The payer's document and postal code are typed with their punctuation: the boleto takes their
// digits and prints them with its masks. A CPF or CNPJ with more digits than its mask, or a CEP
// with more than eight, is refused (the CEP by the line that sets it); one padded with zeros
// prints without them. The guarantor's number goes under the CNPJ mask.
TEST(CamposLongos, DocumentoECepDoPagador) {
    const QString itau = QString::fromUtf8(kFamilias[0].linhas) + "\nNossoNumero=12345678\n";
    const QString linhaDoCaso = QStringLiteral("caso, linha %1: ").arg(itau.count(u'\n') + 1);
    struct Caso {
        const char* linhas;
        QString erro;  // empty: printed, with these texts
        const char* cpf;
        const char* cep;
    };
    const Caso casos[] = {
        {"Sacado.NumeroCPFCGC=123456789012345",
         Recusa("Sacado.NumeroCPFCGC", "123456789012345", 11), nullptr, nullptr},
        {"Sacado.NumeroCPFCGC=123.456.789-012",
         Recusa("Sacado.NumeroCPFCGC", "123.456.789-012", 11), nullptr, nullptr},
        {"Sacado.TipoInscricao=tiPessoaJuridica\nSacado.NumeroCPFCGC=1234567800019512",
         Recusa("Sacado.NumeroCPFCGC", "1234567800019512", 14), nullptr, nullptr},
        {"SacadoAvalista.Nome=Avalista\nSacadoAvalista.NumeroCPFCGC=123456789012345",
         Recusa("SacadoAvalista.NumeroCPFCGC", "123456789012345", 14), nullptr, nullptr},
        {"Sacado.NumeroCPFCGC=0000012345678909", QString(), "CPF: 123.456.789-09", "13010-050"},
        {"Sacado.NumeroCPFCGC=123.456.789-09", QString(), "CPF: 123.456.789-09", "13010-050"},
        {"Sacado.TipoInscricao=tiPessoaJuridica\nSacado.NumeroCPFCGC=012345678000195", QString(),
         "CNPJ: 12.345.678/0001-95", "13010-050"},
        {"Sacado.TipoInscricao=tiPessoaJuridica\nSacado.NumeroCPFCGC=12.345.678/0001-95", QString(),
         "CNPJ: 12.345.678/0001-95", "13010-050"},
        {"Sacado.Endereco.CEP=13010-050", QString(), "CPF: 123.456.789-09", "13010-050"},
        {"Sacado.Endereco.CEP=01310-100", QString(), "CPF: 123.456.789-09", "01310-100"},
        {"Sacado.Endereco.CEP=123456789012",
         linhaDoCaso + Recusa("Sacado.Endereco.CEP", "123456789012", 8), nullptr, nullptr},
        {"Sacado.Endereco.CEP=13010-0501",
         linhaDoCaso + Recusa("Sacado.Endereco.CEP", "13010-0501", 8), nullptr, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas);
        const QString erro = MensagemDe([&] {
            auto t = TituloDe("comum.titulo", itau + QString::fromUtf8(c.linhas));
            auto f = CriarBoletoPreenchido(*t);
            EXPECT_EQ(Texto(*f, "txtSacadoCPFCGC3"), QLatin1String(c.cpf));
            EXPECT_TRUE(Texto(*f, "txtSacadoCEPBairroCidadeEstado3").startsWith(c.cep));
        });
        EXPECT_EQ(erro, c.erro.isEmpty() ? QStringLiteral("(no error)") : c.erro);
    }
}

// ---------------------------------------------------------------------------------------------
// Each bank's table of widest places against the places its code gives the numbers.

// Every place a field was cut to while measuring.
class TMedidorTeste : public TMedidorCampos {
public:
    struct Lugar {
        const QString* De;
        int Largura;
        bool Esquerda;
    };
    void Medir(const QString* ADe, int ALargura, bool AEsquerda) override {
        const std::lock_guard<std::mutex> trava(fTrava);
        fLugares.push_back({ADe, ALargura, AEsquerda});
    }
    std::vector<Lugar> Lugares() {
        const std::lock_guard<std::mutex> trava(fTrava);
        return fLugares;
    }

private:
    std::mutex fTrava;
    std::vector<Lugar> fLugares;
};

struct CampoDaTabela {
    const char* caminho;
    TLargura TLarguras::*largura;
};

const CampoDaTabela kCamposDaTabela[] = {
    {"Cedente.ContaBancaria.CodigoAgencia", &TLarguras::A},
    {"Cedente.ContaBancaria.DigitoAgencia", &TLarguras::a},
    {"Cedente.ContaBancaria.NumeroConta", &TLarguras::C},
    {"Cedente.ContaBancaria.DigitoConta", &TLarguras::c},
    {"Cedente.CodigoCedente", &TLarguras::B},
    {"Cedente.DigitoCodigoCedente", &TLarguras::b},
    {"Cedente.CodigoConvenio", &TLarguras::V},
    {"Carteira", &TLarguras::K},
    {"NossoNumero", &TLarguras::N},
    {"Cedente.ContaBancaria.UsoBanco", &TLarguras::U},
    {"Cedente.ContaBancaria.PostoAgencia", &TLarguras::PostoAgencia},
    {"Cedente.ContaBancaria.TipoConta", &TLarguras::TipoConta},
    {"Cedente.ContaBancaria.TipoContrato", &TLarguras::TipoContrato},
    {"Cedente.ContaBancaria.NumeroContrato", &TLarguras::NumeroContrato},
    {"Cedente.ContaBancaria.DigitoContrato", &TLarguras::DigitoContrato},
    {"Cedente.CodigoEmpresaBanco", &TLarguras::CodigoEmpresaBanco},
    {"Cedente.ContaBancaria.CodigoAgenciaCorrespondente", &TLarguras::CodigoAgenciaCorrespondente},
    {"Parcela", &TLarguras::Parcela},
    {"DataJuliana", &TLarguras::DataJuliana},
    {"SeuNumero", &TLarguras::SeuNumero},
};

// The settings that change a bank's places.
QStringList Variantes(const QString& ABanco) {
    static const QHash<QString, QStringList> variantes = {
        {"001", {"", "Cedente.CodigoConvenio=123456"}},
        {"033", {"", "NossoNumero=1234567\nCedente.CodigoCedente=1234567"}},
        {"104", {"", "Cedente.Cedente7posicoes=1"}},
        {"208",
         {"", "Cedente.ContaBancaria.BancoCorrespondente=320",
          "Cedente.ContaBancaria.BancoCorrespondente=422",
          "Cedente.ContaBancaria.BancoCorrespondente=229"}},
        {"237",
         {"", "Cedente.ContaBancaria.NossoNumeroRegraPadrao=1",
          "Cedente.ContaBancaria.BancoCorrespondente=320",
          "Cedente.ContaBancaria.BancoCorrespondente=422",
          "Cedente.ContaBancaria.BancoCorrespondente=229",
          "Cedente.ContaBancaria.BancoCorrespondente=707"}},
        {"336", {"", "TipoImpressaoBoleto=1"}},
        {"399",
         {"", "CobrancaRegistrada=0", "CobrancaRegistrada=2",
          "Cedente.ContaBancaria.BancoCorrespondente=637"}},
        {"748", {"", "Cedente.CodigoCedente=0"}},
        {"756", {"", "Cedente.ContaBancaria.ImprimirDigitoBoleto=1"}},
    };
    return variantes.value(ABanco, {""});
}

const QString kBase = QStringLiteral(
    "Cedente.ContaBancaria.CodigoAgencia=0057\nCedente.ContaBancaria.DigitoAgencia=1\n"
    "Cedente.ContaBancaria.NumeroConta=12345\nCedente.ContaBancaria.DigitoConta=6\n"
    "Cedente.CodigoCedente=123456\nCedente.DigitoCodigoCedente=0\n"
    "Cedente.CodigoConvenio=1234567\nCarteira=09\nNossoNumero=12345678\n"
    "Cedente.ContaBancaria.UsoBanco=USO\nCedente.ContaBancaria.PostoAgencia=05\n"
    "Cedente.ContaBancaria.TipoConta=01\nCedente.ContaBancaria.TipoContrato=12\n"
    "Cedente.ContaBancaria.NumeroContrato=3456789\nCedente.ContaBancaria.DigitoContrato=0\n"
    "Cedente.CodigoEmpresaBanco=123\nParcela=1\nDataJuliana=1234\nSeuNumero=1001\n");

// Thirty digits: longer than any place, so that every place a bank gives the field cuts it.
const QString kTrinta = QStringLiteral("123456789012345678901234567890");

// A table entry is what the code does: a field's widest place that cuts it is the table's
// width (for a text place of a file, one that keeps the first characters); a field the table
// leaves unlimited is cut by no number place, or shown whole on the boleto as it stands.
TEST(CamposLongos, CadaTabelaDeBancoEOQueOCodigoDoBancoCorta) {
    InicializaUnidades();
    int bancos = 0;
    for (int numero = 0; numero < 1000; ++numero) {
        const QString codigo = QString::number(numero).rightJustified(3, u'0');
        TblTitulo sonda;
        sonda.Cedente().ContaBancaria().Banco().SetCodigo(codigo);
        if (!LargurasDoBanco(sonda)) continue;
        ++bancos;
        const orvex::registry::TClass* classe = ClasseBanco(codigo);
        ASSERT_NE(classe, nullptr) << codigo.toStdString();
        const bool comArquivos = classe->MethodAddress("GerarRemessa") &&
                                 (codigo == u"104" || codigo == u"341" || codigo == u"653");
        for (const QString& variante : Variantes(codigo)) {
            for (const CampoDaTabela& campo : kCamposDaTabela) {
                SCOPED_TRACE(QStringLiteral("%1 [%2] %3")
                                 .arg(codigo, variante, QLatin1String(campo.caminho))
                                 .toStdString());
                auto t = TituloDe("comum.titulo", kBase + "Cedente.ContaBancaria.Banco.Codigo=" +
                                                      codigo + "\n" + variante + "\n" +
                                                      QLatin1String(campo.caminho) + "=" + kTrinta);
                TMedidorTeste medidor;
                impressao::TTextos textos;
                textos.AgenciaCodigoCedente = codigo == u"399"
                                                  ? t->Cedente().CodigoCedente()
                                                  : t->Cedente().ContaBancaria().CodigoAgencia() +
                                                        "/" + t->Cedente().CodigoCedente();
                textos.NossoNumero = t->NossoNumero();
                textos.Carteira = t->Carteira();
                std::vector<std::unique_ptr<TblCobranca>> cobrancas;
                DefinirMedidorCampos(&medidor);
                const QString erro = MensagemDe([&] {
                    auto instancia = classe->Create();
                    classe->MethodAddress("CalcularDigitoNossoNumero")
                        ->Invoke<TSigDigitoNossoNumero>(*instancia, *t);
                    classe->MethodAddress("GetCampoLivreCodigoBarra")
                        ->Invoke<TSigCampoLivre>(*instancia, *t);
                    classe->MethodAddress("FormatarBoleto")
                        ->Invoke<TSigFormatarBoleto>(*instancia, *t, textos.AgenciaCodigoCedente,
                                                     textos.NossoNumero, textos.Carteira,
                                                     textos.EspecieDocumento, textos.UsoBanco);
                    if (!comArquivos) return;
                    for (TLayoutArquivo layout : {laCNAB240, laCNAB400}) {
                        if (layout == laCNAB240 && codigo != u"104") continue;
                        auto c = std::make_unique<TblCobranca>();
                        c->SetLayoutArquivo(layout);
                        c->SetNumeroArquivo(1);
                        c->Titulos().Add(*t);
                        QStringList linhas;
                        classe->MethodAddress("GerarRemessa")
                            ->Invoke<TSigGerarRemessa>(*instancia, *c, linhas);
                        cobrancas.push_back(std::move(c));
                    }
                });
                DefinirMedidorCampos(nullptr);
                ASSERT_EQ(erro.toStdString(), "(no error)");

                // The places of this field, in the title and in the collections' copies of it.
                std::vector<const TblTitulo*> titulos{t.get()};
                for (const auto& c : cobrancas) titulos.push_back(&c->Titulos().Items(0));
                std::optional<TMedidorTeste::Lugar> maior;
                for (const TMedidorTeste::Lugar& l : medidor.Lugares()) {
                    bool doCampo = false;
                    for (const TblTitulo* x : titulos)
                        doCampo |= CaminhoDoTexto(*x, l.De) == QLatin1String(campo.caminho);
                    if (!doCampo) continue;
                    if (!maior || l.Largura > maior->Largura ||
                        (l.Largura == maior->Largura && !l.Esquerda))
                        maior = l;
                }
                const TLargura tabela = LargurasDoBanco(*t)(*t).*(campo.largura);
                if (tabela.Posicoes == TLargura::Sem) {
                    if (!maior || maior->Esquerda) continue;  // uncut, or cut by texts only
                    const QString mostrados = textos.AgenciaCodigoCedente + "|" +
                                              textos.NossoNumero + "|" + textos.Carteira + "|" +
                                              textos.UsoBanco;
                    EXPECT_TRUE(mostrados.contains(kTrinta))
                        << "cut to " << maior->Largura
                        << " and not shown whole: " << mostrados.toStdString();
                    continue;
                }
                ASSERT_TRUE(maior.has_value())
                    << "the table gives " << tabela.Posicoes << " places, the code none";
                EXPECT_EQ(maior->Largura, tabela.Posicoes);
                EXPECT_EQ(maior->Esquerda, tabela.Esquerda);
            }
        }
    }
    EXPECT_EQ(bancos, 34);
}

}  // namespace
}  // namespace boleto::teste
