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
const char* const kAceiteDocumento[] = {"adSim", "adNao"};
const char* const kImprimeComprovanteEntrega[] = {"aSim", "aNao"};
const char* const kImprimeFichaRegistro[] = {"tSim", "tNao"};

// A value read from its text; false when the text is not one.
template <class T>
bool Ler(const QString& ATexto, T& AValor);

template <>
bool Ler(const QString& ATexto, QString& AValor) {
    AValor = ATexto;
    return true;
}

template <>
bool Ler(const QString& ATexto, int& AValor) {
    bool ok = false;
    AValor = ATexto.trimmed().toInt(&ok);
    return ok;
}

template <>
bool Ler(const QString& ATexto, bool& AValor) {
    const QString t = ATexto.trimmed().toLower();
    if (t == u"1" || t == u"true" || t == u"sim") return AValor = true, true;
    if (t == u"0" || t == u"false" || t == u"nao" || t == u"não") return AValor = false, true;
    return false;
}

template <>
bool Ler(const QString& ATexto, Currency& AValor) {
    QString t = ATexto.trimmed();
    // "1.234,56" as well as "1234.56"
    if (t.contains(QLatin1Char(','))) t.remove(QLatin1Char('.'));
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
    if (t.isEmpty()) return AValor = QDate(), true;
    AValor = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return AValor.isValid();
}

template <>
bool Ler(const QString& ATexto, QDateTime& AValor) {
    const QString t = ATexto.trimmed();
    if (t.isEmpty()) return AValor = QDateTime(), true;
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
    for (std::size_t i = 0; i < N; ++i)
        if (ATexto.trimmed() == QLatin1String(ANomes[i])) return AValor = E(i), true;
    return false;
}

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

// Sets one property; false when the text is not a value of its type.
using TAtribuir = std::function<bool(TblTitulo&, const QString&)>;
using TTabela = std::map<QString, TAtribuir>;

template <class O, class T>
void Registrar(TTabela& ATabela, const QString& ACaminho, std::function<O&(TblTitulo&)> AObjeto,
               void (O::*ASetter)(const T&)) {
    ATabela[ACaminho] = [AObjeto, ASetter](TblTitulo& ATitulo, const QString& ATexto) {
        T valor{};
        if (!Ler(ATexto, valor)) return false;
        (AObjeto(ATitulo).*ASetter)(valor);
        return true;
    };
}

