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

// The batch's cheques, with what the remittance file needs, computed per row.
const char* const kSqlItens = "";

}  // namespace

TF_RemessaCustodiaCheque::TF_RemessaCustodiaCheque(QWidget* parent)
    : orvex::framework::TF_Single_Form5(parent), ui_(std::make_unique<Ui::TF_RemessaCustodiaCheque>()) {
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
    Q_CustodiaChequeRetornoItem = new TQuery(this);
    Q_CustodiaChequeRetornoItem->setObjectName(QStringLiteral("Q_CustodiaChequeRetornoItem"));
    Upd_CustodiaChequeRetornoItem = new orvex::db::TUpdateSQL(this);
    Upd_CustodiaChequeRetornoItem->setObjectName(QStringLiteral("Upd_CustodiaChequeRetornoItem"));
    Q_CustodiaChequeRetornoItem->SetCachedUpdates(true);
    Q_CustodiaChequeRetornoItem->SetUpdateObject(Upd_CustodiaChequeRetornoItem);
    Upd_CustodiaChequeRetornoItem->SetDataSet(Q_CustodiaChequeRetornoItem);
}

TF_RetornoCustodiaCheque::~TF_RetornoCustodiaCheque() = default;

}  // namespace orvex::host
