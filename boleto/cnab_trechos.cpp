#include "boleto/cnab_trechos.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace boleto::cnab {

using orvex::EmPartes;
using orvex::QuantosAjudantes;
using orvex::TEquipe;

namespace {

// Titles a helper writes at a time.
constexpr int kTitulosPorParte = 1024;

}  // namespace

void EscreverDetalhes(QStringList& ALista, int AInicio, int AQuantidade, int ALinhasPorTitulo,
                      const std::function<void(int, QString*)>& AEscrever) {
    ALista.resize(AInicio + qsizetype(AQuantidade) * ALinhasPorTitulo);
    QString* const destino = ALista.data() + AInicio;
    // After a failed title, no title past it is started.
    std::atomic<int> falhou{std::numeric_limits<int>::max()};
    std::mutex trava;
    std::exception_ptr erro;
    EmPartes(AQuantidade, kTitulosPorParte, [&](int de, int ate) {
        for (int i = de; i < ate && i < falhou.load(); ++i) {
            try {
                AEscrever(i, destino + qsizetype(i) * ALinhasPorTitulo);
            } catch (...) {
                const std::lock_guard t(trava);
                if (i < falhou.load()) {
                    falhou = i;
                    erro = std::current_exception();
                }
                return;
            }
        }
    });
    if (erro) {
        ALista.resize(AInicio + qsizetype(falhou.load()) * ALinhasPorTitulo);
        std::rethrow_exception(erro);
    }
}

// A field as last read at its positions.
struct TCampoRecente {
    int Inicio = 0;
    int Fim = 0;
    QString Valor;
};

// While a return is read: its dates, one per distinct day (making a local date-time asks the
// time zone every time, and a file holds few distinct days), and the last text read at each
// field's positions, which the next lines mostly repeat (the beneficiary's agency, account and
// registration, the portfolio, blank fields): they share one text instead of a copy each.
// The outermost TDatasRetorno of a thread owns them; the thread keeps only a plain pointer, so
// a library that read a return on a thread can still be unloaded while the thread lives.
struct TCacheDatas {
    QHash<qint64, QDateTime> Dias;
    std::array<TCampoRecente, 64> Campos;
};

namespace {

thread_local TCacheDatas* tCacheDatas = nullptr;

// The last value made for a pair of keys.
struct TUltimo {
    QString Chave1, Chave2, Valor;
};
using TUltimos = std::array<TUltimo, 8>;

}  // namespace

QString CampoRecente(QStringView ATexto, int AInicio, int AFim) {
    if (!tCacheDatas) return ATexto.toString();
    TCampoRecente& recente = tCacheDatas->Campos[std::size_t(AInicio * 7 + AFim) % 64];
    if (recente.Inicio != AInicio || recente.Fim != AFim || recente.Valor != ATexto)
        recente = {AInicio, AFim, ATexto.toString()};
    return recente.Valor;
}

QDateTime Meianoite(const QDate& data) {
    if (!tCacheDatas) return QDateTime(data, QTime(0, 0));
    auto it = tCacheDatas->Dias.constFind(data.toJulianDay());
    if (it == tCacheDatas->Dias.constEnd())
        it = tCacheDatas->Dias.insert(data.toJulianDay(), QDateTime(data, QTime(0, 0)));
    return *it;
}

TDatasRetorno::TDatasRetorno() {
    if (!tCacheDatas) fCache = tCacheDatas = new TCacheDatas;
}

TDatasRetorno::~TDatasRetorno() {
    if (fCache) {
        delete fCache;
        tCacheDatas = nullptr;
    }
}

QString UltimoValor(int ACache, const QString& AChave1, const QString& AChave2,
                    const std::function<QString()>& AFazer) {
    TUltimos& ultimos = orvex::PorThread<TUltimos>();
    TUltimo& u = ultimos[std::size_t(ACache) % ultimos.size()];
    if (!u.Valor.isNull() && u.Chave1 == AChave1 && u.Chave2 == AChave2) return u.Valor;
    QString novo = AFazer();
    u = {AChave1, AChave2, novo};
    return novo;
}

