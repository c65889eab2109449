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
        const QStringView n = NoMaximo(d.N, 11);
        ANossoNumero = Z(d.K, 3) + "/" + Z(n.left(4), 4, d.N) + "/" + Z(d.N, 7) + "-" + D;
        ACarteira = Z(d.K, 3);
        UsoSeDefinido(d.U, 7, AUsoBanco);
    } else {
        ANossoNumero = Z(d.K, 2) + "/" + Z(AnoCorrente2(), 2) + Z(d.N, 8) +
                       Modulo11Safra(d.N, 9, false) + "-" + D;
        ACarteira = Z(d.K, 2);
        AUsoBanco = Trim(d.U).isEmpty() ? QString("CIP130") : Trim(d.U);
    }
}

// As bank 208, but the standard layout shows the portfolio to 3 and the use to 7, and with
// correspondent 422 every place holds 8 digits of the number.
TLarguras Larguras(const TDados& d) {
    TLarguras l = LargurasCorrespondente(d);
    const QString correspondente = Trim(d.Conta.BancoCorrespondente());
    if (correspondente.isEmpty() && d.Conta.NossoNumeroRegraPadrao() == 1) {
        l.K = 3;
        l.U = 7;
    } else if (correspondente == u"422") {
        l.N = 8;
    }
    return l;
}

}  // namespace

using TblBanco237 = TBancoPorRegras<u"BRADESCO S.A.", DigitoCorrespondente,
                                    CampoLivreCorrespondente, Textos, Larguras>;

void Registrar237() { RegistrarBancoArquivosFalse<TblBanco237>("237"); }

}  // namespace boleto::bancos
