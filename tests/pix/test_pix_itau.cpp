// The Itaú provider: when its client certificate is presented, its certificate service and the
// signing request built with OpenSSL.

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QProcess>
#include <QTemporaryDir>

#include "fixture_pix.h"
#include "pix/pix_excecoes.h"

namespace {

using namespace pixteste;
using namespace pix;

// Adds to the provider fixture what these tests need: a client certificate with its key, given as
// files, and the application name that goes into a signing request.
class Itau : public ProvedorPix {
protected:
    void SetUp() override {
        // The base runs first, and the settings below are then made on top of its own.
        ProvedorPix::SetUp();
        psp.SetArquivoCertificado(CA().ClienteCert());
        psp.SetArquivoChavePrivada(CA().ClienteChave());
        pixCD.DadosAutomacao().NomeAplicacao = QStringLiteral("Orvex Recebiveis");
    }
};

TEST_F(Itau, CertificateOnlyInProductionCalls) {
    // The certificate files are already set at this point, so their absence from both the token
    // request and the PIX call is due to the environment alone.
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));  // sandbox
    for (const auto& r : Req()) EXPECT_FALSE(r.ComCertificado) << r.Alvo.constData();

    servidor.Limpar();
    pixCD.Ambiente = ambProducao;
    psp.SetClientID(QStringLiteral("outro-id"));  // a new id: authenticate again
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));
    const auto r = Req();
    // Two requests and not one: the token from the sandbox call was dropped with the old id. Had
    // it been kept, the token request in production would not have been seen.
    ASSERT_EQ(r.size(), 2u);
    EXPECT_TRUE(r[0].ComCertificado);  // token
    EXPECT_TRUE(r[1].ComCertificado);  // PIX call
}

TEST_F(Itau, ClientCertificateFromContentAndPFX) {
    pixCD.Ambiente = ambProducao;
    // PEM contents, handed over as DER.
    psp.SetCertificado(TTestCA::Ler(CA().ClienteCert()));
    psp.SetChavePrivada(TTestCA::Ler(CA().ClienteChaveRSA()));
    ASSERT_TRUE(psp.epLoc().CriarLocation({}));
    EXPECT_TRUE(Req().back().ComCertificado);

    // A separate provider with no certificate files or contents of its own, so a certificate can
    // only come from the PFX.
    pix::TPixCDPSPItau pfx;
    pfx.SetPixCD(&pixCD);
    pfx.SetArquivoPFX(CA().ClientePFX());
    pfx.SetSenhaPFX("senha-pfx");
    servidor.Limpar();
    ASSERT_TRUE(pfx.epLoc().CriarLocation({}));
    // Covers the token request as well as the PIX call.
    for (const auto& r : Req()) EXPECT_TRUE(r.ComCertificado);
}

TEST_F(Itau, CertificateRequestAndRenewal) {
    pixCD.Ambiente = ambProducao;
    // Answers the certificate service itself and passes the rest, such as token requests, to
    // banco. The return type is written out because a braced list cannot be deduced as a lambda's
    // result.
    const auto emitir = [&](const TRequisicao& r) -> TResposta {
        // A match on part of the path serves the request, the renewal and the sandbox variant with
        // its prefix.
        if (r.Caminho().contains("/seguranca/v1/certificado/"))
            return {200,
                    "-----BEGIN CERTIFICATE-----\nNOVO\n-----END CERTIFICATE-----\n",
                    {{"Content-Type", "text/plain"}},
                    false};
        return banco(r);
    };
    servidor.Manipulador(emitir);
    const QString novo = psp.SolicitarCertificado(QStringLiteral("temporario-123"));
    EXPECT_TRUE(novo.contains(QStringLiteral("NOVO")));
    auto r = Req();
    // The temporary token is used directly as the bearer, so no token request comes before it.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].Alvo, "/seguranca/v1/certificado/solicitacao");
    EXPECT_EQ(r[0].Header("Authorization"), "Bearer temporario-123");
    EXPECT_EQ(r[0].Header("Content-Type"), "text/plain");
    EXPECT_TRUE(r[0].Corpo.startsWith("-----BEGIN CERTIFICATE REQUEST-----"));
    EXPECT_FALSE(r[0].ComCertificado);  // not even with certificate files set

    // Neither a temporary nor an access token: no Authorization at all.
    servidor.Limpar();
    // Blanks count as no temporary token. This step has to stay ahead of the renewal, because the
    // renewal obtains an access token and the header would then no longer be empty.
    psp.SolicitarCertificado(QStringLiteral("  "));
    EXPECT_TRUE(Req().at(0).Header("Authorization").isEmpty());

    servidor.Limpar();
    // A renewal takes no temporary token. It authenticates first and sends the access token, and
    // unlike the first request it presents the current certificate.
    EXPECT_TRUE(psp.RenovarCertificado().contains(QStringLiteral("NOVO")));
    r = Req();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].Alvo, "/as/token.oauth2");
    EXPECT_EQ(r[1].Alvo, "/seguranca/v1/certificado/renovacao");
    EXPECT_EQ(r[1].Header("Authorization"), "Bearer tok-1-secreto");
    EXPECT_TRUE(r[1].ComCertificado);

    // Sandbox: its own path, a sandbox token first.
    servidor.Limpar();
    pixCD.Ambiente = ambTeste;
    psp.SolicitarCertificado({});
    r = Req();
    // The last request is checked because a token request comes before it here.
    EXPECT_EQ(r.back().Alvo, "/sandboxapi/seguranca/v1/certificado/solicitacao");

    // A refusal by the certificate service is thrown as an exception, whereas the PIX endpoints
    // return false.
    servidor.Manipulador([](const TRequisicao&) { return TResposta{403, {}, {}, false}; });
    EXPECT_THROW(psp.SolicitarCertificado(QStringLiteral("x")), EPixHttpException);
}

