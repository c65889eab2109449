#include "boleto/arquivo_texto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "boleto/erros.h"
#include "platform/core/ajudantes.h"
#include "platform/core/arquivo.h"
#include "platform/core/cp1252.h"

namespace boleto::arquivo {

using orvex::AlargarCp1252;
using orvex::QuantosAjudantes;
using orvex::TEquipe;

namespace {

[[noreturn]] void FalhaCriar(const QString& caminho, int erro) {
    throw Exception(
        Formatar(QStringLiteral("Não foi possível gravar o arquivo \"%s\": %s"),
                 {QDir::toNativeSeparators(caminho), orvex::DescricaoErroGravacao(erro)}));
}

}  // namespace

namespace {

// The OR of every UTF-16 unit of the text: above 0x7F when some character is not ASCII.
char16_t Uniao(const char16_t* u, qsizetype n) {
    qsizetype i = 0;
    char16_t todos = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8)
        acc = _mm_or_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i)));
    alignas(16) char16_t partes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(partes), acc);
    for (const char16_t p : partes) todos |= p;
#endif
    for (; i < n; ++i) todos |= u[i];
    return todos;
}

// The low byte of each unit: the text of an ASCII line as bytes.
void Estreitar(const char16_t* u, qsizetype n, char* p) {
    qsizetype i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i) p[i] = char(u[i]);
}

const char16_t* Unidades(const QString& ALinha) {
    return reinterpret_cast<const char16_t*>(ALinha.utf16());
}

// Refuses the first line from ADesde on that holds a character outside ASCII.
void ExigirAscii(const QStringList& ALinhas, qsizetype ADesde = 0) {
    for (qsizetype n = ADesde; n < ALinhas.size(); ++n) {
        const QString& linha = ALinhas[n];
        if (Uniao(Unidades(linha), linha.size()) <= 0x7F) continue;
        for (const QChar ch : linha)
            if (ch.unicode() > 0x7F)
                throw Exception(Formatar(
                    QStringLiteral("Caractere '%s' fora do padrão ASCII na linha %d do arquivo "
                                   "remessa"),
                    {QString(ch), QString::number(n + 1)}));
    }
}

}  // namespace

QByteArray CodificarRemessa(const QStringList& ALinhas) {
    ExigirAscii(ALinhas);
    qsizetype total = 0;
    for (const QString& linha : ALinhas) total += linha.size() + 2;
    QByteArray out(total, Qt::Uninitialized);
    char* p = out.data();
    for (const QString& linha : ALinhas) {
        Estreitar(Unidades(linha), linha.size(), p);
        p += linha.size();
        *p++ = '\r';
        *p++ = '\n';
    }
    return out;
}

void GravarRemessa(const QString& ACaminho, const QStringList& ALinhas) {
    // A character outside ASCII is reported before any failure of the disk, as when the whole
    // text was encoded first: the lines not yet checked are checked before a disk error.
    const auto falhaDisco = [&](qsizetype AConferidas, int AErro) {
        ExigirAscii(ALinhas, AConferidas);
        FalhaCriar(ACaminho, AErro);
    };
    orvex::TGravacaoArquivo gravacao(ACaminho);
    if (gravacao.Erro() != 0) falhaDisco(0, gravacao.Erro());
    // The bytes go out through one small buffer that stays in the cache, never as a copy of
    // the whole file.
    constexpr qsizetype kBloco = 64 * 1024;
    const auto bloco = std::make_unique<char[]>(kBloco);
    qsizetype usados = 0;
    qsizetype n = 0;
    const auto esvaziar = [&] {
        if (gravacao.Escreve(bloco.get(), usados) != 0) falhaDisco(n, gravacao.Erro());
        usados = 0;
    };
    for (; n < ALinhas.size(); ++n) {
        const QString& linha = ALinhas[n];
        const char16_t* u = Unidades(linha);
        // Checked as it is narrowed; a refused line leaves nothing behind (the writer removes
        // its temporary file).
        if (Uniao(u, linha.size()) > 0x7F) ExigirAscii(ALinhas, n);
        qsizetype resta = linha.size();
        while (resta + 2 > kBloco - usados) {
            // A line longer than the buffer goes in pieces.
            const qsizetype parte = std::min(resta, kBloco - usados);
            Estreitar(u, parte, bloco.get() + usados);
            usados += parte;
            u += parte;
            resta -= parte;
            esvaziar();
        }
        Estreitar(u, resta, bloco.get() + usados);
        usados += resta;
        bloco[usados++] = '\r';
        bloco[usados++] = '\n';
    }
    esvaziar();
    if (gravacao.Conclui() != 0) FalhaCriar(ACaminho, gravacao.Erro());
}

