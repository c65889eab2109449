// CNAB 400 remittance and return of banks 341 and 653 (one layout, two bank codes).

#include "boleto/arquivos_banco.h"
#include "boleto/cnab.h"
#include "boleto/rotinas.h"

namespace boleto::cnab {

namespace {

constexpr int kTamanho = 400;

// Empty for an occurrence this layout cannot send.
QString CodigoOcorrencia(TTipoOcorrencia AOcorrencia) {
    switch (AOcorrencia) {
        case toRemessaRegistrar:
            return QStringLiteral("01");
        case toRemessaBaixar:
            return QStringLiteral("02");
        case toRemessaConcederAbatimento:
            return QStringLiteral("04");
        case toRemessaCancelarAbatimento:
            return QStringLiteral("05");
        case toRemessaAlterarVencimento:
            return QStringLiteral("06");
        case toRemessaAlterarNumeroControle:
            return QStringLiteral("08");
        case toRemessaProtestar:
            return QStringLiteral("09");
        case toRemessaCancelarInstrucaoProtesto:
            return QStringLiteral("18");
        case toRemessaDispensarJuros:
            return QStringLiteral("47");
        default:
            return QString();
    }
}

QString CodigoEspecie(TEspecieDocumento AEspecie) {
    switch (AEspecie) {
        case edDuplicataMercantil:
        case edDuplicataMercantialIndicacao:
            return QStringLiteral("01");
        case edNotaPromissoria:
        case edNotaPromissoriaRural:
            return QStringLiteral("02");
        case edNotaSeguro:
            return QStringLiteral("03");
        case edMensalidadeEscolar:
            return QStringLiteral("04");
        case edRecibo:
            return QStringLiteral("05");
        case edContrato:
            return QStringLiteral("06");
        case edCosseguros:
            return QStringLiteral("07");
        case edDuplicataServico:
        case edDuplicataServicoIndicacao:
            return QStringLiteral("08");
        case edLetraCambio:
            return QStringLiteral("09");
        case edNotaDebito:
            return QStringLiteral("13");
        default:
            return QStringLiteral("99");
    }
}

TTipoOcorrencia OcorrenciaRetorno(int ACodigo) {
    switch (ACodigo) {
        case 2:
            return toRetornoRegistroConfirmado;
        case 3:
            return toRetornoRegistroRecusado;
        case 6:
        case 8:
            return toRetornoLiquidado;
        case 9:
            return toRetornoBaixado;
        case 11:
            return toRetornoTituloEmSer;
        case 12:
            return toRetornoAbatimentoConcedido;
        case 13:
            return toRetornoAbatimentoCancelado;
        case 14:
            return toRetornoVencimentoAlterado;
        case 16:
        case 17:
            return toRetornoComandoRecusado;
        case 19:
            return toRetornoRecebimentoInstrucaoProtestar;
        case 20:
            return toRetornoRecebimentoInstrucaoSustarProtesto;
        case 23:
            return toRetornoEncaminhadoACartorio;
        case 32:
            return toRetornoProtestado;
        case 34:
        case 45:
            return toRetornoDespesasProtesto;
        case 35:
        case 46:
            return toRetornoDespesasSustacaoProtesto;
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 33:
        case 36:
        case 37:
        case 38:
        case 39:
        case 40:
        case 41:
        case 42:
        case 43:
        case 44:
        case 48:
        case 51:
        case 52:
        case 53:
        case 54:
        case 55:
        case 56:
            return toRetornoDebitoTarifas;
        default:
            return toRetornoOutrasOcorrencias;
    }
}

TEspecieDocumento EspecieRetorno(int ACodigo) {
    switch (ACodigo) {
        case 1:
            return edDuplicataMercantil;
        case 2:
            return edNotaPromissoria;
        case 3:
            return edNotaSeguro;
        case 4:
            return edMensalidadeEscolar;
        case 5:
            return edRecibo;
        case 6:
            return edContrato;
        case 7:
            return edCosseguros;
        case 8:
            return edDuplicataServico;
        case 9:
            return edLetraCambio;
        case 13:
            return edNotaDebito;
        default:
            return edOutros;
    }
}

QString Cabecalho(TblCobranca& ACobranca, const TblTitulo& ATitulo) {
    const TblCedente& cedente = ATitulo.Cedente();
    const TblContaBancaria& conta = cedente.ContaBancaria();
    return TRegistro(kTamanho)
        .Literal(u"01REMESSA01")
        .Texto(QStringLiteral("COBRANCA"), 15)
        .Numero(conta.CodigoAgencia(), 4)
        .Literal(u"00")
        .Numero(conta.NumeroConta(), 5)
        .Texto(conta.DigitoConta(), 1)
        .Brancos(8)
        .Texto(cedente.Nome(), 30)
        .Numero(conta.Banco().Codigo(), 3)
        .Texto(conta.Banco().Nome(), 15)
        .Data6(ACobranca.DataArquivo())
        .Brancos(294)
        .Literal(u"000001")
        .Fechar();
}

QString Detalhe(const TblTitulo& t, int ASequencia, const QString& AOcorrencia) {
    const TblCedente& cedente = t.Cedente();
    const TblContaBancaria& conta = cedente.ContaBancaria();
    const TblPessoa& sacado = t.Sacado();
    TRegistro r(kTamanho);
    r.Literal(u"1")
        .Numero(CodigoInscricao400(cedente.TipoInscricao()), 2)
        .Numero(cedente.NumeroCPFCGC(), 14)
        .Numero(conta.CodigoAgencia(), 4)
        .Literal(u"00")
        .Numero(conta.NumeroConta(), 5)
        .Texto(conta.DigitoConta(), 1)
        .Brancos(8)
        .Texto(t.SeuNumero(), 25)
        .Numero(t.NossoNumero(), 8)
        .Zeros(13)
        .Numero(t.Carteira(), 3)
        .Brancos(21)
        .Literal(u"I")
        .Literal(AOcorrencia)
        .Texto(t.NumeroDocumento(), 10)
        .Data6(t.DataVencimento())
        .Valor(t.ValorDocumento(), 13, t)
        .Numero(conta.Banco().Codigo(), 3)
        .Zeros(5)
        .Literal(CodigoEspecie(t.EspecieDocumento()))
        .Literal(t.AceiteDocumento() == adSim ? u"A" : u"N")
        .Data6(t.DataDocumento())
        .Brancos(4)
        .Valor(t.ValorMoraJuros(), 13, t);
    if (DataZero(t.DataDesconto()))
        r.Zeros(6);
    else
        r.Data6(t.DataDesconto());
    return r.Valor(t.ValorDesconto(), 13, t)
        .Valor(t.ValorIOF(), 13, t)
        .Valor(t.ValorAbatimento(), 13, t)
        .Numero(CodigoInscricao400(sacado.TipoInscricao()), 2)
        .Numero(sacado.NumeroCPFCGC(), 14)
        .Texto(sacado.Nome(), 30)
        .Brancos(10)
        .Endereco(sacado, 12)
        .Brancos(43)
        .Numero(ASequencia, 6)
        .Fechar();
}

}  // namespace

bool GerarRemessaCNAB400Itau(const QString& ACodigo, const QString& ANome, TblCobranca& ACobranca,
                             QStringList& Remessa) {
    return GerarRemessa400(ACobranca, Remessa, ACodigo, ANome, Cabecalho,
                           [](TblTitulo& t, int ASequencia) {
                               const QString ocorrencia = CodigoOcorrencia(t.TipoOcorrencia());
                               if (ocorrencia.isEmpty()) FalhaTitulo(kOcorrenciaInvalida, t);
                               return Detalhe(t, ASequencia, ocorrencia);
                           });
}

bool LerRetornoCNAB400Itau(const QString& ACodigo, const QString& ANome, TblCobranca& ACobranca,
                           const QStringList& Retorno) {
    const TRetorno400 banco{ACodigo, ANome,
                            QStringLiteral(" não é um arquivo de retorno de cobrança"), 109, false};
    return LerRetorno400(ACobranca, Retorno, banco, [](const TLinha& l, TblTitulo& t) {
        TblCedente& cedente = t.Cedente();
        TblContaBancaria& conta = cedente.ContaBancaria();
        cedente.SetTipoInscricao(TipoInscricaoRetorno(l.Campo(2, 3)));
        cedente.SetNumeroCPFCGC(l.Campo(4, 17));
        conta.SetCodigoAgencia(l.Campo(18, 21));
        conta.SetNumeroConta(l.Campo(24, 28));
        cedente.SetCodigoCedente(l.Campo(24, 28));
        conta.SetDigitoConta(l.Campo(29, 29));
        cedente.SetDigitoCodigoCedente(l.Campo(29, 29));
        t.SetSeuNumero(l.Campo(38, 62));
        t.SetNossoNumero(l.Campo(63, 70));
        t.SetCarteira(l.Campo(83, 85));
        t.SetTipoOcorrencia(OcorrenciaRetorno(l.Inteiro(109, 110, "código de ocorrência")));
        t.SetValorDocumento(l.Valor(153, 165, "valor do título"));
        t.SetEspecieDocumento(Trim(l.Campo(174, 175)).isEmpty()
                                  ? edOutros
                                  : EspecieRetorno(l.Inteiro(174, 175, "espécie do título")));
        t.SetValorDespesaCobranca(l.Valor(176, 188, "tarifa de cobrança"));
        t.SetValorIOF(l.Valor(215, 227, "valor do IOF"));
        t.SetValorAbatimento(l.Valor(228, 240, "valor do abatimento"));
        t.SetValorDesconto(l.Valor(241, 253, "valor do desconto"));
        t.SetValorMoraJuros(l.Valor(267, 279, "valor de juros"));
        t.SetValorOutrosCreditos(l.Valor(280, 292, "outros créditos", true));
        t.SetDataCredito(l.Data6(296, 301, "data do crédito"));
        t.Sacado().SetNome(l.Campo(325, 354));
        t.Sacado().SetTipoInscricao(tiOutro);
    });
}

}  // namespace boleto::cnab
