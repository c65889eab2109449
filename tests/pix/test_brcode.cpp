// BR Codes: their fields, their CRC, their messages, and what a phone's reader finds in the QR.

#include <gtest/gtest.h>
#include <qrencode.h>

#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "pix/brcode.h"
#include "pix/pix_cd.h"
#include "pix/pix_excecoes.h"
#include "pix/pix_psp.h"

namespace {

using orvex::Currency;

// The fields of a BR Code text (or of a template inside it), by ID, in order.
QList<QPair<QString, QString>> Campos(const QString& texto) {
    QList<QPair<QString, QString>> r;
    for (qsizetype i = 0; i + 4 <= texto.size();) {
        const int n = texto.mid(i + 2, 2).toInt();
        r.append({texto.mid(i, 2), texto.mid(i + 4, n)});
        i += 4 + n;
    }
    return r;
}

QString Campo(const QString& texto, const QString& id) {
    for (const auto& [cid, valor] : Campos(texto))
        if (cid == id) return valor;
    return QStringLiteral("<absent>");
}

QString Mensagem(const std::function<void()>& f) {
    try {
        f();
    } catch (const pix::EPixException& e) {
        return e.Mensagem();
    }
    return QStringLiteral("<no error>");
}

struct Componente : ::testing::Test {
    pix::TPixCDLoc pixCD;
    void SetUp() override {
        pixCD.Recebedor().SetNome(QStringLiteral("Distribuidora Orvex"));
        pixCD.Recebedor().SetCidade(QStringLiteral("São Paulo"));
        pixCD.Recebedor().SetCEP(QStringLiteral("01310-100"));
    }
};

TEST(BRCode, CRCIsCcittFalse) {
    EXPECT_EQ(pix::CRC16BRCode("123456789"), 0x29B1);
    EXPECT_EQ(pix::CRC16BRCode(""), 0xFFFF);
}

TEST_F(Componente, DynamicCodeHasTheFieldsInOrderAndItsCRC) {
    const QString txid = QStringLiteral("ABCDEF0123456789ABCDEF0123456789");
    const QString t = pixCD.GerarQRCodeDinamico(QStringLiteral("https://pix.example.com/qr/v2/abc"),
                                                txid, Currency::FromCents(1050));
    QStringList ids;
    for (const auto& c : Campos(t)) ids << c.first;
    EXPECT_EQ(ids.join(','), QStringLiteral("00,01,26,52,53,54,58,59,60,61,62,63"));
    EXPECT_EQ(Campo(t, "00"), "01");
    EXPECT_EQ(Campo(t, "01"), "12");
    const QString conta = Campo(t, "26");
    EXPECT_EQ(Campo(conta, "00"), "br.gov.bcb.pix");
    EXPECT_EQ(Campo(conta, "25"), "pix.example.com/qr/v2/abc");  // without its https://
    EXPECT_EQ(Campo(t, "52"), "0000");
    EXPECT_EQ(Campo(t, "53"), "986");
    EXPECT_EQ(Campo(t, "54"), "10.50");
    EXPECT_EQ(Campo(t, "58"), "BR");
    EXPECT_EQ(Campo(t, "59"), "Distribuidora Orvex");
    EXPECT_EQ(Campo(t, "60"), "Sao Paulo");
    EXPECT_EQ(Campo(t, "61"), "01310100");
    EXPECT_EQ(Campo(Campo(t, "62"), "05"), txid);
    // The last eight characters: "6304" and the CRC of everything up to and including it.
    EXPECT_EQ(t.right(8).left(4), "6304");
    EXPECT_EQ(t.right(4),
              QStringLiteral("%1")
                  .arg(pix::CRC16BRCode(t.left(t.size() - 4).toLatin1()), 4, 16, QLatin1Char('0'))
                  .toUpper());
}

TEST_F(Componente, NoAmountAndNoTxIdLeaveField54OutAndWriteStars) {
    const QString t = pixCD.GerarQRCodeDinamico(QStringLiteral("pix.example.com/qr/1"));
    EXPECT_EQ(Campo(t, "54"), "<absent>");
    EXPECT_EQ(Campo(t, "62"), "0503***");
}

TEST_F(Componente, ReceiverNameIsCutAndFolded) {
    pixCD.Recebedor().SetNome(
        QStringLiteral("  Ação Comércio de Peças Çarné Ltda  "));  // 33 characters
    EXPECT_EQ(pixCD.Recebedor().Nome(), QStringLiteral("Acao Comercio de Pecas Ca"));
    const QString t = pixCD.GerarQRCodeDinamico(QStringLiteral("x.example/1"));
    EXPECT_EQ(Campo(t, "59"), QStringLiteral("Acao Comercio de Pecas Ca"));
}

TEST_F(Componente, StaticCodeCarriesTheKeyAndInformation) {
    const QString t =
        pixCD.GerarQRCodeEstatico(QStringLiteral("pagamentos@orvex.com.br"), Currency::FromUnits(7),
                                  QStringLiteral("Pedido 12"), QStringLiteral("PED12"));
    EXPECT_EQ(Campo(t, "01"), "<absent>");
    const QString conta = Campo(t, "26");
    EXPECT_EQ(Campo(conta, "01"), "pagamentos@orvex.com.br");
    EXPECT_EQ(Campo(conta, "02"), "Pedido 12");
    EXPECT_EQ(Campo(t, "54"), "7.00");
    EXPECT_EQ(Campo(Campo(t, "62"), "05"), "PED12");
}

TEST_F(Componente, EveryMessage) {
    const QString url = QStringLiteral("x.example/1");
    struct Caso {
        const char* oque;
        std::function<void()> chamada;
        QString mensagem;
    };
    pix::TPixCDLoc vazio;
    const Caso casos[] = {
        {"no receiver", [&] { vazio.GerarQRCodeDinamico(url); },
         QStringLiteral(
             "Nome do Recebedor não informado\r\nCidade do Recebedor não informada\r\n")},
        {"static without key", [&] { vazio.GerarQRCodeEstatico(QString(), Currency()); },
         QStringLiteral("Nome do Recebedor não informado\r\nCidade do Recebedor não "
                        "informada\r\nChave Pix não informada\r\n")},
        {"static with a bad key",
         [&] { pixCD.GerarQRCodeEstatico(QStringLiteral("12345"), Currency()); },
         QStringLiteral("Chave Pix inválida\r\n")},
        {"static without provider", [&] { pixCD.GerarQRCodeEstatico(Currency()); },
         QStringLiteral("Componente PSP não atribuido")},
        {"dynamic without URL", [&] { pixCD.GerarQRCodeDinamico(QStringLiteral("  ")); },
         QStringLiteral("Campo obrigatório, não informado: URL")},
        {"short TXID", [&] { pixCD.GerarQRCodeDinamico(url, QStringLiteral("ABC")); },
         QStringLiteral("Chave TxId inferior a 26 Caracteres")},
        {"long TXID", [&] { pixCD.GerarQRCodeDinamico(url, QString(36, QLatin1Char('A'))); },
         QStringLiteral("Chave TxId excede 35 Caracteres")},
        {"TXID with a dash",
         [&] {
             pixCD.GerarQRCodeDinamico(url, QString(26, QLatin1Char('A')) + QStringLiteral("-B"));
         },
         QStringLiteral("Caracteres inválidos no TxId")},
        {"static TXID over 25",
         [&] {
             pixCD.GerarQRCodeEstatico(QStringLiteral("+5511999998888"), Currency(), {},
                                       QString(26, QLatin1Char('A')));
         },
         QStringLiteral("Chave TxId excede 25 Caracteres")},
        {"field of 100", [&] { pixCD.GerarQRCodeDinamico(QString(100, QLatin1Char('u'))); },
         QStringLiteral("O tamanho máximo para conteúdo EMV é 99")},
    };
    for (const auto& c : casos) EXPECT_EQ(Mensagem(c.chamada), c.mensagem) << c.oque;

    pix::TBRCodeDados d;
    d.MerchantCity = QStringLiteral("Recife");
    EXPECT_EQ(Mensagem([&] { pix::GerarBRCodeDinamico(d, url); }),
              QStringLiteral("Campo obrigatório, não informado: MerchantName"));
    d.MerchantName = QStringLiteral("Loja");
    d.MerchantCity.clear();
    EXPECT_EQ(Mensagem([&] { pix::GerarBRCodeDinamico(d, url); }),
              QStringLiteral("Campo obrigatório, não informado: MerchantCity"));
}

TEST_F(Componente, ErrorsAreLoggedBeforeTheyAreRaised) {
    QStringList linhas;
    pix::TPixCDLoc vazio;
    vazio.QuandoGravarLog = [&](const QString& l, bool&) { linhas << l; };
    EXPECT_THROW(vazio.GerarQRCodeDinamico(QStringLiteral("x.example/1")), pix::EPixException);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(linhas[0], QStringLiteral("GerarQRCodeDinamico( x.example/1 )"));
    EXPECT_TRUE(linhas[1].startsWith(QStringLiteral("EPixException: Nome do Recebedor")));
}

// A reader's view of the QR bytes: TLV lengths in bytes and the CRC computed here, apart from
// the library's.
quint16 CrcLeitor(const QByteArray& bytes) {
    quint16 crc = 0xFFFF;
    for (const char c : bytes) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool entra = ((static_cast<unsigned char>(c) >> bit) & 1) != 0;
            const bool topo = (crc & 0x8000) != 0;
            crc = quint16(crc << 1);
            if (entra != topo) crc ^= 0x1021;
        }
    }
    return crc;
}

