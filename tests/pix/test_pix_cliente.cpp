// The client's own rules: keys, receiver data, query parameters, URLs, certificate contents,
// the link between component and provider, and the log.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "pix/pix_cd.h"
#include "pix/pix_excecoes.h"
#include "pix/pix_itau.h"
#include "pix/pix_psp.h"
#include "pix/pix_util.h"

namespace {

using namespace pix;

TEST(PixChave, KindsAndRefusals) {
    struct Caso {
        const char* chave;
        TPIXTipoChave tipo;
    };
    const Caso casos[] = {
        {"52998224725", tchCPF},
        {" 52998224725 ", tchCPF},
        {"52998224724", tchNenhuma},  // wrong check digit
        {"11111111111", tchNenhuma},
        {"11444777000161", tchCNPJ},
        {"11444777000162", tchNenhuma},
        {"1234", tchNenhuma},
        {"+5511987654321", tchCelular},
        {"+551198765432", tchNenhuma},
        {"+55119876543a1", tchNenhuma},
        {"financeiro@orvex.com.br", tchEmail},
        {"financeiro@@orvex", tchNenhuma},
        {"123e4567-e89b-12d3-a456-426614174000", tchAleatoria},
        {"123e4567-e89b-12d3-a456-42661417400!", tchNenhuma},
        {"123e4567e89b-12d3-a456-4266141740000", tchNenhuma},
        {"qualquer coisa", tchNenhuma},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DetectarTipoChave(QString::fromUtf8(c.chave)), c.tipo) << c.chave;

    TPixCDPSP psp;
    psp.SetChavePIX(QStringLiteral("  +5511987654321 "));
    EXPECT_EQ(psp.ChavePIX(), QStringLiteral("+5511987654321"));
    EXPECT_EQ(psp.TipoChave(), tchCelular);
    try {
        psp.SetChavePIX(QStringLiteral("1234"));
        FAIL();
    } catch (const EPixException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Chave Inválida: 1234"));
    }
    EXPECT_EQ(psp.ChavePIX(), QStringLiteral("+5511987654321"));  // old value kept
}

// The receiver keeps every letter, Latin-1 accents folded, its text composed before it is cut:
// an accent written as a combining mark counts with its letter, and a letter whose mark has no
// composed form is kept with it or left out with it. The BR Code writes the ASCII of it.
TEST(PixRecebedor, NameAndCityKeepTheirLettersAndAreCutBetweenCharacters) {
    const QString a24(24, u'A');
    struct Caso {
        QString nome, guardado, campo59;
    };
    const Caso casos[] = {
        {QStringLiteral("José Conceição"), QStringLiteral("Jose Conceicao"),
         QStringLiteral("Jose Conceicao")},
        {QStringLiteral("José Conceição"), QStringLiteral("Jose Conceicao"),
         QStringLiteral("Jose Conceicao")},
        {QStringLiteral("Łódź Ωmega Ltda"), QStringLiteral("Łodź Ωmega Ltda"),
         QStringLiteral("Lodz ?mega Ltda")},
        // The 25th character a letter and its mark, composed or not.
        {a24 + QStringLiteral("éxyz"), a24 + u'e', a24 + u'e'},
        {a24 + QStringLiteral("éxyz"), a24 + u'e', a24 + u'e'},
        {a24 + QStringLiteral("q̃xyz"), a24 + QStringLiteral("q̃"), a24 + u'q'},
        {QStringLiteral("A") + a24 + QStringLiteral("q̃"), u'A' + a24, u'A' + a24},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        TPixCDLoc pixCD;
        pixCD.Recebedor().SetNome(c.nome);
        pixCD.Recebedor().SetCidade(QStringLiteral("São Paulo do Piauí Novo"));
        EXPECT_EQ(pixCD.Recebedor().Nome(), c.guardado);
        EXPECT_EQ(pixCD.Recebedor().Cidade(), QStringLiteral("Sao Paulo do Pi"));
        const QString codigo = pixCD.GerarQRCodeDinamico(QStringLiteral("pix.example.com/qr/1"));
        const QString campo = QStringLiteral("59%1").arg(c.campo59.size(), 2, 10, QChar(u'0')) +
                              c.campo59 + QStringLiteral("60");
        EXPECT_TRUE(codigo.contains(campo)) << codigo.toStdString();
    }
}

TEST(PixRecebedor, RulesOnAssignment) {
    TPixRecebedor r;
    r.SetCidade(QStringLiteral(" Florianópolis do Sul "));
    EXPECT_EQ(r.Cidade(), QStringLiteral("Florianopolis d"));
    r.SetCEP(QStringLiteral("88.010-000"));
    EXPECT_EQ(r.CEP(), QStringLiteral("88010000"));
    r.SetUF(QStringLiteral(" SC "));
    EXPECT_EQ(r.UF(), QStringLiteral("SC"));
    EXPECT_THROW(r.SetUF(QStringLiteral("XX")), EPixException);
    EXPECT_EQ(r.UF(), QStringLiteral("SC"));
    r.SetUF(QString());
    EXPECT_TRUE(r.UF().isEmpty());
    for (int ok : {0, 100, 5411, 9999}) EXPECT_NO_THROW(r.SetCodCategoriaComerciante(ok)) << ok;
    for (int ruim : {1, 99, 10000, -5}) {
        try {
            r.SetCodCategoriaComerciante(ruim);
            ADD_FAILURE() << ruim;
        } catch (const EPixException& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("MCC fora da Faixa, 0100-9999"));
        }
    }
    EXPECT_EQ(r.CodCategoriaComerciante(), 9999);
}

