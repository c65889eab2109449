// The boleto forms filled from titles, read back by component name.

#include <gtest/gtest.h>

#include <QFontMetricsF>

#include "boleto/codigo_barra.h"
#include "boleto/erros.h"
#include "boleto_teste.h"

namespace boleto::teste {
namespace {

using orvex::report::TQRImage;

// One row per bank family. The last two fields may be null, and a null means the row sets no exact
// value: the agency then goes unchecked, and the title number only has to be non-empty.
struct CasoBanco {
    const char* nome;
    // Lines of key=value joined by \n but without one at the end, so a test that appends more
    // lines must put "\n" in front of them.
    const char* linhas;  // bank fields of the case
    // Full class name as the form's meta-object reports it, namespace included, so it tells a
    // derived form from plain TBoleto.
    const char* classe;  // the form the title gets
    const char* codigoBanco;
    // The 44 digits of the barcode: bank, currency 9, check digit, due-date factor, amount in
    // cents, then 25 digits laid out by the bank. For 341 that is 341, 9, 3, 1007, 0000010000,
    // then 109 12345678 0 0057 12345 7 000. The factor 1007 is 01/03/2025, seven days after the
    // count restarted at 1000 on 22/02/2025, and the amount is R$ 100,00.
    const char* codigo;
    // The same digits regrouped for typing. Bank, currency and the bank's 25 digits are split into
    // three fields, each closed by its own check digit, then come the barcode's check digit, the
    // factor and the amount. For 341 the 25 digits split as 10912, 3456780005 and 7123457000, with
    // check digits 3, 6 and 1, followed by 3 and 10070000010000.
    const char* linhaDigitavel;
    const char* nossoNumero;
    const char* agencia;
};

// Other tests pick rows by position: 0 is 341, 2 is 237, 4 is 748, 5 is 021, 6 is 104 and 7 is 399
// without registration. A new row therefore belongs at the end; one put in the middle would
// silently hand those tests another bank. In row 7 the barcode takes only the first 13 of the 16
// digits of NossoNumero, while the slip prints all 16, and 0605 stands for day 060 of a year
// ending in 5, which is 01/03/2025.
const CasoBanco kCasos[] = {
    {"341",
     "Cedente.ContaBancaria.Banco.Codigo=341\nCedente.ContaBancaria.CodigoAgencia=0057\n"
     "Cedente.ContaBancaria.NumeroConta=12345\nCarteira=109\nNossoNumero=12345678\n"
     "Cedente.CodigoCedente=12345\nCedente.DigitoCodigoCedente=7",
     "boleto::TBoleto", "341-7", "34193100700000100001091234567800057123457000",
     "34191.09123 34567.800056 71234.570001 3 10070000010000", "109/12345678-0", "0057/12345-7"},
    {"033",
     "Cedente.ContaBancaria.Banco.Codigo=033\nCedente.ContaBancaria.CodigoAgencia=4321\n"
     "Cedente.CodigoCedente=1234567\nCarteira=101\nNossoNumero=12345678",
     "boleto::TBoleto", "033-7", "03393100700000100009123456700001234567890101",
     "03399.12347 56700.001235 45678.901013 3 10070000010000", nullptr, nullptr},
    {"237",
     "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
     "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\n"
     "Cedente.DigitoCodigoCedente=4\nCarteira=09\nNossoNumero=12345678901",
     "boleto::TBoleto", "237-2", "23793100700000100001234091234567890100765430",
     "23791.23405 91234.567898 01007.654302 3 10070000010000", nullptr, nullptr},
    {"399 registrada",
     "Cedente.ContaBancaria.Banco.Codigo=399\nCedente.ContaBancaria.CodigoAgencia=1234\n"
     "Cedente.ContaBancaria.NumeroConta=12345\nCedente.ContaBancaria.DigitoConta=67\n"
     "NossoNumero=1234567890",
     "boleto::TBoleto", "399-9", "39991100700000100001234567890312341234567001",
     "39991.23452 67890.312340 12345.670017 1 10070000010000", nullptr, nullptr},
    {"748",
     "Cedente.ContaBancaria.Banco.Codigo=748\nCedente.ContaBancaria.CodigoAgencia=0710\n"
     "Cedente.ContaBancaria.PostoAgencia=05\nCarteira=1\nNossoNumero=24123456\n"
     "Cedente.CodigoCedente=12345",
     "boleto::TBoleto", "748-X", "74891100700000100001124123456707100512345102",
     "74891.12412 23456.707100 05123.451022 1 10070000010000", nullptr, nullptr},
    {"021",
     "Cedente.ContaBancaria.Banco.Codigo=021\nCedente.ContaBancaria.CodigoAgencia=0102\n"
     "Cedente.ContaBancaria.NumeroConta=1234567\nCedente.ContaBancaria.DigitoConta=8\n"
     "Cedente.CodigoCedente=12345678901\nCedente.DigitoCodigoCedente=2\nCarteira=11\n"
     "NossoNumero=12345678",
     "boleto::TBoleto021", "021-3", "02198100700000100001234567800012345678402103",
     "02191.23452 67800.012345 56784.021034 8 10070000010000", nullptr, nullptr},
    {"104",
     "Cedente.ContaBancaria.Banco.Codigo=104\nCedente.ContaBancaria.CodigoAgencia=0123\n"
     "Carteira=1\nNossoNumero=14000000000012346\nCedente.CodigoCedente=123456\n"
     "Cedente.DigitoCodigoCedente=7",
     "boleto::TBoleto104", "104-0", "10495100700000100001234567000100040000123469",
     "10491.23456 67000.100049 00001.234699 5 10070000010000", nullptr, nullptr},
    {"399 sem registro",
     "Cedente.ContaBancaria.Banco.Codigo=399\nCedente.CodigoCedente=1234567\n"
     "NossoNumero=1234567890123456\nCobrancaRegistrada=0\nDataJuliana=0605",
     "boleto::TBoletoSemRegistro", "399-9", "39998100700000100001234567123456789012306052",
     "39991.23452 67123.456781 90123.060528 8 10070000010000", "1234567890123456", "1234567"},
};

// Every bank family: the form chosen, the codes, the parties and the amounts in the
// compensation slip and the payer's receipt.
TEST(BoletoForm, CadaFamiliaDeBancoPreencheOBoleto) {
    for (const CasoBanco& c : kCasos) {
        // Puts the row's name into each failure message, since all rows share the same assertions.
        SCOPED_TRACE(c.nome);
        // The row's lines are laid over the common title, which supplies the payer, the amount and
        // the dates that are expected below for every bank alike.
        auto t = TituloDe("comum.titulo", QString::fromUtf8(c.linhas));
        auto f = CriarBoletoPreenchido(*t);
        // Checks which form the factory chose; the remaining assertions read that form by
        // component name, so they need no cast to the derived class.
        EXPECT_STREQ(f->metaObject()->className(), c.classe);
        EXPECT_EQ(f->CodigoBarras, QLatin1String(c.codigo));
        EXPECT_EQ(Texto(*f, "txtLinhaDigitavel3"), QLatin1String(c.linhaDigitavel));
        EXPECT_EQ(Texto(*f, "txtCodigoBanco3"), QLatin1String(c.codigoBanco));
        EXPECT_EQ(Texto(*f, "txtCodigoBanco"), QLatin1String(c.codigoBanco));
        // The same field exists once per section, told apart by a suffix: none for the payer's
        // receipt and "3" for the compensation slip.
        for (const QString& s : {QString(), QStringLiteral("3")}) {
            // Only the start is compared because the form without registration appends the
            // beneficiary's CNPJ to the name.
            EXPECT_TRUE(Texto(*f, "txtNomeCedente" + s).startsWith(u"COMERCIAL EXEMPLO LTDA"));
            EXPECT_EQ(Texto(*f, "txtSacadoNome" + s), u"MARIA DA SILVA SOUZA");
            EXPECT_EQ(Texto(*f, "txtSacadoCPFCGC" + s), u"CPF: 123.456.789-09");
            EXPECT_EQ(Texto(*f, "txtSacadoRuaNumeroComplemento" + s),
                      u"RUA DAS FLORES, 123   APTO 45");
            EXPECT_EQ(Texto(*f, "txtSacadoCEPBairroCidadeEstado" + s),
                      u"13010-050    CENTRO    CAMPINAS    SP");
            EXPECT_EQ(Texto(*f, "txtValorDocumento" + s), u"100,00");
            EXPECT_EQ(Texto(*f, "txtDataVencimento" + s), u"01/03/2025");
            EXPECT_EQ(Texto(*f, "txtDataDocumento" + s), u"10/02/2025");
            EXPECT_EQ(Texto(*f, "txtNumeroDocumento" + s), u"NF-4711");
            EXPECT_FALSE(Texto(*f, "txtNossoNumero" + s).isEmpty());
            // Guards the conversion of a null expectation; rows without a value have already been
            // checked for a non-empty number just above.
            if (c.nossoNumero) {
                EXPECT_EQ(Texto(*f, "txtNossoNumero" + s), QLatin1String(c.nossoNumero));
            }
            if (c.agencia) {
                EXPECT_EQ(Texto(*f, "txtAgenciaCodigoCedente" + s), QLatin1String(c.agencia));
            }
            // Looks for the line anywhere in the memo, so further instruction lines would not
            // break this check; the exact lists are compared in the next test.
            EXPECT_TRUE(
                f->Memo("txtInstrucoes" + s)
                    .Lines.contains(QStringLiteral("Não receber após 30 dias do vencimento.")));
        }
        // The barcode the slip prints is the code's own bar pattern.
        TblCobCodBar barras;
        // A second generator is fed the form's own code, so the comparison shows that the picture
        // belongs to CodigoBarras. That the code itself is right was checked against the row
        // above.
        barras.SetCodigo(f->CodigoBarras);
        EXPECT_EQ(f->Imagem("imgCodigoBarras3").Picture, barras.Imagem());
    }
}

// Compares whole line lists, because the order matters: for 341 the generated lines come before
// the title's own instruction, for 329 after it.
TEST(BoletoForm, InstrucoesGeradasEOrdemDoBanco329) {
    // Sets a value for each kind of generated line. There is no discount date here, so the
    // discount line carries no "para pagamento até", while the abatement line takes the due date,
    // 01/03/2025.
    const QString gerar = QStringLiteral(
        "GeraObsevacaoPadraoVariaveis=1\nDataProtesto=10/03/2025\nValorAbatimento=5.00\n"
        "ValorDesconto=10.00\nValorMoraJuros=0.41\n");
    auto t = TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas) + "\n" + gerar);
    auto f = CriarBoletoPreenchido(*t);
    EXPECT_EQ(
        f->Memo("txtInstrucoes3").Lines,
        (QStringList{"Protestar em 10/03/2025",
                     "Conceder abatimento de R$ 5,00 para pagamento até 01/03/2025",
                     "Conceder desconto de R$ 10,00", "Cobrar juros de R$ 0,41 por dia de atraso",
                     "Não receber após 30 dias do vencimento."}));