// Fields by ID; false when a length runs past the end or is not two digits.
bool LerTLV(const QByteArray& b, QMap<QByteArray, QByteArray>& campos) {
    for (qsizetype i = 0; i < b.size();) {
        if (i + 4 > b.size()) return false;
        bool ok = false;
        const int n = b.mid(i + 2, 2).toInt(&ok);
        if (!ok || i + 4 + n > b.size()) return false;
        campos.insert(b.mid(i, 2), b.mid(i + 4, n));
        i += 4 + n;
    }
    return true;
}

TEST(BRCode, NamesAndCitiesBeyondLatin1GoAsPlainASCIIUnderAValidCRC) {
    // The receiver keeps the letters beyond Latin-1 (recebedor...); the BR Code's fields carry
    // plain ASCII (campo59, campo60).
    struct Caso {
        QString nome, cidade;
        QString recebedorNome, recebedorCidade;
        QByteArray campo59, campo60;
    };
    const QString pizza = QStringLiteral("🍕");
    const Caso casos[] = {
        {QStringLiteral("Padaria Nº 1"), QStringLiteral("Três Corações"),
         QStringLiteral("Padaria Nº 1"), QStringLiteral("Tres Coracoes"), "Padaria No 1",
         "Tres Coracoes"},
        {QStringLiteral("1ª Vara Cível"), QStringLiteral("Goiânia"),
         QStringLiteral("1ª Vara Civel"), QStringLiteral("Goiania"), "1a Vara Civel", "Goiania"},
        {QStringLiteral("Móveis 2×3"), QStringLiteral("Jaú"), QStringLiteral("Moveis 2×3"),
         QStringLiteral("Jau"), "Moveis 2?3", "Jau"},
        {QStringLiteral("Œuvre Café"), QStringLiteral("Œiras"), QStringLiteral("Œuvre Cafe"),
         QStringLiteral("Œiras"), "OEuvre Cafe", "OEiras"},
        {QStringLiteral("Loja €uro"), QStringLiteral("Lisboa €"), QStringLiteral("Loja €uro"),
         QStringLiteral("Lisboa €"), "Loja ?uro", "Lisboa ?"},
        {QStringLiteral("Αθήνα Ltda"), QStringLiteral("Ελλάδα"), QStringLiteral("Αθήνα Ltda"),
         QStringLiteral("Ελλάδα"), "????? Ltda", "??????"},
        {QStringLiteral("Pizza 🍕 da Vó"), QStringLiteral("Belém ❤️"),
         QStringLiteral("Pizza 🍕 da Vo"), QStringLiteral("Belem ❤️"), "Pizza ? da Vo",
         "Belem ?"},
        {QStringLiteral("Restaurante do Zé ") + pizza.repeated(9),
         QStringLiteral("São João d'Aliança"),
         QStringLiteral("Restaurante do Ze ") + pizza.repeated(7),
         QStringLiteral("Sao Joao d'Alia"), "Restaurante do Ze ???????", "Sao Joao d'Alia"},
        {QStringLiteral("Æsir Ørsted ß"), QStringLiteral("ﬁnlândia²"),
         QStringLiteral("Asir Orsted s"), QStringLiteral("ﬁnlandia²"), "Asir Orsted s",
         "finlandia2"},
        {QStringLiteral("Tab\tE\u00A0Ponto"), QStringLiteral("Ａｒａｘá"),
         QStringLiteral("Tab\tE\u00A0Ponto"), QStringLiteral("Ａｒａｘa"), "Tab E Ponto", "Araxa"},
        // Accents written as combining marks are composed before the cut: a cut first would keep
        // fewer letters ("Distribuidora Conceicao").
        {QStringLiteral("Distribuidora Conceic\u0327a\u0303o Ltda"),
         QStringLiteral("Sa\u0303o Joa\u0303o do Pia\u0301u\u0301"),
         QStringLiteral("Distribuidora Conceicao L"), QStringLiteral("Sao Joao do Pia"),
         "Distribuidora Conceicao L", "Sao Joao do Pia"},
        // Each emoji is one character: a cut counting its two halves would keep fewer.
        {QStringLiteral("Zé ") + pizza.repeated(12), QStringLiteral("Itú ") + pizza.repeated(7),
         QStringLiteral("Ze ") + pizza.repeated(12), QStringLiteral("Itu ") + pizza.repeated(7),
         "Ze ????????????", "Itu ???????"},
    };
    for (const auto& c : casos) {
        pix::TBRCodeDados d;
        d.MerchantName = c.nome;
        d.MerchantCity = c.cidade;
        d.PostalCode = QStringLiteral("01310-100");
        pix::TPixCDLoc pixCD;
        pixCD.Recebedor().SetNome(c.nome);
        pixCD.Recebedor().SetCidade(c.cidade);
        pixCD.Recebedor().SetCEP(d.PostalCode);
        EXPECT_EQ(pixCD.Recebedor().Nome(), c.recebedorNome);
        EXPECT_EQ(pixCD.Recebedor().Cidade(), c.recebedorCidade);
        const QString url = QStringLiteral("pix.example.com/qr/1");
        const QString chave = QStringLiteral("+5511999998888");
        const QString info = QStringLiteral("Pedido nº 12 – “urgente” 📦");
        const struct {
            const char* caminho;
            bool dinamico;
            std::function<QString()> gerar;
        } caminhos[] = {
            {"dynamic", true, [&] { return pix::GerarBRCodeDinamico(d, url); }},
            {"static", false, [&] { return pix::GerarBRCodeEstatico(d, chave, info); }},
            {"component, dynamic", true, [&] { return pixCD.GerarQRCodeDinamico(url); }},
            {"component, static", false,
             [&] { return pixCD.GerarQRCodeEstatico(chave, Currency(), info); }},
        };
        for (const auto& k : caminhos) {
            const bool dinamico = k.dinamico;
            const QString texto = k.gerar();
            const QByteArray bytes = texto.toUtf8();  // what the QR carries
            const std::string oque = c.nome.toStdString() + " (" + k.caminho + ")";
            for (const char ch : bytes) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << oque;
            QMap<QByteArray, QByteArray> campos;
            ASSERT_TRUE(LerTLV(bytes, campos)) << oque;
            EXPECT_EQ(campos.value("59"), c.campo59) << oque;
            EXPECT_EQ(campos.value("60"), c.campo60) << oque;
            ASSERT_TRUE(bytes.endsWith(campos.value("63")));
            EXPECT_EQ(campos.value("63"),
                      QByteArray::number(CrcLeitor(bytes.left(bytes.size() - 4)), 16)
                          .rightJustified(4, '0')
                          .toUpper())
                << oque;
            if (!dinamico) {
                QMap<QByteArray, QByteArray> conta;
                ASSERT_TRUE(LerTLV(campos.value("26"), conta));
                EXPECT_EQ(conta.value("02"), "Pedido no 12 - \"urgente\" ?") << oque;
            }
        }
    }
}

