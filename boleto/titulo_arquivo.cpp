// Titles loaded by name: a title's published properties set from "path=value" lines.

#include "boleto/titulo_arquivo.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <functional>
#include <map>

#include "boleto/erros.h"
#include "platform/core/arquivo.h"

namespace boleto {

namespace {

// The position of a name is the value it sets: LerEnum turns index i into TTipoOcorrencia(i), so
// "toRemessaBaixar", at index 1, gives TTipoOcorrencia(1). The list must therefore follow the
// enumeration's numbering from 0 without gaps. A name inserted or moved here alone shifts the ones
// after it, and titles would load with another occurrence and no error.
const char* const kTipoOcorrencia[] = {
    "toRemessaRegistrar",
    "toRemessaBaixar",
    "toRemessaDebitarEmConta",
    "toRemessaConcederAbatimento",
    "toRemessaCancelarAbatimento",
    "toRemessaConcederDesconto",
    "toRemessaCancelarDesconto",
    "toRemessaAlterarVencimento",
    "toRemessaProtestar",
    "toRemessaCancelarInstrucaoProtesto",
    "toRemessaDispensarJuros",
    "toRemessaAlterarNomeEnderecoSacado",
    "toRemessaAlterarNumeroControle",
    "toRemessaOutrasOcorrencias",
    "toRetornoRegistroConfirmado",
    "toRetornoRegistroRecusado",
    "toRetornoComandoRecusado",
    "toRetornoLiquidado",
    "toRetornoLiquidadoEmCartorio",
    "toRetornoLiquidadoParcialmente",
    "toRetornoLiquidadoSaldoRestante",
    "toRetornoLiquidadoSemRegistro",
    "toRetornoLiquidadoPorConta",
    "toRetornoBaixaSolicitada",
    "toRetornoBaixado",
    "toRetornoBaixadoPorDevolucao",
    "toRetornoBaixadoFrancoPagamento",
    "toRetornoBaixaPorProtesto",
    "toRetornoRecebimentoInstrucaoBaixar",
    "toRetornoBaixaOuLiquidacaoEstornada",
    "toRetornoTituloEmSer",
    "toRetornoRecebimentoInstrucaoConcederAbatimento",
    "toRetornoAbatimentoConcedido",
    "toRetornoRecebimentoInstrucaoCancelarAbatimento",
    "toRetornoAbatimentoCancelado",
    "toRetornoRecebimentoInstrucaoConcederDesconto",
    "toRetornoDescontoConcedido",
    "toRetornoRecebimentoInstrucaoCancelarDesconto",
    "toRetornoDescontoCancelado",
    "toRetornoRecebimentoInstrucaoAlterarDados",
    "toRetornoDadosAlterados",
    "toRetornoRecebimentoInstrucaoAlterarVencimento",
    "toRetornoVencimentoAlterado",
    "toRetornoAlteracaoDadosNovaEntrada",
    "toRetornoAlteracaoDadosBaixa",
    "toRetornoRecebimentoInstrucaoProtestar",
    "toRetornoProtestado",
    "toRetornoRecebimentoInstrucaoSustarProtesto",
    "toRetornoProtestoSustado",
    "toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente",
    "toRetornoDebitoEmConta",
    "toRetornoRecebimentoInstrucaoAlterarNomeSacado",
    "toRetornoNomeSacadoAlterado",
    "toRetornoRecebimentoInstrucaoAlterarEnderecoSacado",
    "toRetornoEnderecoSacadoAlterado",
    "toRetornoEncaminhadoACartorio",
    "toRetornoRetiradoDeCartorio",
    "toRetornoRecebimentoInstrucaoDispensarJuros",
    "toRetornoJurosDispensados",
    "toRetornoManutencaoTituloVencido",
    "toRetornoRecebimentoInstrucaoAlterarTipoCobranca",
    "toRetornoTipoCobrancaAlterado",
    "toRetornoDespesasProtesto",
    "toRetornoDespesasSustacaoProtesto",
    "toRetornoDebitoCustasAntecipadas",
    "toRetornoCustasCartorioDistribuidor",
    "toRetornoCustasEdital",
    "toRetornoProtestoOuSustacaoEstornado",
    "toRetornoDebitoTarifas",
    "toRetornoAcertoDepositaria",
    "toRetornoOutrasOcorrencias",
};
// Read by position like kTipoOcorrencia. A file has to write each name exactly as it is spelled
// here, since the comparison allows no variant.
const char* const kEspecieDocumento[] = {
    "edAluguel",
    "edApoliceSeguro",
    "edCheque",
    "edContrato",
    "edContribuicaoConfederativa",
    "edCosseguros",
    "edDividaAtivaEstado",
    "edDividaAtivaMunicipio",
    "edDividaAtivaUniao",
    "edDuplicataMercantil",
    "edDuplicataMercantialIndicacao",
    "edDuplicataRural",
    "edDuplicataServico",
    "edDuplicataServicoIndicacao",
    "edFatura",
    "edLetraCambio",
    "edMensalidadeEscolar",
    "edNotaCreditoComercial",
    "edNotaCreditoExportacao",
    "edNotaCreditoIndustrial",
    "edNotaCreditoRural",
    "edNotaDebito",
    "edNotaPromissoria",
    "edNotaPromissoriaRural",
    "edNotaSeguro",
    "edOutros",
    "edParcelaConsorcio",
    "edRecibo",
    "edTriplicataMercantil",
    "edTriplicataServico",
    "edWarrant",
};
const char* const kEmissaoBoleto[] = {
    "ebBancoEmite",
    "ebClienteEmite",
    "ebBancoReemite",
    "ebBancoNaoReemite",
};

const char* const kTipoInscricao[] = {"tiPessoaFisica", "tiPessoaJuridica", "tiOutro"};
// The affirmative name comes first in this and the next two lists, so "adSim" sets value 0 and
// "adNao" value 1, the reverse of a boolean's numbering.
const char* const kAceiteDocumento[] = {"adSim", "adNao"};
const char* const kImprimeComprovanteEntrega[] = {"aSim", "aNao"};
const char* const kImprimeFichaRegistro[] = {"tSim", "tNao"};

// A value read from its text; false when the text is not one.
template <class T>
bool Ler(const QString& ATexto, T& AValor);

template <>
bool Ler(const QString& ATexto, QString& AValor) {
    // Kept untrimmed: blanks around a text belong to it, and an empty text is a value like
    // another, so a line can clear a property.
    AValor = ATexto;
    return true;
}

template <>
bool Ler(const QString& ATexto, int& AValor) {
    bool ok = false;
    // toInt refuses an empty text, trailing letters ("12a") and a number outside the range of int.
    // It leaves 0 in AValor then, which is why callers must look at the result before using the
    // value.
    AValor = ATexto.trimmed().toInt(&ok);
    return ok;
}

template <>
bool Ler(const QString& ATexto, bool& AValor) {
    const QString t = ATexto.trimmed().toLower();
    // The comma operator separates the two results: the left part stores the value read, the right
    // part reports success. The line for "false" therefore returns true as well.
    if (t == u"1" || t == u"true" || t == u"sim") return AValor = true, true;
    if (t == u"0" || t == u"false" || t == u"nao" || t == u"não") return AValor = false, true;
    return false;
}

template <>
bool Ler(const QString& ATexto, Currency& AValor) {
    // Dots count as thousands marks only when there is a comma: "1.234,56" reaches Currency::Parse
    // as "1234,56", while "1234.56" goes there unchanged.
    QString t = ATexto.trimmed();
    // "1.234,56" as well as "1234.56"
    if (t.contains(QLatin1Char(','))) t.remove(QLatin1Char('.'));
    // A parse error becomes a plain false, so that CarregarTituloTexto can report it with the line
    // and the path like any other bad value.
    try {
        AValor = Currency::Parse(t.toStdString());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <>
bool Ler(const QString& ATexto, QDate& AValor) {
    const QString t = ATexto.trimmed();
    // An empty value is accepted and gives the null date, which lets a line clear a date. Only a
    // text that is present but no calendar date, such as "31/02/2025", is refused.
    if (t.isEmpty()) return AValor = QDate(), true;
    AValor = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return AValor.isValid();
}

template <>
bool Ler(const QString& ATexto, QDateTime& AValor) {
    const QString t = ATexto.trimmed();
    if (t.isEmpty()) return AValor = QDateTime(), true;
    // The pattern with hours is tried first, because it fails on a bare date; the bare date is
    // then tried and stands for midnight. "10/03/2025" becomes 10/03/2025 00:00:00. When both
    // fail, AValor stays invalid and the result is false.
    AValor = QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!AValor.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (d.isValid()) AValor = QDateTime(d, QTime(0, 0));
    }
    return AValor.isValid();
}

// An enumeration by the name of its value.
template <class E, std::size_t N>
bool LerEnum(const QString& ATexto, E& AValor, const char* const (&ANomes)[N]) {
    // N comes from the array itself, so a name added to a list is covered without touching this
    // loop. The comparison is case-sensitive; only blanks around the text are forgiven.
    for (std::size_t i = 0; i < N; ++i)
        if (ATexto.trimmed() == QLatin1String(ANomes[i])) return AValor = E(i), true;
    return false;
}

// Ler has no general body, so a property of a new enumeration type needs its own list of names and
// a BL_ENUM line, or the build fails. The line must stand before the first use of Ler for that
// type.
#define BL_ENUM(Tipo, Nomes)                        \
    template <>                                     \
    bool Ler(const QString& ATexto, Tipo& AValor) { \
        return LerEnum(ATexto, AValor, Nomes);      \
    }
BL_ENUM(TTipoOcorrencia, kTipoOcorrencia)
BL_ENUM(TEspecieDocumento, kEspecieDocumento)
BL_ENUM(TEmissaoBoleto, kEmissaoBoleto)
BL_ENUM(TTipoInscricao, kTipoInscricao)
BL_ENUM(TAceiteDocumento, kAceiteDocumento)
BL_ENUM(TImprimeComprovanteEntrega, kImprimeComprovanteEntrega)
BL_ENUM(TImprimeFichaRegistro, kImprimeFichaRegistro)
#undef BL_ENUM

// One property a file may set: its setter from a text (false when the text is not a value of
// its type) and, for a text, where a title keeps it.
struct TPropriedade {
    std::function<bool(TblTitulo&, const QString&)> Atribuir;
    // Gives the address of the title's own string, not a copy, because CaminhoDoTexto recognises a
    // property by that address. Empty for a property that is not a text; test it before calling.
    std::function<const QString*(const TblTitulo&)> Texto;
};
using TTabela = std::map<QString, TPropriedade>;

// AObjeto leads from a title, read-only or not, to the object that holds the property: reading
// through a read-only title makes none of its parts.
template <class T, class F, class O, class G>
void Registrar(TTabela& ATabela, const QString& ACaminho, F AObjeto, void (O::*ASetter)(const T&),
               G AGetter) {
    TPropriedade& p = ATabela[ACaminho];
    // The lambda holds the accessor and the setter by value, since the table outlives the call
    // that registers them.
    p.Atribuir = [AObjeto, ASetter](TblTitulo& ATitulo, const QString& ATexto) {
        T valor{};
        // The value is read into a local first and the setter runs only on success, so a bad value
        // leaves the property as it was.
        if (!Ler(ATexto, valor)) return false;
        (AObjeto(ATitulo).*ASetter)(valor);
        return true;
    };
    // Taking the address needs a getter that returns a reference. For other types this branch is
    // dropped at compile time, so their getters may return by value.
    if constexpr (std::is_same_v<T, QString>)
        p.Texto = [AObjeto, AGetter](const TblTitulo& ATitulo) -> const QString* {
            return &(AObjeto(ATitulo).*AGetter)();
        };
}

// Registers one property under its own name and relies on two names at the place of use: the table
// t and the text prefixo. With prefixo "Sacado.Endereco.", R(e, CEP, QString) registers
// "Sacado.Endereco.CEP" with the setter SetCEP and the getter CEP. The class that owns them is
// deduced from what the accessor returns for a title, so the same macro serves the title and its
// parts.
#define R(Objeto, Nome, Tipo)                                                              \
    Registrar<Tipo>(                                                                       \
        t, prefixo + QStringLiteral(#Nome), Objeto,                                        \
        &std::remove_reference_t<decltype(Objeto(std::declval<TblTitulo&>()))>::Set##Nome, \
        &std::remove_reference_t<decltype(Objeto(std::declval<TblTitulo&>()))>::Nome)

// e is a function from a title to one address, not an address: the table is built once and holds
// for whatever title is passed later.
template <class F>
void RegistrarEndereco(TTabela& t, const QString& prefixo, F e) {
    R(e, Rua, QString);
    R(e, Numero, QString);
    R(e, Complemento, QString);
    R(e, Bairro, QString);
    R(e, Cidade, QString);
    R(e, EMail, QString);
    R(e, Estado, QString);
    R(e, CEP, QString);
}

template <class F>
void RegistrarConta(TTabela& t, const QString& prefixo, F c) {
    R(c, CodigoAgencia, QString);
    R(c, DigitoAgencia, QString);
    R(c, PostoAgencia, QString);
    R(c, NumeroConta, QString);
    R(c, DigitoConta, QString);
    R(c, BancoCorrespondente, QString);
    R(c, CodigoAgenciaCorrespondente, QString);
    R(c, DigitoAgenciaCorrespondente, QString);
    R(c, NumeroContaCorrespondente, QString);
    R(c, DigitoContaCorrespondente, QString);
    R(c, CIP, QString);
    R(c, NomeCliente, QString);
    R(c, TipoConta, QString);
    R(c, UsoBanco, QString);
    R(c, TipoContrato, QString);
    R(c, NumeroContrato, QString);
    R(c, DigitoContrato, QString);
    R(c, ImprimirDigitoBoleto, int);
    R(c, NossoNumeroRegraPadrao, int);
    R(c, BoletoResponsabilidade, QString);
    // The accessors are chained: c finds the account in the title and this one goes on to its
    // bank. The auto& parameter lets one lambda take both the writable title of a setter and the
    // read-only title of a getter.
    const auto banco = [c](auto& x) -> auto& { return c(x).Banco(); };
    // Written out because R builds the path from a plain property name and cannot put "Banco." in
    // front of it.
    Registrar<QString>(t, prefixo + QStringLiteral("Banco.Codigo"), banco, &TblBanco::SetCodigo,
                       &TblBanco::Codigo);
}

// Serves the three persons of a title. Each level adds its part to the prefix and wraps the
// accessor once more, so "Cedente." grows to "Cedente.ContaBancaria." and ends in paths such as
// "Cedente.ContaBancaria.Banco.Codigo".
template <class F>
void RegistrarPessoa(TTabela& t, const QString& prefixo, F p) {
    R(p, TipoInscricao, TTipoInscricao);
    R(p, NumeroCPFCGC, QString);
    R(p, Nome, QString);
    R(p, EnderecoCedente, QString);
    R(p, RazaoSocial, QString);
    const auto endereco = [p](auto& x) -> auto& { return p(x).Endereco(); };
    const auto conta = [p](auto& x) -> auto& { return p(x).ContaBancaria(); };
    RegistrarEndereco(t, prefixo + QStringLiteral("Endereco."), endereco);
    RegistrarConta(t, prefixo + QStringLiteral("ContaBancaria."), conta);
}

// Built on the first call and only read afterwards. The map keeps the paths sorted, which sets the
// order of CaminhosTitulo and of the search in CaminhoDoTexto.
const TTabela& Tabela() {
    static const TTabela tabela = [] {
        TTabela t;
        // Empty for the title's own properties and changed further down for each part. Every R
        // line uses the value it has at that point, so moving a line past an assignment renames
        // its path.
        QString prefixo;
        const auto titulo = [](auto& x) -> auto& { return x; };
        R(titulo, TipoOcorrencia, TTipoOcorrencia);
        R(titulo, OcorrenciaOriginal, QString);
        R(titulo, MotivoRejeicaoComando, QString);
        R(titulo, LocalPagamento, QString);
        R(titulo, SeuNumero, QString);
        R(titulo, NossoNumero, QString);
        R(titulo, NumeroDocumento, QString);
        R(titulo, Carteira, QString);
        R(titulo, AceiteDocumento, TAceiteDocumento);
        R(titulo, ImprimeComprovanteEntrega, TImprimeComprovanteEntrega);
        R(titulo, ImprimeFichaRegistro, TImprimeFichaRegistro);
        R(titulo, EspecieDocumento, TEspecieDocumento);
        R(titulo, DataProcessamento, TDateTime);
        R(titulo, DataDocumento, TDateTime);
        R(titulo, DataVencimento, TDateTime);
        R(titulo, DataOcorrencia, TDateTime);
        R(titulo, DataCredito, TDateTime);
        R(titulo, DataAbatimento, TDateTime);
        R(titulo, DataDesconto, TDateTime);
        R(titulo, DataMoraJuros, TDateTime);
        R(titulo, DataProtesto, TDateTime);
        R(titulo, DataBaixa, TDateTime);
        R(titulo, ValorDocumento, Currency);
        R(titulo, ValorDespesaCobranca, Currency);
        R(titulo, ValorAbatimento, Currency);
        R(titulo, ValorDesconto, Currency);
        R(titulo, ValorMoraJuros, Currency);
        R(titulo, ValorIOF, Currency);
        R(titulo, ValorOutrasDespesas, Currency);
        R(titulo, ValorOutrosCreditos, Currency);
        R(titulo, EmissaoBoleto, TEmissaoBoleto);
        R(titulo, DescontoAbatimento, Currency);
        R(titulo, ValorCobrado, Currency);
        R(titulo, Parcela, QString);
        R(titulo, TipoIdentificadorBoleto, int);
        R(titulo, CobrancaRegistrada, int);
        R(titulo, DataJuliana, QString);
        R(titulo, ChaveASBACE, QString);
        R(titulo, GeraObsevacaoPadraoVariaveis, int);
        R(titulo, TipoImpressaoBoleto, int);
        const auto cedente = [](auto& x) -> auto& { return x.Cedente(); };
        RegistrarPessoa(t, QStringLiteral("Cedente."), cedente);
        // RegistrarPessoa received the prefix as an argument; the R lines below read this local
        // variable, which is still empty until here.
        prefixo = QStringLiteral("Cedente.");
        R(cedente, CodigoConvenio, QString);
        R(cedente, IdentificacaoEmpresa, QString);
        R(cedente, CodigoEmpresaBanco, QString);
        R(cedente, CodigoCedente, QString);
        R(cedente, DigitoCodigoCedente, QString);
        R(cedente, LinhaDigitavelRecibPagador, QString);
        R(cedente, Cedente7posicoes, bool);
        const auto sacado = [](auto& x) -> auto& { return x.Sacado(); };
        const auto avalista = [](auto& x) -> auto& { return x.SacadoAvalista(); };
        RegistrarPessoa(t, QStringLiteral("Sacado."), sacado);
        RegistrarPessoa(t, QStringLiteral("SacadoAvalista."), avalista);
        prefixo = QStringLiteral("EmissaoQrCode.");
        const auto emissao = [](auto& x) -> auto& { return x.EmissaoQrCode(); };
        R(emissao, Gerar, int);
        R(emissao, ChavePIX, QString);
        R(emissao, RecebedorNome, QString);
        R(emissao, RecebedorCEP, QString);
        R(emissao, RecebedorCidade, QString);
        R(emissao, RecebedorUF, QString);
        R(emissao, Ambiente, int);
        R(emissao, TimeOut, int);
        R(emissao, CodigoBanco, int);
        R(emissao, ClientID, QString);
        R(emissao, ClientSecret, QString);
        R(emissao, ArqChavePrivada, QString);
        R(emissao, ArqCertificado, QString);
        R(emissao, CompradorDocumento, QString);
        R(emissao, CompradorNome, QString);
        // A QDate takes "dd/mm/yyyy" alone: a time after the date, which a QDateTime accepts,
        // makes this value invalid.
        R(emissao, Vencimento, QDate);
        R(emissao, DiasPagarAposVenc, int);
        R(emissao, ValorOriginal, Currency);
        R(emissao, ValorAbatimento, Currency);
        R(emissao, MultaModaliade, int);
        R(emissao, MultaValorPerc, Currency);
        R(emissao, JurosModaliade, int);
        R(emissao, JurosValorPerc, Currency);
        R(emissao, DescontoModaliade, int);
        R(emissao, DescontoValorPerc, Currency);
        R(emissao, TempoExpiracao, int);
        R(emissao, AlterarValor, bool);
        R(emissao, TXID, QString);
        R(emissao, idLocation, QString);
        R(emissao, Location, QString);
        // idLocation and Location exist in EmissaoQrCode too; only this prefix keeps the two pairs
        // of paths apart.
        prefixo = QStringLiteral("QRCodePix.");
        const auto pix = [](auto& x) -> auto& { return x.QRCodePix(); };
        R(pix, idLocation, QString);
        R(pix, Location, QString);
        R(pix, QrCode, QString);
        R(pix, IdTX, QString);
        // Each line adds one instruction line.
        t[QStringLiteral("Instrucoes")].Atribuir = [](TblTitulo& x, const QString& v) {
            // Appends where other paths overwrite, so loading the same text twice into one title
            // doubles these lines. The entry has no Texto, hence CaminhoDoTexto cannot name an
            // instruction line.
            x.Instrucoes() << v;
            return true;
        };
        return t;
    }();
    return tabela;
}

#undef R

}  // namespace

namespace {

// A control character (a NUL, an escape, a CR that ends no line; not a tab) has no place in a
// title's text: it would end or garble the messages and the boleto that show it. The first
// one's code, or -1.
int ControleNaLinha(QStringView ALinha) {
    for (QChar ch : ALinha) {
        const char16_t u = ch.unicode();
        // The line end is already gone when a line arrives here, so a CR found now stands inside
        // the line and is reported as 13.
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F)) return u;
    }
    return -1;
}

}  // namespace

// Works in two passes over the same lines: the first only looks for control characters, the second
// sets properties as it goes. Joining them would let a bad character near the end leave the title
// partly filled.
void CarregarTituloTexto(TblTitulo& ATitulo, const QString& ATexto, const QString& AOrigem,
                         TLinhasTitulo* ALinhas) {
    // Takes lines ending in LF or CR LF. Blank lines stay in the list, so index i is always line i
    // + 1 of the text.
    const QStringList linhas = ATexto.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    // A text with a control character is refused whole, like one that is not UTF-8.
    for (int i = 0; i < linhas.size(); ++i) {
        const int codigo = ControleNaLinha(linhas[i]);
        // Compared with 0 from below because 0 is itself a finding: the code of a NUL.
        if (codigo < 0) continue;
        // Padded to four digits for the usual notation: code 27 becomes "1B", then "001B", and is
        // shown as U+001B.
        const QString hexa = QString::number(codigo, 16).toUpper().rightJustified(4, u'0');
        throw Exception(QStringLiteral("%1, linha %2: o texto tem um caractere de controle (U+%3)")
                            .arg(AOrigem)
                            .arg(i + 1)
                            .arg(hexa));
    }
    for (int i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas[i];
        // Used for the tests and the message only. The value is cut from the untrimmed line, which
        // keeps the blanks of a text.
        const QString limpa = linha.trimmed();
        // A "#" marks a comment only as the first character that is not blank; after the "=" it is
        // part of the value.
        if (limpa.isEmpty() || limpa.startsWith(QLatin1Char('#'))) continue;
        const QString onde = QStringLiteral("%1, linha %2: ").arg(AOrigem).arg(i + 1);
        // The first "=" divides the line, so a value may contain others: "Sacado.Nome=A=B" sets
        // "A=B".
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0)
            throw Exception(onde + QStringLiteral("esperado caminho=valor em \"%1\"").arg(limpa));
        // Blanks around the path are dropped, those after the "=" are not: "SeuNumero = 12" finds
        // "SeuNumero" and gives it " 12".
        const QString caminho = linha.left(igual).trimmed();
        const QString valor = linha.mid(igual + 1);
        const auto it = Tabela().find(caminho);
        if (it == Tabela().end())
            throw Exception(onde + QStringLiteral("propriedade desconhecida \"%1\"").arg(caminho));
        bool lido = false;
        // Only ECampoLongo is renamed here. Any other exception from a setter leaves this function
        // unchanged, without the line number.
        try {
            lido = it->second.Atribuir(ATitulo, valor);
        } catch (const ECampoLongo& e) {
            // A value the property cannot hold whole (a CEP of nine digits), named by its path.
            throw e.Nomeado(caminho, onde);
        }
        if (!lido)
            throw Exception(
                onde +
                QStringLiteral("valor inválido \"%1\" para %2").arg(valor.trimmed(), caminho));
        // Noted only after the value was set. A path that occurs twice keeps its last line, the
        // one whose value the title now holds; FalhaNaLinha relies on that.
        if (ALinhas) (*ALinhas)[caminho] = i + 1;
    }
}