    // Without the flag no generated line, whatever the values.
    auto sem = TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas) + "\n" + gerar +
                                            "GeraObsevacaoPadraoVariaveis=0");
    // The flag is given twice, first 1 and then 0, and the later line has to win for this list to
    // hold only the title's own instruction.
    EXPECT_EQ(CriarBoletoPreenchido(*sem)->Memo("txtInstrucoes").Lines,
              QStringList{"Não receber após 30 dias do vencimento."});

    auto qi = TituloDe(
        "comum.titulo",
        "Cedente.ContaBancaria.Banco.Codigo=329\nCedente.ContaBancaria.CodigoAgencia=0001\n"
        "Cedente.ContaBancaria.NumeroConta=1234567\nCarteira=1\nNossoNumero=123\n"
        "GeraObsevacaoPadraoVariaveis=1\nValorDesconto=10.00\nDataDesconto=20/02/2025");
    // Here DataDesconto is given, so the discount line ends with that date, 20/02/2025, and not
    // with the due date.
    auto fq = CriarBoletoPreenchido(*qi);
    EXPECT_EQ(fq->Memo("txtInstrucoes3").Lines,
              (QStringList{"Não receber após 30 dias do vencimento.",
                           "Conceder desconto de R$ 10,00 para pagamento até 20/02/2025"}));
    EXPECT_EQ(Texto(*fq, "txtCodigoBanco3"), u"329-8");
    EXPECT_EQ(Texto(*fq, "lblLocalPagamento3"), u"Local de Pagamento");
}

