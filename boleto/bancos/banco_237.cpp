#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

void Textos(const TDados& d, const QString& D, QString& AAgenciaCodigoCedente,
            QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
            QString& AUsoBanco) {
    const QString correspondente = Trim(d.Conta.BancoCorrespondente());
    const bool regraPadrao = correspondente.isEmpty() && d.Conta.NossoNumeroRegraPadrao() == 1;
    if (!regraPadrao && correspondente != "422") {
        TextosCarteiraNossoNumero(d, D, AAgenciaCodigoCedente, ANossoNumero, ACarteira,
                                  AEspecieDocumento, AUsoBanco);
        return;
    }
    AAgenciaCodigoCedente = Z(d.A, 4) + "-" + d.a + "/" + B7Mais(d.B) + "-" + d.b;
    AEspecieDocumento = "DM";
    if (regraPadrao) {
        // The number shown as its first four characters and its last seven.
        const QString n = NoMaximo(d.N, 11);
        ANossoNumero = Z(d.K, 3) + "/" + Z(QStringView(n).left(4), 4, d.N) + "/" +
                       Z(Trim(QStringView(n)).right(7), 7, d.N) + "-" + D;
        ACarteira = Z(d.K, 3);
        UsoSeDefinido(d.U, 7, AUsoBanco);
    } else {
        ANossoNumero = Z(d.K, 2) + "/" + Z(AnoCorrente2(), 2) + Z(d.N, 8) +
                       Modulo11Safra(d.N, 9, false) + "-" + D;
        ACarteira = Z(d.K, 2);
        AUsoBanco = Trim(d.U).isEmpty() ? QString("CIP130") : Trim(d.U);
    }
}

}  // namespace

using TblBanco237 =
    TBancoPorRegras<u"BRADESCO S.A.", DigitoCorrespondente, CampoLivreCorrespondente, Textos>;

void Registrar237() { RegistrarBancoArquivosFalse<TblBanco237>("237"); }

}  // namespace boleto::bancos