// Compares addresses, not contents, so two properties that both hold "123" are still told apart.
// ATexto must point to the string inside this very title; a copy of the text, or the same property
// of another title, yields an empty path.
QString CaminhoDoTexto(const TblTitulo& ATitulo, const QString* ATexto) {
    if (!ATexto) return QString();
    // The check for Texto comes first because calling an empty std::function throws.
    for (const auto& [caminho, propriedade] : Tabela())
        if (propriedade.Texto && propriedade.Texto(ATitulo) == ATexto) return caminho;
    return QString();
}

void FalhaNaLinha(const TblTitulo& ATitulo, const ECampoLongo& AErro, const QString& AOrigem,
                  const TLinhasTitulo& ALinhas) {
    QString caminho = CaminhoDoTexto(ATitulo, AErro.Origem());
    if (caminho.isEmpty()) caminho = AErro.Campo();
    const auto linha = ALinhas.constFind(caminho);
    // A value set by code and not by the file has no line, so the error goes on without a position
    // that would mislead.
    if (linha == ALinhas.constEnd()) throw AErro;
    throw AErro.Nomeado(caminho, QStringLiteral("%1, linha %2: ").arg(AOrigem).arg(*linha));
}

// The counterpart of FalhaNaLinha for a title with no line numbers at hand: the error is renamed
// in either case, with an empty text where the position would stand.
void FalhaCampoLongo(const TblTitulo& ATitulo, const ECampoLongo& AErro, const QString& ADepois) {
    const QString caminho = CaminhoDoTexto(ATitulo, AErro.Origem());
    throw AErro.Nomeado(caminho.isEmpty() ? AErro.Campo() : caminho, QString(), ADepois);
}

