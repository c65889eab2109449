#pragma once
// The boleto library (boleto/): what the layer keeps. It sits on platform (core, registry, ui,
// report) and pix/, and includes nothing of suite/, framework/, receivables/ or module/; it
// knows no database. Bank files are written whole or not at all and read to their last line or
// refused naming the line; a bank's rules stay in its class under bancos/. Work in parallel
// goes through cnab_trechos.h and platform/core's helpers only, never inside a layout.
//
// The boleto model: a receivable title with its parties, address, account and bank, and the
// collection of titles of a remittance or return file. Everything a boleto, a barcode or a
// bank file needs is read from these objects; bank-specific rules live in the bank classes
// found by name ("TblBanco" + three-digit code).
//
// Dates are QDateTime; a null QDateTime is the zero date. Amounts are orvex::Currency.
// The classes are not copyable: copies go through Assign, whose rules say what is copied.

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "boleto/pix_titulo.h"
#include "boleto/propriedade.h"
#include "platform/core/currency.h"

class QImage;

namespace boleto {

class TConsultaImediata;

using TDateTime = QDateTime;

class TblCobCodBar;
class TBoleto;

enum TTipoInscricao : int { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum TAceiteDocumento : int { adSim, adNao };
enum TImprimeComprovanteEntrega : int { aSim, aNao };
enum TImprimeFichaRegistro : int { tSim, tNao };
enum TEmissaoBoleto : int { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum TLayoutArquivo : int { laCNAB240, laCNAB400, laOutro };
enum TTipoMovimento : int { tmRemessa, tmRetorno, tmRemessaTeste, tmRetornoTeste, tmOutro };

enum TEspecieDocumento : int {
    edAluguel,
    edApoliceSeguro,
    edCheque,
    edContrato,
    edContribuicaoConfederativa,
    edCosseguros,
    edDividaAtivaEstado,
    edDividaAtivaMunicipio,
    edDividaAtivaUniao,
    edDuplicataMercantil,
    edDuplicataMercantialIndicacao,
    edDuplicataRural,
    edDuplicataServico,
    edDuplicataServicoIndicacao,
    edFatura,
    edLetraCambio,
    edMensalidadeEscolar,
    edNotaCreditoComercial,
    edNotaCreditoExportacao,
    edNotaCreditoIndustrial,
    edNotaCreditoRural,
    edNotaDebito,
    edNotaPromissoria,
    edNotaPromissoriaRural,
    edNotaSeguro,
    edOutros,
    edParcelaConsorcio,
    edRecibo,
    edTriplicataMercantil,
    edTriplicataServico,
    edWarrant
};

// 14 remittance instructions, then 57 return occurrences.
enum TTipoOcorrencia : int {
    toRemessaRegistrar,
    toRemessaBaixar,
    toRemessaDebitarEmConta,
    toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento,
    toRemessaConcederDesconto,
    toRemessaCancelarDesconto,
    toRemessaAlterarVencimento,
    toRemessaProtestar,
    toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros,
    toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle,
    toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado,
    toRetornoRegistroRecusado,
    toRetornoComandoRecusado,
    toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio,
    toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante,
    toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta,
    toRetornoBaixaSolicitada,
    toRetornoBaixado,
    toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento,
    toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar,
    toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer,
    toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido,
    toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado,
    toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido,
    toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados,
    toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento,
    toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada,
    toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar,
    toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto,
    toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente,
    toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado,
    toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado,
    toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio,
    toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros,
    toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido,
    toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado,
    toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto,
    toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor,
    toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado,
    toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria,
    toRetornoOutrasOcorrencias
};

// Postal address.
class TblEndereco {
public:
    TblEndereco() = default;
    TblEndereco(const TblEndereco&) = delete;
    TblEndereco& operator=(const TblEndereco&) = delete;

    // Every property.
    void Assign(const TblEndereco& AEndereco);

    BL_PROPRIEDADE(QString, Rua)
    BL_PROPRIEDADE(QString, Numero)
    BL_PROPRIEDADE(QString, Complemento)
    BL_PROPRIEDADE(QString, Bairro)
    BL_PROPRIEDADE(QString, Cidade)

