/*
 * Two windows over the cheque custody tables: one holds a batch to send, the other imports the
 * bank's return file. The host opens each with a database and an id, and the module reads them
 * through the interfaces they implement. In the return window the import applies its items inside
 * an open transaction while they stay pending in the cached updates. Grava commits them and clears
 * the cache; closing without saving goes through Desfaz, which undoes both. Pending items are
 * therefore the sign of an import not yet saved.
 */
#include "host/U_CustodiaCheque.h"

#include <QVBoxLayout>

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "suite/U_ORVEX.h"
#include "ui_U_RemessaCustodiaCheque.h"
#include "ui_U_RetornoCustodiaCheque.h"

namespace orvex::host {

using orvex::db::TQuery;

namespace {

// The batch being sent.
const char* const kSqlCustodia =
    "SELECT C.ID_CUSTODIA_CHEQUE, C.DATA_ENVIO\n"
    "  FROM ORVEX_FIN.CUSTODIA_CHEQUE C\n"
    " WHERE C.ID_CUSTODIA_CHEQUE = :ID_CUSTODIA_CHEQUE";

// The batch's cheques, with what the remittance file needs, computed per row. Amounts are
// whole cents with at least 13 digits (never cut: the writer refuses what does not fit).
const char* const kSqlItens =
    "SELECT CC.CODIGO_EMPRESA_CUSTODIA,\n"
    "       A.CODIGO_AGENCIA,\n"
    "       CC.NUMERO_CONTA,\n"
    "       CC.DIGITO,\n"
    "       CC.CODIGO_FILIAL_CUSTODIA,\n"
    "       P.CODIGO_BARRA,\n"
    "       lpad(CAST(round(P.VALOR * 100) AS text),\n"
    "            greatest(13, length(CAST(round(P.VALOR * 100) AS text))), '0') VALOR_CHEQUE,\n"
    "       P.DATA,\n"
    "       P.VENCIMENTO,\n"
    "       P.CODIGO_CLIENTE_EMITENTE,\n"
    "       P.CGC_EMITENTE CGC,\n"
    "       P.TIPO_PESSOA_EMITENTE TIPO_PESSOA,\n"
    "       I.ID_CUSTODIA_CHEQUE,\n"
    "       I.ID_CUSTODIA_CHEQUE_ITEM,\n"
    "       ROW_NUMBER() OVER (ORDER BY I.ID_CUSTODIA_CHEQUE_ITEM) + 1 SEQUENCIAL_LINHA,\n"
    "       COUNT(*) OVER () QTDE_REGISTROS,\n"
    "       lpad(CAST(round(SUM(P.VALOR) OVER () * 100) AS text),\n"
    "            greatest(13, length(CAST(round(SUM(P.VALOR) OVER () * 100) AS text))), '0')\n"
    "           VALOR_TOTAL,\n"
    "       COUNT(*) OVER () + 2 TOTAL_LINHAS\n"
    "  FROM ORVEX_FIN.CUSTODIA_CHEQUE_ITEM I\n"
    "  JOIN ORVEX_FIN.CUSTODIA_CHEQUE C ON C.ID_CUSTODIA_CHEQUE = I.ID_CUSTODIA_CHEQUE\n"
    "  JOIN ORVEX_FIN.CHEQUE_PRE P ON P.SEQUENCIAL_CHEQUE_PRE = I.SEQUENCIAL_CHEQUE_PRE\n"
    "  JOIN ORVEX_FIN.CONTA_CORRENTE CC\n"
    "    ON CC.SEQUENCIAL_CONTA_CORRENTE = C.SEQUENCIAL_CONTA_CORRENTE\n"
    "  JOIN ORVEX_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
    " WHERE I.ID_CUSTODIA_CHEQUE = :ID_CUSTODIA_CHEQUE\n"
    " ORDER BY I.ID_CUSTODIA_CHEQUE_ITEM";

// The return header and its items.
const char* const kSqlRetorno =
    "SELECT R.ID_CUSTODIA_CHEQUE_RETORNO, R.CODIGO_EMPRESA, R.SEQUENCIAL_CONTA_CORRENTE,\n"
    "       R.CODIGO_AGENCIA, R.NUMERO_CONTA, R.NOME_ARQUIVO, R.DATA_RETORNO\n"
    "  FROM ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO R\n"
    " WHERE R.ID_CUSTODIA_CHEQUE_RETORNO = :ID_CUSTODIA_CHEQUE_RETORNO";
// Ordered by the item's key, so the grid lists the items in ascending key order.
const char* const kSqlRetornoItens =
    "SELECT I.ID_CUSTODIA_RETORNO_ITEM, I.ID_CUSTODIA_CHEQUE_RETORNO, I.ID_CUSTODIA_CHEQUE_ITEM\n"
    "  FROM ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM I\n"
    " WHERE I.ID_CUSTODIA_CHEQUE_RETORNO = :ID_CUSTODIA_CHEQUE_RETORNO\n"
    " ORDER BY I.ID_CUSTODIA_RETORNO_ITEM";

}  // namespace

TF_RemessaCustodiaCheque::TF_RemessaCustodiaCheque(QWidget* parent)
    : orvex::framework::TF_Single_Form5(parent),
      ui_(std::make_unique<Ui::TF_RemessaCustodiaCheque>()) {
    setObjectName(QStringLiteral("F_RemessaCustodiaCheque"));
    SetCaption(QStringLiteral("Remessa de Custódia de Cheques - Bradesco"));
    auto* conteudo = new QWidget(ClientArea);
    ui_->setupUi(conteudo);
    auto* layout = new QVBoxLayout(ClientArea);
    layout->addWidget(conteudo);

    Q_CustodiaCheque = new TQuery(this);
    Q_CustodiaCheque->setObjectName(QStringLiteral("Q_CustodiaCheque"));
    Q_CustodiaCheque->SetSQLText(QString::fromUtf8(kSqlCustodia));
    Q_CustodiaChequeItem = new TQuery(this);
    Q_CustodiaChequeItem->setObjectName(QStringLiteral("Q_CustodiaChequeItem"));
    // Three cheques give SEQUENCIAL_LINHA 2, 3 and 4, QTDE_REGISTROS 3 and TOTAL_LINHAS 5, which
    // leaves one line before the cheques and one after them. A VALOR of 1234.56 becomes
    // 0000000123456, and the batch total is repeated on every row.
    Q_CustodiaChequeItem->SetSQLText(QString::fromUtf8(kSqlItens));
}

TF_RemessaCustodiaCheque::~TF_RemessaCustodiaCheque() = default;

void TF_RemessaCustodiaCheque::AbreRemessa(orvex::db::TDatabase* banco, double idCustodiaCheque,
                                           const QString& caminhoArquivo) {
    for (TQuery* q : {Q_CustodiaCheque, Q_CustodiaChequeItem}) {
        // Closed first, so that both queries run again with the new database and id when the
        // window is reused for another batch.
        q->Close();
        q->SetDatabase(banco);
        q->ParamByName(QStringLiteral("ID_CUSTODIA_CHEQUE")).SetAsFloat(idCustodiaCheque);
        q->Open();
    }
    // Only the batch row is required; a batch without cheques passes. On failure the path and the
    // two edits keep their earlier values, because they are set after this check.
    if (Q_CustodiaCheque->IsEmpty())
        throw orvex::db::EDatabaseError(
            QStringLiteral("Lote de custódia %1 não encontrado.").arg(idCustodiaCheque, 0, 'f', 0));
    CaminhoArquivo = caminhoArquivo;
    // The fixed format without decimals matters: by default Qt would show the id 12345678 as
    // 1.23457e+07.
    ui_->edtLote->setText(QString::number(idCustodiaCheque, 'f', 0));
    ui_->edtArquivo->setText(caminhoArquivo);
}

TF_RetornoCustodiaCheque::TF_RetornoCustodiaCheque(QWidget* parent)
    : orvex::framework::TF_DetailGrid2(parent),
      ui_(std::make_unique<Ui::TF_RetornoCustodiaCheque>()) {
    setObjectName(QStringLiteral("F_RetornoCustodiaCheque"));
    SetCaption(QStringLiteral("Retorno de Custódia de Cheques - Bradesco"));
    resize(640, 420);
    auto* conteudo = new QWidget(ClientArea);
    ui_->setupUi(conteudo);
    auto* layout = new QVBoxLayout(ClientArea);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(conteudo);
    edtAgencia = ui_->edtAgencia;
    edtConta = ui_->edtConta;
    edtArquivo = ui_->edtArquivo;
    grdItens = ui_->grdItens;
    FirstTabField = edtArquivo;

    B_Importa = new QToolButton(ToolBar1);
    B_Importa->setObjectName(QStringLiteral("B_Importa"));
    B_Importa->setText(QStringLiteral("&Importa"));
    B_Importa->setToolTip(QStringLiteral("Importa o arquivo de retorno"));
    B_Importa->setFixedSize(70, 26);
    B_Importa->setAutoRaise(true);
    QFont negrito = B_Importa->font();
    negrito.setBold(true);
    B_Importa->setFont(negrito);
    B_Importa->setStyleSheet(QStringLiteral(":enabled { color: navy; }"));
    ToolBar1->layout()->addWidget(B_Importa);
    connect(B_Importa, &QToolButton::clicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { Importa(); }); });

    Q_CustodiaChequeRetorno = new TQuery(this);
    Q_CustodiaChequeRetorno->setObjectName(QStringLiteral("Q_CustodiaChequeRetorno"));
    Q_CustodiaChequeRetorno->SetSQLText(QString::fromUtf8(kSqlRetorno));
    // Header edits stay in memory until applied, so leaving the window can still drop them.
    Q_CustodiaChequeRetorno->SetCachedUpdates(true);
    Upd_CustodiaChequeRetorno = new orvex::db::TUpdateSQL(this);
    Upd_CustodiaChequeRetorno->setObjectName(QStringLiteral("Upd_CustodiaChequeRetorno"));
    // Only the file name and the return date are written back. The header gets no insert or delete
    // statement, as the window works on a row that already exists.
    Upd_CustodiaChequeRetorno->SetModifySQL(
        QStringLiteral("UPDATE ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO\n"
                       "   SET NOME_ARQUIVO = :NOME_ARQUIVO, DATA_RETORNO = :DATA_RETORNO\n"
                       " WHERE ID_CUSTODIA_CHEQUE_RETORNO = :OLD_ID_CUSTODIA_CHEQUE_RETORNO"));
    Q_CustodiaChequeRetorno->SetUpdateObject(Upd_CustodiaChequeRetorno);
    Upd_CustodiaChequeRetorno->SetDataSet(Q_CustodiaChequeRetorno);
    DS_CustodiaChequeRetorno = new orvex::db::TDataSource(this);
    DS_CustodiaChequeRetorno->SetDataSet(Q_CustodiaChequeRetorno);

    Q_CustodiaChequeRetornoItem = new TQuery(this);
    Q_CustodiaChequeRetornoItem->setObjectName(QStringLiteral("Q_CustodiaChequeRetornoItem"));
    Q_CustodiaChequeRetornoItem->SetSQLText(QString::fromUtf8(kSqlRetornoItens));
    Upd_CustodiaChequeRetornoItem = new orvex::db::TUpdateSQL(this);
    Upd_CustodiaChequeRetornoItem->setObjectName(QStringLiteral("Upd_CustodiaChequeRetornoItem"));
    // The item's key is an ordinary parameter here, so the row added to the query has to carry it.
    Upd_CustodiaChequeRetornoItem->SetInsertSQL(QStringLiteral(
        "INSERT INTO ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM\n"
        "  (ID_CUSTODIA_RETORNO_ITEM, ID_CUSTODIA_CHEQUE_RETORNO, ID_CUSTODIA_CHEQUE_ITEM)\n"
        "VALUES (:ID_CUSTODIA_RETORNO_ITEM, :ID_CUSTODIA_CHEQUE_RETORNO, "
        ":ID_CUSTODIA_CHEQUE_ITEM)"));
    Upd_CustodiaChequeRetornoItem->SetModifySQL(
        QStringLiteral("UPDATE ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM\n"
                       "   SET ID_CUSTODIA_CHEQUE_ITEM = :ID_CUSTODIA_CHEQUE_ITEM\n"
                       " WHERE ID_CUSTODIA_RETORNO_ITEM = :OLD_ID_CUSTODIA_RETORNO_ITEM"));
    Upd_CustodiaChequeRetornoItem->SetDeleteSQL(
        QStringLiteral("DELETE FROM ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM\n"
                       " WHERE ID_CUSTODIA_RETORNO_ITEM = :OLD_ID_CUSTODIA_RETORNO_ITEM"));
    Q_CustodiaChequeRetornoItem->SetCachedUpdates(true);
    Q_CustodiaChequeRetornoItem->SetUpdateObject(Upd_CustodiaChequeRetornoItem);
    Upd_CustodiaChequeRetornoItem->SetDataSet(Q_CustodiaChequeRetornoItem);
    DS_CustodiaChequeRetornoItem = new orvex::db::TDataSource(this);
    DS_CustodiaChequeRetornoItem->SetDataSet(Q_CustodiaChequeRetornoItem);

    edtAgencia->SetDataSource(DS_CustodiaChequeRetorno);
    edtAgencia->SetDataField(QStringLiteral("CODIGO_AGENCIA"));
    edtConta->SetDataSource(DS_CustodiaChequeRetorno);
    edtConta->SetDataField(QStringLiteral("NUMERO_CONTA"));
    edtArquivo->SetDataSource(DS_CustodiaChequeRetorno);
    edtArquivo->SetDataField(QStringLiteral("NOME_ARQUIVO"));
    grdItens->SetDataSource(DS_CustodiaChequeRetornoItem);
    grdItens->AddColumn(QStringLiteral("ID_CUSTODIA_RETORNO_ITEM"), QStringLiteral("Item"), 80);
    grdItens->AddColumn(QStringLiteral("ID_CUSTODIA_CHEQUE_ITEM"),
                        QStringLiteral("Item da Custódia"), 120);
    // Items come from the import and not from typing, so the grid only shows them.
    grdItens->SetReadOnly(true);
}