QString DecodificarRetorno(const QByteArray& ABytes, const QString& ANomeArquivo) {
    struct Marca {
        const char* bytes;
        qsizetype tamanho;
        QStringConverter::Encoding codificacao;
        const char* nome;
    };
    static const Marca kMarcas[] = {{"\xEF\xBB\xBF", 3, QStringConverter::Utf8, "UTF-8"},
                                    {"\xFF\xFE", 2, QStringConverter::Utf16LE, "UTF-16"},
                                    {"\xFE\xFF", 2, QStringConverter::Utf16BE, "UTF-16"}};
    for (const Marca& m : kMarcas) {
        if (!ABytes.startsWith(QByteArrayView(m.bytes, m.tamanho))) continue;
        const QByteArrayView corpo = QByteArrayView(ABytes).sliced(m.tamanho);
        QStringDecoder decodificador(m.codificacao, QStringConverter::Flag::Stateless);
        QString texto = decodificador.decode(corpo);
        // A UTF-16 text of an odd number of bytes lost its last byte.
        const bool impar = m.codificacao != QStringConverter::Utf8 && corpo.size() % 2 != 0;
        if (decodificador.hasError() || impar)
            throw Exception(Formatar(QStringLiteral("O arquivo %s não é um texto %s válido"),
                                     {ANomeArquivo, QString::fromLatin1(m.nome)}));
        return texto;
    }
    return orvex::DeCp1252(ABytes);
}

QStringList DividirLinhas(const QString& ATexto) {
    QStringList linhas;
    const qsizetype n = ATexto.size();
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = ATexto[i].unicode();
        if (u != u'\r' && u != u'\n') continue;
        linhas.append(ATexto.mid(inicio, i - inicio));
        if (u == u'\r' && i + 1 < n && ATexto[i + 1] == QLatin1Char('\n')) ++i;
        inicio = i + 1;
    }
    if (inicio < n) linhas.append(ATexto.mid(inicio));
    return linhas;
}

namespace {

void FalhaLeitura(const orvex::TLeituraArquivo& ALeitura, const QString& ACaminho) {
    switch (ALeitura.Falha) {
        case orvex::TFalhaLeitura::Nenhuma:
            return;
        case orvex::TFalhaLeitura::Abrir:
            throw Exception(Formatar(
                QStringLiteral("Não foi possível abrir o arquivo \"%s\": %s"),
                {QDir::toNativeSeparators(ACaminho), orvex::DescricaoErro(ALeitura.Erro)}));
        case orvex::TFalhaLeitura::Ler:
            throw Exception(Formatar(
                QStringLiteral("Não foi possível ler o arquivo \"%s\": %s"),
                {QDir::toNativeSeparators(ACaminho), orvex::DescricaoErro(ALeitura.Erro)}));
        default:
            throw Exception(ALeitura.Mensagem);
    }
}

}  // namespace

QByteArray LerArquivo(const QString& ACaminho, qint64 ALimite) {
    orvex::TLeituraArquivo leitura = orvex::LeArquivoRegular(ACaminho, ALimite);
    FalhaLeitura(leitura, ACaminho);
    return std::move(leitura.Conteudo);
}

namespace {

bool TemMarca(QByteArrayView bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
           bytes.startsWith("\xFE\xFF");
}

// The lines of a return's bytes, given in pieces as they are read. Windows-1252 maps CR and LF
// to themselves and no other byte to them: the lines are cut from the bytes, each decoded on its
// own, without the text of the whole file. A text with a byte-order mark is kept whole and
// decoded at the end. Once a file shows itself large, the pieces are decoded on helper threads
// while the next ones are read; the lines keep the file's order.
class TDivisorLinhas : private TEquipe {
public:
    explicit TDivisorLinhas(const QString& ANomeArquivo) : fNomeArquivo(ANomeArquivo) {}
    TDivisorLinhas(const TDivisorLinhas&) = delete;
    TDivisorLinhas& operator=(const TDivisorLinhas&) = delete;
    ~TDivisorLinhas() { Parar(); }