    // State code: at most 2 characters, a longer value keeps its first two.
    const QString& Estado() const { return fEstado; }
    void SetEstado(const QString& AValor) { fEstado = AValor.left(2); }
    // Postal code: at most 8 characters. A longer value keeps its first eight when they hold all
    // its digits, else its digits ("13010-050" is kept as "13010050"); more than eight digits
    // raise ECampoLongo and the old value stays.
    const QString& CEP() const { return fCEP; }
    void SetCEP(const QString& AValor);

    BL_PROPRIEDADE(QString, EMail)

private:
    QString fEstado;
    QString fCEP;
};

// The bank of an account.
class TblBanco {
public:
    TblBanco() = default;
    TblBanco(const TblBanco&) = delete;
    TblBanco& operator=(const TblBanco&) = delete;

    // Writes ABanco's code through the Codigo setter.
    void Assign(const TblBanco& ABanco) { SetCodigo(ABanco.Codigo()); }

    // Three digits ("1" is stored as "001", "0341" as "341"); "000" or empty clears it. A code
    // that would lose a digit other than its leading zeros ("1234") raises ECampoLongo and the
    // old code stays.
    const QString& Codigo() const { return fCodigo; }
    void SetCodigo(const QString& AValor);

    // Empty without a code, else the code's modulo-11 digit (base 9).
    QString Digito() const;

    // The bank's name from its bank class; raises when the bank has no class.
    QString Nome() const;

private:
    QString fCodigo;
};

// What an account rarely carries: made on the first write of one of these properties.
struct TContaBancariaExtras {
    QString BancoCorrespondente;
    QString CodigoAgenciaCorrespondente;
    QString DigitoAgenciaCorrespondente;
    QString NumeroContaCorrespondente;
    QString DigitoContaCorrespondente;
    QString CIP;
    QString NomeCliente;
    QString TipoConta;
    QString UsoBanco;
    QString TipoContrato;
    QString NumeroContrato;
    QString DigitoContrato;
    int ImprimirDigitoBoleto = 0;
    int NossoNumeroRegraPadrao = 0;
    QString BoletoResponsabilidade;
};

#define BL_PROPRIEDADE_EXTRA(Tipo, Nome) BL_PROPRIEDADE_PARTE(Tipo, Nome, fExtras)

class TblContaBancaria {
public:
    TblContaBancaria() = default;
    TblContaBancaria(const TblContaBancaria&) = delete;
    TblContaBancaria& operator=(const TblContaBancaria&) = delete;

    // The bank, agency, account, client, type, bank's use and contract; not the correspondent
    // bank, its agency and account, CIP, BoletoResponsabilidade, ImprimirDigitoBoleto or
    // NossoNumeroRegraPadrao.
    void Assign(const TblContaBancaria& AContaBancaria);

    TblBanco& Banco() { return fBanco; }
    const TblBanco& Banco() const { return fBanco; }

    BL_PROPRIEDADE(QString, CodigoAgencia)
    BL_PROPRIEDADE(QString, DigitoAgencia)
    // Read by the barcode of some banks: kept with the account, not among the rarer data.
    BL_PROPRIEDADE(QString, PostoAgencia)
    BL_PROPRIEDADE(QString, NumeroConta)
    BL_PROPRIEDADE(QString, DigitoConta)
    BL_PROPRIEDADE_EXTRA(QString, BancoCorrespondente)
    BL_PROPRIEDADE_EXTRA(QString, CodigoAgenciaCorrespondente)
    BL_PROPRIEDADE_EXTRA(QString, DigitoAgenciaCorrespondente)
    BL_PROPRIEDADE_EXTRA(QString, NumeroContaCorrespondente)
    BL_PROPRIEDADE_EXTRA(QString, DigitoContaCorrespondente)
    BL_PROPRIEDADE_EXTRA(QString, CIP)
    BL_PROPRIEDADE_EXTRA(QString, NomeCliente)
    BL_PROPRIEDADE_EXTRA(QString, TipoConta)
    BL_PROPRIEDADE_EXTRA(QString, UsoBanco)
    BL_PROPRIEDADE_EXTRA(QString, TipoContrato)
    BL_PROPRIEDADE_EXTRA(QString, NumeroContrato)
    BL_PROPRIEDADE_EXTRA(QString, DigitoContrato)
    // 1 prints the check digit after the title number where the bank offers the choice.
    BL_PROPRIEDADE_EXTRA(int, ImprimirDigitoBoleto)
    // 1 selects the standard title-number layout of bank 237.
    BL_PROPRIEDADE_EXTRA(int, NossoNumeroRegraPadrao)
    BL_PROPRIEDADE_EXTRA(QString, BoletoResponsabilidade)

private:
    TblBanco fBanco;
    // The account of a title read from a return has a bank, agency and account only.
    TParte<TContaBancariaExtras> fExtras;
};

// A party of a title (payer, guarantor; the beneficiary is a TblCedente).
class TblPessoa {
public:
    TblPessoa() = default;
    virtual ~TblPessoa() = default;
    TblPessoa(const TblPessoa&) = delete;
    TblPessoa& operator=(const TblPessoa&) = delete;

