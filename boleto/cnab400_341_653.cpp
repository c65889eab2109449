// CNAB 400 remittance and return of banks 341 and 653 (one layout, two bank codes).

#include "boleto/arquivos_banco.h"
#include "boleto/cnab.h"
#include "boleto/rotinas.h"

namespace boleto::cnab {

namespace {

// Writes collection titles as 400-character remittance records and reads the bank's return records
// back into titles. GerarRemessa400 drives the writing: it calls Cabecalho for the header, then
// for each title a lambda that turns the occurrence into its code and passes it to Detalhe.
// LerRetorno400 drives the reading and calls the other lambda on each detail line, with one
// working title that the lambda fills by fixed positions. The small tables translate between enum
// values and layout codes, and a key without a row gets the table's fallback. Field order is the
// layout itself, so a changed width moves every later field.
constexpr int kTamanho = 400;

// Empty for an occurrence this layout cannot send.
QStringView CodigoOcorrencia(TTipoOcorrencia AOcorrencia) {
    // The rows hold pointers to string literals, which live as long as the program, so the
    // returned view stays valid after the table is gone.
    return QStringView(Tabela(AOcorrencia, u"",
                              {{{toRemessaRegistrar}, u"01"},
                               {{toRemessaBaixar}, u"02"},
                               {{toRemessaConcederAbatimento}, u"04"},
                               {{toRemessaCancelarAbatimento}, u"05"},
                               {{toRemessaAlterarVencimento}, u"06"},
                               {{toRemessaAlterarNumeroControle}, u"08"},
                               {{toRemessaProtestar}, u"09"},
                               {{toRemessaCancelarInstrucaoProtesto}, u"18"},
                               {{toRemessaDispensarJuros}, u"47"}}));
}

// Several kinds share one code, so a return cannot restore them all: edNotaPromissoriaRural goes
// out as 02, which EspecieRetorno reads as edNotaPromissoria. A kind without a row goes out as 99.
QStringView CodigoEspecie(TEspecieDocumento AEspecie) {
    return QStringView(Tabela(AEspecie, u"99",
                              {{{edDuplicataMercantil, edDuplicataMercantialIndicacao}, u"01"},
                               {{edNotaPromissoria, edNotaPromissoriaRural}, u"02"},
                               {{edNotaSeguro}, u"03"},
                               {{edMensalidadeEscolar}, u"04"},
                               {{edRecibo}, u"05"},
                               {{edContrato}, u"06"},
                               {{edCosseguros}, u"07"},
                               {{edDuplicataServico, edDuplicataServicoIndicacao}, u"08"},
                               {{edLetraCambio}, u"09"},
                               {{edNotaDebito}, u"13"}}));
}

// The code arrives as a number, so the field "06" matches key 6 and gives toRetornoLiquidado, as 8
// does. A code in no row, such as 10, becomes toRetornoOutrasOcorrencias and does not stop the
// reading.
TTipoOcorrencia OcorrenciaRetorno(int ACodigo) {
    return Tabela(
        ACodigo, toRetornoOutrasOcorrencias,
        {{{2}, toRetornoRegistroConfirmado},
         {{3}, toRetornoRegistroRecusado},
         {{6, 8}, toRetornoLiquidado},
         {{9}, toRetornoBaixado},
         {{11}, toRetornoTituloEmSer},
         {{12}, toRetornoAbatimentoConcedido},
         {{13}, toRetornoAbatimentoCancelado},
         {{14}, toRetornoVencimentoAlterado},
         {{16, 17}, toRetornoComandoRecusado},
         {{19}, toRetornoRecebimentoInstrucaoProtestar},
         {{20}, toRetornoRecebimentoInstrucaoSustarProtesto},
         {{23}, toRetornoEncaminhadoACartorio},
         {{32}, toRetornoProtestado},
         {{34, 45}, toRetornoDespesasProtesto},
         {{35, 46}, toRetornoDespesasSustacaoProtesto},
         {{26, 27, 28, 29, 30, 33, 36, 37, 38, 39, 40, 41, 42, 43, 44, 48, 51, 52, 53, 54, 55, 56},
          toRetornoDebitoTarifas}});
}

TEspecieDocumento EspecieRetorno(int ACodigo) {
    return Tabela(ACodigo, edOutros,
                  {{{1}, edDuplicataMercantil},
                   {{2}, edNotaPromissoria},
                   {{3}, edNotaSeguro},
                   {{4}, edMensalidadeEscolar},
                   {{5}, edRecibo},
                   {{6}, edContrato},
                   {{7}, edCosseguros},
                   {{8}, edDuplicataServico},
                   {{9}, edLetraCambio},
                   {{13}, edNotaDebito}});
}

// The widths must add up to 400, which Fechar checks: the date ends at 100, the 294 blanks at 394,
// and the last six places hold record number 1. Details therefore count from 2.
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

// AOcorrencia must be two characters long, since Literal takes its width from the text; it fills
// 109-110. The due date follows at 121-126 and the amount at 127-139.
QString Detalhe(const TblTitulo& t, int ASequencia, QStringView AOcorrencia) {
    const TblCedente& cedente = t.Cedente();
    const TblContaBancaria& conta = cedente.ContaBancaria();
    const TblPessoa& sacado = t.Sacado();
    TRegistro r(kTamanho);
    r.Literal(u"1")
        .Numero(CodigoInscricao400(cedente.TipoInscricao()), 2)
        .Documento(cedente.NumeroCPFCGC(), 14)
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
    // Data6 would write a null date as 30/12/1899, that is 301299, so a title with no discount
    // date gets zeros. Both branches fill the same six places, 174-179.
    if (DataZero(t.DataDesconto()))
        r.Zeros(6);
    else
        r.Data6(t.DataDesconto());
    // The address takes 275-351 with 12 places for the district. Naming the sequence field makes a
    // number above 999999 raise an error instead of losing its leading digit.
    return r.Valor(t.ValorDesconto(), 13, t)
        .Valor(t.ValorIOF(), 13, t)
        .Valor(t.ValorAbatimento(), 13, t)
        .Numero(CodigoInscricao400(sacado.TipoInscricao()), 2)
        .Documento(sacado.NumeroCPFCGC(), 14)
        .Texto(sacado.Nome(), 30)
        .Brancos(10)
        .Endereco(sacado, 12)
        .Brancos(43)
        .Numero(ASequencia, 6, kNumeroRegistro)
        .Fechar();
}

}  // namespace

bool GerarRemessaCNAB400Itau(const QString& ACodigo, const QString& ANome, TblCobranca& ACobranca,
                             QStringList& Remessa) {
    return GerarRemessa400(ACobranca, Remessa, ACodigo, ANome, Cabecalho,
                           [](TblTitulo& t, int ASequencia) {
                               const QStringView ocorrencia = CodigoOcorrencia(t.TipoOcorrencia());
                               // Stops before any record is built for this title, so the error
                               // names the title and not a record of the wrong width.
                               if (ocorrencia.isEmpty()) FalhaTitulo(kOcorrenciaInvalida, t);
                               return Detalhe(t, ASequencia, ocorrencia);
                           });
}

bool LerRetornoCNAB400Itau(const QString& ACodigo, const QString& ANome, TblCobranca& ACobranca,
                           const QStringList& Retorno) {
    // The file number is read from header positions 109-113, and false leaves the collection's
    // LayoutArquivo as it is.
    const TRetorno400 banco{ACodigo, ANome,
                            QStringLiteral(" não é um arquivo de retorno de cobrança"), 109, false};
    return LerRetorno400(ACobranca, Retorno, banco, [](const TLinha& l, TblTitulo& t) {
        LerCedente400(l, t);
        TblCedente& cedente = t.Cedente();
        TblContaBancaria& conta = cedente.ContaBancaria();
        // The account is the beneficiary code: one text shared by both.
        const QString conta24 = l.Campo(24, 28);
        conta.SetNumeroConta(conta24);
        cedente.SetCodigoCedente(conta24);
        const QString digito = l.Campo(29, 29);
        conta.SetDigitoConta(digito);
        cedente.SetDigitoCodigoCedente(digito);
        t.SetSeuNumero(l.Campo(38, 62));
        t.SetNossoNumero(l.Campo(63, 70));
        // Carteira sits one place earlier here than in the remittance detail, where Detalhe writes
        // it at 84-86.
        t.SetCarteira(l.Campo(83, 85));
        t.SetTipoOcorrencia(OcorrenciaRetorno(l.Inteiro(109, 110, "código de ocorrência")));
        // The field holds whole cents: 0000000012345 becomes 123.45.
        t.SetValorDocumento(l.Valor(153, 165, "valor do título"));
        // A blank field counts as edOutros; without this test it would go to Inteiro, which takes
        // digits only.
        t.SetEspecieDocumento(l.EmBranco(174, 175)
                                  ? edOutros
                                  : EspecieRetorno(l.Inteiro(174, 175, "espécie do título")));
        LerValores400(l, t);
        // Zeros or blanks give a null date, so a title not yet credited does not fail the reading.
        t.SetDataCredito(l.Data6(296, 301, "data do crédito"));
        t.Sacado().SetNome(l.Campo(325, 354));
        // Fixed value: no registration type of the payer is read from the line.
        t.Sacado().SetTipoInscricao(tiOutro);
    });
}

}  // namespace boleto::cnab