    void Acrescentar(QByteArrayView ABloco) {
        if (fModo == TModo::Indefinido) {
            // The mark is told by the first three bytes.
            fInicio.append(ABloco);
            if (fInicio.size() < 3) return;
            Decidir();
            return;
        }
        if (fModo == TModo::Marca)
            fInicio.append(ABloco);
        else
            Dividir(ABloco);
    }

    QStringList Concluir() {
        if (fModo == TModo::Indefinido) Decidir();
        if (fModo == TModo::Marca) return DividirLinhas(DecodificarRetorno(fInicio, fNomeArquivo));
        if (!fResto.isEmpty()) Linha(orvex::DeCp1252(fResto));
        fResto.clear();
        Parar();
        if (fErro) std::rethrow_exception(fErro);
        qsizetype total = 0;
        for (const TPedaco& p : fPedacos) total += p.Linhas.size();
        QStringList linhas;
        linhas.reserve(total);
        for (TPedaco& p : fPedacos) {
            for (QString& l : p.Linhas) linhas.append(std::move(l));
            p.Linhas = {};
        }
        return linhas;
    }

private:
    enum class TModo { Indefinido, Marca, Cp1252 };

    struct TTrecho {
        qsizetype Inicio;
        qsizetype Tamanho;
    };

    // Lines in the file's order: those already made, or a piece's lines still to decode from
    // its bytes.
    struct TPedaco {
        QStringList Linhas;
        QByteArray Bytes;
        std::vector<TTrecho> Trechos;
    };

    // Pieces read before the helpers start: a small file is read on this thread alone.
    static constexpr int kPedacosSemAjuda = 4;

    void Decidir() {
        if (TemMarca(fInicio)) {
            fModo = TModo::Marca;
            return;
        }
        fModo = TModo::Cp1252;
        const QByteArray inicio = std::exchange(fInicio, {});
        Dividir(inicio);
    }

    void Linha(QString&& ALinha) {
        if (fPedacos.empty() || !fPedacos.back().Trechos.empty()) fPedacos.emplace_back();
        fPedacos.back().Linhas.append(std::move(ALinha));
    }

    void Dividir(QByteArrayView ABloco) {
        if (ABloco.isEmpty()) return;  // nothing, not even the end of a CR LF
        const char* const dados = ABloco.data();
        const qsizetype n = ABloco.size();
        qsizetype inicio = 0;
        // A CR that ended the last piece and the LF that begins this one are one break.
        if (fDepoisCR && n > 0 && dados[0] == '\n') inicio = 1;
        fDepoisCR = false;
        // The next CR and the next LF, each found once (memchr is vectorised).
        qsizetype cr = -1, lf = -1;
        const auto proximo = [&](qsizetype& pos, char c, qsizetype de) {
            if (pos >= de) return;
            const void* achado = std::memchr(dados + de, c, size_t(n - de));
            pos = achado ? static_cast<const char*>(achado) - dados : n;
        };
        std::vector<TTrecho> trechos;
        for (qsizetype i = inicio;; ++i) {
            proximo(cr, '\r', i);
            proximo(lf, '\n', i);
            i = std::min(cr, lf);
            if (i >= n) break;
            const char b = dados[i];
            if (!fResto.isEmpty()) {
                // Only the first line of a piece can have begun in the last one.
                fResto.append(dados + inicio, i - inicio);
                Linha(orvex::DeCp1252(fResto));
                fResto.clear();
            } else {
                trechos.push_back({inicio, i - inicio});
            }
            if (b == '\r') {
                if (i + 1 == n)
                    fDepoisCR = true;
                else if (dados[i + 1] == '\n')
                    ++i;
            }
            inicio = i + 1;
        }
        if (!trechos.empty()) {
            TPedaco& pedaco = fPedacos.emplace_back();
            pedaco.Trechos = std::move(trechos);
            if (++fPedacosLidos <= kPedacosSemAjuda) {
                Decodificar(pedaco, dados);
            } else {
                // The reader reuses its buffer: a helper decodes from a copy, made in a buffer
                // that an earlier piece gave back (new memory costs a page fault a page).
                pedaco.Bytes = Buffer();
                pedaco.Bytes.resize(n);
                std::memcpy(pedaco.Bytes.data(), dados, std::size_t(n));
                Entregar(pedaco);
            }
        }
        if (inicio < n) fResto.append(dados + inicio, n - inicio);
    }