// Checks the request in two independent ways: the openssl program verifies its signature, and the
// library then reads the subject and the signature algorithm back.
TEST_F(Itau, SigningRequestVerifiesAndNamesTheSubjectInOrder) {
    const QString csr = psp.GerarCertificadoCSR();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("req.pem"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(csr.toLatin1());
    // Closing the file flushes it, so the openssl process finds the whole request on disk.
    f.close();
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-in"), arquivo,
                                              QStringLiteral("-noout"), QStringLiteral("-verify")});
    // Also fails if the program cannot be started, so openssl must be on the path of the machine
    // running the tests.
    ASSERT_TRUE(openssl.waitForFinished(30000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().constData();

    const QByteArray pem = csr.toLatin1();
    // The memory BIO reads from pem's buffer without copying it, so pem has to live until the
    // request is parsed. The parsed request owns its data, and the BIO can be freed right after.
    BIO* bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    X509_REQ* req = PEM_read_bio_X509_REQ(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(req, nullptr);
    X509_NAME* nome = X509_REQ_get_subject_name(req);
    QStringList partes;
    for (int i = 0; i < X509_NAME_entry_count(nome); ++i) {
        X509_NAME_ENTRY* e = X509_NAME_get_entry(nome, i);
        unsigned char* texto = nullptr;
        // Converts whatever string type the entry uses to UTF-8 in a newly allocated buffer, which
        // the loop has to release with OPENSSL_free.
        ASN1_STRING_to_UTF8(&texto, X509_NAME_ENTRY_get_data(e));
        partes << QString::fromLatin1(OBJ_nid2sn(OBJ_obj2nid(X509_NAME_ENTRY_get_object(e)))) +
                      QLatin1Char('=') + QString::fromUtf8(reinterpret_cast<char*>(texto));
        OPENSSL_free(texto);
    }
    // The entries are joined in the order they are stored, so a change of order fails as well as a
    // changed value. OU carries the application name, O the receiver's name and CN the client id.
    EXPECT_EQ(
        partes.join(QLatin1Char(',')),
        QStringLiteral(
            "C=BR,ST=SP,L=Sao Paulo,OU=Orvex Recebiveis,O=Orvex Distribuidora,CN=cliente-id"));
    EXPECT_EQ(X509_REQ_get_signature_nid(req), NID_sha512WithRSAEncryption);
    X509_REQ_free(req);
}

TEST_F(Itau, SigningRequestNeedsItsValuesAndAKey) {
    // tirar takes away one required value and mensagem is the error that must name it.
    struct Caso {
        std::function<void()> tirar;
        const char* mensagem;
    };
    const Caso casos[] = {
        {[&] { psp.SetClientID({}); }, "Propriedade ClientID não atribuida"},
        {[&] { pixCD.Recebedor().SetNome({}); }, "Propriedade PixCD.Recebedor.Nome não atribuida"},
        {[&] { pixCD.Recebedor().SetCidade({}); },
         "Propriedade PixCD.Recebedor.Cidade não atribuida"},
        {[&] { pixCD.Recebedor().SetUF({}); }, "Propriedade PixCD.Recebedor.UF não atribuida"},
        {[&] { pixCD.DadosAutomacao().NomeAplicacao = QStringLiteral("  "); },
         "Propriedade PixCD.DadosAutomacao.NomeAplicacao não atribuida"},
    };
    for (const auto& c : casos) {
        // All five values are restored before each case, so only the one removed by tirar is
        // missing and the message can be tied to it.
        psp.SetClientID(QStringLiteral("cliente-id"));
        pixCD.Recebedor().SetNome(QStringLiteral("Orvex Distribuidora"));
        pixCD.Recebedor().SetCidade(QStringLiteral("Sao Paulo"));
        pixCD.Recebedor().SetUF(QStringLiteral("SP"));
        pixCD.DadosAutomacao().NomeAplicacao = QStringLiteral("Orvex Recebiveis");
        c.tirar();
        try {
            psp.GerarCertificadoCSR();
            // ADD_FAILURE does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.mensagem;
        } catch (const EPSPException& e) {
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.mensagem));
        }
    }
    // This provider has no key and no ClientID either, and the last case left the application name
    // blank. The message is still about the key, so the key is looked at before the values.
    pix::TPixCDPSPItau semChave;
    semChave.SetPixCD(&pixCD);
    try {
        semChave.GerarCertificadoCSR();
        FAIL();
    } catch (const EOpenSSLException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Private Key not loaded"));
    }
    // The host gives the key when asked.
    semChave.SetClientID(QStringLiteral("id"));
    pixCD.Recebedor().SetNome(QStringLiteral("N"));
    pixCD.Recebedor().SetCidade(QStringLiteral("C"));
    pixCD.Recebedor().SetUF(QStringLiteral("RJ"));
    pixCD.DadosAutomacao().NomeAplicacao = QStringLiteral("A");
    // The callback is told which credential is wanted and answers only for the private key. For
    // other kinds it leaves resposta as it was given.
    semChave.QuandoNecessitarCredenciais = [](TOpenSSLCredential tipo, QByteArray& resposta) {
        if (tipo == crePrivKey) resposta = TTestCA::Ler(CA().ClienteChave());
    };
    EXPECT_TRUE(semChave.GerarCertificadoCSR().startsWith(
        QStringLiteral("-----BEGIN CERTIFICATE REQUEST-----")));
}

}  // namespace