// The amounts are set in the title on purpose: empty fields then show that the form withholds them
// for an unregistered 341 title, and not that there was nothing to print.
TEST(BoletoForm, Itau341NaoRegistradaEsvaziaCarteiraEValores) {
    auto t = TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas) +
                                          "\nCobrancaRegistrada=0\nDescontoAbatimento=3.00\n"
                                          "ValorCobrado=97.00\nValorOutrosCreditos=1.00");
    auto f = CriarBoletoPreenchido(*t);
    for (const QString& s : {QString(), QStringLiteral("3")}) {
        EXPECT_EQ(Texto(*f, "txtCarteira" + s), u"");
        EXPECT_EQ(Texto(*f, "txtValorDescontoAbatimento" + s), u"");
        EXPECT_EQ(Texto(*f, "txtValorCobrado" + s), u"");
        EXPECT_EQ(Texto(*f, "txtValorMoraMultaB" + s), u"");
        EXPECT_EQ(Texto(*f, "lblOutrasDeducoes" + s), u"");
        EXPECT_EQ(Texto(*f, "lblOutrosAcrescimos" + s), u"");
    }
    // The counterpart without CobrancaRegistrada=0: the amounts do print, with a comma for
    // decimals and a dot for thousands, so 1097.00 becomes 1.097,00.
    auto reg = TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas) +
                                            "\nDescontoAbatimento=3.00\nValorCobrado=1097.00");
    auto fr = CriarBoletoPreenchido(*reg);
    EXPECT_EQ(Texto(*fr, "txtValorDescontoAbatimento3"), u"3,00");
    EXPECT_EQ(Texto(*fr, "txtValorCobrado3"), u"1.097,00");
    EXPECT_EQ(Texto(*fr, "lblLocalPagamento3"),
              u"Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)");
}

TEST(BoletoForm, LogosNomesDoBancoECodigos) {
    // 748: its logo in front, no bank name, nothing between "Agência " and ")".
    auto t = TituloDe("comum.titulo", QString::fromUtf8(kCasos[4].linhas));
    auto f = CriarBoletoPreenchido(*t);
    EXPECT_EQ(Texto(*f, "txtNomeBanco3"), u"");
    // Only the picture of the title's own bank may be loaded; the Itau one is checked as a sample
    // of those that must stay empty.
    EXPECT_FALSE(f->Imagem("imgNomeBancoSicredi3").Picture.isNull());
    EXPECT_TRUE(f->Imagem("imgNomeBancoItau3").Picture.isNull());
    // A band paints its elements in list order, so the last one lies on top. The logo has to be
    // there or a later element could cover it.
    EXPECT_EQ(f->FindBand("bandDetalhe")->Elements().back()->Name(), u"imgNomeBancoSicredi3");
    // The bank name is inserted into the caption even when it is blank, which leaves the space
    // before the closing parenthesis. The expected text keeps it.
    EXPECT_EQ(Texto(*f, "lblLocalPagamento"),
              u"Local de Pagamento (Pagável preferencialmente em qualquer Agência )");

    // 237 with no logo: its name in the header and in the caption.
    auto b = TituloDe("comum.titulo", QString::fromUtf8(kCasos[2].linhas));
    auto fb = CriarBoletoPreenchido(*b);
    const QString nome = t->Cedente().ContaBancaria().Banco().Nome();
    // The expected name is read from the title itself, so the test follows the bank table instead
    // of repeating its text.
    EXPECT_EQ(Texto(*fb, "txtNomeBanco3"), b->Cedente().ContaBancaria().Banco().Nome());
    EXPECT_EQ(Texto(*fb, "lblLocalPagamento3"),
              "Local de Pagamento (Pagável preferencialmente em qualquer Agência " +
                  b->Cedente().ContaBancaria().Banco().Nome() + ")");

    // Correspondent 707: the Daycoval suffix and the short payment-place caption.
    auto c707 = TituloDe("comum.titulo", QString::fromUtf8(kCasos[2].linhas) +
                                             "\nCedente.ContaBancaria.BancoCorrespondente=707");
    // The bank stays 237, but the correspondent changes the printed check digit from 2 to 4,
    // extends the beneficiary's name and drops the bank from the payment-place caption.
    auto f707 = CriarBoletoPreenchido(*c707);
    EXPECT_EQ(Texto(*f707, "txtCodigoBanco3"), u"237-4");
    EXPECT_EQ(Texto(*f707, "txtNomeCedente3"), u"COMERCIAL EXEMPLO LTDA / BANCO DAYCOVAL S.A");
    EXPECT_EQ(Texto(*f707, "lblLocalPagamento3"), u"Local de Pagamento");
}