TF_RetornoCustodiaCheque::~TF_RetornoCustodiaCheque() = default;

void TF_RetornoCustodiaCheque::AbreRetorno(orvex::db::TDatabase* banco, double idRetorno) {
    for (TQuery* q : {Q_CustodiaChequeRetorno, Q_CustodiaChequeRetornoItem}) {
        q->Close();
        q->SetDatabase(banco);
        q->ParamByName(QStringLiteral("ID_CUSTODIA_CHEQUE_RETORNO")).SetAsFloat(idRetorno);
        q->Open();
    }
    // An unknown id stops here, before MainTable is set; a return without items is accepted, as
    // none exist before the first import.
    if (Q_CustodiaChequeRetorno->IsEmpty())
        throw orvex::db::EDatabaseError(
            QStringLiteral("Retorno de custódia %1 não encontrado.").arg(idRetorno, 0, 'f', 0));
    MainTable = Q_CustodiaChequeRetorno;
    // A save made for a previously opened return must not count for this one.
    gravado_ = false;
}

// Does nothing without a reader. If the reader throws, the transaction stays open, and closing the
// window rolls it back through Desfaz.
void TF_RetornoCustodiaCheque::Importa() {
    if (!Importador) return;
    // What the import applies waits in this transaction for the save.
    orvex::db::TDatabase* banco = Q_CustodiaChequeRetorno->Database();
    // A transaction still open from an earlier import is reused, so several imports before a save
    // are committed or undone together.
    if (!banco->InTransaction()) banco->StartTransaction();
    // Brings text still being typed in an edit into the record, so that the reader gets the file
    // name now on screen.
    orvex::ui::UpdateRecord(Q_CustodiaChequeRetorno);
    // Hands the header over ready for writing; one already being edited is left as it is.
    if (Q_CustodiaChequeRetorno->State() == orvex::db::TDataSetState::dsBrowse)
        Q_CustodiaChequeRetorno->Edit();
    // Cleared before the reader runs, so an import that fails half way does not report the earlier
    // save as its own.
    gravado_ = false;
    Importador(this);
}