#define R(Objeto, Nome, Tipo)                                                               \
    Registrar<std::remove_reference_t<decltype(Objeto(std::declval<TblTitulo&>()))>, Tipo>( \
        t, prefixo + QStringLiteral(#Nome), Objeto,                                         \
        &std::remove_reference_t<decltype(Objeto(std::declval<TblTitulo&>()))>::Set##Nome)

using TAcesso = std::function<TblPessoa&(TblTitulo&)>;

void RegistrarEndereco(TTabela& t, const QString& prefixo,
                       std::function<TblEndereco&(TblTitulo&)> e) {
    R(e, Rua, QString);
    R(e, Numero, QString);
    R(e, Complemento, QString);
    R(e, Bairro, QString);
    R(e, Cidade, QString);
    R(e, EMail, QString);
    R(e, Estado, QString);
    R(e, CEP, QString);
}

void RegistrarConta(TTabela& t, const QString& prefixo,
                    std::function<TblContaBancaria&(TblTitulo&)> c) {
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
    std::function<TblBanco&(TblTitulo&)> b = [c](TblTitulo& x) -> TblBanco& {
        return c(x).Banco();
    };
    Registrar<TblBanco, QString>(t, prefixo + QStringLiteral("Banco.Codigo"), b,
                                 &TblBanco::SetCodigo);
}

void RegistrarPessoa(TTabela& t, const QString& prefixo, std::function<TblPessoa&(TblTitulo&)> p) {
    R(p, TipoInscricao, TTipoInscricao);
    R(p, NumeroCPFCGC, QString);
    R(p, Nome, QString);
    R(p, EnderecoCedente, QString);
    R(p, RazaoSocial, QString);
    RegistrarEndereco(t, prefixo + QStringLiteral("Endereco."),
                      [p](TblTitulo& x) -> TblEndereco& { return p(x).Endereco(); });
    RegistrarConta(t, prefixo + QStringLiteral("ContaBancaria."),
                   [p](TblTitulo& x) -> TblContaBancaria& { return p(x).ContaBancaria(); });
}

const TTabela& Tabela() {
    static const TTabela tabela = [] {
        TTabela t;
        QString prefixo;
        std::function<TblTitulo&(TblTitulo&)> titulo = [](TblTitulo& x) -> TblTitulo& { return x; };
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
        RegistrarPessoa(t, QStringLiteral("Cedente."),
                        [](TblTitulo& x) -> TblPessoa& { return x.Cedente(); });
        prefixo = QStringLiteral("Cedente.");
        std::function<TblCedente&(TblTitulo&)> cedente = [](TblTitulo& x) -> TblCedente& {
            return x.Cedente();
        };
        R(cedente, CodigoConvenio, QString);
        R(cedente, IdentificacaoEmpresa, QString);
        R(cedente, CodigoEmpresaBanco, QString);
        R(cedente, CodigoCedente, QString);
        R(cedente, DigitoCodigoCedente, QString);
        R(cedente, LinhaDigitavelRecibPagador, QString);
        R(cedente, Cedente7posicoes, bool);
        RegistrarPessoa(t, QStringLiteral("Sacado."),
                        [](TblTitulo& x) -> TblPessoa& { return x.Sacado(); });
        RegistrarPessoa(t, QStringLiteral("SacadoAvalista."),
                        [](TblTitulo& x) -> TblPessoa& { return x.SacadoAvalista(); });
        prefixo = QStringLiteral("EmissaoQrCode.");
        std::function<TEmissaoQrCode&(TblTitulo&)> emissao = [](TblTitulo& x) -> TEmissaoQrCode& {
            return x.EmissaoQrCode();
        };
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
        prefixo = QStringLiteral("QRCodePix.");
        std::function<TQrCodePIX&(TblTitulo&)> pix = [](TblTitulo& x) -> TQrCodePIX& {
            return x.QRCodePix();
        };
        R(pix, idLocation, QString);
        R(pix, Location, QString);
        R(pix, QrCode, QString);
        R(pix, IdTX, QString);
        // Each line adds one instruction line.
        t[QStringLiteral("Instrucoes")] = [](TblTitulo& x, const QString& v) {
            x.Instrucoes() << v;
            return true;
        };
        return t;
    }();
    return tabela;
}

#undef R

}  // namespace

void CarregarTituloTexto(TblTitulo& ATitulo, const QString& ATexto, const QString& AOrigem) {
    const QStringList linhas = ATexto.split(QRegularExpression(QStringLiteral("\\r?\\n")));
    for (int i = 0; i < linhas.size(); ++i) {
        const QString linha = linhas[i];
        const QString limpa = linha.trimmed();
        if (limpa.isEmpty() || limpa.startsWith(QLatin1Char('#'))) continue;
        const QString onde = QStringLiteral("%1, linha %2: ").arg(AOrigem).arg(i + 1);
        const qsizetype igual = linha.indexOf(QLatin1Char('='));
        if (igual < 0)
            throw Exception(onde + QStringLiteral("esperado caminho=valor em \"%1\"").arg(limpa));
        const QString caminho = linha.left(igual).trimmed();
        const QString valor = linha.mid(igual + 1);
        const auto it = Tabela().find(caminho);
        if (it == Tabela().end())
            throw Exception(onde + QStringLiteral("propriedade desconhecida \"%1\"").arg(caminho));
        if (!it->second(ATitulo, valor))
            throw Exception(
                onde +
                QStringLiteral("valor inválido \"%1\" para %2").arg(valor.trimmed(), caminho));
    }
}

namespace {

// A title's lines take a few kilobytes; anything far larger is no title file.
constexpr qint64 kTamanhoMaximoTitulo = 4 * 1024 * 1024;

// The text of a UTF-8 file; a line that is not valid UTF-8 (a file saved in Latin-1) is refused
// by its number rather than read with replacement characters.
QString TextoUtf8(const QByteArray& ABytes, const QString& AOrigem) {
    // Stateless: a sequence cut short at the end is an error too.
    QStringDecoder decodificador(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString texto = decodificador.decode(ABytes);
    if (!decodificador.hasError()) return texto;
    int linha = 1;
    for (qsizetype inicio = 0; inicio <= ABytes.size(); ++linha) {
        qsizetype fim = ABytes.indexOf('\n', inicio);
        if (fim < 0) fim = ABytes.size();
        QStringDecoder umaLinha(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decodificada =
            umaLinha.decode(QByteArrayView(ABytes).sliced(inicio, fim - inicio));
        if (umaLinha.hasError()) break;
        inicio = fim + 1;
    }
    throw Exception(QStringLiteral("%1, linha %2: o texto não está em UTF-8 (grave o arquivo em "
                                   "UTF-8)")
                        .arg(AOrigem)
                        .arg(linha));
}

}  // namespace

void CarregarTitulo(TblTitulo& ATitulo, const QString& AArquivo) {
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
        default:
            throw Exception(leitura.Mensagem);
    }
    CarregarTituloTexto(ATitulo, TextoUtf8(leitura.Conteudo, AArquivo), AArquivo);
}

QStringList CaminhosTitulo() {
    QStringList r;
    for (const auto& [caminho, atribuir] : Tabela()) r << caminho;
    return r;
}

}  // namespace boleto
