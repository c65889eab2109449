// The PIX charges of a boleto title against the local stand-in: what each method sends, when a
// charge is reused, replaced or cancelled, payment and location queries, and the refusals.

#include <QJsonDocument>
#include <QJsonObject>

#include "banco_teste.h"
#include "boleto/cobranca.h"
#include "boleto/erros.h"
#include "boleto/pix_cobranca.h"
#include "fixture_pix.h"
#include "pix/pix_excecoes.h"

namespace {

using namespace pixteste;
using boleto::Currency;

// Each test gets its own server, bank and title. SetUp points the provider's hosts at servidor and
// hands every request to banco, which answers as the bank. The tests then call the title's methods
// and compare what servidor recorded with the result in QRCodePix(). EmissaoQrCode() holds the
// input and the stored charge, while QRCodePix() holds the outcome of the last call, and only
// Guardar carries one over to the other.
class CobrancaPix : public ::testing::Test {
protected:
    // servidor is declared before banco and so is built first. That order is needed because banco
    // takes the server's host in its constructor.
    CobrancaPix()
        : servidor(CA().ServidorCert(), CA().ServidorChave(), CA().CA()), banco(servidor.Host()) {}

    void SetUp() override {
        // The host belongs to this test's servidor, so the three addresses are set again for each
        // test.
        pix::DefinirHostsItau({servidor.Host(), servidor.Host(), servidor.Host()});
        servidor.Manipulador([this](const TRequisicao& r) { return banco(r); });
        auto& e = titulo.EmissaoQrCode();
        e.SetGerar(1);
        e.SetChavePIX(QStringLiteral("financeiro@orvex.com.br"));
        e.SetRecebedorNome(QStringLiteral("Orvex Distribuidora"));
        e.SetRecebedorCEP(QStringLiteral("01310-100"));
        e.SetRecebedorCidade(QStringLiteral("São Paulo"));
        e.SetRecebedorUF(QStringLiteral("SP"));
        // Ambiente 0 gives the sandbox addresses, which is why the tests expect paths under
        // /sandboxapi and a token path ending in /api/jwt.
        e.SetAmbiente(0);
        e.SetTimeOut(20000);
        e.SetCodigoBanco(341);
        e.SetClientID(QStringLiteral("cliente"));
        e.SetClientSecret(QStringLiteral("segredo"));
        // The spaces around the name and the punctuation in the document are deliberate: the
        // bodies expected below carry the trimmed name and the bare digits 52998224725.
        e.SetCompradorNome(QStringLiteral(" Maria da Silva "));
        e.SetCompradorDocumento(QStringLiteral("529.982.247-25"));
        // Given with one decimal so that the bodies show the amount being written with two, as
        // "10.50".
        e.SetValorOriginal(Currency::Parse("10.5"));
        e.SetVencimento(QDate(2026, 12, 31));
        e.SetDiasPagarAposVenc(0);
    }

    // The PIX calls (the token requests left out).
    std::vector<TRequisicao> Chamadas() const {
        // Filters on the sandbox token path, so the counts in the tests are of PIX calls alone. A
        // token request to the production path would not be filtered out. Tests that must prove
        // nothing at all was sent look at servidor.Requisicoes() instead.
        std::vector<TRequisicao> r;
        for (const auto& q : servidor.Requisicoes())
            if (!q.Caminho().endsWith("/api/jwt")) r.push_back(q);
        return r;
    }
    // A body that is not a JSON object comes back as an empty object. Key order is lost here as
    // well, since QJsonObject sorts its keys, so tests that care about the order compare the raw
    // Corpo.
    static QJsonObject Corpo(const TRequisicao& r) {
        return QJsonDocument::fromJson(r.Corpo).object();
    }
    // Stores what a create gave, as the host does.
    void Guardar() {
        // A later call looks at these stored fields to decide between reusing, replacing and
        // creating. Without this step the title would hold no charge, and the next call would
        // simply create one.
        titulo.EmissaoQrCode().SetTXID(titulo.QRCodePix().IdTX());
        titulo.EmissaoQrCode().SetidLocation(titulo.QRCodePix().idLocation());
        titulo.EmissaoQrCode().SetLocation(titulo.QRCodePix().Location());
    }

