// One immediate charge created and queried against the local HTTPS provider (each call on a
// connection of its own, as in use).

#include <benchmark/benchmark.h>

#include "banco_teste.h"
#include "pix/pix_cd.h"
#include "pix/pix_endpoints.h"
#include "pix/pix_http.h"
#include "pix/pix_itau.h"
#include "pix/pix_util.h"
#include "provedor_teste.h"

namespace {

// Times the creation of an immediate charge followed by its query, over HTTPS to a server inside
// the process. The setup order matters: the CA bundle, the request handler and the three hosts are
// in place before the first call, so the client trusts the test certificate and talks to the local
// server.
void BM_CriarEConsultarCobranca(benchmark::State& state) {
    pixteste::TTestCA ca;
    pix::DefinirCABundlePix(ca.CA());
    pixteste::TProvedorTeste servidor(ca.ServidorCert(), ca.ServidorChave(), ca.CA());
    pixteste::TBancoTeste banco(servidor.Host());
    servidor.Manipulador([&](const pixteste::TRequisicao& r) { return banco(r); });
    pix::DefinirHostsItau({servidor.Host(), servidor.Host(), servidor.Host()});
    pix::TPixCDLoc pixCD;
    pixCD.Recebedor().SetNome(QStringLiteral("Orvex"));
    pixCD.Recebedor().SetCidade(QStringLiteral("Recife"));
    pix::TPixCDPSPItau psp;
    psp.SetPixCD(&pixCD);
    psp.SetChavePIX(QStringLiteral("financeiro@orvex.com.br"));
    psp.SetClientID(QStringLiteral("id"));
    psp.SetClientSecret(QStringLiteral("segredo"));
    psp.epCob().CobSolicitada().original = orvex::Currency::FromCents(1050);
    psp.epCob().CobSolicitada().chave = psp.ChavePIX();
    for (auto _ : state) {
        // A new txid per iteration makes each creation a new charge instead of a repeat of the
        // last one.
        const QString txid = pix::GerarNovoTxId();
        // The query runs only if the creation succeeded; either failure marks the benchmark as
        // failed.
        if (!psp.epCob().CriarCobrancaImediata(txid) ||
            !psp.epCob().ConsultarCobrancaImediata(txid))
            state.SkipWithError("round trip failed");
    }
    psp.SetPixCD(nullptr);
}
BENCHMARK(BM_CriarEConsultarCobranca)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