// The printed bank code: the fixed text these banks publish, in every section (the delivery
// receipt of bank 094 has its own), else the code and its check digit.
TEST(BoletoForm, CodigoDoBancoImpressoEmCadaSecao) {
    // This text has no newline at its end while the agency block below has one; the concatenations
    // in the table add "\n" only where it is needed.
    const QString bradesco = QString::fromUtf8(kCasos[2].linhas);
    const QString agencia =
        "Cedente.ContaBancaria.CodigoAgencia=1234\nCedente.ContaBancaria.DigitoAgencia=1\n"
        "Cedente.CodigoCedente=7654321\nCedente.DigitoCodigoCedente=2\nCarteira=09\n"
        "NossoNumero=2\n";
    // entrega is the bank code expected in the delivery receipt, secoes the one expected in the
    // three other sections. They differ only for 094, with 094-9 against 094-1.
    struct Caso {
        const char* nome;
        QString linhas;
        const char* entrega;
        const char* secoes;
    };
    // The two correspondents of 237 sit side by side to show that 707 changes the printed code and
    // 229 does not: 237-4 against 237-2.
    const Caso casos[] = {
        {"237 correspondente 229", bradesco + "\nCedente.ContaBancaria.BancoCorrespondente=229",
         "237-2", "237-2"},
        {"094", "Cedente.ContaBancaria.Banco.Codigo=094\n" + agencia, "094-9", "094-1"},
        {"748", QString::fromUtf8(kCasos[4].linhas), "748-X", "748-X"},
        {"237 correspondente 707", bradesco + "\nCedente.ContaBancaria.BancoCorrespondente=707",
         "237-4", "237-4"},
        {"329",
         "Cedente.ContaBancaria.Banco.Codigo=329\nCedente.ContaBancaria.CodigoAgencia=0001\n"
         "Cedente.ContaBancaria.NumeroConta=1234567\nCarteira=1\nNossoNumero=123",
         "329-8", "329-8"},
        {"208", "Cedente.ContaBancaria.Banco.Codigo=208\n" + agencia, "208-1", "208-1"},
        {"237", bradesco, "237-2", "237-2"},
        {"341", QString::fromUtf8(kCasos[0].linhas), "341-7", "341-7"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Switches on both optional sections, the delivery receipt and the registration slip, so
        // that all four places for the code belong to sections that print.
        auto t = TituloDe("comum.titulo",
                          c.linhas + "\nImprimeComprovanteEntrega=aSim\nImprimeFichaRegistro=tSim");
        auto f = CriarBoletoPreenchido(*t);
        EXPECT_EQ(Texto(*f, "txtCodigoBancoEntrega"), QLatin1String(c.entrega));
        for (const char* nome : {"txtCodigoBanco", "txtCodigoBanco2", "txtCodigoBanco3"})
            EXPECT_EQ(Texto(*f, nome), QLatin1String(c.secoes)) << nome;
    }
    // Bank 094 also has a logo of its own in the delivery receipt, in a component that exists just
    // for that section.
    auto finaxis = TituloDe("comum.titulo", "Cedente.ContaBancaria.Banco.Codigo=094\n" + agencia +
                                                "ImprimeComprovanteEntrega=aSim");
    EXPECT_FALSE(
        CriarBoletoPreenchido(*finaxis)->Imagem("imgNomeBancoEntregaFinaxis").Picture.isNull());
}

TEST(BoletoForm, SecoesOpcionaisEnderecoDoBeneficiarioEAvalista) {
    auto t = TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas));
    auto f = CriarBoletoPreenchido(*t);
    // Without their switches in the title both optional bands stay in the form but are disabled,
    // so they can still be found by name.
    EXPECT_FALSE(f->FindBand("QRBandComprovanteEntrega")->Enabled);
    EXPECT_FALSE(f->FindBand("QRFichaRegistro")->Enabled);
    // No address: the name under its caption, the address label hidden.
    EXPECT_EQ(f->Label("txtNomeCedente3").Left, 8);
    EXPECT_EQ(f->Label("txtNomeCedente3").Top, 72);
    EXPECT_FALSE(f->Label("txtEnderecoCedente3").Enabled);
    EXPECT_EQ(Texto(*f, "lblSacadoAvalista3"), u"");

    // One title turns everything on at once: the address, both optional sections and a guarantor
    // whose declared type contradicts the 14 digits of the number.
    auto com =
        TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas) +
                                     "\nCedente.EnderecoCedente=Av. Paulista, 1000\n"
                                     "ImprimeComprovanteEntrega=aSim\nImprimeFichaRegistro=tSim\n"
                                     "SacadoAvalista.Nome=Avalista Pessoa Física\n"
                                     "SacadoAvalista.TipoInscricao=tiPessoaFisica\n"
                                     "SacadoAvalista.NumeroCPFCGC=11222333000181");
    auto fc = CriarBoletoPreenchido(*com);
    EXPECT_TRUE(fc->FindBand("QRBandComprovanteEntrega")->Enabled);
    EXPECT_TRUE(fc->FindBand("QRFichaRegistro")->Enabled);
    EXPECT_EQ(fc->Label("txtNomeCedente3").Left, 48);
    EXPECT_EQ(Texto(*fc, "txtEnderecoCedente3"), u"Av. Paulista, 1000");
    EXPECT_EQ(fc->Label("txtNomeCedente2").Top, 59);
    EXPECT_EQ(Texto(*fc, "txtNossoNumeroEntrega"), u"109/12345678-0");
    EXPECT_EQ(Texto(*fc, "txtSacadoNomeEntrega"), u"MARIA DA SILVA SOUZA");
    EXPECT_EQ(Texto(*fc, "txtValorDocumentoEntrega"), u"100,00");
    // A guarantor's number always goes with "CNPJ: " and its mask.
    EXPECT_EQ(Texto(*fc, "txtSacadoAvalistaNome3"), u"AVALISTA PESSOA FÍSICA");
    EXPECT_EQ(Texto(*fc, "txtSacadoAvalistaCPFCGC3"), u"CNPJ: 11.222.333/0001-81");
    // Pages exist only after Prepare, so it must run before the count. With both optional sections
    // printed the form needs two pages.
    fc->Prepare();
    EXPECT_EQ(fc->PageCount(), 2);
}