    // The lines of a piece share blocks of text, each line a part of one ended by a null as any
    // text is: one allocation for some tens of lines rather than one each. The blocks stay well
    // under the size that the allocator maps on its own (each such map is paid for again in
    // page faults). A line kept after the others keeps its block; one changed gets a copy of
    // its own first, as any shared text.
    static void Decodificar(TPedaco& APedaco, const char* ADados) {
        constexpr qsizetype kUnidadesBloco = 16 * 1024;
        const std::vector<TTrecho>& trechos = APedaco.Trechos;
        APedaco.Linhas.reserve(qsizetype(trechos.size()));
        for (std::size_t de = 0; de < trechos.size();) {
            std::size_t ate = de;
            qsizetype total = 0;
            do total += trechos[ate++].Tamanho + 1;
            while (ate < trechos.size() && total + trechos[ate].Tamanho + 1 <= kUnidadesBloco);
            QString bloco(total, Qt::Uninitialized);
            char16_t* destino = reinterpret_cast<char16_t*>(bloco.data());
            QString::DataPointer& compartilhado = bloco.data_ptr();
            for (; de < ate; ++de) {
                const TTrecho& t = trechos[de];
                AlargarCp1252(ADados + t.Inicio, t.Tamanho, destino);
                destino[t.Tamanho] = u'\0';
                compartilhado.ref();
                APedaco.Linhas.append(
                    QString(QString::DataPointer(compartilhado.d_ptr(), destino, t.Tamanho)));
                destino += t.Tamanho + 1;
            }
        }
    }

    void Entregar(TPedaco& APedaco) {
        if (!Iniciada()) Iniciar(QuantosAjudantes() - 1, [this] { Ajudar(); });
        bool acordar = false;
        {
            const std::lock_guard trava(fTrava);
            fFila.push_back(&APedaco);
            // A helper is woken for every few pieces, not for each: waking one is a call into
            // the system, dearer than decoding a piece, and an awake helper takes whatever is
            // queued. The last pieces are taken when the reading ends.
            acordar = fFila.size() % 4 == 0;
        }
        if (acordar) fSinal.notify_one();
    }

    void Ajudar() {
        for (;;) {
            TPedaco* pedaco = nullptr;
            {
                std::unique_lock trava(fTrava);
                fSinal.wait(trava, [this] { return !fFila.empty() || fFim; });
                if (fFila.empty()) return;
                pedaco = fFila.front();
                fFila.pop_front();
            }
            QByteArray bytes = std::move(pedaco->Bytes);
            try {
                Decodificar(*pedaco, bytes.constData());
            } catch (...) {
                const std::lock_guard trava(fTrava);
                if (!fErro) fErro = std::current_exception();
            }
            const std::lock_guard trava(fTrava);
            fLivres.push_back(std::move(bytes));
        }
    }

    QByteArray Buffer() {
        const std::lock_guard trava(fTrava);
        if (fLivres.empty()) return QByteArray();
        QByteArray b = std::move(fLivres.back());
        fLivres.pop_back();
        return b;
    }

    const QString& fNomeArquivo;
    TModo fModo = TModo::Indefinido;
    QByteArray fInicio;
    QByteArray fResto;
    bool fDepoisCR = false;
    int fPedacosLidos = 0;
    std::deque<TPedaco> fPedacos;  // a deque: a piece stays where it is while helpers fill it

    std::deque<TPedaco*> fFila;
    std::vector<QByteArray> fLivres;
    std::exception_ptr fErro;
};

}  // namespace

QStringList LinhasRetorno(const QByteArray& ABytes, const QString& ANomeArquivo) {
    TDivisorLinhas divisor(ANomeArquivo);
    divisor.Acrescentar(ABytes);
    return divisor.Concluir();
}

QStringList LerLinhasRetorno(const QString& ACaminho, qint64 ALimite) {
    TDivisorLinhas divisor(ACaminho);
    const orvex::TLeituraArquivo leitura = orvex::LeArquivoRegularEmBlocos(
        ACaminho, ALimite, [&](QByteArrayView bloco) { divisor.Acrescentar(bloco); });
    FalhaLeitura(leitura, ACaminho);
    return divisor.Concluir();
}

void GravarArquivo(const QString& ACaminho, const QByteArray& AConteudo) {
    if (const int erro = orvex::GravaArquivoCompleto(ACaminho, AConteudo))
        FalhaCriar(ACaminho, erro);
}

}  // namespace boleto::arquivo