// The amount field holds 13 characters at most: the largest amount is written, a larger one is
// refused on every path.
TEST_F(Componente, AmountsOverThirteenCharactersAreRefused) {
    const QString url = QStringLiteral("pix.example.com/qr/1");
    const QString chave = QStringLiteral("+5511999998888");
    const Currency maximo = Currency::Parse("9999999999.99");
    EXPECT_EQ(Campo(pixCD.GerarQRCodeDinamico(url, {}, maximo), "54"), "9999999999.99");
    EXPECT_EQ(Campo(pixCD.GerarQRCodeEstatico(chave, maximo), "54"), "9999999999.99");
    const QString mensagem =
        QStringLiteral("O valor 10000000000.00 excede o máximo de um BR Code (9999999999.99)");
    const Currency demais = Currency::Parse("10000000000.00");
    EXPECT_EQ(Mensagem([&] { pixCD.GerarQRCodeDinamico(url, {}, demais); }), mensagem);
    EXPECT_EQ(Mensagem([&] { pixCD.GerarQRCodeEstatico(chave, demais); }), mensagem);
    pix::TBRCodeDados d;
    d.MerchantName = QStringLiteral("Loja");
    d.MerchantCity = QStringLiteral("Recife");
    d.Valor = Currency::Parse("123456789012.34");
    EXPECT_EQ(Mensagem([&] { pix::GerarBRCodeDinamico(d, url); }),
              QStringLiteral("O valor 123456789012.34 excede o máximo de um BR Code "
                             "(9999999999.99)"));
}