    TProvedorTeste servidor;
    TBancoTeste banco;
    boleto::TblTitulo titulo;
};

TEST_F(CobrancaPix, OffOrAnotherBankSendsNothing) {
    // A leftover code is put in first, so the empty results below show that it was cleared and not
    // merely never filled.
    titulo.QRCodePix().SetQrCode(QStringLiteral("antigo"));
    titulo.EmissaoQrCode().SetGerar(0);
    EXPECT_TRUE(titulo.GerarCobrancaImediataPix().QrCode().isEmpty());
    EXPECT_TRUE(titulo.GerarCobrancaPix().QrCode().isEmpty());
    EXPECT_TRUE(titulo.GerarLocationPix().QrCode().isEmpty());
    EXPECT_TRUE(titulo.ConsultarCobrancaImediataTXId()->QrCodePIX().QrCode().isEmpty());

    titulo.EmissaoQrCode().SetGerar(1);
    // Generation is on again, and this time the bank code alone differs from the 341 of SetUp.
    titulo.EmissaoQrCode().SetCodigoBanco(237);
    // A stored TXID is present so that the loop can show it is not copied into the result either.
    titulo.EmissaoQrCode().SetTXID(QStringLiteral("ABCDEFABCDEFABCDEFABCDEFABCDEF12"));
    using TMetodo = boleto::TQrCodePIX& (boleto::TblTitulo::*)();
    // Both charge methods have the same signature, so one loop through a member pointer checks
    // that each leaves all four result fields empty.
    for (TMetodo metodo :
         {&boleto::TblTitulo::GerarCobrancaImediataPix, &boleto::TblTitulo::GerarCobrancaPix}) {
        const boleto::TQrCodePIX& q = (titulo.*metodo)();
        EXPECT_TRUE(q.QrCode().isEmpty() && q.IdTX().isEmpty() && q.Location().isEmpty() &&
                    q.idLocation().isEmpty());
    }
    EXPECT_TRUE(titulo.GerarLocationPix().QrCode().isEmpty());
    // Uses the unfiltered list, so it also rules out a token request, and it covers every call
    // made since the start of the test.
    EXPECT_TRUE(servidor.Requisicoes().empty());
}

TEST_F(CobrancaPix, ImmediateChargeBodyAndResult) {
    // These two settings appear in the body as "expiracao":3600 and "modalidadeAlteracao":1.
    titulo.EmissaoQrCode().SetTempoExpiracao(3600);
    titulo.EmissaoQrCode().SetAlterarValor(true);
    const boleto::TQrCodePIX& q = titulo.GerarCobrancaImediataPix();
    const auto c = Chamadas();
    // An ASSERT, because the lines below index c[0] and must not run on an empty list.
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Metodo, "PUT");
    ASSERT_TRUE(c[0].Caminho().startsWith("/sandboxapi/pix_recebimentos_ext_v2/v2/cob/"));
    // The client chooses the txid and sends it as the last path segment. Taking it from the
    // request lets the checks below tie the result to what was really sent.
    const QString txid =
        QString::fromLatin1(c[0].Caminho().mid(c[0].Caminho().lastIndexOf('/') + 1));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(txid).hasMatch())
        << txid.toStdString();
    // The whole text is compared, so the order of the keys counts too. It also shows the
    // normalising of the input: 10.5 becomes "10.50", the name loses its outer spaces and the
    // document keeps its 11 digits under "cpf".
    EXPECT_EQ(
        c[0].Corpo,
        R"({"calendario":{"expiracao":3600},"devedor":{"cpf":"52998224725","nome":"Maria da Silva"},)"
        R"("valor":{"original":"10.50","modalidadeAlteracao":1},"chave":"financeiro@orvex.com.br"})");
    EXPECT_EQ(q.IdTX(), txid);
    // banco builds its copy-and-paste code from the txid, so this match shows that the code in the
    // reply is used as it came and is not rebuilt from the location.
    EXPECT_EQ(q.QrCode(), QStringLiteral("COPIA-E-COLA-") + txid);
    EXPECT_EQ(q.idLocation(), QStringLiteral("101"));
    EXPECT_EQ(q.Location(), servidor.Host() + QStringLiteral("/qr/v2/loc101"));
}