    void Assign(const TblPessoa& APessoa);

    BL_PROPRIEDADE_INICIAL(TTipoInscricao, TipoInscricao, tiPessoaFisica)
    BL_PROPRIEDADE(QString, NumeroCPFCGC)
    BL_PROPRIEDADE(QString, Nome)
    BL_PROPRIEDADE_EXTRA(QString, EnderecoCedente)
    BL_PROPRIEDADE_EXTRA(QString, RazaoSocial)

    // The address is made on first use: the parties of a return have none.
    TblEndereco& Endereco() { return fEndereco.Obter(); }
    const TblEndereco& Endereco() const { return fEndereco.Ler(); }
    TblContaBancaria& ContaBancaria() { return fContaBancaria; }
    const TblContaBancaria& ContaBancaria() const { return fContaBancaria; }

    // The parts a bank file reads, asked for ahead (the party itself is inside its title).
    void LerAdiante() const { fEndereco.LerAdiante(); }

private:
    struct TExtras {
        QString EnderecoCedente;
        QString RazaoSocial;
    };
    TParte<TExtras> fExtras;
    TParte<TblEndereco> fEndereco;
    TblContaBancaria fContaBancaria;
};

// The beneficiary.
class TblCedente : public TblPessoa {
public:
    // The party, then the agreement and beneficiary codes and Cedente7posicoes; not
    // IdentificacaoEmpresa or CodigoEmpresaBanco.
    void Assign(const TblCedente& ACedente);

    BL_PROPRIEDADE(QString, CodigoConvenio)
    BL_PROPRIEDADE_PARTE(QString, IdentificacaoEmpresa, fExtrasCedente)
    BL_PROPRIEDADE_PARTE(QString, CodigoEmpresaBanco, fExtrasCedente)
    BL_PROPRIEDADE(QString, CodigoCedente)
    BL_PROPRIEDADE(QString, DigitoCodigoCedente)
    BL_PROPRIEDADE_PARTE(QString, LinhaDigitavelRecibPagador, fExtrasCedente)
    // The beneficiary code has 7 positions (bank 104).
    BL_PROPRIEDADE(bool, Cedente7posicoes)

private:
    struct TExtrasCedente {
        QString IdentificacaoEmpresa;
        QString CodigoEmpresaBanco;
        QString LinhaDigitavelRecibPagador;
    };
    TParte<TExtrasCedente> fExtrasCedente;
};

// One receivable title.
class TblTitulo : public QObject {
    Q_OBJECT
public:
    explicit TblTitulo(QObject* AOwner = nullptr);
    ~TblTitulo() override;

    // Titles come and go by the hundred thousand with the bank files: they share a pool.
    static void* operator new(std::size_t ATamanho);
    static void operator delete(void* ATitulo, std::size_t ATamanho) noexcept;
    static void* operator new(std::size_t, void* ALugar) noexcept { return ALugar; }
    static void operator delete(void*, void*) noexcept {}

    // Copies what a collection keeps of a title; not DataJuliana, ChaveASBACE, EmissaoQrCode,
    // QRCodePix or TipoImpressaoBoleto.
    void Assign(const TblTitulo& ATitulo);

private:
    // What the barcode reads lies together, a few cache lines in a row: the beneficiary (its
    // account and codes last in it), then the title's own fields that follow.
    TblCedente fCedente;

public:
    TblCedente& Cedente() { return fCedente; }
    const TblCedente& Cedente() const { return fCedente; }

