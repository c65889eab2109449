#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco356 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Banco Real ABN AMRO"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return M10(Z(d.N, 15) + Z(d.A, 4) + Z(d.C, 7));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        return Z(d.A, 4) + Z(d.C, 7) + M10(Z(d.N, 13) + Z(d.A, 4) + Z(d.C, 7)) + Z(d.N, 13);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente =
            Z(d.A, 4) + "/" + Z(d.C, 7) + "-" + M10(Z(d.N, 7) + Z(d.A, 4) + Z(d.C, 7));
        ANossoNumero = Z(d.N, 7);
        ACarteira = Z(d.K, 2);
        AEspecieDocumento = "DM";
        AUsoBanco = Trim(d.U);
    }
};

}  // namespace

void Registrar356() { RegistrarBancoSemArquivos<TblBanco356>("356"); }

}  // namespace boleto::bancos
