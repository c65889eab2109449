/*
 * Copies titles and their parts, hands out the memory that titles live in, and keeps the list that
 * owns them. TblTituloList::Add makes a title, whose block comes from a pool shared by the
 * threads, and fills it with TblTitulo::Assign, which goes down through the parties, accounts and
 * banks by their own Assign and so through their setters. The pool is made at the first request
 * and outlives its owner while a title still lives in it. Bank names and check digits are not
 * computed here: the method is looked up by bank code and called.
 */
#include "boleto/cobranca.h"

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "boleto/codigo_barra.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/larguras.h"
#include "boleto/rotinas.h"
#include "boleto/titulo_arquivo.h"
#include "pix/pix_util.h"

namespace boleto {

namespace {

const QString kBoletosIndisponiveis =
    QStringLiteral("Os boletos para o banco %s não estão disponíveis");

// The operations of a title name 237 in their messages for an account of bank 229.
QString CodigoMensagemTitulo(const QString& codigoConta, const QString& codigoClasse) {
    return codigoConta == QLatin1String("229") ? QStringLiteral("237") : codigoClasse;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void TblEndereco::Assign(const TblEndereco& AEndereco) {
    SetRua(AEndereco.Rua());
    SetNumero(AEndereco.Numero());
    SetComplemento(AEndereco.Complemento());
    SetBairro(AEndereco.Bairro());
    SetCidade(AEndereco.Cidade());
    SetEstado(AEndereco.Estado());
    // A stored CEP has at most 8 characters, so the setter takes its first branch and this copy
    // cannot raise ECampoLongo.
    SetCEP(AEndereco.CEP());
    SetEMail(AEndereco.EMail());
}

void TblEndereco::SetCEP(const QString& AValor) {
    if (AValor.size() <= 8) {
        fCEP = AValor;
        return;
    }
    // Typed with its hyphen ("13010-050"): its digits, when they fit.
    const QString digitos = pix::SoNumeros(AValor);
    if (digitos.size() > 8) throw ECampoLongo(Trim(AValor), 8, nullptr, QStringLiteral("CEP"));
    // Equal digit counts mean that the cut loses no digit: "1301-050 x" has 7 digits, all in its
    // first eight characters, and is kept as "1301-050". "13010-050" has 8 but only 7 before the
    // cut, so its digits are kept instead.
    fCEP = digitos.size() == pix::SoNumeros(AValor.left(8)).size() ? AValor.left(8) : digitos;
}

// ---------------------------------------------------------------------------------------------

void TblBanco::SetCodigo(const QString& AValor) {
    if (CorteSignificativo(AValor, 3, false))
        throw ECampoLongo(Trim(AValor), 3, nullptr, QStringLiteral("Codigo"));
    const QString codigo = FormatarCampo(AValor, 3, false, QLatin1Char('0'));
    // An empty value and "0" both reach this line as "000"; they are stored as empty, the one
    // state that Digito tests for an account without a bank.
    fCodigo = codigo == QLatin1String("000") ? QString() : codigo;
}

QString TblBanco::Digito() const {
    if (fCodigo.isEmpty()) return QString();
    return Modulo11(fCodigo, 9, false);
}

QString TblBanco::Nome() const {
    const QString codigo = CodigoBancoClasse(fCodigo);
    // The class code serves both the lookup and the messages, so an error names the code that
    // CodigoBancoClasse gave, which may differ from fCodigo.
    TMetodoBanco m = LocalizarMetodoBanco(
        codigo, QStringLiteral("GetNomeBanco"), QStringLiteral("O banco %s não está disponível"),
        QStringLiteral("O nome do banco %s não está disponível"), codigo);
    return m.Chamar<TSigNomeBanco>();
}

// ---------------------------------------------------------------------------------------------

void TblContaBancaria::Assign(const TblContaBancaria& AContaBancaria) {
    fBanco.Assign(AContaBancaria.Banco());
    SetCodigoAgencia(AContaBancaria.CodigoAgencia());
    SetDigitoAgencia(AContaBancaria.DigitoAgencia());
    SetNumeroConta(AContaBancaria.NumeroConta());
    SetDigitoConta(AContaBancaria.DigitoConta());
    SetPostoAgencia(AContaBancaria.PostoAgencia());
    // Two accounts without the rarer data would copy empty over empty.
    if (!AContaBancaria.fExtras.Existe() && !fExtras.Existe()) return;
    // From here on empty values are written too: when only this account has the rarer data, its
    // old client and contract must not survive the copy. The properties that Assign leaves out
    // keep this account's own values.
    SetNomeCliente(AContaBancaria.NomeCliente());
    SetTipoConta(AContaBancaria.TipoConta());
    SetUsoBanco(AContaBancaria.UsoBanco());
    SetTipoContrato(AContaBancaria.TipoContrato());
    SetNumeroContrato(AContaBancaria.NumeroContrato());
    SetDigitoContrato(AContaBancaria.DigitoContrato());
}

// ---------------------------------------------------------------------------------------------

void TblPessoa::Assign(const TblPessoa& APessoa) {
    SetTipoInscricao(APessoa.TipoInscricao());
    SetNumeroCPFCGC(APessoa.NumeroCPFCGC());
    SetNome(APessoa.Nome());
    // Parts made on first use are copied when either side has one: empty over empty is no copy.
    if (APessoa.fExtras.Existe() || fExtras.Existe()) {
        SetEnderecoCedente(APessoa.EnderecoCedente());
        SetRazaoSocial(APessoa.RazaoSocial());
    }
    // Passes the part itself: the non-const Endereco() would make an address in this party even
    // when neither side has one.
    fEndereco.Assign(APessoa.fEndereco);
    fContaBancaria.Assign(APessoa.ContaBancaria());
}

// Not virtual: called through a TblPessoa reference, Assign copies the party alone, without the
// codes below.
void TblCedente::Assign(const TblCedente& ACedente) {
    TblPessoa::Assign(ACedente);
    SetCodigoConvenio(ACedente.CodigoConvenio());
    if (ACedente.fExtrasCedente.Existe() || fExtrasCedente.Existe())
        SetLinhaDigitavelRecibPagador(ACedente.LinhaDigitavelRecibPagador());
    SetCodigoCedente(ACedente.CodigoCedente());
    SetDigitoCodigoCedente(ACedente.DigitoCodigoCedente());
    SetCedente7posicoes(ACedente.Cedente7posicoes());
}

// ---------------------------------------------------------------------------------------------

TblTitulo::TblTitulo(QObject* AOwner) : QObject(AOwner) {
    // Only a starting text: Assign overwrites it with the source's, even an empty one.
    SetLocalPagamento(QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"));
}

TblTitulo::~TblTitulo() = default;

namespace {

// Blocks of the size of a title, handed out from slabs and kept on a free list once freed: the
// general allocator searches its lists for every block of this size, which made up half the
// time of reading a return. Memory freed here is kept for the next titles. The slabs are large
// and asked to be backed by huge pages where the system offers them: a return of a hundred
// thousand titles maps a hundred megabytes at once, and a fault per small page cost more than
// the reading itself.
class TPoolTitulos {
public:
    // Takes a freed block first, then the next unused one of the current slab, and maps a new slab
    // only when both run out. The block is raw memory; the new expression constructs the title in
    // it.
    void* Alocar() {
        std::lock_guard trava(fTrava);
        ++fVivos;
        if (fLivre) {
            TLivre* bloco = fLivre;
            fLivre = bloco->Proximo;
            return bloco;
        }
        if (fProximo == fFim) {
            try {
                NovaPlaca();
            } catch (...) {
                // No block was handed out: left counted, it would keep fVivos above zero for good
                // and the pool would never be deleted.
                --fVivos;
                throw;
            }
        }
        void* bloco = fProximo;
        fProximo += kTamanho;
        return bloco;
    }

    // True when the pool is to be deleted: closed and its last title freed.
    bool Liberar(void* ABloco) noexcept {
        std::lock_guard trava(fTrava);
        // The title is already destroyed, so the link to the next free block is written over its
        // first bytes and the list needs no memory of its own.
        fLivre = ::new (ABloco) TLivre{fLivre};
        // The count falls on every call, closed or not. With the pool closed and two titles alive,
        // the first freeing returns false and the second true.
        return --fVivos == 0 && fFechado;
    }

    // The library is being unloaded: the slabs go once no title lives in them.
    bool Fechar() noexcept {
        // The count and the flag change under the same lock, so whichever comes later, the closing
        // or the last freeing, sees the pool closed and empty and reports it.
        std::lock_guard trava(fTrava);
        fFechado = true;
        return fVivos == 0;
    }

private:
    struct TLivre {
        TLivre* Proximo;
    };
    // munmap needs the length of the mapping, so every slab must have exactly kPlaca bytes.
    struct TDesmapear {
        void operator()(std::byte* APlaca) const noexcept { ::munmap(APlaca, kPlaca); }
    };
    // Rounded up to the strictest standard alignment, so that blocks laid end to end all start
    // aligned: with an alignment of 16, a title of 1000 bytes would take 1008.
    static constexpr std::size_t kTamanho = (sizeof(TblTitulo) + alignof(std::max_align_t) - 1) /
                                            alignof(std::max_align_t) * alignof(std::max_align_t);
    static constexpr std::size_t kPlaca = std::size_t(8) << 20;

    void NovaPlaca() {
        void* placa =
            ::mmap(nullptr, kPlaca, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED, which is not null.
        if (placa == MAP_FAILED) throw std::bad_alloc();
        ::madvise(placa, kPlaca, MADV_HUGEPAGE);  // a hint: without huge pages it still works
        fPlacas.emplace_back(static_cast<std::byte*>(placa));
        fProximo = fPlacas.back().get();
        // The end is cut to whole blocks, as Alocar tests for it with == and fProximo must land on
        // it exactly. Blocks of 1008 bytes would fit 8322 times in the 8388608 of a slab, leaving
        // 32 bytes unused.
        fFim = fProximo + kPlaca / kTamanho * kTamanho;
    }

    // Guards every member below.
    std::mutex fTrava;
    std::size_t fVivos = 0;
    bool fFechado = false;
    TLivre* fLivre = nullptr;
    // Both null at first, hence equal: the first allocation finds no room and maps a slab.
    std::byte* fProximo = nullptr;
    std::byte* fFim = nullptr;
    std::vector<std::unique_ptr<std::byte, TDesmapear>> fPlacas;
};

// Titles may outlive static objects: the pool is deleted by the last of its owner (at unload or
// the end of the process) and its titles, whichever goes last.
std::atomic<TPoolTitulos*> gPool{nullptr};
std::mutex gTravaPool;

// The usual path takes no lock: the acquire load pairs with the release store, so a thread that
// sees the pointer also sees the pool fully constructed.
TPoolTitulos& Pool() {
    TPoolTitulos* pool = gPool.load(std::memory_order_acquire);
    if (pool) return *pool;
    const std::lock_guard trava(gTravaPool);
    // Looked at again under the lock, since another thread may have made the pool while this one
    // waited.
    pool = gPool.load(std::memory_order_relaxed);
    if (!pool) gPool.store(pool = new TPoolTitulos, std::memory_order_release);
    return *pool;
}

void Apagar(TPoolTitulos* APool) {
    // Cleared before the delete, so that a later Pool() makes a new pool instead of returning the
    // deleted one.
    gPool.store(nullptr, std::memory_order_release);
    delete APool;
}

struct TDonoPool {
    ~TDonoPool() {
        // With titles still alive Fechar only marks the pool, and the delete of the last title
        // removes it.
        if (TPoolTitulos* pool = gPool.load(std::memory_order_acquire); pool && pool->Fechar())
            Apagar(pool);
    }
} gDonoPool;

}  // namespace

void* TblTitulo::operator new(std::size_t ATamanho) {
    // A class derived from the title has blocks of another size.
    return ATamanho == sizeof(TblTitulo) ? Pool().Alocar() : ::operator new(ATamanho);
}

// The destructor is virtual, so ATamanho is the size of the object's real class even through a
// TblTitulo pointer, and each block returns to the allocator it came from.
void TblTitulo::operator delete(void* ATitulo, std::size_t ATamanho) noexcept {
    if (!ATitulo) return;
    if (ATamanho == sizeof(TblTitulo)) {
        // A pool is not deleted while one of its blocks is in use, so this is the pool that handed
        // out ATitulo.
        TPoolTitulos& pool = Pool();
        // Deleted only after Liberar has returned and released the lock, which is a member of the
        // pool itself.
        if (pool.Liberar(ATitulo)) Apagar(&pool);
    } else
        ::operator delete(ATitulo);
}

void TblTitulo::Assign(const TblTitulo& ATitulo) {
    SetTipoOcorrencia(ATitulo.TipoOcorrencia());
    SetMotivoRejeicaoComando(ATitulo.MotivoRejeicaoComando());
    fCedente.Assign(ATitulo.Cedente());
    fSacado.Assign(ATitulo.Sacado());
    // As with a party's address, the part is passed so that a title without a guarantor does not
    // get one made.
    fSacadoAvalista.Assign(ATitulo.fSacadoAvalista);
    SetLocalPagamento(ATitulo.LocalPagamento());
    SetSeuNumero(ATitulo.SeuNumero());
    SetNossoNumero(ATitulo.NossoNumero());
    SetCarteira(ATitulo.Carteira());
    SetAceiteDocumento(ATitulo.AceiteDocumento());
    SetImprimeComprovanteEntrega(ATitulo.ImprimeComprovanteEntrega());
    SetImprimeFichaRegistro(ATitulo.ImprimeFichaRegistro());
    SetEspecieDocumento(ATitulo.EspecieDocumento());
    SetDataVencimento(ATitulo.DataVencimento());
    SetDataCredito(ATitulo.DataCredito());
    SetValorDocumento(ATitulo.ValorDocumento());
    SetValorDespesaCobranca(ATitulo.ValorDespesaCobranca());
    SetValorAbatimento(ATitulo.ValorAbatimento());
    SetValorDesconto(ATitulo.ValorDesconto());
    SetValorMoraJuros(ATitulo.ValorMoraJuros());
    SetValorIOF(ATitulo.ValorIOF());
    SetValorOutrasDespesas(ATitulo.ValorOutrasDespesas());
    SetValorOutrosCreditos(ATitulo.ValorOutrosCreditos());
    SetInstrucoes(ATitulo.Instrucoes());
    SetEmissaoBoleto(ATitulo.EmissaoBoleto());
    SetTipoIdentificadorBoleto(ATitulo.TipoIdentificadorBoleto());
    SetCobrancaRegistrada(ATitulo.CobrancaRegistrada());
    SetGeraObsevacaoPadraoVariaveis(ATitulo.GeraObsevacaoPadraoVariaveis());
    SetParcela(ATitulo.Parcela());
    // The rarer data (not DataJuliana or ChaveASBACE), when either title has it.
    if (!ATitulo.fExtras.Existe() && !fExtras.Existe()) return;
    SetOcorrenciaOriginal(ATitulo.OcorrenciaOriginal());
    SetNumeroDocumento(ATitulo.NumeroDocumento());
    SetDataProcessamento(ATitulo.DataProcessamento());
    SetDataDocumento(ATitulo.DataDocumento());
    SetDataOcorrencia(ATitulo.DataOcorrencia());
    SetDataAbatimento(ATitulo.DataAbatimento());
    SetDataDesconto(ATitulo.DataDesconto());
    SetDataMoraJuros(ATitulo.DataMoraJuros());
    SetDataProtesto(ATitulo.DataProtesto());
    SetDataBaixa(ATitulo.DataBaixa());
    SetDescontoAbatimento(ATitulo.DescontoAbatimento());
    SetValorCobrado(ATitulo.ValorCobrado());
}

QString TblTitulo::CalcularDigitoNossoNumero() {
    const QString conta = fCedente.ContaBancaria().Banco().Codigo();
    const QString codigo = CodigoBancoClasse(conta);
    TMetodoBanco m = LocalizarMetodoBanco(
        codigo, QStringLiteral("CalcularDigitoNossoNumero"), kBoletosIndisponiveis,
        QStringLiteral("O cálculo do dígito do nosso número para o banco %s não está disponível"),
        CodigoMensagemTitulo(conta, codigo));
    try {
        // Named so that it lives until the bank's method has returned; a temporary would end
        // before the call.
        const TConferenciaCampos conferencia(*this);
        return m.Chamar<TSigDigitoNossoNumero>(*this);
    } catch (const ECampoLongo& e) {
        // Has to raise: no value is returned after it.
        FalhaCampoLongo(*this, e);
    }
}

// ---------------------------------------------------------------------------------------------

int TblTituloList::Add(const TblTitulo& ATitulo) {
    auto copia = std::make_unique<TblTitulo>();
    copia->Assign(ATitulo);
    // Stored only once filled: if Assign raises, the copy is freed and the list stays as it was.
    fItens.push_back(std::move(copia));
    return Count() - 1;
}

// Limite is itself allowed. With 3 titles Insert passes 3, which appends, and the others pass 2;
// in an empty list they pass -1, which refuses every index.
void TblTituloList::VerificarIndice(int Index, int Limite) const {
    if (Index < 0 || Index > Limite)
        throw EListError(
            Formatar(QStringLiteral("List index out of bounds (%d)"), QString::number(Index)));
}

void TblTituloList::Insert(int Index, std::unique_ptr<TblTitulo> ATitulo) {
    VerificarIndice(Index, Count());
    if (!ATitulo) throw EListError(QStringLiteral("Invalid null item"));
    // A QObject parent deletes its children, so a title that kept one would be freed both by it
    // and by this list.
    ATitulo->setParent(nullptr);
    fItens.insert(fItens.begin() + Index, std::move(ATitulo));
}

TblTitulo& TblTituloList::Items(int Index) const {
    VerificarIndice(Index, Count() - 1);
    return *fItens[std::size_t(Index)];
}

void TblTituloList::SetItem(int Index, std::unique_ptr<TblTitulo> ATitulo) {
    VerificarIndice(Index, Count() - 1);
    if (!ATitulo) throw EListError(QStringLiteral("Invalid null item"));
    ATitulo->setParent(nullptr);
    fItens[std::size_t(Index)] = std::move(ATitulo);
}

// Compares addresses, not contents: a title given to Add is not found, as the list holds its copy.
int TblTituloList::IndexOf(const TblTitulo* ATitulo) const {
    for (std::size_t i = 0; i < fItens.size(); ++i)
        if (fItens[i].get() == ATitulo) return int(i);
    return -1;
}

int TblTituloList::Remove(const TblTitulo* ATitulo) {
    const int indice = IndexOf(ATitulo);
    // The erase frees the title, so ATitulo must not be used after a result other than -1.
    if (indice >= 0) fItens.erase(fItens.begin() + indice);
    return indice;
}

void TblTituloList::Devolver(std::vector<std::unique_ptr<TblTitulo>>&& AItens) {
    AItens.clear();
    // Storage is taken only by a list that is still empty and has less room; one refilled in the
    // meantime keeps its titles.
    if (fItens.empty() && fItens.capacity() < AItens.capacity()) fItens = std::move(AItens);
}

int TblTituloList::FindInstanceOf(const QMetaObject* AClass, bool AExact, int AStartAt) const {
    if (AStartAt < 0) AStartAt = 0;
    for (int i = AStartAt; i < Count(); ++i) {
        // Needs no null test: Insert and SetItem refuse null, and Add stores a title it has just
        // made.
        const QMetaObject* meta = fItens[std::size_t(i)]->metaObject();
        if (AExact ? meta == AClass : meta->inherits(AClass)) return i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------

TblCobranca::TblCobranca(QObject* AOwner) : QObject(AOwner) {}

TblCobranca::~TblCobranca() = default;

}  // namespace boleto