TEST(PixQueryParams, EncodesAndDecodes) {
    TQueryParams q;
    EXPECT_EQ(q.AsURL(), QString());
    q.Add(QStringLiteral("a b"), QStringLiteral("x&y=z/ç"));
    q.Add(QString(), QStringLiteral("ignored"));
    q.Add(QStringLiteral("status_code"), QStringLiteral("201"));
    EXPECT_EQ(q.AsURL(), QStringLiteral("a%20b=x%26y%3Dz%2F%E7&status_code=201"));
    q.SetAsURL(QStringLiteral(" ?c=1&d=dois%20tr%EAs "));
    ASSERT_EQ(q.Count(), 2);
    EXPECT_EQ(q.Itens()[1].second, QStringLiteral("dois três"));
    EXPECT_EQ(
        QString::fromLatin1(CodificarURL(QStringLiteral("%<>[\\]^{|}#&+/:;=?@\"`~-_.!*"))),
        QStringLiteral("%25%3C%3E%5B%5C%5D%5E%7B%7C%7D%23%26%2B%2F%3A%3B%3D%3F%40%22%60~-_.!*"));
}

class TPSPFixo : public TPixCDPSP {
public:
    QString Base;
    QString ObterURLAmbiente(TPixCDAmbienteLoc) override { return Base; }
};

TEST(PixURL, BaseParametersAndQuery) {
    TPixCDLoc pixCD;
    TPSPFixo psp;
    psp.SetPixCD(&pixCD);
    psp.Base = QStringLiteral(" https://api.example.com/v2/// ");
    psp.URLPathParams() << QStringLiteral("123");
    EXPECT_EQ(psp.CalcularURLEndPoint(QStringLiteral("GET"), QStringLiteral(" /loc ")),
              QStringLiteral("https://api.example.com/v2/loc/123"));
    psp.URLPathParams().clear();
    psp.URLPathParams() << QStringLiteral(" a/b c/ ");
    psp.URLQueryParams().Add(QStringLiteral("inicio"), QStringLiteral("2026-01-01T00:00:00Z"));
    EXPECT_EQ(
        psp.CalcularURLEndPoint(QStringLiteral("GET"), QStringLiteral("/cob")),
        QStringLiteral(
            "https://api.example.com/v2/cob/%20a%2Fb%20c%2F%20?inicio=2026-01-01T00%3A00%3A00Z"));

    TPixCDPSP base;
    base.SetPixCD(&pixCD);
    try {
        base.ObterURLAmbiente(ambTeste);
        FAIL();
    } catch (const EPixHttpException& e) {
        EXPECT_EQ(e.Mensagem(),
                  QStringLiteral("Método ObterURLAmbiente não implementado na Classe TPixCDPSP"));
    }
}

