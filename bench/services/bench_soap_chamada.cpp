// A SOAP call on loopback against a bare libcurl POST of the same request bytes to the same
// server, in the same run: the run time's own cost (writing the request, the HTTP layer, reading
// the reply) beside the transfer. The server answers every request from a thread of its own and
// closes the connection, as the services do for our one-connection-per-call clients. Writing the
// request and reading the reply are also timed alone, to show where the run time's cost lies.
//
//   bench_soap --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "bench/razao.h"
#include "bench/services/resposta_pamcard.h"
#include "platform/soap/soap_message.h"
#include "services/logistics/WS_PamCard.h"
#include "services/services_init.h"

namespace {

constexpr int kCampos = 20;

QByteArray Resposta() {
    const QByteArray corpo = CorpoRespostaPamCard(kCampos);
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(corpo.size()) + "\r\nConnection: close\r\n\r\n" + corpo;
}

// Answers every request with the same reply and closes; keeps the last request it read.
class TServidor {
public:
    TServidor() : FResposta(Resposta()) {
        FSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        bind(FSocket, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(FSocket, 64);
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n);
        FPorta = ntohs(a.sin_port);
        FThread = std::thread([this] { Rodar(); });
    }
    ~TServidor() {
        shutdown(FSocket, SHUT_RDWR);
        FThread.join();
        close(FSocket);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/ws").arg(FPorta); }
    QByteArray UltimoPedido() const {
        std::lock_guard trava(FTrava);
        return FUltimo;
    }

private:
    void Rodar() {
        for (;;) {
            const int c = accept(FSocket, nullptr, nullptr);
            if (c < 0) return;
            QByteArray pedido;
            char buf[16384];
            qsizetype fim = -1, tamanho = 0;
            for (;;) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                pedido.append(buf, n);
                if (fim < 0 && (fim = pedido.indexOf("\r\n\r\n")) >= 0) {
                    const qsizetype i = pedido.toLower().indexOf("content-length:");
                    tamanho = i < 0 ? 0
                                    : pedido.mid(i + 15, pedido.indexOf('\r', i) - i - 15)
                                          .trimmed()
                                          .toLongLong();
                }
                if (fim >= 0 && pedido.size() >= fim + 4 + tamanho) break;
            }
            send(c, FResposta.constData(), size_t(FResposta.size()), MSG_NOSIGNAL);
            shutdown(c, SHUT_WR);
            while (recv(c, buf, sizeof buf, 0) > 0) {
            }
            close(c);
            std::lock_guard trava(FTrava);
            FUltimo = std::move(pedido);
        }
    }

    QByteArray FResposta;
    int FSocket = -1;
    int FPorta = 0;
    std::thread FThread;
    mutable std::mutex FTrava;
    QByteArray FUltimo;
};

TServidor& Servidor() {
    static TServidor servidor;
    return servidor;
}

std::unique_ptr<services::requestTO> Pedido() {
    auto req = std::make_unique<services::requestTO>();
    req->Setcontext(QStringLiteral("InsertFreightContract"));
    services::responseTO campos;
    for (int i = 0; i < kCampos; ++i) {
        auto f = std::make_unique<services::fieldTO>();
        f->Setkey(QStringLiteral("viagem.parcela%1.valor").arg(i));
        f->Setvalue(QString::number(i * 10.5));
        campos.push_back(std::move(f));
    }
    req->Setfields(std::move(campos));
    return req;
}

// The body, Content-Type and SOAPAction of the request a SOAP call sends.
struct TBytes {
    QByteArray Corpo, ContentType, SoapAction;
};

TBytes BytesDoPedido(const QByteArray& pedido) {
    const qsizetype fim = pedido.indexOf("\r\n\r\n");
    TBytes b;
    b.Corpo = pedido.mid(fim + 4);
    for (const QByteArray& linha : pedido.left(fim).split('\n')) {
        const QByteArray l = linha.trimmed();
        if (l.toLower().startsWith("content-type:")) b.ContentType = l;
        if (l.toLower().startsWith("soapaction:")) b.SoapAction = l;
    }
    return b;
}

void BM_ChamadaSoap(benchmark::State& state) {
    services::InicializaUnidades();
    const auto req = Pedido();
    auto porta = services::GetWSTransacional(Servidor().Url());
    for (auto _ : state) {
        const auto r = porta->execute(req.get());
        if (!r || r->size() != kCampos) state.SkipWithError("resposta inesperada");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChamadaSoap)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

size_t Juntar(char* dados, size_t, size_t n, void* destino) {
    static_cast<QByteArray*>(destino)->append(dados, qsizetype(n));
    return n;
}

void BM_PostCurl(benchmark::State& state) {
    services::InicializaUnidades();
    // The bytes a SOAP call sends, as the server read them.
    services::GetWSTransacional(Servidor().Url())->execute(Pedido().get());
    const TBytes b = BytesDoPedido(Servidor().UltimoPedido());
    const QByteArray url = Servidor().Url().toUtf8();
    for (auto _ : state) {
        CURL* e = curl_easy_init();
        curl_slist* cabecalhos = curl_slist_append(nullptr, b.ContentType.constData());
        cabecalhos = curl_slist_append(cabecalhos, b.SoapAction.constData());
        QByteArray resposta;
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, b.Corpo.constData());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(b.Corpo.size()));
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, cabecalhos);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, Juntar);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, &resposta);
        if (curl_easy_perform(e) != CURLE_OK || !resposta.endsWith("</S:Envelope>"))
            state.SkipWithError("resposta inesperada");
        curl_slist_free_all(cabecalhos);
        curl_easy_cleanup(e);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostCurl)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The run time's own steps of the same call, without the transfer: where its cost lies.
void BM_EscreverPedido(benchmark::State& state) {
    services::InicializaUnidades();
    const auto req = Pedido();
    const soap::TCallArg args[] = {{static_cast<const soap::TRemotable*>(req.get()), nullptr}};
    const soap::TSOAPConverter conversor;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            conversor.MakeRequest(services::WSTransacional::IntfInfo(), 0, args));
}
BENCHMARK(BM_EscreverPedido)->Unit(benchmark::kMicrosecond);

void BM_LerResposta(benchmark::State& state) {
    services::InicializaUnidades();
    const QByteArray resposta = Resposta();
    const QByteArray corpo = resposta.mid(resposta.indexOf("\r\n\r\n") + 4);
    const soap::TCallArg args[] = {{nullptr, nullptr}};
    const soap::TSOAPConverter conversor;
    for (auto _ : state) {
        std::optional<services::responseTO> r;
        conversor.ProcessResponse(services::WSTransacional::IntfInfo(), 0, corpo,
                                  "text/xml; charset=utf-8", args, &r);
        if (!r || r->size() != kCampos) state.SkipWithError("resposta inesperada");
    }
}
BENCHMARK(BM_LerResposta)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Calls are made from the application's thread, as the windows make them.
    QCoreApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return bench::RodarComRazoes(argc, argv, {{"BM_ChamadaSoap", "BM_PostCurl"}});
}