TEST_F(CobrancaPix, PayerDocumentRules) {
    // Without punctuation this leaves the 14 digits 11444777000161, which go under "cnpj", whereas
    // the 11 digits of SetUp go under "cpf".
    titulo.EmissaoQrCode().SetCompradorDocumento(QStringLiteral("11.444.777/0001-61"));
    titulo.GerarCobrancaImediataPix();
    EXPECT_EQ(Corpo(Chamadas().back()).value("devedor").toObject().value("cnpj").toString(),
              QStringLiteral("11444777000161"));

    // No digit is left once the punctuation is dropped, so this counts as no document. With a name
    // still present the charge is refused with an exception.
    titulo.EmissaoQrCode().SetCompradorDocumento(QStringLiteral(" - "));
    try {
        titulo.GerarCobrancaImediataPix();
        FAIL();
    } catch (const boleto::Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral(
                      "Caso o Nome do Devedor seja Informado, é necessário informar CPF ou CNPJ"));
    }
    // Now the name is blank as well and the document is still " - ". With neither value present
    // the payer is optional, and "devedor" is left out altogether instead of being sent empty.
    titulo.EmissaoQrCode().SetCompradorNome(QStringLiteral("  "));
    // Empties the record so that back() below can only be the request of the next call.
    servidor.Limpar();
    titulo.GerarCobrancaImediataPix();
    EXPECT_FALSE(Corpo(Chamadas().back()).contains("devedor"));
}

// A stored TXID makes the call query that charge first. It is kept only if it is active and its
// amount still agrees with the title; otherwise the query is followed by a PUT for a new one. Each
// step therefore shows one request for reuse and two for a new charge.
TEST_F(CobrancaPix, AnActiveChargeIsReusedOnlyWhileItStillMatches) {
    titulo.GerarCobrancaImediataPix();
    const QString primeiro = titulo.QRCodePix().IdTX();
    Guardar();
    servidor.Limpar();

    // Active, same amount and payer: nothing created; the code of the stored location.
    const boleto::TQrCodePIX& q = titulo.GerarCobrancaImediataPix();
    auto c = Chamadas();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Metodo, "GET");
    EXPECT_EQ(q.IdTX(), primeiro);
    EXPECT_TRUE(q.QrCode().contains(primeiro));  // field 62-05
    EXPECT_TRUE(q.QrCode().contains(titulo.EmissaoQrCode().Location()));
    // The call empties the stored TXID and leaves the txid in QRCodePix(). Guardar has to store it
    // again before each further step, or the next call would have no charge to query.
    EXPECT_TRUE(titulo.EmissaoQrCode().TXID().isEmpty());
    Guardar();

    // The title's amount changed: a new charge.
    servidor.Limpar();
    // The charge at the bank is for 10.50 and the title now asks for 11.00, so the GET finds a
    // difference and the PUT follows.
    titulo.EmissaoQrCode().SetValorOriginal(Currency::Parse("11"));
    titulo.GerarCobrancaImediataPix();
    c = Chamadas();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[1].Metodo, "PUT");
    EXPECT_NE(titulo.QRCodePix().IdTX(), primeiro);
    Guardar();

    // Concluded at the bank: a new charge too.
    {
        // The test changes the bank's tables directly while the server may use them to answer
        // requests, so the change is made under the bank's lock. The block releases it before the
        // next call, which needs the bank to answer.
        std::lock_guard lock(banco.Mutex);
        // Amount and payer still agree with the title here, so the status alone is the reason for
        // a new charge.
        banco.Cobs[titulo.QRCodePix().IdTX()][QStringLiteral("status")] =
            QStringLiteral("CONCLUIDA");
    }
    servidor.Limpar();
    titulo.GerarCobrancaImediataPix();
    // Again the query of the stored charge plus the creation of the next.
    EXPECT_EQ(Chamadas().size(), 2u);
}

TEST_F(CobrancaPix, DueDateChargeBodiesAndDiscounts) {
    auto& e = titulo.EmissaoQrCode();
    // The fine, interest and discount each have a modality of their own. Interest is given
    // modality 0 and so has no "juros" entry in the body expected below.
    e.SetMultaModaliade(2);
    e.SetMultaValorPerc(Currency::Parse("2"));
    e.SetJurosModaliade(0);
    // With modality 1 the rate goes into a dated list, "descontoDataFixa", and the date used is
    // the due date, 2026-12-31. Modality 3 further down puts the same 1.50 directly in
    // "valorPerc".
    e.SetDescontoModaliade(1);
    e.SetDescontoValorPerc(Currency::Parse("1.5"));
    titulo.GerarCobrancaPix();
    auto c = Chamadas();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Metodo, "PUT");
    EXPECT_TRUE(c[0].Caminho().contains("/cobv/"));
    // Compared as raw text to fix the key order too. The zero days after the due date are still
    // written, as "validadeAposVencimento":0, unlike a modality of 0, which drops its whole entry.
    EXPECT_EQ(
        c[0].Corpo,
        R"({"calendario":{"dataDeVencimento":"2026-12-31","validadeAposVencimento":0},)"
        R"("devedor":{"cpf":"52998224725","nome":"Maria da Silva"},"valor":{"original":"10.50",)"
        R"("multa":{"modalidade":2,"valorPerc":"2.00"},"desconto":{"modalidade":1,)"
        R"("descontoDataFixa":[{"data":"2026-12-31","valorPerc":"1.50"}]}},"chave":"financeiro@orvex.com.br"})");
    EXPECT_FALSE(titulo.QRCodePix().QrCode().isEmpty());

    // With no stored TXID the second create is not a replacement, so there is no charge to cancel
    // before it.
    e.SetTXID({});
    e.SetDescontoModaliade(3);
    titulo.GerarCobrancaPix();
    const QJsonObject desconto =
        Corpo(Chamadas().back()).value("valor").toObject().value("desconto").toObject();
    EXPECT_EQ(desconto.value("modalidade").toInt(), 3);
    EXPECT_EQ(desconto.value("valorPerc").toString(), QStringLiteral("1.50"));
    EXPECT_FALSE(desconto.contains("descontoDataFixa"));
}

