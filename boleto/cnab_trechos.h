#pragma once
// The bank files' work in parallel, kept apart from their layouts: a large remittance written
// and a large return read stretch by stretch on the helpers (platform/core/ajudantes.h), and
// what each thread keeps while it reads. A layout hands over a function for one title and
// never sees a thread.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

#include "boleto/cobranca.h"
#include "platform/core/ajudantes.h"

namespace boleto::cnab {

// ------------------------------------------------------------------------------------------
// Writing

// Writes the records of AQuantidade titles into ALista from AInicio on, ALinhasPorTitulo each:
// AEscrever(i, destino) puts title i's records at destino[0] to destino[ALinhasPorTitulo - 1].
// A large remittance is written on the helpers, a stretch of titles each, every record in the
// place a writing in order gives it; AEscrever reads only its own title and constant data.
// When a title fails, the list is left with the records of the titles before it, and that
// title's error is raised.
void EscreverDetalhes(QStringList& ALista, int AInicio, int AQuantidade, int ALinhasPorTitulo,
                      const std::function<void(int, QString*)>& AEscrever);

// ------------------------------------------------------------------------------------------
// Reading

// While one lives, the dates that TLinha reads on this thread are made once per distinct day,
// and a field that repeats the last text read at its positions shares that text. Each return
// reader holds one for the time it reads.
struct TCacheDatas;

class TDatasRetorno {
public:
    TDatasRetorno();
    ~TDatasRetorno();
    TDatasRetorno(const TDatasRetorno&) = delete;
    TDatasRetorno& operator=(const TDatasRetorno&) = delete;

private:
    TCacheDatas* fCache = nullptr;  // set in the outermost one of the thread
};

// Reads the k-th detail of a return into a new title.
using TLeitorDetalhe = std::function<void(int, TblTitulo&)>;

// Appends to ATitulos a title for each of the AQuantidade details of a return, in their order.
// A large return is read on several threads, each taking a stretch of the details with a
// TDatasRetorno and a reader of its own, made there by AFazerLeitor: a reader holds its own
// copies of what it gives every title (one text in all titles would have its count of copies
// kept at one spot of memory, which the cores would take from one another at every title), and
// reads only its lines. The titles are made on the calling thread, which they then belong to.
// The list ends as a reading in order leaves it: when a detail fails, it holds the titles of
// the details before it, and that detail's error is raised.
void LerDetalhes(TblTituloList& ATitulos, int AQuantidade,
                 const std::function<TLeitorDetalhe()>& AFazerLeitor);

// While a TDatasRetorno lives on this thread: the text of the field at AInicio-AFim, shared with
// the last field read at those positions when it is the same; a copy of ATexto otherwise.
QString CampoRecente(QStringView ATexto, int AInicio, int AFim);

// Midnight of the day, made once per distinct day while a TDatasRetorno lives on this thread.
QDateTime Meianoite(const QDate& AData);

// Per thread, the value AFazer made for the last (AChave1, AChave2) asked of ACache: a
// remittance repeats one account on every title. ACache is one of a few slots (0 to 7).
QString UltimoValor(int ACache, const QString& AChave1, const QString& AChave2,
                    const std::function<QString()>& AFazer);

}  // namespace boleto::cnab