    // The title number at the bank, without its check digit.
    BL_PROPRIEDADE(QString, NossoNumero)
    BL_PROPRIEDADE(QString, Carteira)
    BL_PROPRIEDADE(TDateTime, DataVencimento)
    BL_PROPRIEDADE(Currency, ValorDocumento)
    // Instalment number (bank 756).
    BL_PROPRIEDADE(QString, Parcela)

private:
    struct TExtras;
    TParte<TExtras> fExtras;

public:
    // 1 registered collection, 0 unregistered.
    BL_PROPRIEDADE_INICIAL(int, CobrancaRegistrada, 1)
    // Selects the last digit of the bank 336 free field.
    BL_PROPRIEDADE_INICIAL(int, TipoImpressaoBoleto, 0)

private:
    // ChaveASBACE holds a text: here, so that the barcode of another bank clears it without
    // reading the rarer data of every title.
    bool fTemChaveASBACE = false;

public:
    BL_PROPRIEDADE_INICIAL(TTipoOcorrencia, TipoOcorrencia, toRemessaRegistrar)
    BL_PROPRIEDADE_EXTRA(QString, OcorrenciaOriginal)
    BL_PROPRIEDADE(QString, MotivoRejeicaoComando)
    BL_PROPRIEDADE(QString, LocalPagamento)

    TblPessoa& Sacado() { return fSacado; }
    const TblPessoa& Sacado() const { return fSacado; }
    TblPessoa& SacadoAvalista() { return fSacadoAvalista.Obter(); }
    const TblPessoa& SacadoAvalista() const { return fSacadoAvalista.Ler(); }

    BL_PROPRIEDADE(QString, SeuNumero)
    BL_PROPRIEDADE_EXTRA(QString, NumeroDocumento)
    BL_PROPRIEDADE_INICIAL(TAceiteDocumento, AceiteDocumento, adNao)
    BL_PROPRIEDADE_INICIAL(TImprimeComprovanteEntrega, ImprimeComprovanteEntrega, aNao)
    BL_PROPRIEDADE_INICIAL(TImprimeFichaRegistro, ImprimeFichaRegistro, tNao)
    BL_PROPRIEDADE_INICIAL(TEspecieDocumento, EspecieDocumento, edRecibo)

    BL_PROPRIEDADE_EXTRA(TDateTime, DataProcessamento)
    BL_PROPRIEDADE_EXTRA(TDateTime, DataDocumento)
    BL_PROPRIEDADE_EXTRA(TDateTime, DataOcorrencia)
    BL_PROPRIEDADE(TDateTime, DataCredito)
    BL_PROPRIEDADE_EXTRA(TDateTime, DataAbatimento)
    BL_PROPRIEDADE_EXTRA(TDateTime, DataDesconto)
    BL_PROPRIEDADE_EXTRA(TDateTime, DataMoraJuros)
    BL_PROPRIEDADE_EXTRA(TDateTime, DataProtesto)
    BL_PROPRIEDADE_EXTRA(TDateTime, DataBaixa)
    BL_PROPRIEDADE(Currency, ValorDespesaCobranca)
    BL_PROPRIEDADE(Currency, ValorAbatimento)
    BL_PROPRIEDADE(Currency, ValorDesconto)
    BL_PROPRIEDADE(Currency, ValorMoraJuros)
    BL_PROPRIEDADE(Currency, ValorIOF)
    BL_PROPRIEDADE(Currency, ValorOutrasDespesas)
    BL_PROPRIEDADE(Currency, ValorOutrosCreditos)

    // Instruction lines; writing copies the given lines.
    QStringList& Instrucoes() { return fInstrucoes; }
    const QStringList& Instrucoes() const { return fInstrucoes; }
    void SetInstrucoes(const QStringList& AValor) { fInstrucoes = AValor; }

