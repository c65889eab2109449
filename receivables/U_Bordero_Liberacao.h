#pragma once
// The credit release of a bordereau over the edit window's rows: the checks before the
// release, the release (one bank movement of the net value) and its undo.
//
// The movement and the bordereau's key, user and date are written by one call of
// PKG_BORDERO.GERA_MOVIMENTO_BANCARIO, and the undo is one call of
// PKG_BORDERO.DESFAZ_MOVIMENTO_BANCARIO: either happens whole or not at all, and a second
// release of the same bordereau is refused by the server. The window's bordereau row then
// takes what the server stored, so its next save writes the same values.
//
// Nothing here shows a dialog: the checks return the refusal the window shows, and the
// server's errors travel as EDBEngineError to the window's error dialog.

#include <QString>
#include <QVariant>
#include <optional>

#include "platform/ui/dialogs.h"

namespace orvex::db {
class TDatabase;
class TDataSet;
}  // namespace orvex::db

namespace orvex::receivables {

extern const QString kLiberaConfirmacao;
extern const QString kDesfazConfirmacao;
extern const QString kMovimentoConciliado;
extern const QString kValorLiquidoZero;
extern const QString kContaContabilNivel;
extern const QString kBancoLiberacao;
extern const QString kContaLiberacao;
extern const QString kContaNaoPertenceLiberacao;
extern const QString kHistoricoLiberacao;
extern const QString kContaContabilParametro;
extern const QString kDataLiberacao;
extern const QString kDataLiberacaoAnterior;

// The release tab's edit a refusal sends the focus to.
enum class TEditLiberacao { Nenhum, Banco, Conta, Historico, DataLiberacao };

struct TRecusaLiberacao {
    QString Mensagem;
    orvex::ui::TMsgDlgType Tipo = orvex::ui::TMsgDlgType::mtError;
    bool ParaAba = false;                             // the release tab is activated
    TEditLiberacao Edit = TEditLiberacao::Nenhum;     // and this edit focused
    bool Aborta = true;                               // a silent abort follows the message
};

// The checks of validacaoLiberacaoCredito, in order, over the bordereau row (edit or browse)
// and the company's financial parameters (Q_ParametroFinanceiro; closed or empty: nothing to
// check). In "Banco" mode the release account becomes the bordereau's own first (the row is
// put in edit state for it). None when the release may go on.
std::optional<TRecusaLiberacao> VerificaLiberacao(orvex::db::TDatabase& db,
                                                  orvex::db::TDataSet& bordero,
                                                  const orvex::db::TDataSet& parametros,
                                                  bool modoBanco);

// The release account is the bordereau's own ("Banco" mode): bank, account and their names.
void ContaLiberacaoDoBordero(orvex::db::TDataSet& bordero);

// Creates the movement for the bordereau row (saved beforehand) and brings the stored key,
// user and date into the row, which is left in browse state with nothing pending. Returns
// the movement's key.
double LiberaCredito(orvex::db::TDatabase& db, orvex::db::TDataSet& bordero);

// The movement is reconciled (situacao 'C').
bool MovimentoConciliado(orvex::db::TDatabase& db, const QVariant& sequencialMovimento);

// Deletes the movement and clears the release in the bordereau; the row takes the cleared
// values. A reconciled movement is refused by the server with kMovimentoConciliado, and any
// failure leaves the release as it was, in the database and in the row.
void DesfazLiberacao(orvex::db::TDatabase& db, orvex::db::TDataSet& bordero);

}  // namespace orvex::receivables