// Unlike the immediate charge, a due-date charge is not queried and reused. A stored TXID is
// cancelled with a PATCH and a new charge is then created under a new txid.
TEST_F(CobrancaPix, ANewDueDateChargeCancelsTheOldOneFirst) {
    titulo.GerarCobrancaPix();
    const QString antigo = titulo.QRCodePix().IdTX();
    Guardar();
    servidor.Limpar();
    titulo.GerarCobrancaPix();
    auto c = Chamadas();
    ASSERT_EQ(c.size(), 2u);
    // The order matters: cancelling before creating means the payer never has two charges open for
    // the same title.
    EXPECT_EQ(c[0].Metodo, "PATCH");
    EXPECT_TRUE(c[0].Caminho().endsWith(antigo.toLatin1()));
    EXPECT_EQ(c[0].Corpo, R"({"status":"REMOVIDA_PELO_USUARIO_RECEBEDOR"})");
    EXPECT_EQ(c[1].Metodo, "PUT");
    EXPECT_NE(titulo.QRCodePix().IdTX(), antigo);
    // Read from the bank's own table, so it shows that the PATCH took effect there and not just
    // that it was sent.
    EXPECT_EQ(banco.CobVs[antigo].value("status").toString(),
              QStringLiteral("REMOVIDA_PELO_USUARIO_RECEBEDOR"));

    // The cancellation fails: no second live charge, the stored data untouched.
    Guardar();
    const QString guardado = titulo.QRCodePix().IdTX();
    // From here banco refuses the PATCH. The TXID stored just above is what makes the call try the
    // cancellation at all.
    banco.FalharRevisao = true;
    servidor.Limpar();
    try {
        titulo.GerarCobrancaPix();
        FAIL();
    } catch (const boleto::Exception& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("cobrança não pode ser removida")))
            << e.Message().toStdString();
    }
    // One PATCH and no PUT: the failed cancellation stops the call before anything is created.
    c = Chamadas();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Metodo, "PATCH");
    // Both the result and the stored TXID still name the charge that remains open, so the title
    // does not lose track of it.
    EXPECT_EQ(titulo.QRCodePix().IdTX(), guardado);
    EXPECT_EQ(titulo.EmissaoQrCode().TXID(), guardado);
}

