/*
 * Checks the data model of a title: its defaults, the setters that normalise or refuse input, the
 * copy rules, the owning list, and the lookup of bank names and digits. Preencher fills a title,
 * which the copy tests pass through Titulos().Add or Assign and then compare field by field. Some
 * fields travel with a copy and others stay behind, so a new property needs a line in Preencher
 * and an expectation on one of those two sides.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "boleto/boleto_init.h"
#include "boleto/cobranca.h"
#include "boleto/erros.h"
#include "titulos.h"

using namespace boleto;
using orvex::Currency;

namespace {

// Having its own Q_OBJECT gives this subclass a meta-object distinct from that of TblTitulo, which
// lets the FindInstanceOf checks tell an exact match from an inherited one. Because the class is
// declared in a .cpp, the moc output has to be included at the end of the file.
class TTituloDerivado : public TblTitulo {
    Q_OBJECT
};

// Every property of a title set, those the copy keeps and those it does not.
void Preencher(TblTitulo& t) {
    t.SetTipoOcorrencia(toRetornoLiquidado);
    t.SetOcorrenciaOriginal("06");
    t.SetMotivoRejeicaoComando("motivo");
    t.SetLocalPagamento("local");
    // The accessors return references into the title, so everything set through c and conta below
    // lands in t itself.
    TblCedente& c = t.Cedente();
    c.SetTipoInscricao(tiPessoaJuridica);
    c.SetNumeroCPFCGC("12345678000195");
    c.SetNome("Cedente");
    c.SetEnderecoCedente("Rua X, 1");
    c.SetRazaoSocial("Cedente Ltda");
    c.SetCodigoConvenio("1234567");
    c.SetIdentificacaoEmpresa("ident");
    c.SetCodigoEmpresaBanco("87654321");
    c.SetCodigoCedente("12345");
    c.SetDigitoCodigoCedente("6");
    c.SetLinhaDigitavelRecibPagador("1");
    c.SetCedente7posicoes(true);
    c.Endereco().SetRua("Rua");
    c.Endereco().SetNumero("10");
    c.Endereco().SetComplemento("sala 2");
    c.Endereco().SetBairro("Centro");
    c.Endereco().SetCidade("Campinas");
    c.Endereco().SetEstado("SP");
    c.Endereco().SetCEP("13010000");
    c.Endereco().SetEMail("a@b.c");
    TblContaBancaria& conta = c.ContaBancaria();
    conta.Banco().SetCodigo("341");
    conta.SetCodigoAgencia("0057");
    conta.SetDigitoAgencia("1");
    conta.SetPostoAgencia("05");
    conta.SetNumeroConta("12345");
    conta.SetDigitoConta("7");
    // The correspondent bank fields and CIP are among those a copy leaves behind; they are filled
    // here so that their absence from the copy proves something.
    conta.SetBancoCorrespondente("422");
    conta.SetCodigoAgenciaCorrespondente("9");
    conta.SetDigitoAgenciaCorrespondente("8");
    conta.SetNumeroContaCorrespondente("7");
    conta.SetDigitoContaCorrespondente("6");
    conta.SetCIP("130");
    conta.SetNomeCliente("cliente");
    conta.SetTipoConta("03");
    conta.SetUsoBanco("uso");
    conta.SetTipoContrato("12");
    conta.SetNumeroContrato("3456789");
    conta.SetDigitoContrato("0");
    conta.SetImprimirDigitoBoleto(1);
    conta.SetNossoNumeroRegraPadrao(1);
    conta.SetBoletoResponsabilidade("S");
    t.Sacado().SetNome("Sacado");
    t.Sacado().Endereco().SetCidade("Santos");
    // Set as "1" but stored as "001", which is the form the copy test expects.
    t.Sacado().ContaBancaria().Banco().SetCodigo("1");
    t.SacadoAvalista().SetNome("Avalista");
    t.SetSeuNumero("seu");
    t.SetNossoNumero("12345678");
    t.SetNumeroDocumento("doc");
    t.SetCarteira("109");
    t.SetAceiteDocumento(adSim);
    t.SetImprimeComprovanteEntrega(aSim);
    t.SetImprimeFichaRegistro(tSim);
    t.SetEspecieDocumento(edDuplicataMercantil);
    const QDateTime d(QDate(2025, 3, 1), QTime(0, 0));
    // Each date lies one day after the one before, so two dates swapped by a copy would not
    // compare equal.
    t.SetDataProcessamento(d);
    t.SetDataDocumento(d.addDays(1));
    t.SetDataVencimento(d.addDays(2));
    t.SetDataOcorrencia(d.addDays(3));
    t.SetDataCredito(d.addDays(4));
    t.SetDataAbatimento(d.addDays(5));
    t.SetDataDesconto(d.addDays(6));
    t.SetDataMoraJuros(d.addDays(7));
    t.SetDataProtesto(d.addDays(8));
    t.SetDataBaixa(d.addDays(9));
    t.SetValorDocumento(Currency::Parse("100"));
    // The amounts from here on are all different, so that a value copied into the wrong field
    // shows.
    t.SetValorDespesaCobranca(Currency::Parse("1"));
    t.SetValorAbatimento(Currency::Parse("2"));
    t.SetValorDesconto(Currency::Parse("3"));
    t.SetValorMoraJuros(Currency::Parse("4"));
    t.SetValorIOF(Currency::Parse("5"));
    t.SetValorOutrasDespesas(Currency::Parse("6"));
    t.SetValorOutrosCreditos(Currency::Parse("7"));
    t.SetInstrucoes({"linha 1", "linha 2"});
    t.SetEmissaoBoleto(ebBancoEmite);
    t.SetDescontoAbatimento(Currency::Parse("8"));
    t.SetValorCobrado(Currency::Parse("9"));
    t.SetParcela("1");
    // 7 here and 0 on the next line differ from the defaults 4 and 1, so a copy that skipped
    // either would be noticed.
    t.SetTipoIdentificadorBoleto(7);
    t.SetCobrancaRegistrada(0);
    t.SetDataJuliana("0605");
    t.SetChaveASBACE("chave");
    t.SetGeraObsevacaoPadraoVariaveis(1);
    t.EmissaoQrCode().SetGerar(1);
    t.EmissaoQrCode().SetChavePIX("chave@pix");
    t.QRCodePix().SetQrCode("000201...");
    t.SetTipoImpressaoBoleto(1);
}

}  // namespace

TEST(Modelo, NewTitleAndCollectionDefaults) {
    TblTitulo t;
    EXPECT_EQ(t.LocalPagamento(), "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.TipoOcorrencia(), toRemessaRegistrar);
    EXPECT_EQ(t.AceiteDocumento(), adNao);
    EXPECT_EQ(t.ImprimeComprovanteEntrega(), aNao);
    EXPECT_EQ(t.ImprimeFichaRegistro(), tNao);
    EXPECT_EQ(t.EspecieDocumento(), edRecibo);
    EXPECT_EQ(t.EmissaoBoleto(), ebClienteEmite);
    EXPECT_EQ(t.CobrancaRegistrada(), 1);
    // The defaults that are not zero or empty matter most to the copy tests, because there a
    // skipped field and a copied one must look different.
    EXPECT_EQ(t.TipoIdentificadorBoleto(), 4);
    EXPECT_EQ(t.GeraObsevacaoPadraoVariaveis(), 0);
    EXPECT_EQ(t.TipoImpressaoBoleto(), 0);
    // A new title has no due date, and CodigoBarra() refuses such a title with a message of its
    // own.
    EXPECT_TRUE(t.DataVencimento().isNull());
    EXPECT_TRUE(t.ValorDocumento().IsZero());
    EXPECT_TRUE(t.Instrucoes().isEmpty());
    EXPECT_EQ(t.Sacado().TipoInscricao(), tiPessoaFisica);
    EXPECT_TRUE(t.Cedente().ContaBancaria().Banco().Codigo().isEmpty());

    // PIX settings and result start empty.
    const TEmissaoQrCode& pix = t.EmissaoQrCode();
    EXPECT_EQ(pix.Gerar(), 0);
    for (const QString& texto :
         {pix.ChavePIX(), pix.RecebedorNome(), pix.ClientID(), pix.ClientSecret(), pix.TXID(),
          pix.idLocation(), pix.Location(), pix.CompradorDocumento(), pix.ArqCertificado()})
        EXPECT_TRUE(texto.isEmpty());
    EXPECT_TRUE(pix.ValorOriginal().IsZero());
    EXPECT_FALSE(pix.Vencimento().isValid());
    EXPECT_FALSE(pix.AlterarValor());
    const TQrCodePIX& qr = t.QRCodePix();
    EXPECT_TRUE(qr.idLocation().isEmpty() && qr.Location().isEmpty() && qr.QrCode().isEmpty() &&
                qr.IdTX().isEmpty());

    TblCobranca cobranca;
    // A new collection is set for a return file in the CNAB400 layout, so code that wants another
    // movement or layout has to say so.
    EXPECT_EQ(cobranca.LayoutArquivo(), laCNAB400);
    EXPECT_EQ(cobranca.TipoMovimento(), tmRetorno);
    EXPECT_EQ(cobranca.Titulos().Count(), 0);
    EXPECT_EQ(cobranca.NumeroArquivo(), 0);
}

TEST(Modelo, BankCodeStateAndPostalCodeSetters) {
    TblBanco banco;
    struct Caso {
        const char* entrada;
        const char* codigo;
        // The expected digits follow modulus 11 with weights 2, 3 and 4 from the right. For 237,
        // 7*2 + 3*3 + 2*4 = 31, remainder 9, and 11 - 9 = 2. For 104 the sum is 12, remainder 1,
        // and the resulting 10 is written as 0. A code of nothing but zeros counts as no code, so
        // both code and digit come out empty.
        const char* digito;
    } casos[] = {{"1", "001", "9"},   {"237", "237", "2"},  {"341", "341", "7"},
                 {"104", "104", "0"}, {"0234", "234", "8"}, {"", "", ""},
                 {"0", "", ""},       {"000", "", ""}};
    // One TblBanco serves all the cases, so the empty ones also show that an earlier code and
    // digit are cleared.
    for (const auto& c : casos) {
        banco.SetCodigo(c.entrada);
        EXPECT_EQ(banco.Codigo(), c.codigo) << c.entrada;
        EXPECT_EQ(banco.Digito(), c.digito) << c.entrada;
    }

    // A code or a postal code longer than its places keeps what the cut leaves only when no digit
    // is lost (the leading zeros of a code, the blanks after a postal code); otherwise it is
    // refused and the old value stays.
    banco.SetCodigo("341");
    EXPECT_THROW(banco.SetCodigo("1234"), ECampoLongo);
    EXPECT_EQ(banco.Codigo(), "341");

    TblEndereco endereco;
    // The state is cut to two letters without complaint, unlike the bank code and the postal code,
    // which refuse to lose a digit.
    endereco.SetEstado("SPX");
    endereco.SetCEP("12345678  ");
    EXPECT_EQ(endereco.Estado(), "SP");
    EXPECT_EQ(endereco.CEP(), "12345678");
    // Nine digits for eight places: cutting would drop the 9, so the setter throws and the next
    // line finds the old value untouched.
    EXPECT_THROW(endereco.SetCEP("123456789"), ECampoLongo);
    EXPECT_EQ(endereco.CEP(), "12345678");
    // Typed with its hyphen, its digits; a short one stays as typed.
    endereco.SetCEP("01310-100");
    EXPECT_EQ(endereco.CEP(), "01310100");
    // Seven digits are neither padded nor refused.
    endereco.SetCEP("1301005");
    EXPECT_EQ(endereco.CEP(), "1301005");
    // The hyphen does not count towards the length, but nine digits remain without it, one too
    // many. The short value set before must survive the failure.
    EXPECT_THROW(endereco.SetCEP("13010-0501"), ECampoLongo);
    EXPECT_EQ(endereco.CEP(), "1301005");
}

TEST(Modelo, CollectionKeepsAnIndependentCopyMadeByTheCopyRules) {
    TblTitulo original;
    Preencher(original);
    TblCobranca cobranca;
    // Add returns the index of the new entry, 0 in an empty list. The assertion is fatal because
    // Items(0) is read below.
    ASSERT_EQ(cobranca.Titulos().Add(original), 0);
    // The original is changed after the copy was taken, once at the top level and once deep in the
    // bank, so that any part still shared between the two would show.
    original.SetNossoNumero("99999999");
    original.Cedente().ContaBancaria().Banco().SetCodigo("237");

    const TblTitulo& copia = cobranca.Titulos().Items(0);
    EXPECT_NE(&copia, &original);
    // The copy has no QObject parent; the list alone owns it.
    EXPECT_EQ(copia.parent(), nullptr);
    EXPECT_EQ(copia.NossoNumero(), "12345678");

    // Copied.
    EXPECT_EQ(copia.TipoOcorrencia(), toRetornoLiquidado);
    EXPECT_EQ(copia.OcorrenciaOriginal(), "06");
    EXPECT_EQ(copia.MotivoRejeicaoComando(), "motivo");
    EXPECT_EQ(copia.LocalPagamento(), "local");
    EXPECT_EQ(copia.SeuNumero(), "seu");
    EXPECT_EQ(copia.NumeroDocumento(), "doc");
    EXPECT_EQ(copia.Carteira(), "109");
    EXPECT_EQ(copia.AceiteDocumento(), adSim);
    EXPECT_EQ(copia.ImprimeComprovanteEntrega(), aSim);
    EXPECT_EQ(copia.ImprimeFichaRegistro(), tSim);
    EXPECT_EQ(copia.EspecieDocumento(), edDuplicataMercantil);
    // Comparing with the original is sound here, because its dates were not touched after Add.
    EXPECT_EQ(copia.DataProcessamento(), original.DataProcessamento());
    EXPECT_EQ(copia.DataVencimento(), original.DataVencimento());
    EXPECT_EQ(copia.DataBaixa(), original.DataBaixa());
    EXPECT_EQ(copia.ValorDocumento(), Currency::Parse("100"));
    EXPECT_EQ(copia.ValorOutrosCreditos(), Currency::Parse("7"));
    EXPECT_EQ(copia.Instrucoes(), (QStringList{"linha 1", "linha 2"}));
    EXPECT_EQ(copia.EmissaoBoleto(), ebBancoEmite);
    EXPECT_EQ(copia.DescontoAbatimento(), Currency::Parse("8"));
    EXPECT_EQ(copia.ValorCobrado(), Currency::Parse("9"));
    EXPECT_EQ(copia.Parcela(), "1");
    EXPECT_EQ(copia.TipoIdentificadorBoleto(), 7);
    EXPECT_EQ(copia.CobrancaRegistrada(), 0);
    // This setting is copied, while TipoImpressaoBoleto, set next to the PIX data in Preencher, is
    // not.
    EXPECT_EQ(copia.GeraObsevacaoPadraoVariaveis(), 1);
    EXPECT_EQ(copia.Sacado().Nome(), "Sacado");
    EXPECT_EQ(copia.Sacado().Endereco().Cidade(), "Santos");
    // The payer's own account is copied as well, down to its bank, already in the three-digit
    // form.
    EXPECT_EQ(copia.Sacado().ContaBancaria().Banco().Codigo(), "001");
    EXPECT_EQ(copia.SacadoAvalista().Nome(), "Avalista");

    // The creditor is checked separately because its copy is partial: the identification and the
    // company code at the bank are absent from this group and expected empty further down.
    const TblCedente& c = copia.Cedente();
    EXPECT_EQ(c.TipoInscricao(), tiPessoaJuridica);
    EXPECT_EQ(c.NumeroCPFCGC(), "12345678000195");
    EXPECT_EQ(c.Nome(), "Cedente");
    EXPECT_EQ(c.EnderecoCedente(), "Rua X, 1");
    EXPECT_EQ(c.RazaoSocial(), "Cedente Ltda");
    EXPECT_EQ(c.CodigoConvenio(), "1234567");
    EXPECT_EQ(c.CodigoCedente(), "12345");
    EXPECT_EQ(c.DigitoCodigoCedente(), "6");
    EXPECT_EQ(c.LinhaDigitavelRecibPagador(), "1");
    EXPECT_TRUE(c.Cedente7posicoes());
    EXPECT_EQ(c.Endereco().Rua(), "Rua");
    EXPECT_EQ(c.Endereco().Numero(), "10");
    EXPECT_EQ(c.Endereco().Complemento(), "sala 2");
    EXPECT_EQ(c.Endereco().Bairro(), "Centro");
    EXPECT_EQ(c.Endereco().Cidade(), "Campinas");
    EXPECT_EQ(c.Endereco().Estado(), "SP");
    EXPECT_EQ(c.Endereco().CEP(), "13010000");
    EXPECT_EQ(c.Endereco().EMail(), "a@b.c");
    const TblContaBancaria& conta = c.ContaBancaria();
    EXPECT_EQ(conta.Banco().Codigo(), "341");
    EXPECT_EQ(conta.CodigoAgencia(), "0057");
    EXPECT_EQ(conta.DigitoAgencia(), "1");
    EXPECT_EQ(conta.PostoAgencia(), "05");
    EXPECT_EQ(conta.NumeroConta(), "12345");
    EXPECT_EQ(conta.DigitoConta(), "7");
    EXPECT_EQ(conta.NomeCliente(), "cliente");
    EXPECT_EQ(conta.TipoConta(), "03");
    EXPECT_EQ(conta.UsoBanco(), "uso");
    EXPECT_EQ(conta.TipoContrato(), "12");
    EXPECT_EQ(conta.NumeroContrato(), "3456789");
    EXPECT_EQ(conta.DigitoContrato(), "0");

    // Not copied: empty or default in the copy.
    EXPECT_TRUE(copia.DataJuliana().isEmpty());
    EXPECT_TRUE(copia.ChaveASBACE().isEmpty());
    // Neither the PIX settings nor the PIX result follow a copy, so a title taken from a
    // collection starts without them.
    EXPECT_EQ(copia.EmissaoQrCode().Gerar(), 0);
    EXPECT_TRUE(copia.EmissaoQrCode().ChavePIX().isEmpty());
    EXPECT_TRUE(copia.QRCodePix().QrCode().isEmpty());
    EXPECT_EQ(copia.TipoImpressaoBoleto(), 0);
    EXPECT_TRUE(c.IdentificacaoEmpresa().isEmpty());
    EXPECT_TRUE(c.CodigoEmpresaBanco().isEmpty());
    EXPECT_TRUE(conta.BancoCorrespondente().isEmpty());
    EXPECT_TRUE(conta.CodigoAgenciaCorrespondente().isEmpty());
    EXPECT_TRUE(conta.DigitoAgenciaCorrespondente().isEmpty());
    EXPECT_TRUE(conta.NumeroContaCorrespondente().isEmpty());
    EXPECT_TRUE(conta.DigitoContaCorrespondente().isEmpty());
    EXPECT_TRUE(conta.CIP().isEmpty());
    EXPECT_TRUE(conta.BoletoResponsabilidade().isEmpty());
    // Numeric settings left out of the copy read 0, though Preencher set them to 1 in the
    // original.
    EXPECT_EQ(conta.ImprimirDigitoBoleto(), 0);
    EXPECT_EQ(conta.NossoNumeroRegraPadrao(), 0);
}

// The guarantor, the addresses, the rarer data of titles, parties and accounts and the PIX
// parts are made on first use: an untouched part reads as a new one, a write reaches that title
// only, and copies follow the same rules whichever side has the part made.
TEST(Modelo, PartsMadeOnFirstUseKeepTheCopyRules) {
    // Never written to, so it serves both as the yardstick for untouched parts and, further down,
    // as the empty source of Assign.
    const TblTitulo novo;
    TblTitulo outro;
    // A const view of the same object: reads through it take the const accessors, while writes go
    // through outro. That lets the test look at a part before anything has asked to change it.
    const TblTitulo& leitura = outro;
    EXPECT_TRUE(leitura.SacadoAvalista().Nome().isEmpty());
    EXPECT_TRUE(leitura.Sacado().Endereco().Cidade().isEmpty());
    EXPECT_TRUE(leitura.Cedente().ContaBancaria().CIP().isEmpty());
    EXPECT_EQ(leitura.EmissaoQrCode().Gerar(), 0);
    outro.SacadoAvalista().SetNome("Avalista");
    outro.Sacado().Endereco().SetCidade("Santos");
    outro.Cedente().ContaBancaria().SetCIP("cip");
    outro.EmissaoQrCode().SetGerar(1);
    // The view sees the values just written, so the const accessors must look up the part again
    // and not stay with what they returned before it was made.
    EXPECT_EQ(leitura.SacadoAvalista().Nome(), "Avalista");
    EXPECT_EQ(leitura.Sacado().Endereco().Cidade(), "Santos");
    EXPECT_EQ(leitura.Cedente().ContaBancaria().CIP(), "cip");
    EXPECT_EQ(leitura.EmissaoQrCode().Gerar(), 1);
    // After the writes to outro, another untouched title still reads empty. If untouched parts are
    // served from something shared, a write must not reach it.
    EXPECT_TRUE(novo.SacadoAvalista().Nome().isEmpty());
    EXPECT_TRUE(novo.Sacado().Endereco().Cidade().isEmpty());
    EXPECT_TRUE(novo.Cedente().ContaBancaria().CIP().isEmpty());
    EXPECT_EQ(novo.EmissaoQrCode().Gerar(), 0);

    // A new title copied over a filled one empties what the copy carries and leaves the rest.
    TblTitulo cheio;
    Preencher(cheio);
    // Preencher leaves these two payer account fields alone. They are set here to show that the
    // rule for fields that stay behind holds for the payer's account as well as the creditor's.
    cheio.Sacado().ContaBancaria().SetBancoCorrespondente("237");
    cheio.Sacado().ContaBancaria().SetImprimirDigitoBoleto(1);
    // Assign writes into an existing title, unlike Add, which makes a new one. The source has none
    // of its optional parts made, yet the fields the rules carry must still be emptied in the
    // target; skipping a part because the source lacks it would leave old data behind.
    cheio.Assign(novo);
    EXPECT_TRUE(cheio.SacadoAvalista().Nome().isEmpty());
    EXPECT_TRUE(cheio.Sacado().Endereco().Cidade().isEmpty());
    EXPECT_TRUE(cheio.Cedente().Endereco().EMail().isEmpty());
    const TblContaBancaria& conta = cheio.Cedente().ContaBancaria();
    EXPECT_TRUE(conta.Banco().Codigo().isEmpty());
    EXPECT_TRUE(conta.PostoAgencia().isEmpty());
    EXPECT_TRUE(conta.NomeCliente().isEmpty());
    EXPECT_TRUE(conta.DigitoContrato().isEmpty());
    // CIP is not carried by the copy, so the target keeps its "130". PostoAgencia in the same
    // account is carried, and was emptied above.
    EXPECT_EQ(conta.CIP(), "130");
    EXPECT_EQ(conta.ImprimirDigitoBoleto(), 1);
    EXPECT_EQ(cheio.Sacado().ContaBancaria().BancoCorrespondente(), "237");
    EXPECT_EQ(cheio.Sacado().ContaBancaria().ImprimirDigitoBoleto(), 1);
    EXPECT_TRUE(cheio.OcorrenciaOriginal().isEmpty());
    EXPECT_TRUE(cheio.NumeroDocumento().isEmpty());
    EXPECT_TRUE(cheio.DataDocumento().isNull());
    EXPECT_TRUE(cheio.DataBaixa().isNull());
    EXPECT_EQ(cheio.ValorCobrado(), Currency());
    EXPECT_TRUE(cheio.Parcela().isEmpty());
    EXPECT_TRUE(cheio.Cedente().RazaoSocial().isEmpty());
    EXPECT_TRUE(cheio.Cedente().CodigoConvenio().isEmpty());
    EXPECT_TRUE(cheio.Cedente().LinhaDigitavelRecibPagador().isEmpty());
    // From here on the fields are ones the copy does not carry: in a new title they read empty, in
    // an existing target they keep their old value.
    EXPECT_EQ(cheio.Cedente().IdentificacaoEmpresa(), "ident");
    EXPECT_EQ(cheio.Cedente().CodigoEmpresaBanco(), "87654321");
    EXPECT_EQ(cheio.ChaveASBACE(), "chave");
    EXPECT_EQ(cheio.DataJuliana(), "0605");
    EXPECT_EQ(cheio.EmissaoQrCode().ChavePIX(), "chave@pix");
    EXPECT_EQ(cheio.QRCodePix().QrCode(), "000201...");

    // A filled title copied into a new one makes the parts it carries, and only those.
    TblCobranca cobranca;
    // Filling outro again replaces the earlier "cip" with "130", so the empty CIP expected in the
    // copy below cannot come from an empty source.
    Preencher(outro);
    cobranca.Titulos().Add(outro);
    // The index operator gives access to the same stored title as Items.
    const TblTitulo& copia = cobranca.Titulos()[0];
    EXPECT_EQ(copia.SacadoAvalista().Nome(), "Avalista");
    EXPECT_EQ(copia.Sacado().Endereco().Cidade(), "Santos");
    EXPECT_EQ(copia.Cedente().ContaBancaria().PostoAgencia(), "05");
    EXPECT_EQ(copia.Cedente().CodigoConvenio(), "1234567");
    // IdentificacaoEmpresa stays empty although CodigoConvenio, checked just before in the same
    // creditor, arrives: the rule works per field, not per part.
    EXPECT_TRUE(copia.Cedente().IdentificacaoEmpresa().isEmpty());
    EXPECT_EQ(copia.NumeroDocumento(), "doc");
    EXPECT_TRUE(copia.DataJuliana().isEmpty());
    EXPECT_TRUE(copia.Cedente().ContaBancaria().CIP().isEmpty());
    EXPECT_EQ(copia.EmissaoQrCode().Gerar(), 0);
}

TEST(Modelo, TitleListOwnsItsTitles) {
    TblTituloList lista;
    // An empty list answers -1 instead of raising an index error.
    EXPECT_EQ(lista.FindInstanceOf(&TblTitulo::staticMetaObject, true, 0), -1);

    QObject dono;
    auto proprio = std::make_unique<TblTitulo>(&dono);  // a title with an owner changes hands
    // QPointer turns null when its object is destroyed, which is how the checks below observe that
    // the list frees its titles.
    QPointer<TblTitulo> primeiro = proprio.get();
    lista.Insert(0, std::move(proprio));
    // Insert has to detach the title from its former parent. With dono still the parent, both it
    // and the list would try to delete the same object.
    EXPECT_EQ(primeiro->parent(), nullptr);
    auto derivado = std::make_unique<TTituloDerivado>();
    QPointer<TblTitulo> segundo = derivado.get();
    // An index equal to the count is accepted and appends.
    lista.Insert(1, std::move(derivado));

    EXPECT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.IndexOf(segundo), 1);
    // The second argument asks for an exact class and the third is the index where the search
    // starts. Entry 0 is a plain title and entry 1 the subclass, so from index 1 an inexact search
    // for TblTitulo finds 1 and an exact one finds nothing. A start beyond the end gives -1 rather
    // than an error.
    EXPECT_EQ(lista.FindInstanceOf(&TblTitulo::staticMetaObject, true, 0), 0);
    EXPECT_EQ(lista.FindInstanceOf(&TTituloDerivado::staticMetaObject, true, 0), 1);
    EXPECT_EQ(lista.FindInstanceOf(&TblTitulo::staticMetaObject, false, 1), 1);
    EXPECT_EQ(lista.FindInstanceOf(&TblTitulo::staticMetaObject, true, 1), -1);
    EXPECT_EQ(lista.FindInstanceOf(&TblTitulo::staticMetaObject, false, 5), -1);

    // Caught by hand and not with EXPECT_THROW, because the message must carry the offending
    // index. With two titles, 2 is the first index out of range.
    try {
        lista.Items(2);
        FAIL();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (2)");
    }
    EXPECT_THROW(lista.Items(-1), EListError);
    // Insert accepts 0 up to the count, here 2, so 3 is refused.
    EXPECT_THROW(lista.Insert(3, std::make_unique<TblTitulo>()), EListError);

    // Replacing frees the title replaced; removing frees the title removed.
    lista.SetItem(0, std::make_unique<TblTitulo>());
    EXPECT_TRUE(primeiro.isNull());
    TblTitulo avulso;
    // A title that is not in the list gives -1 and must not be freed; avulso lives on the stack,
    // so deleting it would be an error.
    EXPECT_EQ(lista.Remove(&avulso), -1);
    // The result is the index the title had before it was removed.
    EXPECT_EQ(lista.Remove(segundo), 1);
    EXPECT_TRUE(segundo.isNull());
    EXPECT_EQ(lista.Count(), 1);
}

TEST(Modelo, BankNameAndDigitComeFromTheBankClass) {
    InicializaUnidades();
    TblBanco banco;
    banco.SetCodigo("341");
    EXPECT_EQ(banco.Nome(), "Banco Itaú S.A.");
    // The code is widened to "001" before the bank class is looked up, so the short form finds the
    // same bank.
    banco.SetCodigo("1");
    EXPECT_EQ(banco.Nome(), "Banco do Brasil SA");

    struct Caso {
        const char* codigo;
        // For 229 the two texts differ: the name is sought under the code as given, whereas the
        // title calculation goes to bank 237. For an empty code both messages say 000.
        const char* nome;
        const char* digito;
    } casos[] = {
        {"999", "O banco 999 não está disponível",
         "Os boletos para o banco 999 não estão disponíveis"},
        {"", "O banco 000 não está disponível",
         "Os boletos para o banco 000 não estão disponíveis"},
        {"229", "O banco 229 não está disponível",
         "Os boletos para o banco 237 não estão disponíveis"},
    };
    for (const auto& c : casos) {
        banco.SetCodigo(c.codigo);
        try {
            banco.Nome();
            // Reached only when nothing was thrown. ADD_FAILURE records it and lets the remaining
            // codes run, where FAIL would end the test.
            ADD_FAILURE() << c.codigo;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.nome);
        }
        // A new title for each code, so nothing from the previous case can influence the message.
        TblTitulo t;
        t.Cedente().ContaBancaria().Banco().SetCodigo(c.codigo);
        t.SetNossoNumero("123");
        try {
            t.DigitoNossoNumero();
            ADD_FAILURE() << c.codigo;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.digito);
        }
    }
}

#include "test_modelo.moc"