    BL_PROPRIEDADE_INICIAL(TEmissaoBoleto, EmissaoBoleto, ebClienteEmite)
    BL_PROPRIEDADE_EXTRA(Currency, DescontoAbatimento)
    BL_PROPRIEDADE_EXTRA(Currency, ValorCobrado)
    BL_PROPRIEDADE_INICIAL(int, TipoIdentificadorBoleto, 4)
    // Julian-date text of the unregistered boletos of bank 399, filled by the caller.
    BL_PROPRIEDADE_EXTRA(QString, DataJuliana)
    // Set by CodigoBarra: the free field for bank 021, else empty.
    const QString& ChaveASBACE() const { return fExtras.Ler().ChaveASBACE; }
    void SetChaveASBACE(const QString& AValor) {
        fExtras.Obter().ChaveASBACE = AValor;
        fTemChaveASBACE = !AValor.isEmpty();
    }
    void SetChaveASBACE(QString&& AValor) {
        fTemChaveASBACE = !AValor.isEmpty();
        fExtras.Obter().ChaveASBACE = std::move(AValor);
    }
    BL_PROPRIEDADE_INICIAL(int, GeraObsevacaoPadraoVariaveis, 0)

    TEmissaoQrCode& EmissaoQrCode() { return fEmissaoQrCode.Obter(); }
    const TEmissaoQrCode& EmissaoQrCode() const { return fEmissaoQrCode.Ler(); }

    // The PIX data of the last PIX operation; writing copies the given texts.
    TQrCodePIX& QRCodePix() { return fQRCodePix.Obter(); }
    const TQrCodePIX& QRCodePix() const { return fQRCodePix.Ler(); }
    void SetQRCodePix(const TQrCodePIX& AValor) { QRCodePix().Assign(AValor); }

    // PIX charges of the title (bank 341): each returns QRCodePix, or for the payment query a
    // new result that the caller owns.
    TQrCodePIX& GerarCobrancaImediataPix();
    TQrCodePIX& GerarCobrancaPix();
    TQrCodePIX& GerarLocationPix();
    TQrCodePIX& ConsultarLocation();
    std::unique_ptr<TConsultaImediata> ConsultarCobrancaImediataTXId();

    // A new barcode object holding the title's 44-digit barcode (sets ChaveASBACE). Raises
    // when the bank has no class or no barcode rule, and refuses a title whose barcode would
    // not be 44 digits.
    std::unique_ptr<TblCobCodBar> CodigoBarra();

    // The check digit of NossoNumero as the beneficiary's bank class computes it.
    QString CalcularDigitoNossoNumero();
    QString DigitoNossoNumero() { return CalcularDigitoNossoNumero(); }

    // The printed boleto (boleto_saida.cpp): preview, printing on the form's printer, a PDF in
    // a private temporary folder (its path), page 1 as a black-and-white image and its
    // compensation slip alone.
    void Visualizar();
    void Imprimir();
    QString GerarPDF(const QString& Operacao, const QString& OrigemGeracao,
                     QStringList& MensagemInstrucao);
    QImage ImagemBoleto();
    QImage ImagemFichaCompensacao();
    QString ModuloHsbc(const QString& Valor1, const QString& Valor2, const QString& Valor3) const;

private:
    friend std::unique_ptr<TBoleto> CriarBoletoPreenchido(TblTitulo&, bool);
    void PreencherBoleto(TBoleto& ABoleto);
    void PreencherBoleto021(TBoleto& ABoleto);
    void PreencherBoleto104(TBoleto& ABoleto);
    void PreencherBoletoSemRegistro(TBoleto& ABoleto);
    void SelecionarImpressoraPDF(TBoleto& ABoleto);

    // What a title read from a return has no use for: made on the first write of one of these.
    struct TExtras {
        QString OcorrenciaOriginal;
        QString NumeroDocumento;
        TDateTime DataProcessamento;
        TDateTime DataDocumento;
        TDateTime DataOcorrencia;
        TDateTime DataAbatimento;
        TDateTime DataDesconto;
        TDateTime DataMoraJuros;
        TDateTime DataProtesto;
        TDateTime DataBaixa;
        Currency DescontoAbatimento;
        Currency ValorCobrado;
        QString DataJuliana;
        QString ChaveASBACE;
    };
    TblPessoa fSacado;

