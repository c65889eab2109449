// The shared HTTP layer where PIX leans on it most: client certificates in every form, capped
// decompression, and a time-out that covers reading the reply.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "compressao_teste.h"
#include "fixture_pix.h"
#include "platform/http/descompressao.h"
#include "platform/http/http.h"

namespace {

using namespace pixteste;

// A socket listening on a free loopback port, its address in `a`; -1 when none could be had.
int EscutaLocal(sockaddr_in& a) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

// A ZIP archive of one deflated entry.
QByteArray Zip(const QByteArray& dados) {
    const QByteArray cru = Comprimir(dados, -15);
    QByteArray z("PK\x03\x04", 4);
    const auto le16 = [&](quint16 v) {
        z += char(v & 0xff);
        z += char(v >> 8);
    };
    const auto le32 = [&](quint32 v) {
        le16(quint16(v & 0xffff));
        le16(quint16(v >> 16));
    };
    le16(20);
    le16(0);
    le16(8);
    le16(0);
    le16(0);
    le32(quint32(crc32(0, reinterpret_cast<const Bytef*>(dados.constData()), uInt(dados.size()))));
    le32(quint32(cru.size()));
    le32(quint32(dados.size()));
    le16(1);
    le16(0);
    z += 'a';
    return z + cru;
}

TEST(HttpDescompressao, KindsAndTheCap) {
    const QByteArray texto = QByteArray(5000, 'a') + "fim";
    struct Caso {
        const char* oque;
        QByteArray dados;
    };
    const Caso casos[] = {
        {"gzip", Comprimir(texto, 31)}, {"zlib", Comprimir(texto, 15)}, {"zip", Zip(texto)}};
    for (const auto& c : casos) {
        QByteArray saida;
        EXPECT_EQ(http::Inflar(c.dados, 1 << 20, saida), http::TInflar::Ok) << c.oque;
        EXPECT_EQ(saida, texto) << c.oque;
        EXPECT_EQ(http::Inflar(c.dados, 4096, saida), http::TInflar::Excedeu) << c.oque;
    }
    QByteArray saida = "intocado";
    EXPECT_EQ(http::Inflar("{\"json\":1}", 100, saida), http::TInflar::NaoComprimido);
    EXPECT_EQ(saida, "intocado");
    EXPECT_EQ(http::Inflar(Comprimir(texto, 31).left(20), 1 << 20, saida),
              http::TInflar::Corrompido);
}

class HttpPix : public ::testing::Test {
protected:
    http::THttpOpcoes Opcoes() const {
        http::THttpOpcoes o;
        o.CABundle = CA().CA();
        o.TimeoutMs = 20000;
        return o;
    }
    http::THttpRequisicao Get(const TProvedorTeste& s) const {
        http::THttpRequisicao r;
        r.Url = QUrl(s.Url(QStringLiteral("/x")));
        return r;
    }
};

TEST_F(HttpPix, ABombIsRefusedAtTheCap) {
    TProvedorTeste s(CA().ServidorCert(), CA().ServidorChave(), CA().CA());
    const QByteArray bomba = Comprimir(QByteArray(8 * 1024 * 1024, '0'), 31);  // some kB
    s.Manipulador([&](const TRequisicao&) {
        return TResposta{200, bomba, {{"Content-Encoding", "gzip"}}, false};
    });
    http::THttpOpcoes o = Opcoes();
    o.Descomprimir = true;
    o.RespostaMaxima = 1024 * 1024;
    const http::THttpResposta r = http::Executar(Get(s), o);
    EXPECT_EQ(r.Falha, http::TFalha::Grande);
    EXPECT_TRUE(r.Corpo.isEmpty());
    o.RespostaMaxima = 16 * 1024 * 1024;
    const http::THttpResposta cabe = http::Executar(Get(s), o);
    ASSERT_TRUE(cabe.Ok());
    EXPECT_EQ(cabe.Corpo.size(), 8 * 1024 * 1024);
}

TEST_F(HttpPix, AServerThatRequiresAClientCertificate) {
    TProvedorTeste s(CA().ServidorCert(), CA().ServidorChave(), CA().CA(), TProvedorTeste::Exigir);
    s.Manipulador([](const TRequisicao&) { return TResposta{200, "ok", {}, false}; });
    EXPECT_FALSE(http::Executar(Get(s), Opcoes()).Ok());

    struct Caso {
        const char* oque;
        http::TCertificadoCliente c;
        bool aceito;
    };
    std::vector<Caso> casos;
    {
        http::TCertificadoCliente c;
        c.PFX.Arquivo = CA().ClientePFX();
        c.Senha = "senha-pfx";
        casos.push_back({"PFX file", c, true});
        c.Senha = "errada";
        casos.push_back({"PFX with a wrong password", c, false});
        c = {};
        c.PFX.Conteudo = TTestCA::Ler(CA().ClientePFX());
        c.Senha = "senha-pfx";
        casos.push_back({"PFX content", c, true});
        c = {};
        c.Certificado.Arquivo = CA().ClienteCert();
        c.ChavePrivada.Arquivo = CA().ClienteChave();
        casos.push_back({"PEM files", c, true});
        c = {};
        c.Certificado.Conteudo = TTestCA::Ler(CA().ClienteCertDER());
        c.ChavePrivada.Conteudo = TTestCA::Ler(CA().ClienteChaveRSA());
        casos.push_back({"DER certificate, RSA key content", c, true});
        c = {};
        c.Certificado.Arquivo = CA().ClienteCert();
        c.ChavePrivada.Arquivo = CA().ServidorChave();
        casos.push_back({"a key of another certificate", c, false});
    }
    for (const auto& c : casos) {
        http::THttpOpcoes o = Opcoes();
        o.CertificadoCliente = c.c;
        const http::THttpResposta r = http::Executar(Get(s), o);
        EXPECT_EQ(r.Ok(), c.aceito) << c.oque << ": " << r.Erro.toStdString();
        if (c.aceito) {
            EXPECT_EQ(r.Corpo, "ok") << c.oque;
        } else {
            EXPECT_EQ(r.Falha, http::TFalha::Parametro) << c.oque;
        }
    }
}

// A plain server that sends the head and part of the body, then nothing.
TEST_F(HttpPix, TheTimeOutCoversReadingTheReply) {
    sockaddr_in a{};
    const int fd = EscutaLocal(a);
    ASSERT_GE(fd, 0);
    std::atomic<bool> fim{false};
    std::thread servidor([&] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return;
        const int c = accept(fd, nullptr, nullptr);
        char buf[4096];
        (void)read(c, buf, sizeof buf);
        const char parcial[] = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\ncomeco";
        (void)write(c, parcial, sizeof parcial - 1);
        while (!fim) usleep(10000);
        close(c);
    });
    http::THttpRequisicao r;
    r.Url = QUrl(QStringLiteral("http://127.0.0.1:%1/lento").arg(ntohs(a.sin_port)));
    http::THttpOpcoes o;
    o.TimeoutMs = 300;
    const http::THttpResposta resp = http::Executar(r, o);
    fim = true;
    servidor.join();
    close(fd);
    EXPECT_EQ(resp.Falha, http::TFalha::TempoEsgotado);
}