namespace {

// Titles are made here and filled by the helpers a stretch at a time: the helpers start on the
// first stretch while the next ones are made. Fewer details than two stretches are read on this
// thread alone.
constexpr int kDetalhesPorParte = 1024;

// A stretch of the details: its titles and how many of them were filled before its first
// error, if any.
struct TParteLeitura {
    int Inicio = 0;
    std::vector<std::unique_ptr<TblTitulo>> Titulos;
    std::size_t Lidos = 0;
    std::exception_ptr Erro;
};

// The stretches as they are made and the helpers that fill them in their order.
class TLeituraParalela : private TEquipe {
public:
    TLeituraParalela(int AQuantidade, const std::function<TLeitorDetalhe()>& AFazerLeitor)
        : fFazerLeitor(AFazerLeitor) {
        const int partes = (AQuantidade + kDetalhesPorParte - 1) / kDetalhesPorParte;
        fPartes.resize(std::size_t(partes));
        for (int p = 0; p < partes; ++p) {
            fPartes[std::size_t(p)].Inicio = p * kDetalhesPorParte;
            const int fim = std::min(AQuantidade, (p + 1) * kDetalhesPorParte);
            fPartes[std::size_t(p)].Titulos.resize(
                std::size_t(fim - fPartes[std::size_t(p)].Inicio));
        }
    }
    TLeituraParalela(const TLeituraParalela&) = delete;
    TLeituraParalela& operator=(const TLeituraParalela&) = delete;
    ~TLeituraParalela() { Parar(); }

    // Makes the titles stretch by stretch, each handed to the helpers as soon as it is made,
    // and waits for them; the stretches after a failed one are neither made nor read.
    std::vector<TParteLeitura>& Ler() {
        Iniciar(std::min(int(fPartes.size()), QuantosAjudantes() - 1), [this] { Ajudar(); });
        for (std::size_t p = 0; p < fPartes.size() && int(p) <= fErroEm.load(); ++p) {
            for (auto& t : fPartes[p].Titulos) t = std::make_unique<TblTitulo>();
            {
                const std::lock_guard trava(fTrava);
                fProntas = int(p) + 1;
            }
            fSinal.notify_one();
        }
        Parar();
        return fPartes;
    }

private:
    void Ajudar() {
        const TDatasRetorno datas;
        TLeitorDetalhe ler;
        for (;;) {
            int p = 0;
            {
                std::unique_lock trava(fTrava);
                fSinal.wait(trava, [this] { return fProxima < fProntas || fFim; });
                if (fProxima >= fProntas) return;
                p = fProxima++;
            }
            if (p > fErroEm.load()) continue;
            TParteLeitura& parte = fPartes[std::size_t(p)];
            try {
                if (!ler) ler = fFazerLeitor();
                for (; parte.Lidos < parte.Titulos.size(); ++parte.Lidos)
                    ler(parte.Inicio + int(parte.Lidos), *parte.Titulos[parte.Lidos]);
            } catch (...) {
                parte.Erro = std::current_exception();
                int antes = fErroEm.load();
                while (p < antes && !fErroEm.compare_exchange_weak(antes, p)) {
                }
            }
        }
    }

    const std::function<TLeitorDetalhe()>& fFazerLeitor;
    std::vector<TParteLeitura> fPartes;
    int fProntas = 0;
    int fProxima = 0;
    std::atomic<int> fErroEm{std::numeric_limits<int>::max()};
};

}  // namespace

void LerDetalhes(TblTituloList& ATitulos, int AQuantidade,
                 const std::function<TLeitorDetalhe()>& AFazerLeitor) {
    if (AQuantidade < 2 * kDetalhesPorParte) {
        const TLeitorDetalhe ler = AFazerLeitor();
        for (int k = 0; k < AQuantidade; ++k) {
            auto titulo = std::make_unique<TblTitulo>();
            ler(k, *titulo);
            ATitulos.Insert(ATitulos.Count(), std::move(titulo));
        }
        return;
    }
    TLeituraParalela leitura(AQuantidade, AFazerLeitor);
    for (TParteLeitura& parte : leitura.Ler()) {
        for (std::size_t k = 0; k < parte.Lidos; ++k)
            ATitulos.Insert(ATitulos.Count(), std::move(parte.Titulos[k]));
        if (parte.Erro) std::rethrow_exception(parte.Erro);
    }
}

}  // namespace boleto::cnab