    friend class TblTituloList;
    void LerAdiante() const {
        boleto::LerAdiante(this, sizeof(TblTitulo));
        fExtras.LerAdiante();
        fSacado.LerAdiante();
    }
    // The parts that few titles use are made on first use: a title of a return stays small.
    TParte<TblPessoa> fSacadoAvalista;
    QStringList fInstrucoes;
    TParte<TEmissaoQrCode> fEmissaoQrCode;
    TParte<TQrCodePIX> fQRCodePix;
};

#undef BL_PROPRIEDADE_EXTRA

// The titles of a collection; it owns every title it holds.
class TblTituloList {
public:
    TblTituloList() = default;
    TblTituloList(const TblTituloList&) = delete;
    TblTituloList& operator=(const TblTituloList&) = delete;

    int Count() const { return int(fItens.size()); }

    // Appends a copy of ATitulo (made with TblTitulo::Assign); the caller keeps its own title.
    int Add(const TblTitulo& ATitulo);
    // Inserts the title itself; the list takes it over.
    void Insert(int Index, std::unique_ptr<TblTitulo> ATitulo);

    // EListError for an index outside the list.
    TblTitulo& Items(int Index) const;
    TblTitulo& operator[](int Index) const { return Items(Index); }
    // Puts the title in place and frees the one it replaces.
    void SetItem(int Index, std::unique_ptr<TblTitulo> ATitulo);

    // Removes and frees the title; its former index, or -1 when it is not in the list.
    int Remove(const TblTitulo* ATitulo);
    int IndexOf(const TblTitulo* ATitulo) const;
    // The first index from AStartAt on whose title is exactly of class AClass (AExact) or of
    // AClass or a descendant; -1 when none.
    int FindInstanceOf(const QMetaObject* AClass, bool AExact = true, int AStartAt = 0) const;

    void Clear() { fItens.clear(); }

    // Reads the title at Index and the parts a bank file uses ahead of their use (nothing
    // outside the list).
    void PreCarregar(int Index) const {
        if (Index >= 0 && Index < Count()) fItens[std::size_t(Index)]->LerAdiante();
    }

    // Empties the list and hands its titles to the caller, who frees them when it chooses;
    // Devolver gives the emptied storage back to the still empty list, so that a list refilled
    // to its former size asks for no more room.
    std::vector<std::unique_ptr<TblTitulo>> Retirar() { return std::exchange(fItens, {}); }
    void Devolver(std::vector<std::unique_ptr<TblTitulo>>&& AItens);

private:
    void VerificarIndice(int Index, int Limite) const;

    std::vector<std::unique_ptr<TblTitulo>> fItens;
};

// A collection of copied titles for one remittance or return file.
class TblCobranca : public QObject {
    Q_OBJECT
public:
    explicit TblCobranca(QObject* AOwner = nullptr);
    ~TblCobranca() override;

    BL_PROPRIEDADE(QString, NomeArquivo)
    BL_PROPRIEDADE(int, NumeroArquivo)
    BL_PROPRIEDADE(TDateTime, DataArquivo)
    BL_PROPRIEDADE_INICIAL(TLayoutArquivo, LayoutArquivo, laCNAB400)
    BL_PROPRIEDADE_INICIAL(TTipoMovimento, TipoMovimento, tmRetorno)

    TblTituloList& Titulos() { return fTitulos; }
    const TblTituloList& Titulos() const { return fTitulos; }

    // Writes the remittance file NomeArquivo (replacing it) with the lines that the bank class
    // of the first title builds, found by name and called by its published GerarRemessa. The
    // file is written whole or not at all. Returns the bank's result; False writes nothing.
    bool GerarRemessa();

    // Replaces Titulos by the titles of the return file NomeArquivo, read by the published
    // LerRetorno of the bank class that the file's header names; the layout follows the length
    // of the first line. False for a file of fewer than three lines, and when the bank's reader
    // returns False.
    bool LerRetorno();

    // A plain-text report of the collection and its titles, built anew on every call; dates in
    // the module's short date format, amounts as "#,##0.00" with the Brazilian separators. The
    // instructions of a title are one entry whose lines are joined by "\n".
    QStringList Relatorio() const { return GerarRelatorio(); }
    QStringList GerarRelatorio() const;

private:
    TblTituloList fTitulos;
};

}  // namespace boleto
