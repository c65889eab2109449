// Values longer than the places the boleto gives them: a cut that would lose a digit is
// refused, naming the title's property and the width; the zeros a number is padded with on the
// left still go, and the boleto is the one the number without them gives.

#include <gtest/gtest.h>

#include <functional>

#include "boleto/codigo_barra.h"
#include "boleto/erros.h"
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
    int larguraNossoNumero;  // the bank's place for NossoNumero
    int larguraCarteira;     // its place for Carteira; 0: the bank prints it as given
    bool carteiraAEsquerda;  // the place is filled from the left: zeros in front are digits too
};

const Familia kFamilias[] = {
    {"341",
     "Cedente.ContaBancaria.Banco.Codigo=341\nCedente.ContaBancaria.CodigoAgencia=0057\n"
     "Cedente.ContaBancaria.NumeroConta=12345\nCarteira=109\nCedente.CodigoCedente=12345\n"
     "Cedente.DigitoCodigoCedente=7",
     "12345678", 8, 3, false},
    {"001 convênio de 7",
     "Cedente.ContaBancaria.Banco.Codigo=001\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.CodigoConvenio=1234567\n"
     "Cedente.CodigoCedente=87654321\nCarteira=17",
     "123", 17, 2, false},
    {"001 convênio de 6",
     "Cedente.ContaBancaria.Banco.Codigo=001\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.CodigoConvenio=123456\n"
     "Cedente.CodigoCedente=87654321\nCarteira=17",
     "123", 11, 2, false},
    {"033",
     "Cedente.ContaBancaria.Banco.Codigo=033\nCedente.ContaBancaria.CodigoAgencia=4321\n"
     "Cedente.CodigoCedente=1234567\nCarteira=101",
     "12345678", 12, 3, false},
    {"104",
     "Cedente.ContaBancaria.Banco.Codigo=104\nCedente.ContaBancaria.CodigoAgencia=0123\n"
     "Carteira=1\nCedente.CodigoCedente=123456\nCedente.DigitoCodigoCedente=7",
     "14000000000012346", 17, 2, true},
    {"237",
     "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
     "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\n"
     "Cedente.DigitoCodigoCedente=4\nCarteira=09",
     "12345678901", 11, 2, false},
    {"237 regra padrão",
     "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
     "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\n"
     "Cedente.DigitoCodigoCedente=4\nCarteira=9\n"
     "Cedente.ContaBancaria.NossoNumeroRegraPadrao=1",
     "12345678901", 11, 3, false},
    {"237 correspondente 422",
     "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
     "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\n"
     "Cedente.DigitoCodigoCedente=4\nCarteira=09\nCedente.ContaBancaria.BancoCorrespondente=422",
     "45678901", 8, 2, false},
    {"756",
     "Cedente.ContaBancaria.Banco.Codigo=756\nCedente.ContaBancaria.CodigoAgencia=3069\n"
     "Cedente.CodigoCedente=000123\nCedente.DigitoCodigoCedente=4\nCarteira=1\nParcela=1",
     "1234567", 7, 1, false},
    {"748",
     "Cedente.ContaBancaria.Banco.Codigo=748\nCedente.ContaBancaria.CodigoAgencia=0710\n"
     "Cedente.ContaBancaria.PostoAgencia=05\nCarteira=1\nCedente.CodigoCedente=12345",
     "24123456", 8, 3, false},
    {"399",
     "Cedente.ContaBancaria.Banco.Codigo=399\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.NumeroConta=12345\nCedente.ContaBancaria.DigitoConta=67",
     "1234567890", 10, 0, false},
    {"021",
     "Cedente.ContaBancaria.Banco.Codigo=021\nCedente.ContaBancaria.CodigoAgencia=0102\n"
     "Cedente.ContaBancaria.NumeroConta=1234567\nCedente.ContaBancaria.DigitoConta=8\n"
     "Cedente.CodigoCedente=12345678901\nCedente.DigitoCodigoCedente=2\nCarteira=11",
     "12345678", 8, 2, false},
    {"094",
     "Cedente.ContaBancaria.Banco.Codigo=094\nCedente.ContaBancaria.CodigoAgencia=0001\n"
     "Cedente.CodigoCedente=1234567\nCarteira=09",
     "1234567890", 10, 2, false},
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

// Each bank family: a title number or portfolio too long for the bank's place is refused,
// naming it and the place; padded with zeros it gives the boleto it gives without them. Itaú's
// nine-digit number would otherwise print as 109/23456789-7 and its barcode carry 23456789.
TEST(CamposLongos, CadaFamiliaRecusaONumeroEACarteiraQueNaoCabem) {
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
        } else {
            EXPECT_EQ(MensagemDe([&] { CriarBoletoPreenchido(*carteira); }),
                      Recusa("Carteira", kVinte, c.larguraCarteira));
            const QString carteiraZeros = "000000" + base->Carteira();
            auto comZeros = TituloDaFamilia(c, "Carteira=" + carteiraZeros);
            if (c.carteiraAEsquerda)
                EXPECT_EQ(MensagemDe([&] { CriarBoletoPreenchido(*comZeros); }),
                          Recusa("Carteira", carteiraZeros, c.larguraCarteira));
            else
                EXPECT_EQ(Imprimir(*comZeros), certo);
        }
    }
}