// A location outside printable ASCII is written as the URI of the same address: readers refuse
// anything else. A printable ASCII one goes exactly as the bank wrote it.
TEST_F(Componente, LocationsOutsideASCIIAreWrittenAsTheirURI) {
    struct Caso {
        QString location;
        QByteArray campo;  // field 26-25; empty: refused
    };
    const Caso casos[] = {
        {QStringLiteral("https://pix.example.com/qr/v2/cobv/9d36b84f"),
         "pix.example.com/qr/v2/cobv/9d36b84f"},
        {QStringLiteral("pix.example.com/qr/a%20b?x=1"), "pix.example.com/qr/a%20b?x=1"},
        {QStringLiteral("https://pix.example.com/qr/ção"), "pix.example.com/qr/%C3%A7%C3%A3o"},
        {QStringLiteral("pix.example.com/qr/\u00A01\t2"), "pix.example.com/qr/%C2%A01%092"},
        {QStringLiteral("pix.bancoçã.com.br/qr/1"), "pix.xn--banco-era1a.com.br/qr/1"},
        {QStringLiteral("pix.exa mple.com/ç"), ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.location.toStdString());
        if (c.campo.isEmpty()) {
            EXPECT_EQ(Mensagem([&] { pixCD.GerarQRCodeDinamico(c.location); }),
                      QStringLiteral("URL de localização inválida: ") + c.location.trimmed());
            continue;
        }
        const QByteArray bytes = pixCD.GerarQRCodeDinamico(c.location).toUtf8();
        for (const char ch : bytes) EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E);
        QMap<QByteArray, QByteArray> campos, conta;
        ASSERT_TRUE(LerTLV(bytes, campos));
        ASSERT_TRUE(LerTLV(campos.value("26"), conta));
        EXPECT_EQ(conta.value("25"), c.campo);
        EXPECT_EQ(campos.value("63"),
                  QByteArray::number(CrcLeitor(bytes.left(bytes.size() - 4)), 16)
                      .rightJustified(4, '0')
                      .toUpper());
    }
}