TEST(BoletoForm, LinhaDigitavelNoReciboQuandoOBeneficiarioPede) {
    auto t = TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas) +
                                          "\nCedente.LinhaDigitavelRecibPagador=1");
    // The typed line takes the place of the receipt's title: one label is enabled exactly when the
    // other is disabled, and the second half of the test checks the reverse.
    auto f = CriarBoletoPreenchido(*t);
    EXPECT_EQ(Texto(*f, "txtLinhaDigitavel"), QLatin1String(kCasos[0].linhaDigitavel));
    EXPECT_TRUE(f->Label("txtLinhaDigitavel").Enabled);
    EXPECT_FALSE(f->Label("lblReciboSacado").Enabled);
    EXPECT_EQ(Texto(*f, "lblReciboPagador"), u"Recibo Pagador");

    auto sem = TituloDe("comum.titulo", QString::fromUtf8(kCasos[0].linhas));
    auto fs = CriarBoletoPreenchido(*sem);
    EXPECT_EQ(Texto(*fs, "txtLinhaDigitavel"), u"");
    EXPECT_FALSE(fs->Label("txtLinhaDigitavel").Enabled);
    EXPECT_TRUE(fs->Label("lblReciboSacado").Enabled);
}

// The QR code and the instructions share a strip of the slip. With a code the memo narrows from
// 502 to 368 units and its font drops from 7 to 6 points to make room.
TEST(BoletoForm, QrCodePixSoComOTextoDaCobranca) {
    auto t = TituloDe("itau_pix.titulo");
    auto f = CriarBoletoPreenchido(*t);
    for (const QString& s : {QString(), QStringLiteral("3")}) {
        EXPECT_TRUE(f->Imagem("ImgQRCode" + s).Enabled);
        EXPECT_FALSE(f->Imagem("ImgQRCode" + s).Picture.isNull());
        EXPECT_EQ(f->Memo("txtInstrucoes" + s).Width, 368);
        EXPECT_EQ(f->Memo("txtInstrucoes" + s).Font.pointSizeF(), 6);
    }
    // The same title with the Pix text overridden. Everything must fall back together: image
    // disabled and empty, memo at full width, font at its usual size.
    auto vazio = TituloDe("itau_pix.titulo", "QRCodePix.QrCode=");
    auto fv = CriarBoletoPreenchido(*vazio);
    EXPECT_FALSE(fv->Imagem("ImgQRCode3").Enabled);
    EXPECT_TRUE(fv->Imagem("ImgQRCode3").Picture.isNull());
    EXPECT_EQ(fv->Memo("txtInstrucoes3").Width, 502);
    EXPECT_EQ(fv->Memo("txtInstrucoes3").Font.pointSizeF(), 7);
}

TEST(BoletoForm, Banco594MostraASA) {
    auto t = TituloDe(
        "comum.titulo",
        "Cedente.ContaBancaria.Banco.Codigo=594\nCedente.ContaBancaria.CodigoAgencia=0001\n"
        "Cedente.ContaBancaria.NumeroConta=1234567\nCarteira=1\nNossoNumero=123");
    auto f = CriarBoletoPreenchido(*t);
    // This bank shows a short name in place of a logo, set in 19 points, and the same name goes
    // into the payment-place caption.
    EXPECT_EQ(Texto(*f, "txtNomeBanco3"), u"ASA");
    EXPECT_EQ(f->Label("txtNomeBanco3").Font.pointSizeF(), 19);
    EXPECT_EQ(Texto(*f, "lblLocalPagamento3"),
              u"Local de Pagamento (Pagável preferencialmente em qualquer Agência ASA)");
}

TEST(BoletoForm, Variante021ChaveAsbaceESemEnderecoNaCompensacao) {
    auto t = TituloDe("comum.titulo", QString::fromUtf8(kCasos[5].linhas) +
                                          "\nCedente.EnderecoCedente=Rua do Beneficiário, 10\n"
                                          "ImprimeFichaRegistro=tSim");
    auto f = CriarBoletoPreenchido(*t);
    const QString chave = QStringLiteral("CHAVE ASBACE: ") + t->ChaveASBACE();
    // Makes sure there is a key at all; without this the three labels could match on the caption
    // alone.
    EXPECT_FALSE(t->ChaveASBACE().isEmpty());
    for (const char* n : {"txtChaveASBACE1", "txtChaveASBACE2", "txtChaveASBACE3"})
        EXPECT_EQ(Texto(*f, n), chave) << n;
    EXPECT_EQ(Texto(*f, "txtEnderecoCedente"), u"Rua do Beneficiário, 10");
    EXPECT_EQ(Texto(*f, "txtEnderecoCedente2"), u"Rua do Beneficiário, 10");
    // The address is given in the title and printed in sections 1 and 2, yet this form leaves it
    // out of the compensation slip, where the label is disabled as well.
    EXPECT_EQ(Texto(*f, "txtEnderecoCedente3"), u"");
    EXPECT_FALSE(f->Label("txtEnderecoCedente3").Enabled);
    // Built from the agency, 0102, and the beneficiary's code with its digit, 12345678901-2, not
    // from the account number 1234567-8.
    EXPECT_EQ(Texto(*f, "txtAgenciaCodigoCedente3"), u"0102/12345678901-2");
    EXPECT_FALSE(f->Imagem("imgNomeBancoBanestes3").Picture.isNull());
    EXPECT_FALSE(f->Imagem("ImgQRCode3").Enabled);
}

