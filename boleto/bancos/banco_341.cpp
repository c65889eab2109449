/*
 * Builds bank 341's digits, free field and boleto texts, and hands its remittance and return files
 * to the shared CNAB400 Itaú routines. The number's digit comes from one method, which the free
 * field and the boleto both call so that they agree.
 */
#include "boleto/arquivos_banco.h"
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco341 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Itaú S.A."); }

    // Every place, its file's included: A 4, C 5, K 3, N 8; B 5 on the boleto.
    static TLarguras Larguras(const TDados&) { return {.A = 4, .C = 5, .B = 5, .K = 3, .N = 8}; }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return M10(Z(d.A, 4) + Z(d.C, 5) + Z(d.K, 3) + Z(d.N, 8));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Places 3 + 8 + 1 + 4 + 5 + 1 + 3 make 25. The second digit covers only agency and
        // account, the first also portfolio and number.
        return Z(d.K, 3) + Z(d.N, 8) + CalcularDigitoNossoNumero(ATitulo) + Z(d.A, 4) + Z(d.C, 5) +
               M10(Z(d.A, 4) + Z(d.C, 5)) + u"000";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.B, 5) + "-" + d.b;
        ANossoNumero = Z(d.K, 3) + "/" + Z(d.N, 8) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }

    bool GerarRemessa(TblCobranca& ACobranca, QStringList& Remessa) {
        return cnab::GerarRemessaCNAB400Itau("341", GetNomeBanco(), ACobranca, Remessa);
    }

    bool LerRetorno(TblCobranca& ACobranca, QStringList& Retorno) {
        return cnab::LerRetornoCNAB400Itau("341", GetNomeBanco(), ACobranca, Retorno);
    }
};

}  // namespace

// Publishes the two file methods under the text names given here, so renaming a method leaves its
// published name unchanged.
void Registrar341() {
    RegistrarBanco<TblBanco341>("341")
        .Publish("GerarRemessa", &TblBanco341::GerarRemessa)
        .Publish("LerRetorno", &TblBanco341::LerRetorno);
}

}  // namespace boleto::bancos
