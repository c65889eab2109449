#pragma once
// The money actions of the bordereau edit window: the "Títulos" tab (entries, lookups, adding,
// removing and marking titles) and the credit release button. Attached to a window once and
// owned by it alone; it reaches the window's public controls and the list window's datasets.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <optional>
#include <vector>

#include "platform/core/currency.h"

class QLineEdit;

#include "receivables/U_Bordero_Calculo.h"
#include "receivables/U_Bordero_Liberacao.h"
#include "receivables/U_Bordero_Titulos.h"

namespace orvex::db {
class TQuery;
}
namespace orvex::ui {
class TPopupMenu;
}

namespace orvex::receivables {

class TF_Bordero_Detalhe;

class TAcoesBordero : public QObject {
    Q_OBJECT
public:
    explicit TAcoesBordero(TF_Bordero_Detalhe* janela);

    // The release checks with their messages; false when the release may not go on (after
    // the silent abort the refusals end with, unless the last check).
    bool validacaoLiberacaoCredito();
    void B_LiberacaoClick();

    void b_adicionaClick();
    void b_excluiClick();
    // The titles grid's popup menu: "&Adiciona" while the button is enabled, "&Exclui".
    void Adiciona1Click();
    void Exclui1Click();
    void b_tituloClick();
    void b_remessaClick();
    void b_instrucaoClick();
    void edtInstrucaoExit();
    // 0 none, 1 all, 2 inverted, over the rows the grid shows.
    void MarcaTitulos(int valor);

    // Recomputes the bordereau's gross, fees, interest and net from its titles, on the side:
    // an invalid formula shows its message and changes nothing. A computation whose inputs are
    // those of the one before (a focus move that changed nothing) warns of nothing; a missing
    // index is warned once per date change, and whenever it comes where there was none.
    void Atualiza_Total();
    // A new opening of the window: nothing computed or warned yet.
    void NovaAbertura();
    // Reopens the titles query with the bordereau's key; the titles keep the interest last
    // computed for them, so that the grid never shows a zero in between.
    void ReabreTitulos();
    // The trace workbook of the last title computed (empty: none written).
    QString ArquivoFormula;

    orvex::ui::TPopupMenu* PopupMenu3 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TBorderoTitulos BorderoAtual() const;
    QLineEdit* EntradaVisivel() const;
    // Focuses the visible entry with its text selected.
    void SelecionaEntrada();
    void AtualizaAdiciona();
    orvex::db::TQuery* Bordero() const;
    orvex::db::TQuery* Titulos() const;
    orvex::db::TDatabase& Banco() const;
    // Posts, applies and commits the bordereau row, then back to edit state.
    void GravaBordero();
    void EmEdicao();
    // The refusal's message, then the silent abort.
    [[noreturn]] void Recusa(const ERecusaTitulo& e);
    void RemoveTitulosSelecionados();
    void Libera();
    void Desfaz();
    // Atualiza_Total in three steps: what the rows hold, the warnings of the computation (a
    // failed one aborts), and the results written back.
    TEntradaCalculo LeCalculo();
    void AvisaCalculo(const TEntradaCalculo& entrada, const TResultadoCalculo& r);
    void AplicaCalculo(const TResultadoCalculo& r);

    QPointer<TF_Bordero_Detalhe> w_;
    // What the last computation put in VALOR_TARIFA and VALOR_JUROS, per bordereau.
    double borderoCalculado_ = -1;
    std::optional<orvex::Currency> tarifaCalculada_, jurosCalculado_;
    // Each title's interest as last computed, by key.
    QHash<qint64, double> jurosTitulos_;
    // The computation before this one: its inputs and whether its titles lacked the index.
    struct TCalculoAnterior {
        QString Assinatura;
        bool SemIndice = false;
    };
    std::optional<TCalculoAnterior> anterior_;
    bool calculando_ = false;
};

}  // namespace orvex::receivables