// Right after an import the transaction is open, so the first block is skipped and the base form's
// save commits items and header together. After a failed save there is no transaction but the
// items are still pending, so they are applied again in a new one.
void TF_RetornoCustodiaCheque::Grava() {
    // The import's items wait, applied, in its transaction; a save that failed rolled them back
    // with it, so they go again in this one.
    orvex::db::TDatabase* banco = Q_CustodiaChequeRetorno->Database();
    if (!banco->InTransaction() && Q_CustodiaChequeRetornoItem->Active() &&
        Q_CustodiaChequeRetornoItem->UpdatesPending()) {
        banco->StartTransaction();
        try {
            Q_CustodiaChequeRetornoItem->ApplyUpdates();
        } catch (...) {
            // Checked again because the failure may already have ended the transaction.
            if (banco->InTransaction()) banco->Rollback();
            // Passing the error on keeps the header from being saved without its items.
            throw;
        }
    }
    // If this throws, the cached items are not cleared, and that is how the next call knows to
    // send them again.
    orvex::framework::TF_DetailGrid2::Grava();
    // The items were applied by the import inside the transaction just committed.
    Q_CustodiaChequeRetornoItem->CommitUpdates();
    // Reached only when every step above succeeded.
    gravado_ = true;
}

// Asks about saving here only when the items alone have changed; in the other cases the base
// form's close handling decides. Whichever way it goes, the window closes only after Desfaz.
void TF_RetornoCustodiaCheque::FormClose(orvex::ui::TCloseAction& Action) {
    const bool itensPendentes =
        Q_CustodiaChequeRetornoItem->Active() && Q_CustodiaChequeRetornoItem->UpdatesPending();
    // MainTable is null until a return has been opened, and then there is no header change to
    // report.
    const bool cabecalhoAlterado =
        MainTable && (MainTable->UpdatesPending() || orvex::module::RegistroAlterado(MainTable));
    if (itensPendentes && !cabecalhoAlterado && !NO_Update) {
        // Imported items alone are changes to save too.
        const int r =
            orvex::ui::MessageDlg(siLang_F_DetailGrid2->GetText(QStringLiteral("IDS_1")),
                                  orvex::ui::TMsgDlgType::mtConfirmation,
                                  {orvex::ui::TMsgDlgBtn::mbYes, orvex::ui::TMsgDlgBtn::mbNo,
                                   orvex::ui::TMsgDlgBtn::mbCancel});
        // Cancel returns before Desfaz, so the import and its transaction stay as they were and
        // can still be saved.
        if (r == orvex::ui::mrCancel) {
            Action = orvex::ui::TCloseAction::caNone;
            return;
        }
        // A "No" skips the save and falls through to Desfaz, which discards the items.
        if (r == orvex::ui::mrYes) {
            try {
                Grava();
            } catch (const std::exception& e) {
                // A failed save keeps the window open with the items still pending, so the user
                // can try again or leave without saving.
                Action = orvex::ui::TCloseAction::caNone;
                if (auto* app = orvex::ui::TApplication::Instance()) app->HandleException(this, e);
                return;
            }
        }
    } else {
        orvex::framework::TF_DetailGrid2::FormClose(Action);
    }
    // After a successful save this finds the transaction committed and the item cache cleared, so
    // the saved import is not touched.
    if (Action != orvex::ui::TCloseAction::caNone) Desfaz();
}

// Leaves gravado_ alone, so the host can still ask Gravado after the window has closed.
void TF_RetornoCustodiaCheque::Desfaz() {
    // The database is taken only from an open header query; a window that never opened a return
    // has nothing to roll back.
    orvex::db::TDatabase* banco =
        Q_CustodiaChequeRetorno->Active() ? Q_CustodiaChequeRetorno->Database() : nullptr;
    if (banco && banco->InTransaction()) banco->Rollback();
    // The rollback removes the items from the database but not from the query's cache; left
    // pending there, a later Grava would apply them again.
    if (Q_CustodiaChequeRetornoItem->Active()) Q_CustodiaChequeRetornoItem->CancelUpdates();
    if (Q_CustodiaChequeRetorno->Active()) Q_CustodiaChequeRetorno->CancelUpdates();
}

}  // namespace orvex::host