// A CONNECT proxy on loopback that wants a user and password, and relays one tunnel.
TEST_F(HttpPix, CallsGoThroughAProxyWithCredentials) {
    TProvedorTeste s(CA().ServidorCert(), CA().ServidorChave(), CA().CA());
    s.Manipulador([](const TRequisicao&) { return TResposta{200, "pelo proxy", {}, false}; });
    sockaddr_in a{};
    const int fd = EscutaLocal(a);
    ASSERT_GE(fd, 0);
    QByteArray pedido;
    std::thread proxy([&] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) return;
        const int c = accept(fd, nullptr, nullptr);
        char buf[16384];
        while (!pedido.contains("\r\n\r\n")) {
            const ssize_t lidos = read(c, buf, sizeof buf);
            if (lidos <= 0) break;
            pedido.append(buf, lidos);
        }
        const int porta =
            pedido.mid(pedido.indexOf(':') + 1, pedido.indexOf(' ', 8) - pedido.indexOf(':') - 1)
                .toInt();
        if (!pedido.contains("Proxy-Authorization: Basic " +
                             QByteArray("usuario:s3nha").toBase64())) {
            const char recusa[] =
                "HTTP/1.1 407 Proxy Authentication Required\r\nContent-Length: 0\r\n\r\n";
            (void)write(c, recusa, sizeof recusa - 1);
            close(c);
            return;
        }
        const int u = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in destino = a;
        destino.sin_port = htons(quint16(porta));
        if (::connect(u, reinterpret_cast<sockaddr*>(&destino), sizeof destino) != 0) {
            close(c);
            return;
        }
        const char ok[] = "HTTP/1.1 200 Connection established\r\n\r\n";
        (void)write(c, ok, sizeof ok - 1);
        pollfd fds[2] = {{c, POLLIN, 0}, {u, POLLIN, 0}};
        for (bool aberto = true; aberto && poll(fds, 2, 10000) > 0;) {
            for (int i = 0; i < 2; ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
                const ssize_t lidos = read(fds[i].fd, buf, sizeof buf);
                if (lidos <= 0 || write(fds[1 - i].fd, buf, size_t(lidos)) != lidos) aberto = false;
            }
        }
        close(u);
        close(c);
    });
    http::THttpOpcoes o = Opcoes();
    o.Proxy = {QStringLiteral("127.0.0.1"), QString::number(ntohs(a.sin_port)),
               QStringLiteral("usuario"), QStringLiteral("s3nha")};
    const http::THttpResposta r = http::Executar(Get(s), o);
    proxy.join();
    close(fd);
    ASSERT_TRUE(r.Ok()) << r.Erro.toStdString();
    EXPECT_EQ(r.Corpo, "pelo proxy");
    EXPECT_TRUE(pedido.startsWith("CONNECT " + s.Host().toLatin1() + " HTTP/1.1"))
        << pedido.constData();
}

}  // namespace