// All four sections are on, because this form puts the logo in each of them and blanks the bank's
// name beside it.
TEST(BoletoForm, Variante104LogoEmTodasAsSecoesELegendaDeResponsabilidade) {
    auto t =
        TituloDe("comum.titulo", QString::fromUtf8(kCasos[6].linhas) +
                                     "\nImprimeComprovanteEntrega=aSim\nImprimeFichaRegistro=tSim\n"
                                     "Cedente.ContaBancaria.BoletoResponsabilidade=S");
    auto f = CriarBoletoPreenchido(*t);
    for (const char* n : {"imgNomeBancoEntrega", "imgNomeBanco", "imgNomeBanco2", "imgNomeBanco3"})
        EXPECT_EQ(f->Imagem(n).Picture, LogoBanco("104")) << n;
    for (const char* n : {"txtNomeBancoEntrega", "txtNomeBanco", "txtNomeBanco2", "txtNomeBanco3"})
        EXPECT_EQ(Texto(*f, n), u"") << n;
    EXPECT_EQ(Texto(*f, "lblInstrucoes"),
              u"Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    // The caption of section 2 has a full stop before the parenthesis and the other two do not;
    // the expected texts keep that difference.
    EXPECT_EQ(Texto(*f, "lblInstrucoes2"),
              u"Instruções (Texto de Responsabilidade do Sacador/Avalista.)");
    EXPECT_EQ(Texto(*f, "lblInstrucoes3"),
              u"Instruções (Texto de Responsabilidade do Sacador/Avalista)");
    // A label numbered 4 repeats the typed line and must carry the same text as the other places.
    EXPECT_EQ(Texto(*f, "txtLinhaDigitavel4"), QLatin1String(kCasos[6].linhaDigitavel));
    EXPECT_EQ(Texto(*f, "lblLocalPagamento3"), u"Local de Pagamento");
    // Here the write-off code repeats the title number; the form without registration leaves that
    // field empty.
    EXPECT_EQ(Texto(*f, "txtCodigoBaixa3"), Texto(*f, "txtNossoNumero3"));
}

// The title asks for a check digit with ImprimirDigitoBoleto=1, and the number must still print as
// its bare 16 digits in this form.
TEST(BoletoForm, SemRegistroSemDigitoSemCodigoDeBaixaENomeComCnpj) {
    auto t = TituloDe("comum.titulo", QString::fromUtf8(kCasos[7].linhas) +
                                          "\nCedente.ContaBancaria.ImprimirDigitoBoleto=1\n"
                                          "Parcela=2/5\nCedente.Endereco.Rua=Rua A, 1\n"
                                          "Cedente.Endereco.Complemento=01310-100 São Paulo SP");
    auto f = CriarBoletoPreenchido(*t);
    for (const QString& s : {QString(), QStringLiteral("3")}) {
        EXPECT_EQ(Texto(*f, "txtNossoNumero" + s), u"1234567890123456");
        EXPECT_EQ(Texto(*f, "txtCodigoBaixa" + s), u"");
        EXPECT_EQ(Texto(*f, "txtNomeCedente" + s),
                  u"COMERCIAL EXEMPLO LTDA      CNPJ: 12345678000195");
        EXPECT_EQ(Texto(*f, "txtParcela" + s), u"2/5");
        EXPECT_EQ(Texto(*f, "txtEspecieMoeda" + s), u"REAL");
        EXPECT_EQ(Texto(*f, "txtAceite" + s), u"");
    }
    EXPECT_EQ(Texto(*f, "txtCedenteRuaNumeroComplementoBairro"), u"Rua A, 1");
    EXPECT_EQ(Texto(*f, "txtCedenteCEPEstado"), u"01310-100 São Paulo SP");
    EXPECT_EQ(Texto(*f, "lblLocalPagamento3"),
              u"Local de Pagamento (Pagar preferencialmente em agência do HSBC)");
    // Only the beginning is fixed: the caption and the document number. What follows the second
    // dash is left open.
    EXPECT_TRUE(f->ReportTitle.startsWith(u"Cobrança - NF-4711 - "));
    // The page images always use the general form.
    EXPECT_STREQ(CriarBoletoPreenchido(*t, true)->metaObject()->className(), "boleto::TBoleto");
}

TEST(BoletoForm, NossoNumeroEmBrancoZeroOuNaoNumerico) {
    const QString banco = QString::fromUtf8(kCasos[0].linhas);
    for (const char* n : {"", "0000"}) {
        // The bank's lines already hold NossoNumero=12345678, so this works because a later line
        // replaces an earlier one.
        auto t = TituloDe("comum.titulo", banco + "\nNossoNumero=" + n);
        try {
            CriarBoletoPreenchido(*t);
            // Reached only if nothing was thrown; the try block is written out because the message
            // has to be compared too, which EXPECT_THROW does not do.
            ADD_FAILURE() << "sem erro para '" << n << "'";
        } catch (const Exception& e) {
            // The message quotes the number as it was given, not as it was converted: "0000"
            // yields "(0000)" and not "(0)".
            EXPECT_EQ(e.Message(),
                      QStringLiteral("Nosso Número em branco ou Inválido (%1)!").arg(n));
        }
    }
    // A number with a letter fails in the conversion, so it raises another exception type than the
    // blank or zero one.
    auto t = TituloDe("comum.titulo", banco + "\nNossoNumero=12A");
    EXPECT_THROW(CriarBoletoPreenchido(*t), EConvertError);
}

TEST(BoletoForm, BancoDesconhecido) {
    // The title is built outside the assertion: an unknown bank code must be accepted when the
    // title is read and refused only when the form is created.
    auto t = TituloDe("comum.titulo", "Cedente.ContaBancaria.Banco.Codigo=999\nNossoNumero=123");
    EXPECT_THROW(CriarBoletoPreenchido(*t), Exception);
}

}  // namespace
}  // namespace boleto::teste

