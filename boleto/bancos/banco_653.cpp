/*
 * Builds bank 653's free field and boleto texts, and passes its files to the CNAB400 Itaú routines
 * that bank 341 also uses. The number's digit covers the number alone, and neither the free field
 * nor the boleto shows it.
 */
#include "boleto/arquivos_banco.h"
#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco653 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Indusval S. A. - Voiter"); }

    static TLarguras Larguras(const TDados&) {
        return {.A = 4, .C = 5, .B = 9, .K = 3, .N = 8, .CodigoEmpresaBanco = 8};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return M10(Z(ATitulo.NossoNumero(), 8));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // Agency, account and portfolio do not enter; the company code stands for the beneficiary,
        // and the places 5 + 8 + 8 + 4 make 25.
        return "30000" + Z(d.N, 8) + Z(d.Cedente.CodigoEmpresaBanco(), 8) + "0000";
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente = Z(d.A, 4) + "/" + Z(d.B, 9) + "-" + d.b;
        ANossoNumero = Z(d.N, 8);
        ACarteira = Z(d.K, 3);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }

    bool GerarRemessa(TblCobranca& ACobranca, QStringList& Remessa) {
        // The code is passed explicitly, since the shared routine serves more than one bank.
        return cnab::GerarRemessaCNAB400Itau("653", GetNomeBanco(), ACobranca, Remessa);
    }

    bool LerRetorno(TblCobranca& ACobranca, QStringList& Retorno) {
        return cnab::LerRetornoCNAB400Itau("653", GetNomeBanco(), ACobranca, Retorno);
    }
};

}  // namespace

void Registrar653() {
    RegistrarBanco<TblBanco653>("653")
        .Publish("GerarRemessa", &TblBanco653::GerarRemessa)
        .Publish("LerRetorno", &TblBanco653::LerRetorno);
}

}  // namespace boleto::bancos