TEST(PixLigacao, BothSidesHoldTheLinkAndForgetIt) {
    QStringList log;
    auto pixCD = std::make_unique<TPixCDLoc>();
    pixCD->QuandoGravarLog = [&](const QString& l, bool&) { log << l; };
    auto psp = std::make_unique<TPixCDPSPItau>();
    psp->Name = QStringLiteral("PSPItau1");
    psp->SetPixCD(pixCD.get());
    EXPECT_EQ(pixCD->PSP(), psp.get());
    EXPECT_EQ(log.value(0), QStringLiteral("Atribuindo PSP: TPixCDPSPItau, Nome: PSPItau1"));
    auto outro = std::make_unique<TPixCDPSPItau>();
    pixCD->SetPSP(outro.get());
    EXPECT_EQ(psp->PixCD(), nullptr);
    EXPECT_EQ(outro->PixCD(), pixCD.get());
    outro.reset();
    EXPECT_EQ(pixCD->PSP(), nullptr);
    EXPECT_EQ(log.last(), QStringLiteral("Removendo PSP: TPixCDPSPItau, Nome: "));
    psp->SetPixCD(pixCD.get());
    pixCD.reset();
    EXPECT_EQ(psp->PixCD(), nullptr);
    EXPECT_THROW(psp->PrepararHTTP(), EPixException);
}

TEST(PixCertificado, PemContentGoesAsDer) {
    const QByteArray der = QByteArray::fromHex("3082010a02820101");
    const QByteArray pem = "Bag Attributes\n-----BEGIN CERTIFICATE-----\n" + der.toBase64() +
                           "\n-----END CERTIFICATE-----\n";
    EXPECT_EQ(ConverterPEMParaDER(pem), der);
    const QByteArray comBranco =
        "-----BEGIN PRIVATE KEY-----\nAAAA\n\n" + der.toBase64() + "\n-----END PRIVATE KEY-----\n";
    EXPECT_EQ(ConverterPEMParaDER(comBranco), der);  // a blank line drops what came before
    EXPECT_EQ(ConverterPEMParaDER(der), der);
}

TEST(PixCertificado, CredentialsAndTheirItems) {
    TPSPCertificate psp;
    psp.SetArquivoCertificado(QStringLiteral("  /tmp/cert.pem "));
    EXPECT_EQ(psp.ArquivoCertificado(), QStringLiteral("/tmp/cert.pem"));
    psp.SetCertificado("conteudo");
    EXPECT_TRUE(psp.ArquivoCertificado().isEmpty());
    psp.SetArquivoCertificado(QStringLiteral("/tmp/c.pem"));
    EXPECT_TRUE(psp.Certificado().isEmpty());
    psp.SetPFX("pfx");
    psp.SetArquivoPFX(QStringLiteral("/tmp/a.pfx"));
    EXPECT_TRUE(psp.PFX().isEmpty());
    EXPECT_TRUE(psp.UsaPFX({}, {}));
    EXPECT_FALSE(psp.UsaChavePrivada({}, {}));
}

TEST(PixLog, FileLinesAndLevels) {
    QTemporaryDir dir;
    TPixCDLoc pixCD;
    pixCD.ArqLOG = dir.filePath(QStringLiteral("pix.log"));
    pixCD.NivelLog = 2;
    pixCD.RegistrarLog(QStringLiteral("linha um"), 1);
    pixCD.RegistrarLog(QStringLiteral("linha três"), 3);
    pixCD.QuandoGravarLog = [](const QString&, bool& tratado) { tratado = true; };
    pixCD.RegistrarLog(QStringLiteral("tratada"), 1);
    QFile f(pixCD.ArqLOG);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray conteudo = f.readAll();
    EXPECT_EQ(conteudo.count("\r\n"), 1);
    EXPECT_TRUE(conteudo.contains(" - linha um\r\n"));
    EXPECT_FALSE(conteudo.contains("tr\xEAs"));
    EXPECT_FALSE(conteudo.contains("tratada"));
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3} - "))
            .match(QString::fromLatin1(conteudo))
            .hasMatch());
}

}  // namespace