namespace {

// A title's lines take a few kilobytes; anything far larger is no title file.
constexpr qint64 kTamanhoMaximoTitulo = 4 * 1024 * 1024;

// The text of a UTF-8 file; a line that is not valid UTF-8 (a file saved in Latin-1) is refused
// by its number rather than read with replacement characters.
QString TextoUtf8(const QByteArray& ABytes, const QString& AOrigem) {
    // Stateless: a sequence cut short at the end is an error too.
    QStringDecoder decodificador(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The conversion runs when the result is assigned to a QString, so hasError means something
    // only after this line. The whole text is decoded at once; the search by line below is needed
    // only to find the number for the message.
    QString texto = decodificador.decode(ABytes);
    if (!decodificador.hasError()) return texto;
    int linha = 1;
    // Cutting the bytes at LF is sound because that byte never occurs inside a longer UTF-8
    // sequence. The condition uses <= so that a last line without text is still visited; after it,
    // inicio is size + 1 and the loop ends.
    for (qsizetype inicio = 0; inicio <= ABytes.size(); ++linha) {
        qsizetype fim = ABytes.indexOf('\n', inicio);
        if (fim < 0) fim = ABytes.size();
        // A new decoder for each line, so that its error flag speaks of that line alone.
        QStringDecoder umaLinha(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        // The text itself is not used, but storing it in a QString is what makes the decoder run;
        // without it the test below would see no error.
        const QString decodificada =
            umaLinha.decode(QByteArrayView(ABytes).sliced(inicio, fim - inicio));
        // Leaving by break skips the ++linha of the loop, so linha still holds the number of the
        // line that failed.
        if (umaLinha.hasError()) break;
        inicio = fim + 1;
    }
    throw Exception(QStringLiteral("%1, linha %2: o texto não está em UTF-8 (grave o arquivo em "
                                   "UTF-8)")
                        .arg(AOrigem)
                        .arg(linha));
}

}  // namespace

// Reads, then decodes, then sets: a file that cannot be read or is not UTF-8 fails before the
// title is touched. AArquivo also serves as the origin named in the messages of the later steps.
void CarregarTitulo(TblTitulo& ATitulo, const QString& AArquivo, TLinhasTitulo* ALinhas) {
    // What is not a regular file (a FIFO, a device) or is too large is refused unread.
    const orvex::TLeituraArquivo leitura = orvex::LeArquivoRegular(AArquivo, kTamanhoMaximoTitulo);
    switch (leitura.Falha) {
        case orvex::TFalhaLeitura::Nenhuma:
            break;
        case orvex::TFalhaLeitura::Abrir:
            throw Exception(QStringLiteral("Não foi possível abrir \"%1\": %2")
                                .arg(AArquivo, orvex::DescricaoErro(leitura.Erro)));
        case orvex::TFalhaLeitura::Ler:
            throw Exception(QStringLiteral("Não foi possível ler \"%1\": %2")
                                .arg(AArquivo, orvex::DescricaoErro(leitura.Erro)));
        // The remaining kinds of failure are reported with the message the reader supplies; only
        // opening and reading errors are worded here from the system's error code.
        default:
            throw Exception(leitura.Mensagem);
    }
    CarregarTituloTexto(ATitulo, TextoUtf8(leitura.Conteudo, AArquivo), AArquivo, ALinhas);
}

// Lists the keys of the same table the loader searches, so the two cannot disagree. The order is
// that of the sorted map, not that of registration, and "Instrucoes" is included.
QStringList CaminhosTitulo() {
    QStringList r;
    for (const auto& [caminho, atribuir] : Tabela()) r << caminho;
    return r;
}

}  // namespace boleto
