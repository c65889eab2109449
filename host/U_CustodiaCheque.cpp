#include "host/U_CustodiaCheque.h"

#include <QVBoxLayout>

#include "ui_U_RemessaCustodiaCheque.h"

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
    Q_CustodiaChequeItem->SetSQLText(QString::fromUtf8(kSqlItens));
}

TF_RemessaCustodiaCheque::~TF_RemessaCustodiaCheque() = default;

void TF_RemessaCustodiaCheque::AbreRemessa(orvex::db::TDatabase* banco, double idCustodiaCheque,
                                           const QString& caminhoArquivo) {
    for (TQuery* q : {Q_CustodiaCheque, Q_CustodiaChequeItem}) {
        q->Close();
        q->SetDatabase(banco);
        q->ParamByName(QStringLiteral("ID_CUSTODIA_CHEQUE")).SetAsFloat(idCustodiaCheque);
        q->Open();
    }
    CaminhoArquivo = caminhoArquivo;
    ui_->edtLote->setText(QString::number(idCustodiaCheque, 'f', 0));
    ui_->edtArquivo->setText(caminhoArquivo);
}

TF_RetornoCustodiaCheque::TF_RetornoCustodiaCheque(QWidget* parent) : orvex::ui::TForm(parent) {
    setObjectName(QStringLiteral("F_RetornoCustodiaCheque"));
    SetCaption(QStringLiteral("Retorno de Custódia de Cheques - Bradesco"));
    MainTable = new TQuery(this);
    MainTable->setObjectName(QStringLiteral("MainTable"));
    MainTable->SetSQLText(QString::fromUtf8(kSqlRetorno));
    Q_CustodiaChequeRetornoItem = new TQuery(this);
    Q_CustodiaChequeRetornoItem->setObjectName(QStringLiteral("Q_CustodiaChequeRetornoItem"));
    Q_CustodiaChequeRetornoItem->SetSQLText(QString::fromUtf8(kSqlRetornoItens));
    Upd_CustodiaChequeRetornoItem = new orvex::db::TUpdateSQL(this);
    Upd_CustodiaChequeRetornoItem->setObjectName(QStringLiteral("Upd_CustodiaChequeRetornoItem"));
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
}

TF_RetornoCustodiaCheque::~TF_RetornoCustodiaCheque() = default;

}  // namespace orvex::host
