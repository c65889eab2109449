#pragma once
// A provider stand-in, its bank, and a client of bank 341 pointed at it.

#include <gtest/gtest.h>

#include "banco_teste.h"
#include "pix/pix_cd.h"
#include "pix/pix_endpoints.h"
#include "pix/pix_http.h"
#include "pix/pix_itau.h"
#include "provedor_teste.h"

namespace pixteste {

// One CA for the whole run: made once, trusted by every client of the run.
inline TTestCA& CA() {
    static TTestCA ca;
    pix::DefinirCABundlePix(ca.CA());
    return ca;
}

class ProvedorPix : public ::testing::Test {
protected:
    ProvedorPix()
        : servidor(CA().ServidorCert(), CA().ServidorChave(), CA().CA()), banco(servidor.Host()) {}

    void SetUp() override {
        pix::DefinirHostsItau({servidor.Host(), servidor.Host(), servidor.Host()});
        servidor.Manipulador([this](const TRequisicao& r) { return banco(r); });
        pixCD.Recebedor().SetNome(QStringLiteral("Orvex Distribuidora"));
        pixCD.Recebedor().SetCidade(QStringLiteral("Sao Paulo"));
        pixCD.Recebedor().SetUF(QStringLiteral("SP"));
        pixCD.TimeOut = 20000;
        psp.SetPixCD(&pixCD);
        psp.SetChavePIX(QStringLiteral("52998224725"));
        psp.SetClientID(QStringLiteral("cliente-id"));
        psp.SetClientSecret(QStringLiteral("segredo&forte"));
    }

    std::vector<TRequisicao> Req() const { return servidor.Requisicoes(); }

    TProvedorTeste servidor;
    TBancoTeste banco;
    pix::TPixCDLoc pixCD;
    pix::TPixCDPSPItau psp;
};

}  // namespace pixteste