namespace boleto::teste {
namespace {

// The designer's screen: 96 dots per inch, a dot a form unit.
QImage& Tela() {
    // Built once on first use and shared by every measurement, so that all widths refer to the
    // same resolution.
    static QImage tela = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.setDotsPerMeterX(qRound(96 / 0.0254));
        img.setDotsPerMeterY(qRound(96 / 0.0254));
        return img;
    }();
    return tela;
}

// Text as the PDF lays it out: the font's own advances, not those of a size in whole pixels.
qreal Largura(const orvex::report::TQRPrintable& c, const QString& texto) {
    constexpr qreal ampliacao = 64;
    QFont grande = c.Font;
    grande.setPointSizeF(c.Font.pointSizeF() * ampliacao);
    return QFontMetricsF(grande, &Tela()).horizontalAdvance(texto) / ampliacao;
}

// Every caption of every form fits its label; the payer's caption leaves room before the
// payer's lines; the captions under the thick rule of a section keep clear of it.
TEST(BoletoForm, LegendasCabemEFicamLongeDasLinhas) {
    // Filled step by step because an initializer list would have to copy its elements, and
    // unique_ptr cannot be copied. These are empty forms, so the layout's own captions are
    // measured, before any title changes them.
    const std::vector<std::unique_ptr<TBoleto>> forms = [] {
        std::vector<std::unique_ptr<TBoleto>> f;
        f.push_back(std::make_unique<TBoleto>());
        f.push_back(std::make_unique<TBoleto021>());
        f.push_back(std::make_unique<TBoleto104>());
        f.push_back(std::make_unique<TBoletoSemRegistro>());
        return f;
    }();
    for (const auto& f : forms) {
        SCOPED_TRACE(f->metaObject()->className());
        for (const auto& banda : f->Bands())
            for (const auto& c : banda->Elements()) {
                // Keeps enabled captions only: the cast drops elements that are not labels, and
                // the "lbl" prefix separates fixed captions from the "txt" values, whose length
                // depends on the title.
                auto* label = dynamic_cast<const orvex::report::TQRLabel*>(c.get());
                if (!label || !label->Enabled || !label->Name().startsWith(u"lbl")) continue;
                // A trailing blank prints nothing.
                QString legenda = label->Caption;
                while (legenda.endsWith(QLatin1Char(' '))) legenda.chop(1);
                EXPECT_LE(Largura(*label, legenda), label->Width)
                    << label->Name().toStdString() << ": " << label->Caption.toStdString();
            }
        for (const QString& s : {QString(), QStringLiteral("2"), QStringLiteral("3")}) {
            const auto& legenda = f->Label("lblSacado" + s);
            // The payer's name stands to the right of its caption on the same line, so at least 4
            // units must remain after the caption's measured end.
            EXPECT_GE(f->Label("txtSacadoNome" + s).Left,
                      legenda.Left + Largura(legenda, legenda.Caption) + 4)
                << s.toStdString();
            const auto& regua = f->Component<orvex::report::TQRShape>("linTopo" + s);
            // The rule is drawn through the middle of its box, so its lower edge is that middle
            // plus half the pen. With Top 10, Height 4 and PenWidth 2 it lies at 13, and the
            // captions below must start at 14 or lower.
            const qreal baixo = regua.Top + regua.Height / 2 + regua.PenWidth / 2;
            EXPECT_GE(f->Label("lblLocalPagamento" + s).Top, baixo + 1) << s.toStdString();
            EXPECT_GE(f->Label("lblVencimento" + s).Top, baixo + 1) << s.toStdString();
        }
    }
}

// The first line of a printed text, in form units, placed in its box as the painter places it
// (top-aligned): from the left to the right of its ink; its top and bottom are those of the
// line (ascent and descent), where accents over capitals and descenders may reach, and tinta is
// where the ink of this text ends below.
struct Linha {
    qreal esquerda, direita, topo, base, tinta;
};

Linha LinhaDe(const orvex::report::TQRPrintedItem& item) {
    using orvex::report::TAlignment;
    const QFontMetricsF m(item.Font, &Tela());
    // Takes the text up to the first line break. Lines that come from word wrapping are not known
    // here, so wrapped texts need care from the caller.
    const QString texto = item.Text.section(QLatin1Char('\n'), 0, 0);
    // This rectangle is relative to the start of the baseline: its bottom is positive only where
    // ink goes below the baseline, which is why the ascent is added before it further down.
    const QRectF tinta = m.tightBoundingRect(texto);
    // A text wider than its box counts only up to the box's width.
    const qreal avanco = std::min(m.horizontalAdvance(texto), item.Rect.width());
    // Starts at the left edge and is moved for the other alignments. In a box from 100 to 200 an
    // advance of 60 starts at 140 when right-justified and at 120 when centred.
    qreal x = item.Rect.left();
    if (item.Alignment == TAlignment::taRightJustify)
        x = item.Rect.right() - avanco;
    else if (item.Alignment == TAlignment::taCenter)
        x = item.Rect.center().x() - avanco / 2;
    // The ink is kept within the advance, so a glyph reaching slightly past its own start or end
    // does not count as standing over a neighbour.
    return {x + std::max<qreal>(tinta.left(), 0), x + std::min(tinta.right(), avanco),
            item.Rect.top(), item.Rect.top() + m.ascent() + m.descent(),
            item.Rect.top() + m.ascent() + tinta.bottom()};
}

// Every caption keeps clear of the value printed under it, in every form and for every bank:
// the caption's line (its descenders) ends before the value's line (the accents of its
// capitals) begins, wherever the two texts stand over each other. The titles carry accented
// capitals and every optional section, the beneficiary with and without an address.
TEST(BoletoForm, LegendasNaoTocamOsValoresAbaixo) {
    // Each row runs twice, with and without an address, because the address moves the
    // beneficiary's name and so changes what stands under which caption.
    for (const CasoBanco& c : kCasos) {
        for (const char* endereco : {"", "Rua Ágata, 10 - Jardim Pétala"}) {
            SCOPED_TRACE(std::string(c.nome) + (*endereco ? " com endereço" : " sem endereço"));
            auto t = TituloDe("comum.titulo",
                              QString::fromUtf8(c.linhas) +
                                  "\nImprimeComprovanteEntrega=aSim\nImprimeFichaRegistro=tSim\n"
                                  "Cedente.Nome=Ótica Jóia Ângulo Ltda\n"
                                  "Sacado.Nome=Ângela Gómez de Pádua\nParcela=2/5\n"
                                  "Cedente.LinhaDigitavelRecibPagador=1\n"
                                  "Cedente.EnderecoCedente=" +
                                  QString::fromUtf8(endereco));
            auto f = CriarBoletoPreenchido(*t);
            // Lays the form out into printed items; from here on the test measures these and not
            // the components, so positions and fonts are those that really print.
            f->Prepare();
            // What was compared: a page whose names or kinds the loops no longer recognise would
            // otherwise pass having compared nothing.
            int pares = 0, reguas = 0;
            // Pages are numbered from 1, and both optional sections can push items onto a second
            // page.
            for (int p = 1; p <= f->PageCount(); ++p) {
                const auto& itens = f->PreparedPage(p).Items;
                for (const auto& legenda : itens) {
                    if (legenda.kind != orvex::report::TQRPrintedItem::Kind::Text ||
                        legenda.Text.isEmpty() || !legenda.Name.startsWith(u"lbl"))
                        continue;
                    // Measured once per caption, outside the inner loop over all the page's
                    // values.
                    const Linha l = LinhaDe(legenda);
                    for (const auto& valor : itens) {
                        if (valor.kind != orvex::report::TQRPrintedItem::Kind::Text ||
                            valor.Text.isEmpty() || !valor.Name.startsWith(u"txt"))
                            continue;
                        const Linha v = LinhaDe(valor);
                        // The value under the caption: below its top, within its box's height.
                        if (v.topo <= l.topo || v.topo > l.topo + 20) continue;
                        // Skips texts that do not overlap sideways; merely touching edges do not
                        // count as overlap.
                        if (v.esquerda >= l.direita || l.esquerda >= v.direita) continue;
                        ++pares;
                        // Compares full line heights, not ink, so the check also holds for titles
                        // whose letters carry accents or descenders that this one lacks. Touching
                        // is allowed.
                        EXPECT_LE(l.base, v.topo)
                            << legenda.Name.toStdString() << " \"" << legenda.Text.toStdString()
                            << "\" over " << valor.Name.toStdString() << " \""
                            << valor.Text.toStdString() << "\" (page " << p << ")";
                    }
                }
                // A value moved down for its caption still keeps its ink above the rule under it.
                for (const auto& valor : itens) {
                    // Wrapped texts are left out because LinhaDe measures their first line only
                    // and could not tell where the last one ends.
                    if (valor.kind != orvex::report::TQRPrintedItem::Kind::Text ||
                        valor.Text.isEmpty() || !valor.Name.startsWith(u"txt") || valor.WordWrap)
                        continue;
                    const Linha v = LinhaDe(valor);
                    for (const auto& regua : itens) {
                        if (regua.kind != orvex::report::TQRPrintedItem::Kind::Shape ||
                            regua.Shape != orvex::report::TShapeType::qrsHorLine)
                            continue;
                        // The upper edge of the rule: the middle of its box less half the pen, the
                        // mirror of the lower edge used for the captions in the previous test.
                        const qreal y = regua.Rect.center().y() - regua.PenWidth / 2;
                        // The rule counts as belonging to this value only if it lies at most 20
                        // units below the value's top.
                        if (y <= v.topo || y > v.topo + 20) continue;
                        if (v.esquerda >= regua.Rect.right() || regua.Rect.left() >= v.direita)
                            continue;
                        ++reguas;
                        // Unlike the caption check this one uses the real ink and a strict limit:
                        // the empty descent of a text may reach into the rule, but its letters may
                        // not even touch it.
                        EXPECT_LT(v.tinta, y)
                            << valor.Name.toStdString() << " \"" << valor.Text.toStdString()
                            << "\" over " << regua.Name.toStdString() << " (page " << p << ")";
                    }
                }
            }
            // The counters start anew for each title and add up over its pages, so every single
            // title must have given comparisons of both kinds.
            EXPECT_GT(pares, 0);
            EXPECT_GT(reguas, 0);
        }
    }
}

}  // namespace
}  // namespace boleto::teste