// The payer's document is the boleto: a CPF or CNPJ with more digits than its mask, or a CEP
// longer than its eight places, is refused (the CEP by the line that sets it); one padded with
// zeros prints without them. The guarantor's number goes under the CNPJ mask.
TEST(CamposLongos, DocumentoECepDoPagador) {
    const QString itau = QString::fromUtf8(kFamilias[0].linhas) + "\nNossoNumero=12345678\n";
    const QString linhaDoCaso = QStringLiteral("caso, linha %1: ").arg(itau.count(u'\n') + 1);
    struct Caso {
        const char* linhas;
        QString erro;  // empty: printed, with txtSacadoCPFCGC3 as cpf
        const char* cpf;
    };
    const Caso casos[] = {
        {"Sacado.NumeroCPFCGC=123456789012345",
         Recusa("Sacado.NumeroCPFCGC", "123456789012345", 11), nullptr},
        {"Sacado.TipoInscricao=tiPessoaJuridica\nSacado.NumeroCPFCGC=1234567800019512",
         Recusa("Sacado.NumeroCPFCGC", "1234567800019512", 14), nullptr},
        {"SacadoAvalista.Nome=Avalista\nSacadoAvalista.NumeroCPFCGC=123456789012345",
         Recusa("SacadoAvalista.NumeroCPFCGC", "123456789012345", 14), nullptr},
        {"Sacado.NumeroCPFCGC=0000012345678909", QString(), "CPF: 123.456.789-09"},
        {"Sacado.TipoInscricao=tiPessoaJuridica\nSacado.NumeroCPFCGC=012345678000195", QString(),
         "CNPJ: 12.345.678/0001-95"},
        {"Sacado.Endereco.CEP=123456789012",
         linhaDoCaso + Recusa("Sacado.Endereco.CEP", "123456789012", 8), nullptr},
        {"Sacado.Endereco.CEP=13010-050",
         linhaDoCaso + Recusa("Sacado.Endereco.CEP", "13010-050", 8), nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas);
        const QString erro = MensagemDe([&] {
            auto t = TituloDe("comum.titulo", itau + QString::fromUtf8(c.linhas));
            auto f = CriarBoletoPreenchido(*t);
            EXPECT_EQ(Texto(*f, "txtSacadoCPFCGC3"), QLatin1String(c.cpf));
        });
        EXPECT_EQ(erro, c.erro.isEmpty() ? QStringLiteral("(no error)") : c.erro);
    }
}

}  // namespace
}  // namespace boleto::teste
