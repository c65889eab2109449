#include "boleto/bancos/regras.h"

namespace boleto::bancos {

namespace {

class TblBanco104 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Caixa Econ. Federal"); }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return M11_9(Z(ATitulo.NossoNumero(), 17));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        const QString n17 = Z(d.N, 17);
        const QString q = d.Cedente.Cedente7posicoes() ? Z(d.B, 7) : Z(d.B, 6) + Z(d.b, 1);
        const QString campo =
            q + n17.mid(2, 3) + n17.mid(0, 1) + n17.mid(5, 3) + n17.mid(1, 1) + n17.mid(8, 9);
        return campo + M11_9(campo);
    }

    void FormatarBoleto(TblTitulo& ATitulo, QString& AAgenciaCodigoCedente, QString& ANossoNumero,
                        QString& ACarteira, QString& AEspecieDocumento, QString& AUsoBanco) {
        const TDados d(ATitulo);
        AAgenciaCodigoCedente =
            Z(d.A, 4) + "/" + (d.Cedente.Cedente7posicoes() ? Z(d.B, 7) : Z(d.B, 6)) + "-" + d.b;
        ANossoNumero = Z(d.N, 17) + "-" + CalcularDigitoNossoNumero(ATitulo);
        ACarteira = Esq(d.K, 2);
        AEspecieDocumento = Especie(ATitulo.EspecieDocumento());
        AUsoBanco = Trim(d.U);
    }

private:
    static QString Especie(TEspecieDocumento AEspecie) {
        switch (AEspecie) {
            case edApoliceSeguro:
                return "AP";
            case edCheque:
                return "CH";
            case edDuplicataMercantil:
                return "DM";
            case edDuplicataMercantialIndicacao:
                return "DMI";
            case edDuplicataRural:
                return "DR";
            case edDuplicataServico:
                return "DS";
            case edDuplicataServicoIndicacao:
                return "DSI";
            case edFatura:
                return "FAT";
            case edLetraCambio:
                return "LC";
            case edMensalidadeEscolar:
                return "ME";
            case edNotaCreditoComercial:
                return "NCC";
            case edNotaCreditoExportacao:
                return "NCE";
            case edNotaCreditoIndustrial:
                return "NCI";
            case edNotaCreditoRural:
                return "NCR";
            case edNotaDebito:
                return "ND";
            case edNotaPromissoria:
                return "NP";
            case edNotaPromissoriaRural:
                return "NPR";
            case edNotaSeguro:
                return "NS";
            case edParcelaConsorcio:
                return "PC";
            case edRecibo:
                return "RC";
            case edTriplicataMercantil:
                return "TM";
            case edTriplicataServico:
                return "TS";
            default:
                return QString();
        }
    }
};

}  // namespace

void Registrar104() { RegistrarBanco<TblBanco104>("104"); }

}  // namespace boleto::bancos
