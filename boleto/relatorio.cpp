// The collection's text report.

#include "boleto/cnab.h"
#include "boleto/cobranca.h"
#include "boleto/rotinas.h"
#include "platform/ui/format.h"

namespace boleto {

namespace {

// Turns an occurrence type into the Portuguese text that LinhasTitulo puts on its "Tipo
// ocorrência" line. Each case returns at once, so the order of the cases has no effect.
QString TextoOcorrencia(TTipoOcorrencia AOcorrencia) {
    switch (AOcorrencia) {
        case toRemessaRegistrar:
            return QStringLiteral("Registrar o título no banco");
        case toRemessaBaixar:
            return QStringLiteral("Baixar o título no banco");
        case toRemessaDebitarEmConta:
            return QStringLiteral("Debitar em conta");
        case toRemessaConcederAbatimento:
            return QStringLiteral("Conceder abatimento");
        case toRemessaCancelarAbatimento:
            return QStringLiteral("Cancelar abatimento");
        case toRemessaConcederDesconto:
            return QStringLiteral("Conceder desconto");
        case toRemessaCancelarDesconto:
            return QStringLiteral("Cancelar desconto");
        case toRemessaAlterarVencimento:
            return QStringLiteral("Alterar vencimento");
        case toRemessaProtestar:
            return QStringLiteral("Protestar o título");
        case toRemessaCancelarInstrucaoProtesto:
            return QStringLiteral("Cancelar instrução de protesto");
        case toRemessaDispensarJuros:
            return QStringLiteral("Dispensar juros");
        case toRemessaAlterarNomeEnderecoSacado:
            return QStringLiteral("Alterar nome e endereço do sacado");
        case toRemessaOutrasOcorrencias:
            return QStringLiteral("Outras ocorrências de remessa");
        case toRetornoRegistroConfirmado:
            return QStringLiteral("Registro do título foi confirmado");
        case toRetornoRegistroRecusado:
            return QStringLiteral("Registro do título foi recusado");
        case toRetornoComandoRecusado:
            return QStringLiteral("Comando recusado");
        case toRetornoLiquidado:
            return QStringLiteral("O título foi liquidado");
        case toRetornoBaixado:
            return QStringLiteral("O título foi baixado");
        case toRetornoRecebimentoInstrucaoBaixar:
            return QStringLiteral("Recebimento de instrução para baixar título");
        case toRetornoBaixaOuLiquidacaoEstornada:
            return QStringLiteral("Baixa / liquidação estornada");
        case toRetornoTituloEmSer:
            return QStringLiteral("Título em ser");
        case toRetornoRecebimentoInstrucaoConcederAbatimento:
            return QStringLiteral("Recebimento de instrução para conceder abatimento");
        case toRetornoAbatimentoConcedido:
            return QStringLiteral("Abatimento concedido");
        case toRetornoRecebimentoInstrucaoCancelarAbatimento:
            return QStringLiteral("Recebimento de instrução para cancelar abatimento");
        case toRetornoAbatimentoCancelado:
            return QStringLiteral("Abatimento cancelado");
        case toRetornoRecebimentoInstrucaoConcederDesconto:
            return QStringLiteral("Recebimento de instrução para conceder desconto");
        case toRetornoDescontoConcedido:
            return QStringLiteral("Desconto concedido");
        case toRetornoRecebimentoInstrucaoCancelarDesconto:
            return QStringLiteral("Recebimento de instrução para cancelar desconto");
        case toRetornoDescontoCancelado:
            return QStringLiteral("Desconto cancelado");
        case toRetornoRecebimentoInstrucaoAlterarDados:
            return QStringLiteral("Recebimento de instrução para alterar dados");
        case toRetornoDadosAlterados:
            return QStringLiteral("Dados alterados");
        case toRetornoRecebimentoInstrucaoAlterarVencimento:
            return QStringLiteral("Recebimento de instrução para alterar vencimento");
        case toRetornoVencimentoAlterado:
            return QStringLiteral("Vencimento alterado");
        case toRetornoRecebimentoInstrucaoProtestar:
            return QStringLiteral("Recebimento de instrução para protestar título");
        case toRetornoProtestado:
            return QStringLiteral("Título protestado");
        case toRetornoRecebimentoInstrucaoSustarProtesto:
            return QStringLiteral("Recebimento de instrução para sustar protesto");
        case toRetornoProtestoSustado:
            return QStringLiteral("Protesto sustado");
        case toRetornoDebitoEmConta:
            return QStringLiteral("Debitado em conta");
        case toRetornoRecebimentoInstrucaoAlterarNomeSacado:
            return QStringLiteral("Recebimento de instrução para alterar nome do sacado");
        case toRetornoNomeSacadoAlterado:
            return QStringLiteral("Nome do sacado alterado");
        case toRetornoRecebimentoInstrucaoAlterarEnderecoSacado:
            return QStringLiteral("Recebimento instrução para alterar endereço do sacado");
        case toRetornoEnderecoSacadoAlterado:
            return QStringLiteral("Endereço do sacado alterado");
        case toRetornoEncaminhadoACartorio:
            return QStringLiteral("Título encaminhado para cartório");
        case toRetornoRetiradoDeCartorio:
            return QStringLiteral("Título retirado do cartório");
        case toRetornoRecebimentoInstrucaoDispensarJuros:
            return QStringLiteral("Recebimento de instrucão para dispensar juros");
        case toRetornoJurosDispensados:
            return QStringLiteral("Juros dispensados");
        case toRetornoManutencaoTituloVencido:
            return QStringLiteral("Manutenção de título vencido");
        case toRetornoRecebimentoInstrucaoAlterarTipoCobranca:
            return QStringLiteral("Recebimento de instrução para alterar tipo de cobrança");
        case toRetornoTipoCobrancaAlterado:
            return QStringLiteral("Tipo de cobrança alterado");
        case toRetornoDespesasProtesto:
            return QStringLiteral("Despesas com protesto");
        case toRetornoDespesasSustacaoProtesto:
            return QStringLiteral("Despesas com sustação de protesto");
        case toRetornoProtestoOuSustacaoEstornado:
            return QStringLiteral("Protesto ou sustação estornado");
        case toRetornoDebitoTarifas:
            return QStringLiteral("Débito de tarifas");
        case toRetornoOutrasOcorrencias:
            return QStringLiteral("Outra ocorrência de retorno");
        // Values without a case of their own end here. Because a default exists, compilers do not
        // usually warn when a new enumerator is left out of the switch, so a new occurrence needs
        // its text added by hand.
        default:
            return QStringLiteral("Outra ocorrência não identificada");
    }
}

// A null date is the zero date, 30/12/1899.
QDate DataOuZero(const QDateTime& AData) {
    // Both the date-time and its date part must be valid; otherwise the fixed date stands in, so
    // the caller can format the result without a check of its own.
    return AData.isValid() && AData.date().isValid() ? AData.date() : QDate(1899, 12, 30);
}

// Date only. The optional dates of a title are tested with DataZero before they get here; the file
// date in the header is not, and comes through DataHora.
QString Data(const QDateTime& AData) { return orvex::ui::DateToStr(DataOuZero(AData)); }

// Date and time; the time is left out at midnight.
QString DataHora(const QDateTime& AData) {
    // Starts from the date text, so an invalid value gives the 1899 date, and midnight below keeps
    // a time from being added to it.
    QString texto = Data(AData);
    const QTime hora = AData.isValid() ? AData.time() : QTime(0, 0);
    // The comparison is exact to the millisecond: 14:05:09 adds " 14:05:09", 00:00:00.000 adds
    // nothing, and half a second past midnight still adds " 00:00:00".
    if (hora != QTime(0, 0)) texto += QLatin1Char(' ') + hora.toString(QStringLiteral("HH:mm:ss"));
    return texto;
}

// "#,##0.00" with the Brazilian separators.
QString Valor(orvex::Currency AValor) {
    // Two decimals, then the decimal separator, then the thousands separator: 1234.5 becomes
    // 1.234,50. Swapping the last two arguments would give the English form.
    return QString::fromStdString(AValor.ToString(2, ',', '.'));
}

// A text of blanks counts as empty, so a field padded with spaces does not produce a line with a
// label and nothing after it.
bool Vazio(const QString& ATexto) { return Trim(ATexto).isEmpty(); }

// Appends the lines of one party to r: name with registration number, then address, bank account
// and cedente code, each of these three only when filled. ACedente is null for a sacado; for a
// cedente it points to the same object as APessoa and gives access to the code that a plain person
// lacks.
void LinhasPessoa(QStringList& r, const TblPessoa& APessoa, const TblCedente* ACedente) {
    switch (APessoa.TipoInscricao()) {
        case tiPessoaFisica:
            r << QStringLiteral(" Nome / CPF      : ") + APessoa.Nome() + QStringLiteral(" / ") +
                     FormatarMascara(QStringLiteral("!###\\.###\\.###\\.###\\-##;0; "),
                                     APessoa.NumeroCPFCGC());
            break;
        case tiPessoaJuridica:
            // The "!" in the mask aligns the number to the right, and the last section makes a
            // blank the filler, so a short number is padded in front. The 14 places take a full
            // number exactly: 12345678000195 becomes 12.345.678/0001-95.
            r << QStringLiteral(" Nome / CNPJ     : ") + APessoa.Nome() + QStringLiteral(" / ") +
                     FormatarMascara(QStringLiteral("!##\\.###\\.###\\/####\\-##;0; "),
                                     APessoa.NumeroCPFCGC());
            break;
        // With any other registration type there is no known grouping, so the number is shown as
        // stored.
        default:
            r << QStringLiteral(" Nome / Inscrição: ") + APessoa.Nome() + QStringLiteral(" / ") +
                     APessoa.NumeroCPFCGC();
            break;
    }

    const TblEndereco& e = APessoa.Endereco();
    // One filled part out of the seven is enough for the line, and the separators are then written
    // even around empty parts. The CEP mask has seven places and no "!", so FormatarMascara puts
    // the eighth digit after the last group: 12345678 fills 12345-67, the 8 follows, and the
    // result is 12345-678.
    if (!Vazio(e.Rua() + e.Numero() + e.Complemento() + e.Bairro() + e.Cidade() + e.Estado() +
               e.CEP()))
        r << QStringLiteral(" Endereço        : ") + e.Rua() + QLatin1Char(' ') + e.Numero() +
                 QLatin1Char(' ') + e.Complemento() + QStringLiteral(" - ") + e.Bairro() +
                 QStringLiteral(" - ") + e.Cidade() + QStringLiteral(" - ") + e.Estado() +
                 QStringLiteral(" - ") + FormatarMascara(QStringLiteral("#####\\-##;0; "), e.CEP());

    const TblContaBancaria& conta = APessoa.ContaBancaria();
    // The bank code alone decides: a branch or account number without it is not reported.
    if (!Vazio(conta.Banco().Codigo()))
        r << QStringLiteral(" Banco/Ag./Conta : ") + conta.Banco().Codigo() + QLatin1Char('-') +
                 conta.Banco().Digito() + QStringLiteral(" - ") + conta.Banco().Nome() +
                 QStringLiteral(" / ") + Trim(conta.CodigoAgencia()) + QStringLiteral(" / ") +
                 Trim(conta.NumeroConta()) + QLatin1Char('-') + Trim(conta.DigitoConta());

    // The null test has to come first, since the rest of the condition reads through the pointer.
    // Either the code or its digit is enough for the line.
    if (ACedente && !Vazio(ACedente->CodigoCedente() + ACedente->DigitoCodigoCedente()))
        r << QStringLiteral(" Código cedente  : ") + Trim(ACedente->CodigoCedente()) +
                 QLatin1Char('-') + Trim(ACedente->DigitoCodigoCedente());
}

// Appends the block of one title to r: a blank line, the title's own fields, both parties, the
// instructions and a closing rule. Occurrence type and document value are written for every title;
// the other fields depend on being filled.
void LinhasTitulo(QStringList& r, TblTitulo& t) {
    using cnab::DataZero;
    // The amounts below are compared with "greater than", so a negative amount gets no line, just
    // like a zero one.
    const orvex::Currency zero;
    r << QString();
    r << QStringLiteral("Tipo ocorrência  : ") + TextoOcorrencia(t.TipoOcorrencia());
    if (!Vazio(t.MotivoRejeicaoComando()))
        r << QStringLiteral("Motivo rejeição  : ") + t.MotivoRejeicaoComando();
    if (!Vazio(t.SeuNumero())) r << QStringLiteral("Seu número       : ") + t.SeuNumero();
    if (!Vazio(t.NossoNumero())) {
        QString linha = QStringLiteral("Nosso número     : ") + t.NossoNumero();
        // The check digit is worked out only when the cedente's account setting is exactly 1; with
        // another value the number stands alone, without a dash.
        if (t.Cedente().ContaBancaria().ImprimirDigitoBoleto() == 1)
            linha += QLatin1Char('-') + t.CalcularDigitoNossoNumero();
        r << linha;
    }
    if (!Vazio(t.Carteira())) r << QStringLiteral("Carteira         : ") + t.Carteira();
    if (!Vazio(t.NumeroDocumento()))
        r << QStringLiteral("Número documento : ") + t.NumeroDocumento();
    // Without this kind of test a null date would be printed as the zero date of 1899, because
    // Data replaces it.
    if (!DataZero(t.DataDocumento()))
        r << QStringLiteral("Data documento   : ") + Data(t.DataDocumento());
    if (!DataZero(t.DataVencimento()))
        r << QStringLiteral("Data vencimento  : ") + Data(t.DataVencimento());
    if (!DataZero(t.DataOcorrencia()))
        r << QStringLiteral("Data ocorrência  : ") + Data(t.DataOcorrencia());
    if (!DataZero(t.DataCredito()))
        r << QStringLiteral("Data crédito     : ") + Data(t.DataCredito());
    r << QStringLiteral("Valor documento  : ") + Valor(t.ValorDocumento());
    if (t.ValorDespesaCobranca() > zero)
        r << QStringLiteral("Despesa cobrança : ") + Valor(t.ValorDespesaCobranca());
    // Date and amount of the abatimento are tested separately, so either can appear without the
    // other, unlike the discount and interest below.
    if (!DataZero(t.DataAbatimento()))
        r << QStringLiteral("Abatimento até   : ") + Data(t.DataAbatimento());
    if (t.ValorAbatimento() > zero)
        r << QStringLiteral("Valor abatimento : ") + Valor(t.ValorAbatimento());
    if (t.ValorDesconto() > zero) {
        // The date chooses the wording: with one, the amount is labelled as per day and follows
        // its limit date; without one, it is a single plain value. The amount is printed unchanged
        // in both cases, and a date without an amount is not shown.
        if (!DataZero(t.DataDesconto())) {
            r << QStringLiteral("Desconto até     : ") + Data(t.DataDesconto());
            r << QStringLiteral("Vr. desconto/dia : ") + Valor(t.ValorDesconto());
        } else {
            r << QStringLiteral("Valor desconto   : ") + Valor(t.ValorDesconto());
        }
    }
    if (t.ValorMoraJuros() > zero) {
        // Same choice as for the discount: the date gives a start line and a daily label, its
        // absence a single line.
        if (!DataZero(t.DataMoraJuros())) {
            r << QStringLiteral("Juros a partir de: ") + Data(t.DataMoraJuros());
            r << QStringLiteral("Valor juros/dia  : ") + Valor(t.ValorMoraJuros());
        } else {
            r << QStringLiteral("Valor mora/juros : ") + Valor(t.ValorMoraJuros());
        }
    }
    if (t.ValorOutrosCreditos() > zero)
        r << QStringLiteral("Outros acréscimos: ") + Valor(t.ValorOutrosCreditos());
    if (t.ValorIOF() > zero) r << QStringLiteral("Valor IOF        : ") + Valor(t.ValorIOF());
    // The net credit, written only when a credit date exists. With document 100.00, collection
    // cost 2.50, discount 5.00, interest 1.00, other expenses 0.50 and the rest zero, it is 93.00.
    // The stored amounts enter as they are, so one that had no line above, such as a negative
    // amount or the other expenses, still counts.
    if (!DataZero(t.DataCredito()))
        r << QStringLiteral("Valor do crédito : ") +
                 Valor(t.ValorDocumento() - t.ValorDespesaCobranca() - t.ValorAbatimento() -
                       t.ValorDesconto() + t.ValorMoraJuros() + t.ValorOutrosCreditos() -
                       t.ValorOutrasDespesas());
    if (!DataZero(t.DataProtesto()))
        r << QStringLiteral("Protestar em     : ") + Data(t.DataProtesto());
    if (!DataZero(t.DataBaixa())) r << QStringLiteral("Baixar em        : ") + Data(t.DataBaixa());

    r << QStringLiteral("CEDENTE");
    // The cedente goes in twice: as the person for the common lines and as the pointer that
    // enables the code line.
    LinhasPessoa(r, t.Cedente(), &t.Cedente());
    r << QStringLiteral("SACADO");
    LinhasPessoa(r, t.Sacado(), nullptr);

    if (!t.Instrucoes().isEmpty()) {
        // All instructions form one entry with line breaks inside: "A" and "B" give "A\nB\n". The
        // number of entries in the list is therefore not the number of printed lines.
        const QString instrucoes = t.Instrucoes().join(QLatin1Char('\n')) + QLatin1Char('\n');
        // A list can hold only blank instructions; joined, they are just blanks and line breaks,
        // and the heading is left out too.
        if (!Vazio(instrucoes)) {
            r << QStringLiteral("<INSTRUÇÕES>     :");
            r << instrucoes;
        }
    }
    r << QString();
    r << QString(80, QLatin1Char('-'));
}

}  // namespace

// Returns the report as a list of lines and leaves joining or saving them to the caller. The
// header has nine entries, since each switch adds exactly one; a collection without titles gives
// just those nine.
QStringList TblCobranca::GerarRelatorio() const {
    QStringList r;
    r << QString(80, QLatin1Char('='));
    r << QString();
    r << QStringLiteral("Nome do arquivo  : ") + NomeArquivo();
    r << QStringLiteral("Número do arquivo: ") + QString::number(NumeroArquivo());
    // No test for an unset date here: the line stays and shows the zero date.
    r << QStringLiteral("Data do arquivo  : ") + DataHora(DataArquivo());
    switch (LayoutArquivo()) {
        case laCNAB240:
            r << QStringLiteral("Layout do arquivo: CNAB240");
            break;
        case laCNAB400:
            r << QStringLiteral("Layout do arquivo: CNAB400");
            break;
        default:
            r << QStringLiteral("Layout do arquivo: Outro");
            break;
    }
    switch (TipoMovimento()) {
        case tmRemessa:
            r << QStringLiteral("Tipo de movimento: Remessa");
            break;
        case tmRetorno:
            r << QStringLiteral("Tipo de movimento: Retorno");
            break;
        case tmRemessaTeste:
            r << QStringLiteral("Tipo de movimento: Remessa - Teste");
            break;
        case tmRetornoTeste:
            r << QStringLiteral("Tipo de movimento: Retorno - Teste");
            break;
        default:
            r << QStringLiteral("Tipo de movimento: Outro");
            break;
    }
    r << QString();
    r << QString(80, QLatin1Char('='));
    // Titles come out in the order in which they are held. LinhasTitulo takes a non-const
    // reference, so even this const method hands it the stored titles in modifiable form.
    for (int i = 0; i < fTitulos.Count(); ++i) LinhasTitulo(r, fTitulos.Items(i));
    return r;
}

}  // namespace boleto
