// Bank files of bank 104: CNAB 240 (one batch) and its own CNAB 400.

#include <memory>

#include "boleto/arquivos_banco.h"
#include "boleto/cnab.h"
#include "boleto/larguras.h"
#include "boleto/rotinas.h"

namespace boleto::cnab {

namespace {

// Builds remittance files for bank 104 and reads its return files, in a 240-column and a
// 400-column layout. Records are written left to right by chained calls on a TRegistro of fixed
// width, so the order and widths of the calls are the layout; returned lines are read through
// TLinha by one-based column ranges. The 240 writer puts two headers before a P and Q pair for
// each title and two trailers after them, and the 240 reader expects matching T and U pairs. The
// 400 functions pass callbacks to shared loops. Small tables translate between the program's enums
// and the bank's codes.
const QString kCodigo = QStringLiteral("104");
const QString kNome = QStringLiteral("Caixa Econ. Federal");
// The collection's file number is refused by this name rather than cut.
const QString kNumeroArquivo = QStringLiteral("NumeroArquivo");

// ------------------------------------------------------------------------------------------
// CNAB 240

constexpr int k240 = 240;

// The fallback depends on whose registration is written: "9" for a payer, "3" for a beneficiary.
// The result has to stay one character, because Cedente240 counts exactly one column for it.
QString Inscricao240(TTipoInscricao ATipo, bool ASacado) {
    switch (ATipo) {
        case tiPessoaFisica:
            return QStringLiteral("1");
        case tiPessoaJuridica:
            return QStringLiteral("2");
        default:
            return ASacado ? QStringLiteral("9") : QStringLiteral("3");
    }
}

// An occurrence without a row gives an empty view, which GerarRemessaCNAB240Caixa takes as the
// signal to refuse the title. A new instruction therefore needs a row here before it can be sent.
// The views point at string literals, so they stay valid after the call.
QStringView Ocorrencia240(TTipoOcorrencia AOcorrencia) {
    return QStringView(
        Tabela(AOcorrencia, u"",
               {{{toRemessaRegistrar}, u"01"},
                {{toRemessaBaixar}, u"02"},
                {{toRemessaConcederAbatimento}, u"04"},
                {{toRemessaCancelarAbatimento}, u"05"},
                {{toRemessaAlterarVencimento}, u"06"},
                {{toRemessaConcederDesconto}, u"07"},
                {{toRemessaCancelarDesconto}, u"08"},
                {{toRemessaProtestar}, u"09"},
                {{toRemessaCancelarInstrucaoProtesto}, u"10"},
                {{toRemessaDispensarJuros, toRemessaAlterarNomeEnderecoSacado}, u"31"}}));
}

// A value without a row goes out as "52" and raises no error.
QStringView Emissao240(TEmissaoBoleto AEmissao) {
    return QStringView(
        Tabela(AEmissao, u"52",
               {{{ebBancoEmite}, u"11"}, {{ebClienteEmite}, u"22"}, {{ebBancoReemite}, u"41"}}));
}

// Kinds without a row are sent as "99" instead of stopping the file, so a new document kind goes
// out unnoticed under that code until it gets a row.
QStringView Especie240(TEspecieDocumento AEspecie) {
    return QStringView(Tabela(AEspecie, u"99",
                              {{{edCheque}, u"01"},
                               {{edDuplicataMercantil}, u"02"},
                               {{edDuplicataMercantialIndicacao}, u"03"},
                               {{edDuplicataServico}, u"04"},
                               {{edDuplicataServicoIndicacao}, u"05"},
                               {{edDuplicataRural}, u"06"},
                               {{edLetraCambio}, u"07"},
                               {{edNotaCreditoComercial}, u"08"},
                               {{edNotaCreditoExportacao}, u"09"},
                               {{edNotaCreditoIndustrial}, u"10"},
                               {{edNotaCreditoRural}, u"11"},
                               {{edNotaPromissoria}, u"12"},
                               {{edNotaPromissoriaRural}, u"13"},
                               {{edTriplicataMercantil}, u"14"},
                               {{edTriplicataServico}, u"15"},
                               {{edNotaSeguro}, u"16"},
                               {{edRecibo}, u"17"},
                               {{edFatura}, u"18"},
                               {{edNotaDebito}, u"19"},
                               {{edApoliceSeguro}, u"20"},
                               {{edMensalidadeEscolar}, u"21"},
                               {{edParcelaConsorcio}, u"22"}}));
}

// An unlisted code becomes toRetornoOutrasOcorrencias, so one unfamiliar code does not stop the
// reading of a file. Codes that share a row, such as 6 and 17, can no longer be told apart on the
// title. These numbers belong to the 240 layout: 2 is a confirmation here but a write-off in
// OcorrenciaRetorno400.
TTipoOcorrencia OcorrenciaRetorno240(int ACodigo) {
    return Tabela(ACodigo, toRetornoOutrasOcorrencias,
                  {{{2}, toRetornoRegistroConfirmado},
                   {{3, 30}, toRetornoRegistroRecusado},
                   {{6, 17}, toRetornoLiquidado},
                   {{9}, toRetornoBaixado},
                   {{12}, toRetornoRecebimentoInstrucaoConcederAbatimento},
                   {{13}, toRetornoRecebimentoInstrucaoCancelarAbatimento},
                   {{14}, toRetornoRecebimentoInstrucaoAlterarVencimento},
                   {{19}, toRetornoRecebimentoInstrucaoProtestar},
                   {{20}, toRetornoRecebimentoInstrucaoSustarProtesto},
                   {{23}, toRetornoEncaminhadoACartorio},
                   {{24}, toRetornoRetiradoDeCartorio},
                   {{25}, toRetornoProtestado},
                   {{26}, toRetornoComandoRecusado},
                   {{27}, toRetornoRecebimentoInstrucaoAlterarDados},
                   {{28}, toRetornoDebitoTarifas},
                   {{36}, toRetornoRecebimentoInstrucaoConcederDesconto},
                   {{37}, toRetornoRecebimentoInstrucaoCancelarDesconto},
                   {{43}, toRetornoProtestoOuSustacaoEstornado},
                   {{44}, toRetornoBaixaOuLiquidacaoEstornada},
                   {{45}, toRetornoDadosAlterados}});
}

// The account's check digit: modulo 11 (base 9) of the agency (5) and the account (12).
QString DigitoAgenciaConta(const TblContaBancaria& AConta) {
    // UltimoValor keeps the last result per thread in slot 0, so consecutive titles of one account
    // compute the digit once. The agency and the account are the whole key: if the calculation
    // came to depend on anything else, a stale digit would be returned. For the same reason
    // another calculation with these two keys needs a different slot.
    return UltimoValor(0, AConta.CodigoAgencia(), AConta.NumeroConta(), [&] {
        return Modulo11(FormatarCampo(AConta.CodigoAgencia(), 5, false, QLatin1Char('0')) +
                            FormatarCampo(AConta.NumeroConta(), 12, false, QLatin1Char('0')),
                        9, false);
    });
}

// Reads back the codes Inscricao240 writes, for the header's beneficiary and for each payer.
// Everything except "1" and "2" becomes tiOutro, including the "3" and "9" used as fallbacks
// there.
TTipoInscricao TipoInscricao240(QChar ACodigo) {
    return ACodigo == QLatin1Char('1')   ? tiPessoaFisica
           : ACodigo == QLatin1Char('2') ? tiPessoaJuridica
                                         : tiOutro;
}

// Agency and its digit, account and its digit, and the account digit of both.
TRegistro& ContaCorrente240(TRegistro& r, const TblContaBancaria& AConta) {
    // Writes 5 + 1 + 12 + 1 + 1 = 20 columns, the 20 that Cedente240 counts for this block. The
    // last digit goes in as a literal, with no width of its own, so DigitoAgenciaConta must give
    // one character. Returning r lets the caller go on with the same chain.
    return r.Numero(AConta.CodigoAgencia(), 5)
        .Numero(AConta.DigitoAgencia(), 1)
        .Numero(AConta.NumeroConta(), 12)
        .Numero(AConta.DigitoConta(), 1)
        .Literal(DigitoAgenciaConta(AConta));
}

// The beneficiary as both headers carry it: registration code and number, beneficiary code,
// account and name.
QString Cedente240(const TblTitulo& ATitulo, const QString& AInscricao, int ALarguraCPF) {
    const TblCedente& cedente = ATitulo.Cedente();
    // The size is the sum of the fields below: 85 columns with a 14-digit registration number, 86
    // with 15. A change to one field's width has to be made in this sum too, and it shifts what
    // follows in both headers.
    TRegistro r(1 + ALarguraCPF + 16 + 4 + 20 + 30);
    r.Literal(AInscricao)
        .Documento(cedente.NumeroCPFCGC(), ALarguraCPF)
        .Numero(cedente.CodigoCedente(), 16)
        .Brancos(4);
    return ContaCorrente240(r, cedente.ContaBancaria()).Texto(cedente.Nome(), 30).Fechar();
}

// The start of a detail of batch 1: record type 3, its number in the batch, the segment and
// the occurrence code.
TRegistro& InicioSegmento(TRegistro& r, int ARegistro, QStringView ASegmento,
                          QStringView AOcorrencia) {
    // These fields take 3 + 4 + 1 + 5 + 1 + 1 + 2 = 17 columns, so a segment's own data begins at
    // column 18. Five digits hold record numbers up to 99999; at two segments a title that is
    // enough for 49,999 titles, and the next title's Q would be number 100000.
    return r.Literal(u"104")
        .Literal(u"0001")
        .Literal(u"3")
        .Numero(ARegistro, 5, kNumeroRegistro)
        .Literal(ASegmento)
        .Literal(u" ")
        .Literal(AOcorrencia);
}

void ConferirBanco240(const TblTitulo& ATitulo) {
    // Runs on the first title before the headers are built from it, and again on each title in the
    // detail loop, so titles of another bank cannot slip in behind a valid first one.
    if (CodigoBancoTitulo(ATitulo) != kCodigo)
        throw Exception(
            Formatar(QStringLiteral("O título (Nosso Número: %s) não pertence ao banco %s (%s)"),
                     {ATitulo.NossoNumero(), kCodigo, kNome}));
}

// A day count that does not fit its field would tell the bank another term: refused.
QString Prazo(qint64 ADias, int ALargura, const QString& AOQue, const TblTitulo& ATitulo) {
    // The limit is ten to the power of the width: for two columns it is 100, so 99 passes, 100 is
    // refused and the message names 99 as the maximum. Negative counts are not tested here;
    // BlocoPrazo calls this just for a date later than the due date.
    qint64 limite = 1;
    for (int i = 0; i < ALargura; ++i) limite *= 10;
    if (ADias >= limite)
        throw Exception(Formatar(
            QStringLiteral("Prazo de %s de %d dias não cabe no arquivo remessa (máximo de %d "
                           "dias) - Nosso número: %s / Seu número: %s"),
            {AOQue, QString::number(ADias), QString::number(limite - 1), ATitulo.NossoNumero(),
             ATitulo.SeuNumero()}));
    return FormatarCampo(QString::number(ADias), ALargura, false, QLatin1Char('0'));
}

// "1" and the days from the due date to AData when it is later; otherwise ASemPrazo and zeros.
void BlocoPrazo(TRegistro& r, const QDateTime& AData, int ALargura, QStringView ASemPrazo,
                const QString& AOQue, const TblTitulo& t) {
    // Both branches fill 1 + ALargura columns, provided ASemPrazo is a single character, so the
    // fields behind them keep their place. With a due date on the 10th, protest on the 25th and
    // width 2, the block is "115"; without a later date it is "300".
    if (Posterior(AData, t.DataVencimento()))
        r.Literal(u"1").Literal(Prazo(DiasEntre(t.DataVencimento(), AData), ALargura, AOQue, t));
    else
        r.Literal(ASemPrazo).Zeros(ALargura);
}

// "1", the date (zeros without one) and the amount when the amount is above zero; otherwise
// ASemValor and 23 zeros.
void BlocoValor(TRegistro& r, Currency AValor, const QDateTime& AData, QStringView ASemValor,
                const TblTitulo& t) {
    // An amount of zero or below counts as absent, and its date is then dropped as well.
    if (AValor > Currency()) {
        r.Literal(u"1");
        if (DataZero(AData))
            r.Zeros(8);
        else
            r.Data8(AData);
        r.Valor(AValor, 15, t);
    } else {
        // 23 is the 8 columns of the date plus the 15 of the amount, so either branch writes 24
        // columns in all.
        r.Literal(ASemValor).Zeros(23);
    }
}

QString CabecalhoArquivo240(TblCobranca& ACobranca, const TblTitulo& ATitulo,
                            const QString& AInscricao) {
    // The beneficiary block starts at column 18, where LerRetornoCNAB240Caixa looks for it in a
    // return's header. The "1" after the ten blanks falls on column 143; the reader demands "2"
    // there and so turns away a remittance file. The file number has 6 columns here but 8 in the
    // batch header, so the narrower field sets the highest number, 999999.
    return TRegistro(k240)
        .Literal(u"104")
        .Literal(u"0000")
        .Literal(u"0")
        .Brancos(9)
        .Literal(Cedente240(ATitulo, AInscricao, 14))
        .Texto(QStringLiteral("CAIXA ECONOMICA FEDERAL"), 30)
        .Brancos(10)
        .Literal(u"1")
        .Data8(ACobranca.DataArquivo())
        .Hora(ACobranca.DataArquivo())
        .Numero(ACobranca.NumeroArquivo(), 6, kNumeroArquivo)
        .Literal(u"030")
        .Zeros(5)
        .Brancos(20)
        .Texto(ACobranca.TipoMovimento() == tmRemessaTeste ? QStringLiteral("REMESSA-TESTE")
                                                           : QString(),
               20)
        .Brancos(29)
        .Fechar();
}

QString CabecalhoLote240(TblCobranca& ACobranca, const TblTitulo& ATitulo,
                         const QString& AInscricao) {
    // The registration number is 15 digits wide here against 14 in the file header, so the
    // beneficiary's later fields sit one column further right and the name ends at 103 instead of
    // 102. The 80 blanks then bring the file number to columns 184-191 and the date to 192-199,
    // the ranges the return reader uses.
    return TRegistro(k240)
        .Literal(u"104")
        .Literal(u"0001")
        .Literal(u"1")
        .Literal(u"R")
        .Literal(u"01")
        .Literal(u"00")
        .Literal(u"020")
        .Literal(u" ")
        .Literal(Cedente240(ATitulo, AInscricao, 15))
        .Brancos(80)
        .Numero(ACobranca.NumeroArquivo(), 8, kNumeroArquivo)
        .Data8(ACobranca.DataArquivo())
        .Brancos(41)
        .Fechar();
}

// Carries the title's terms: amount, dates, interest, discount, rebate and the day counts for
// protest and write-off. The blocks written by helper functions keep a constant width whether or
// not the title has such a term, which holds the later columns in place.
QString SegmentoP(const TblTitulo& t, int ARegistro, QStringView AOcorrencia) {
    TRegistro r(k240);
    // InicioSegmento is an argument of ContaCorrente240, so it runs first and fills columns 1 to
    // 17; the account follows in 18 to 37. Both return the same r, on which the chain goes on.
    ContaCorrente240(InicioSegmento(r, ARegistro, u"P", AOcorrencia), t.Cedente().ContaBancaria())
        .Brancos(9)
        .Numero(t.NossoNumero(), 11)
        .Literal(u"111")
        .Literal(Emissao240(t.EmissaoBoleto()))
        .Numero(t.SeuNumero(), 11)
        .Brancos(4)
        .Data8(t.DataVencimento())
        .Valor(t.ValorDocumento(), 15, t)
        .Zeros(5)
        .Literal(u" ")
        .Literal(Especie240(t.EspecieDocumento()))
        .Literal(t.AceiteDocumento() == adSim ? u"A" : u"N")
        .Data8(t.DataDocumento());
    BlocoValor(r, t.ValorMoraJuros(), t.DataMoraJuros(), u"4", t);
    BlocoValor(r, t.ValorDesconto(), t.DataDesconto(), u"0", t);
    // SeuNumero is written a second time, now as text of 25 columns; the earlier field is numeric
    // and 11 wide.
    r.Valor(t.ValorIOF(), 15, t).Valor(t.ValorAbatimento(), 15, t).Texto(t.SeuNumero(), 25);
    // Protest and write-off terms, in days after the due date.
    BlocoPrazo(r, t.DataProtesto(), 2, u"3", QStringLiteral("protesto"), t);
    // Three columns allow up to 999 days for the write-off, while the two for protest stop at 99.
    // A longer term raises an exception in Prazo and the title is not written.
    BlocoPrazo(r, t.DataBaixa(), 3, u"2", QStringLiteral("baixa"), t);
    return r.Literal(u"09").Brancos(11).Fechar();
}

QString SegmentoQ(const TblTitulo& t, int ARegistro, QStringView AOcorrencia) {
    const TblPessoa& sacado = t.Sacado();
    TRegistro r(k240);
    // The fields before the address end at column 73 and those after it take 87, which leaves 80
    // columns for Endereco. Passing true to Inscricao240 selects the payer's fallback code.
    return InicioSegmento(r, ARegistro, u"Q", AOcorrencia)
        .Numero(Inscricao240(sacado.TipoInscricao(), true), 1)
        .Documento(sacado.NumeroCPFCGC(), 15)
        .Texto(sacado.Nome(), 40)
        .Endereco(sacado, 15)
        .Literal(u"0")
        .Zeros(15)
        .Brancos(71)
        .Fechar();
}

// ------------------------------------------------------------------------------------------
// CNAB 400

constexpr int k400 = 400;

TTipoOcorrencia OcorrenciaRetorno400(int ACodigo) {
    // Several codes fall into one occurrence, for example 6 to 12 and 30 as changed data. The
    // reader also stores the raw code as the title's rejection reason, so the exact one can still
    // be found. An unlisted code becomes toRetornoOutrasOcorrencias.
    return Tabela(ACodigo, toRetornoOutrasOcorrencias,
                  {{{1}, toRetornoRegistroConfirmado},
                   {{2, 23, 24}, toRetornoBaixado},
                   {{3}, toRetornoAbatimentoConcedido},
                   {{4}, toRetornoAbatimentoCancelado},
                   {{5}, toRetornoVencimentoAlterado},
                   {{6, 7, 8, 9, 10, 11, 12, 30}, toRetornoDadosAlterados},
                   {{20}, toRetornoTituloEmSer},
                   {{21, 22}, toRetornoLiquidado},
                   {{25}, toRetornoProtestado},
                   {{26}, toRetornoEncaminhadoACartorio},
                   {{27}, toRetornoProtestoSustado},
                   {{28, 29}, toRetornoProtestoOuSustacaoEstornado},
                   {{31, 32}, toRetornoDebitoTarifas},
                   {{33}, toRetornoBaixaOuLiquidacaoEstornada},
                   {{99}, toRetornoRegistroRecusado}});
}

// The instruction lines as one text, each line break turned into two blanks.
QString InstrucoesEmLinha(const QStringList& AInstrucoes) {
    // Lines "A" and "B" give "A  B". Trimming drops the blanks that empty lines leave at either
    // end, and an empty list gives an empty text. Detalhe400 has 30 columns for the result.
    return Trim(AInstrucoes.join(QStringLiteral("  ")));
}

QString Cabecalho400(TblCobranca& ACobranca, const TblTitulo& ATitulo) {
    const TblCedente& cedente = ATitulo.Cedente();
    const TblContaBancaria& conta = cedente.ContaBancaria();
    // The bank code is taken from the beneficiary's account here and not from kCodigo. The file
    // number has just 5 columns, at 390 to 394, so a number such as 100000 fits the 240 layout but
    // not this one. The closing "000001" numbers the header as the file's first record.
    return TRegistro(k400)
        .Literal(u"01REMESSA01")
        .Texto(QStringLiteral("COBRANCA"), 15)
        .Numero(conta.CodigoAgencia(), 4)
        .Numero(conta.NumeroConta(), 11)
        .Texto(conta.DigitoConta(), 1)
        .Brancos(4)
        .Texto(cedente.Nome(), 30)
        .Numero(conta.Banco().Codigo(), 3)
        .Texto(QStringLiteral("C ECON FEDERAL"), 15)
        .Data6(ACobranca.DataArquivo())
        .Brancos(289)
        .Numero(ACobranca.NumeroArquivo(), 5, kNumeroArquivo)
        .Literal(u"000001")
        .Fechar();
}

QString Detalhe400(TblTitulo& t, int ASequencia) {
    const TblCedente& cedente = t.Cedente();
    const TblContaBancaria& conta = cedente.ContaBancaria();
    const TblPessoa& sacado = t.Sacado();
    // The account number and digit, SeuNumero, NossoNumero and the portfolio stand in the same
    // columns that LerRetornoCNAB400Caixa reads: 22-32, 33, 38-62, 63-72 and 107-108. The
    // occurrence is the fixed "01" after the portfolio, so the caller has to refuse other
    // instructions before calling this.
    return TRegistro(k400)
        .Literal(u"1")
        .Numero(CodigoInscricao400(cedente.TipoInscricao()), 2)
        .Documento(cedente.NumeroCPFCGC(), 14)
        .Numero(conta.CodigoAgencia(), 4)
        .Numero(conta.NumeroConta(), 11)
        .Texto(conta.DigitoConta(), 1)
        .Brancos(2)
        .Literal(u"00")
        .Texto(t.SeuNumero(), 25)
        .Numero(t.NossoNumero(), 10)
        .Numero(t.CalcularDigitoNossoNumero(), 1)
        .Brancos(3)
        .Texto(InstrucoesEmLinha(t.Instrucoes()), 30)
        .Numero(t.Carteira(), 2)
        .Literal(u"01")
        .Texto(t.SeuNumero(), 10)
        .Data6(t.DataVencimento())
        .Valor(t.ValorDocumento(), 13, t)
        .Numero(conta.Banco().Codigo(), 3)
        .Zeros(5)
        .Literal(u"09")
        .Literal(u"N")
        .Data6(t.DataDocumento())
        .Brancos(4)
        .Zeros(58)
        .Numero(CodigoInscricao400(sacado.TipoInscricao()), 2)
        .Documento(sacado.NumeroCPFCGC(), 14)
        .Texto(sacado.Nome(), 40)
        .Endereco(sacado, 12)
        .Zeros(16)
        .Brancos(22)
        .Literal(u"0000")
        .Literal(u"1")
        .Numero(ASequencia, 6, kNumeroRegistro)
        .Fechar();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool GerarRemessaCNAB240Caixa(TblCobranca& ACobranca, QStringList& Remessa) {
    // Cleared before the check for titles, so a call that fails there does not leave the lines of
    // an earlier file behind.
    Remessa.clear();
    const TblTituloList& titulos = ACobranca.Titulos();
    if (titulos.Count() == 0) throw Exception(QStringLiteral("Não há títulos para gerar remessa"));
    // Two lines a title plus the two headers and two trailers: 3 titles make 10 lines.
    Remessa.reserve(2 * titulos.Count() + 4);

    // Both headers take the beneficiary and the account from this first title alone.
    const TblTitulo& primeiro = titulos.Items(0);
    const QString inscricao = Inscricao240(primeiro.Cedente().TipoInscricao(), false);
    ConferirBanco240(primeiro);
    {
        // The inner block ends this object's life before the detail loop, where each title gets
        // one of its own.
        const TConferenciaCampos conferencia(primeiro);
        Remessa.append(CabecalhoArquivo240(ACobranca, primeiro, inscricao));
        Remessa.append(CabecalhoLote240(ACobranca, primeiro, inscricao));
    }
    // Details start at index 2, behind the headers, with two lines reserved for each title. Helper
    // threads may run this callback for different titles at the same time, so it must write
    // nothing but its own two slots and must not touch Remessa. If titles fail, the list is cut
    // back to the lines before the earliest failure and that error is thrown again here.
    EscreverDetalhes(Remessa, 2, titulos.Count(), 2, [&](int i, QString* ADestino) {
        titulos.PreCarregar(i + kAntecipacao);
        const TblTitulo& t = titulos.Items(i);
        ConferirBanco240(t);
        const TConferenciaCampos conferencia(t);
        const QStringView ocorrencia = Ocorrencia240(t.TipoOcorrencia());
        // Tested before either segment is built, since InicioSegmento would write the empty code
        // as it is and the two columns would be missing.
        if (ocorrencia.isEmpty()) FalhaTitulo(kOcorrenciaInvalida, t);
        // Numbers are derived from the index and not from a running counter, so they are right in
        // whatever order titles are written: title 0 gets 1 and 2, title 1 gets 3 and 4.
        ADestino[0] = SegmentoP(t, 2 * i + 1, ocorrencia);
        ADestino[1] = SegmentoQ(t, 2 * i + 2, ocorrencia);
    });
    // The count is taken before this line is appended, and it comes out right because the file
    // header, which is not part of the batch, makes up for the trailer itself. With 3 titles the
    // list holds 8 lines, and the batch has a header, 6 details and a trailer, also 8.
    Remessa.append(TRegistro(k240)
                       .Literal(u"104")
                       .Literal(u"0001")
                       .Literal(u"5")
                       .Brancos(9)
                       .Numero(Remessa.size(), 6, kQuantidadeRegistros)
                       .Zeros(23)
                       .Brancos(23)
                       .Zeros(23)
                       .Brancos(148)
                       .Fechar());
    // This count covers the whole file, hence the + 1 for the line being built: with 3 titles, 9
    // lines are present and 10 is written.
    Remessa.append(TRegistro(k240)
                       .Literal(u"104")
                       .Literal(u"9999")
                       .Literal(u"9")
                       .Brancos(9)
                       .Literal(u"000001")
                       .Numero(Remessa.size() + 1, 6, kQuantidadeRegistros)
                       .Brancos(211)
                       .Fechar());
    return true;
}

bool LerRetornoCNAB240Caixa(TblCobranca& ACobranca, const QStringList& Retorno) {
    // Nothing refers to this object by name, but it must live until the end of the function: while
    // it exists, this thread reuses dates and repeated field texts. Helper threads make their own.
    const TDatasRetorno datas;
    TblTituloList& titulos = ACobranca.Titulos();
    // Happens before the file is checked, so a refused file leaves the collection without its
    // former titles. An error in a later title leaves those read before it in the list.
    titulos.Clear();
    const int linhas = LinhasUteis(Retorno);
    if (linhas == 0) throw Exception(kRetornoVazio);
    ACobranca.SetLayoutArquivo(laCNAB240);

    const TLinha cabecalho(Retorno[0], 0);
    // The remittance header carries "1" in this column, so a remittance opened by mistake stops
    // here.
    if (cabecalho.Posicao(143) != QLatin1Char('2'))
        throw Exception(ACobranca.NomeArquivo() +
                        QStringLiteral(" não é um arquivo de retorno de cobrança com layout "
                                       "CNAB240"));
    if (!cabecalho.Igual(1, 3, kCodigo))
        throw Exception(Formatar(kRetornoOutroBanco, {kCodigo, kNome}));
    if (cabecalho.Posicao(8) != QLatin1Char('0'))
        throw Exception(
            QStringLiteral("Este não é um registro HEADER válido para arquivo de "
                           "retorno de cobrança com layout CNAB240"));
    // Comes after the checks above so that a file of another kind is reported as such and not as a
    // line of wrong length. Those checks therefore run on a line whose length is not yet known.
    cabecalho.ExigirTamanho(k240);

    // The next line indexes Retorno[1], which a file holding just a header does not have.
    if (linhas < 2) throw EListError(QStringLiteral("List index out of bounds (1)"));
    const TLinha lote(Retorno[1], 1);
    // A remittance batch has "R01" in these three columns.
    if (!lote.Igual(9, 11, u"T01"))
        throw Exception(QStringLiteral("Este não é um lote de retorno de cobrança"));
    lote.ExigirTamanho(k240);
    ACobranca.SetNumeroArquivo(lote.Inteiro(184, 191, "número do arquivo", true));
    ACobranca.SetDataArquivo(lote.Data8(192, 199, "data do arquivo"));

    // The batch trailer and the file trailer close the file; without them the last titles of a
    // file cut short would be lost without a word.
    if (linhas < 4 || TLinha(Retorno[linhas - 2], linhas - 2).Posicao(8) != QLatin1Char('5') ||
        TLinha(Retorno[linhas - 1], linhas - 1).Posicao(8) != QLatin1Char('9'))
        TLinha(Retorno[linhas - 1], linhas - 1)
            .Falha(Formatar(QStringLiteral("Linha %d do arquivo retorno: o arquivo termina sem "
                                           "o trailer do lote e o trailer do arquivo; pode estar "
                                           "incompleto"),
                            QString::number(linhas)));

    // Each title is a segment T followed by its segment U; anything else in the batch is
    // refused, so that no title takes the amounts or dates of another.
    const int fim = linhas - 2;
    // Checks the width, the record type and the segment letter of one line, and leaves the T and U
    // order to the caller. Both lines of a pair pass through here before a field of theirs is
    // stored.
    auto segmento = [&](int i) -> QChar {
        const TLinha l(Retorno[i], i);
        l.ExigirTamanho(k240);
        const QChar s = l.Posicao(14);
        if (l.Posicao(8) != QLatin1Char('3') || (s != QLatin1Char('T') && s != QLatin1Char('U')))
            l.Falha(Formatar(QStringLiteral("Linha %d do arquivo retorno: registro desconhecido "
                                            "no lote de cobrança (tipo '%s', segmento '%s')"),
                             {QString::number(l.Numero()), l.Campo(8, 8), l.Campo(14, 14)}));
        return s;
    };
    // The division rounds up, so an odd line is not dropped. With 9 lines fim is 7 and the details
    // are indexes 2 to 6: (7 - 1) / 2 gives 3 pairs, and the third is refused for its missing U.
    // The outer lambda makes a reader; in a large file each helper thread calls it for itself, so
    // the beneficiary it builds is not shared between threads.
    LerDetalhes(titulos, fim > 2 ? (fim - 1) / 2 : 0, [&]() -> TLeitorDetalhe {
        // The beneficiary of every title read, from the header.
        auto cedenteCabecalho = std::make_shared<TblCedente>();
        {
            // The ranges match the block Cedente240 writes in the file header. Columns 49-52 are
            // the blanks there, and column 72, the joint digit of agency and account, is not read.
            TblCedente& cedente = *cedenteCabecalho;
            TblContaBancaria& conta = cedente.ContaBancaria();
            conta.Banco().SetCodigo(cabecalho.Campo(1, 3));
            cedente.SetTipoInscricao(TipoInscricao240(cabecalho.Posicao(18)));
            cedente.SetNumeroCPFCGC(cabecalho.Campo(19, 32));
            cedente.SetCodigoCedente(cabecalho.Campo(33, 48));
            conta.SetCodigoAgencia(cabecalho.Campo(53, 57));
            conta.SetDigitoAgencia(cabecalho.Campo(58, 58));
            conta.SetNumeroConta(cabecalho.Campo(59, 70));
            conta.SetDigitoConta(cabecalho.Campo(71, 71));
            cedente.SetNome(cabecalho.Aparado(73, 102));
        }
        // The pointer is captured by value because it has to keep the beneficiary alive after the
        // outer lambda returns. The rest is captured by reference, which holds because LerDetalhes
        // does not return before its helpers have finished.
        return [&, cedenteCabecalho](int k, TblTitulo& t) {
            // Zero-based index of the T line, after the two headers: title 0 is at 2 and 3, title
            // 1 at 4 and 5.
            const int i = 2 + 2 * k;
            const TLinha T(Retorno[i], i);
            if (segmento(i) != QLatin1Char('T'))
                T.Falha(Formatar(QStringLiteral("Linha %d do arquivo retorno: segmento U sem o "
                                                "segmento T do título"),
                                 QString::number(T.Numero())));
            // The bound is tested first, so the batch trailer at index fim is not taken for a
            // segment and the message speaks of the missing U.
            if (i + 1 >= fim || segmento(i + 1) != QLatin1Char('U'))
                T.Falha(Formatar(QStringLiteral("Linha %d do arquivo retorno: segmento T sem o "
                                                "segmento U do título"),
                                 QString::number(T.Numero())));
            const TLinha U(Retorno[i + 1], i + 1);

            // A title of its own, which the collection takes over; it holds what a copy would.
            t.Cedente().Assign(*cedenteCabecalho);
            t.SetTipoOcorrencia(OcorrenciaRetorno240(T.Inteiro(16, 17, "código de ocorrência")));
            t.SetNossoNumero(T.Campo(47, 56));
            t.SetSeuNumero(T.Campo(59, 69));
            t.SetDataVencimento(T.Data8(74, 81, "data de vencimento"));
            t.SetValorDocumento(T.Valor(82, 96, "valor do título"));
            TblPessoa& sacado = t.Sacado();
            sacado.SetTipoInscricao(TipoInscricao240(T.Posicao(133)));
            // The payer's number has 15 columns in the segment, while the beneficiary's in the
            // file header has 14.
            sacado.SetNumeroCPFCGC(T.Campo(134, 148));
            sacado.SetNome(T.Aparado(149, 188));
            t.SetValorDespesaCobranca(T.Valor(199, 213, "tarifa de cobrança"));
            t.SetMotivoRejeicaoComando(T.Campo(214, 223));

            // Here the field that carried the interest term in the remittance receives interest,
            // penalty and charges as one amount.
            t.SetValorMoraJuros(U.Valor(18, 32, "juros, multa e encargos"));
            t.SetValorDesconto(U.Valor(33, 47, "valor do desconto"));
            t.SetValorAbatimento(U.Valor(48, 62, "valor do abatimento"));
            t.SetValorIOF(U.Valor(63, 77, "valor do IOF"));
            t.SetValorOutrasDespesas(U.Valor(108, 122, "outras despesas", true));
            t.SetValorOutrosCreditos(U.Valor(123, 137, "outros créditos", true));
            t.SetDataCredito(U.Data8(146, 153, "data do crédito"));
        };
    });
    return true;
}

bool GerarRemessaCNAB400Caixa(TblCobranca& ACobranca, QStringList& Remessa) {
    // GerarRemessa400 is given the two parts particular to this bank: the header function and a
    // callback that turns a title and its record number into one line. The occurrence is checked
    // in the callback because Detalhe400 writes the registration code without looking at the
    // title's own.
    return GerarRemessa400(ACobranca, Remessa, kCodigo, kNome, Cabecalho400,
                           [](TblTitulo& t, int ASequencia) {
                               // This layout only registers titles: any other instruction would
                               // reach the bank as a registration.
                               if (t.TipoOcorrencia() != toRemessaRegistrar)
                                   FalhaTitulo(kOcorrenciaInvalida, t);
                               return Detalhe400(t, ASequencia);
                           });
}

bool LerRetornoCNAB400Caixa(TblCobranca& ACobranca, const QStringList& Retorno) {
    const TRetorno400 banco{
        kCodigo, kNome,
        QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"), 390, true};
    // LerCedente400 runs first, so the account number and digit set after it are the ones that
    // remain on the beneficiary.
    return LerRetorno400(ACobranca, Retorno, banco, [](const TLinha& l, TblTitulo& t) {
        LerCedente400(l, t);
        TblCedente& cedente = t.Cedente();
        TblContaBancaria& conta = cedente.ContaBancaria();
        conta.SetNumeroConta(l.Campo(22, 32));
        conta.SetDigitoConta(l.Campo(33, 33));
        t.SetSeuNumero(l.Campo(38, 62));
        t.SetNossoNumero(l.Campo(63, 72));
        // Columns 80-82 are read twice: here as a number mapped to an occurrence, and on the next
        // line as raw text. Code 008 becomes toRetornoDadosAlterados and leaves "008" as the
        // reason, which tells it from the other codes in that group.
        t.SetTipoOcorrencia(OcorrenciaRetorno400(l.Inteiro(80, 82, "código de ocorrência")));
        t.SetMotivoRejeicaoComando(l.Campo(80, 82));
        t.SetCarteira(l.Campo(107, 108));
        t.SetValorDocumento(l.Valor(153, 165, "valor do título"));
        LerValores400(l, t);
        t.SetDataCredito(l.Data6(294, 299, "data do crédito"));
        t.Sacado().SetNome(l.Campo(325, 354));
    });
}

}  // namespace boleto::cnab
