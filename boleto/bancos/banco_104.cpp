/*
 * Serves bank 104 both on paper and in bank files: it builds the number digit, free field and
 * boleto texts, and hands remittances and returns to the CNAB 240 or CNAB 400 code of the cnab
 * namespace. Writing takes the layout from the collection, while reading finds it from the first
 * line and stores it in the collection before the records are read. Registration publishes both
 * file methods by name beside the bank's code.
 */
#include "boleto/arquivos_banco.h"
#include "boleto/bancos/regras.h"
#include "boleto/cnab.h"
#include "boleto/erros.h"

namespace boleto::bancos {

namespace {

class TblBanco104 : public orvex::TPersistent {
public:
    QString GetNomeBanco() { return QStringLiteral("Caixa Econ. Federal"); }

    // Its files give the agency 5, the account 12, the beneficiary code 16 and the company's
    // reference 25 (a text); the number has 17 places on the boleto and in the free field.
    static TLarguras Larguras(const TDados&) {
        return {.A = 5,
                .a = 1,
                .C = 12,
                .c = 1,
                .B = 16,
                .K = 2,
                .N = 17,
                .SeuNumero = TLargura(25, true)};
    }

    QString CalcularDigitoNossoNumero(TblTitulo& ATitulo) {
        return M11_9(Z(ATitulo.NossoNumero(), 17));
    }

    QString GetCampoLivreCodigoBarra(TblTitulo& ATitulo) {
        const TDados d(ATitulo);
        // n is a view into n17, which therefore has to stay alive as a named local until campo has
        // run.
        const TNaPilha n17(Z(d.N, 17));
        const QStringView n = n17.Vista();
        // Spreads the number in pieces of 3, 1, 3, 1 and 9 after the seven places of q:
        // 14123456789012345 becomes 123 1 456 4 789012345. That makes 24 places, and the digit
        // over all of them is the 25th. The QString return type builds the text before c goes
        // away.
        const auto campo = [&](const auto& q) -> QString {
            const TNaPilha c(q + n.mid(2, 3) + n.mid(0, 1) + n.mid(5, 3) + n.mid(1, 1) +
                             n.mid(8, 9));
            return c.Vista() + M11_9(c.Vista());
        };
        // q must fill seven places in either case: a seven-place code stands alone, a six-place
        // one takes its digit b as the seventh.
        return d.Cedente.Cedente7posicoes() ? campo(Z(d.B, 7)) : campo(Z(d.B, 6) + Z(d.b, 1));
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

    // The layout follows the collection's LayoutArquivo.
    bool GerarRemessa(TblCobranca& ACobranca, QStringList& Remessa) {
        switch (ACobranca.LayoutArquivo()) {
            case laCNAB240:
                return GerarRemessaCNAB240(ACobranca, Remessa);
            case laCNAB400:
                return GerarRemessaCNAB400(ACobranca, Remessa);
            default:
                // Any other layout is answered with false, and Remessa is left as it came in.
                return false;
        }
    }

    // The layout follows the length of the return's first line.
    bool LerRetorno(TblCobranca& ACobranca, QStringList& Retorno) {
        // The titles go first, so even an empty return or one of unknown size leaves none from an
        // earlier read.
        ACobranca.Titulos().Clear();
        // Has to come before first(), which needs a list with at least one line.
        if (cnab::LinhasUteis(Retorno) == 0) throw Exception(cnab::kRetornoVazio);
        const qsizetype tamanho = Retorno.first().size();
        if (tamanho == 240) {
            ACobranca.SetLayoutArquivo(laCNAB240);
            return LerRetornoCNAB240(ACobranca, Retorno);
        }
        if (tamanho == 400) {
            ACobranca.SetLayoutArquivo(laCNAB400);
            return LerRetornoCNAB400(ACobranca, Retorno);
        }
        // A first line of, say, 239 characters ends here: laOutro stays in the collection after
        // the exception, and GerarRemessa answers false for that layout.
        ACobranca.SetLayoutArquivo(laOutro);
        throw Exception(
            Formatar(QStringLiteral("Tamanho de registro inválido: %d"), QString::number(tamanho)));
    }

private:
    bool GerarRemessaCNAB240(TblCobranca& ACobranca, QStringList& Remessa) {
        return cnab::GerarRemessaCNAB240Caixa(ACobranca, Remessa);
    }
    bool LerRetornoCNAB240(TblCobranca& ACobranca, QStringList& Retorno) {
        return cnab::LerRetornoCNAB240Caixa(ACobranca, Retorno);
    }
    bool GerarRemessaCNAB400(TblCobranca& ACobranca, QStringList& Remessa) {
        return cnab::GerarRemessaCNAB400Caixa(ACobranca, Remessa);
    }
    bool LerRetornoCNAB400(TblCobranca& ACobranca, QStringList& Retorno) {
        return cnab::LerRetornoCNAB400Caixa(ACobranca, Retorno);
    }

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
            // A kind without a code here prints as an empty text instead of stopping the boleto.
            default:
                return QString();
        }
    }
};

}  // namespace

void Registrar104() {
    // The collection finds these by the given text, so renaming a method must leave the strings
    // alone.
    RegistrarBanco<TblBanco104>("104")
        .Publish("GerarRemessa", &TblBanco104::GerarRemessa)
        .Publish("LerRetorno", &TblBanco104::LerRetorno);
}

}  // namespace boleto::bancos