namespace boleto::teste {
namespace {

// Every form is a copy of its layout, read once: a copy changed leaves the others as they
// were, and what prints as the layout has it is marked with the layout's component.
TEST(BoletoForm, FormulariosSaoCopiasDoLayoutLidoUmaVez) {
    // Two forms of one class to compare with each other, and one of a derived class whose caption
    // for the currency differs.
    TBoleto a, b;
    TBoleto104 c;
    auto& legenda = a.Label("lblSacado3");
    // Stops here if there is no template, because the equality two lines below would also hold for
    // two null pointers.
    ASSERT_NE(legenda.Template(), nullptr);
    EXPECT_NE(&legenda, &b.Label("lblSacado3"));
    // The two labels are separate objects but point to one layout component, which is what shows
    // that the layout is shared and the components are copied.
    EXPECT_EQ(legenda.Template(), b.Label("lblSacado3").Template());
    // Components are found whatever the case of the name.
    EXPECT_EQ(&a.Label("LBLSACADO3"), &legenda);
    EXPECT_EQ(c.Label("lblEspecieMoeda3").Caption, u"Espécie Moeda");
    EXPECT_EQ(a.Label("lblEspecieMoeda3").Caption, u"Espécie");

    legenda.Caption = QStringLiteral("Outro");
    // Changes the order as well as the text, so that both the component and the band's own list
    // are shown to be independent copies.
    a.FindBand("bandDetalhe")->SendToBack(&legenda);
    EXPECT_EQ(b.Label("lblSacado3").Caption, u"Pagador");
    // A form created after the change still has the old caption, so the change did not reach the
    // shared layout from which new forms are copied.
    EXPECT_EQ(TBoleto().Label("lblSacado3").Caption, u"Pagador");
    // The element sent to the back is the first of its band's list; in the other form the first
    // must still be something else.
    EXPECT_NE(b.FindBand("bandDetalhe")->Elements().front().get(), &b.Label("lblSacado3"));

    a.Prepare();
    b.Prepare();
    // Once changed, the label prints without the layout's mark, so whoever reads the page must
    // take the item's own content. In the untouched form the same label keeps the mark, and so
    // does a second label checked after it.
    EXPECT_EQ(a.PreparedPage(1).ItemsOf("lblSacado3").front()->Template, nullptr);
    EXPECT_EQ(b.PreparedPage(1).ItemsOf("lblSacado3").front()->Template,
              b.Label("lblSacado3").Template());
    EXPECT_EQ(b.PreparedPage(1).ItemsOf("lblLocalPagamento3").front()->Template,
              b.Label("lblLocalPagamento3").Template());
}

}  // namespace
}  // namespace boleto::teste