TEST_F(CobrancaPix, PaymentQueryReportsTheFirstPayment) {
    // A fresh location has no txid, so Guardar leaves the stored TXID empty. The query below can
    // only reach the charge through the location's id and the txid the bank has put on it.
    titulo.GerarLocationPix();  // a location, then a charge on it at the bank
    Guardar();
    const QString txid = QStringLiteral("PAGOPAGOPAGOPAGOPAGOPAGOPAGO1234");
    {
        std::lock_guard lock(banco.Mutex);
        // The location is copied out, changed and written back, which keeps its other fields as
        // the bank created them.
        QJsonObject loc = banco.Locs[titulo.QRCodePix().idLocation()];
        loc[QStringLiteral("txid")] = txid;
        banco.Locs[titulo.QRCodePix().idLocation()] = loc;
        QJsonObject cob;
        cob[QStringLiteral("txid")] = txid;
        cob[QStringLiteral("status")] = QStringLiteral("CONCLUIDA");
        cob[QStringLiteral("valor")] =
            QJsonObject{{QStringLiteral("original"), QStringLiteral("10.50")}};
        // Two payments with different ids, amounts and times, so a mix-up between the first and
        // the second would show in any of the checks below.
        cob[QStringLiteral("pix")] = QJsonArray{
            QJsonObject{
                {"endToEndId", "E1"}, {"valor", "10.50"}, {"horario", "2026-12-17T10:11:12.000Z"}},
            QJsonObject{
                {"endToEndId", "E2"}, {"valor", "1.00"}, {"horario", "2026-12-17T11:00:00.000Z"}}};
        banco.Cobs[txid] = cob;
    }
    const auto r = titulo.ConsultarCobrancaImediataTXId();
    EXPECT_EQ(r->ConsultaJson, txid);
    EXPECT_EQ(r->QrCodePIX().IdTX(), txid);
    EXPECT_EQ(r->DadosPagamento().Status, pix::stcCONCLUIDA);
    EXPECT_EQ(r->DadosPagamento().endToEndId, QStringLiteral("E1"));
    EXPECT_EQ(r->DadosPagamento().Valor, Currency::Parse("10.50"));
    // The trailing Z of the bank's time is read as UTC. QDateTime compares instants, so the result
    // does not depend on the time zone of the machine.
    EXPECT_EQ(r->DadosPagamento().DataHora,
              QDateTime(QDate(2026, 12, 17), QTime(10, 11, 12), Qt::UTC));
    // Only E1 is reported in DadosPagamento, but the second payment is still there in the returned
    // JSON.
    EXPECT_TRUE(r->RetornoJson.contains(QStringLiteral("\"E2\"")));
    EXPECT_EQ(r->CobCompleta().txid(), txid);
}

// Covers the three ways a location is handled: created with a POST, turned into a code without the
// network when it is already stored, and queried with a GET by its stored id.
TEST_F(CobrancaPix, LocationsCreatedQueriedAndStored) {
    const boleto::TQrCodePIX& q = titulo.GerarLocationPix();
    auto c = Chamadas();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Metodo, "POST");
    EXPECT_EQ(q.idLocation(), QStringLiteral("101"));
    EXPECT_TRUE(q.QrCode().contains(q.Location()));
    EXPECT_TRUE(q.IdTX().isEmpty());  // a new location has no txid
    Guardar();

    // Stored: the code is built offline, the stored TXID kept.
    titulo.EmissaoQrCode().SetTXID(QStringLiteral("GUARDADOGUARDADOGUARDADO12"));
    servidor.Limpar();
    titulo.GerarLocationPix();
    // Not even a token is requested, since the unfiltered list is empty: the stored location is
    // enough to build the code.
    EXPECT_TRUE(servidor.Requisicoes().empty());
    EXPECT_EQ(titulo.QRCodePix().IdTX(), QStringLiteral("GUARDADOGUARDADOGUARDADO12"));
    EXPECT_TRUE(titulo.QRCodePix().QrCode().contains(QStringLiteral("GUARDADOGUARDADOGUARDADO12")));

    // Query of the stored location.
    titulo.ConsultarLocation();
    c = Chamadas();
    // The offline step above sent nothing, so the single call seen here belongs to the query.
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].Metodo, "GET");
    EXPECT_TRUE(c[0].Caminho().endsWith("/loc/101"));
    EXPECT_FALSE(titulo.QRCodePix().QrCode().isEmpty());

    // Id 0 or letters: no request, only the code emptied.
    for (const char* id : {"0", "abc"}) {
        servidor.Limpar();
        titulo.EmissaoQrCode().SetidLocation(QString::fromLatin1(id));
        titulo.ConsultarLocation();
        EXPECT_TRUE(servidor.Requisicoes().empty()) << id;
        EXPECT_TRUE(titulo.QRCodePix().QrCode().isEmpty()) << id;
        // The id from the earlier calls stays in the result, so an unusable stored id costs the
        // code but not the rest of the data.
        EXPECT_EQ(titulo.QRCodePix().idLocation(), QStringLiteral("101")) << id;
    }
}

TEST_F(CobrancaPix, WithoutCopyAndPasteTheCodeIsBuiltFromTheLocation) {
    // The bank now leaves the ready-made code out of its reply, which forces the client to build
    // one itself.
    banco.ComCopiaECola = false;
    const boleto::TQrCodePIX& q = titulo.GerarCobrancaImediataPix();
    // The start reads as two fields, each made of an id, a two-digit length and a value: 00 02 01,
    // then 01 02 12.
    EXPECT_TRUE(q.QrCode().startsWith(QStringLiteral("000201010212")));
    EXPECT_TRUE(q.QrCode().contains(q.Location()));
}

}  // namespace