// The QR image as a reader sees it: encoded with libqrencode, read back with zbarimg, for a
// location as the bank wrote it and for one written as its URI.
TEST_F(Componente, ReadsBackFromAQrImage) {
    const QString zbar = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbar.isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    for (const QString& location : {QStringLiteral("https://pix.example.com/qr/v2/cobv/9d36b84f"),
                                    QStringLiteral("https://pix.bancoçã.com.br/qr/ção")}) {
        SCOPED_TRACE(location.toStdString());
        const QString texto =
            pixCD.GerarQRCodeDinamico(location, QStringLiteral("ABCDEF0123456789ABCDEF0123456789"),
                                      Currency::FromCents(123456));
        const QByteArray bytes = texto.toUtf8();
        QRcode* qr = QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M);
        ASSERT_NE(qr, nullptr);
        const int escala = 6, margem = 4;
        const int lado = (qr->width + 2 * margem) * escala;
        QImage img(lado, lado, QImage::Format_Grayscale8);
        img.fill(255);
        for (int y = 0; y < qr->width; ++y)
            for (int x = 0; x < qr->width; ++x)
                if (qr->data[y * qr->width + x] & 1)
                    for (int dy = 0; dy < escala; ++dy)
                        for (int dx = 0; dx < escala; ++dx)
                            img.setPixel((x + margem) * escala + dx, (y + margem) * escala + dy,
                                         qRgb(0, 0, 0));
        QRcode_free(qr);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("brcode.png"));
        ASSERT_TRUE(img.save(png));
        QProcess p;
        p.start(zbar, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), texto);
    }
}

}  // namespace
