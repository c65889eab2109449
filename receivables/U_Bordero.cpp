/*
 * Runs the window that lists one company's bordereaux and applies the rules for saving and
 * deleting them. Choosing a company reopens Q_Bordero with its code; the new, edit and delete
 * buttons pass that dataset to F_Bordero_Detalhe, which works on it. The dataset's events come
 * back here: an insert fills in the key and defaults, a post checks and completes the row, and a
 * delete looks for remittances first. FormCreate has to run before the buttons are used, since it
 * creates the detail form.
 */
#include "receivables/U_Bordero.h"

#include <QHeaderView>
#include <algorithm>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "receivables/U_Bordero_Dados.h"
#include "receivables/U_Bordero_Detalhe.h"
#include "suite/U_ORVEX.h"
#include "ui_U_Bordero.h"

namespace orvex::receivables {

// Turns null by itself when the window is destroyed, so it has to be tested before use.
QPointer<TF_Bordero> F_Bordero;

using orvex::db::TDataSet;
using orvex::db::TDataSetState;
using orvex::db::TQuery;
using orvex::ui::TMsgDlgBtn;
using orvex::ui::TMsgDlgType;

namespace {

const QString kMoeda = QStringLiteral("##,###,##0.00");

// A query of its own on "Data_Base", for one statement.
std::unique_ptr<TQuery> Consulta(const QString& sql) {
    // The query is returned closed: the caller sets its parameters, opens it, and loses it at the
    // end of its own scope.
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SetSQLText(sql);
    return q;
}

void Formata(TDataSet* d, std::initializer_list<const char*> campos, const QString& formato) {
    // A name the dataset does not have is skipped without error.
    for (const char* c : campos)
        if (auto* f = d->FindField(QString::fromLatin1(c))) f->SetDisplayFormat(formato);
}

// Null, zero and negative values all count as not filled in.
bool Positivo(const orvex::db::TField& f) { return !f.IsNull() && f.AsFloat() > 0; }

// A date and time as the platform writes it: the time only when it is not midnight.
QString TextoDataHora(const QDateTime& d) {
    if (!d.isValid()) return {};
    // 5 March 2024 at midnight gives 05/03/2024; at half past two in the afternoon it gives
    // 05/03/2024 14:30:00.
    if (d.time() == QTime(0, 0)) return d.date().toString(QStringLiteral("dd/MM/yyyy"));
    return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

}  // namespace

// Returns the larger of two widths, the header's and the sample cell's, each measured in its own
// font with its own margin. With a title of 80 pixels, a header margin of 4 and a sample of 70,
// the header needs 80 + 12 = 92, the cell 70 + 10 = 80, and the result is 92.
int LarguraColuna(const QTableView* grade, const QString& titulo, const QString& amostra,
                  bool duasLinhas) {
    const QHeaderView* h = grade->horizontalHeader();
    const QFontMetrics fh(h->font());
    int cabecalho = fh.horizontalAdvance(titulo);
    if (duasLinhas) {
        // The split into two lines whose longer line is the shortest.
        const QStringList palavras = titulo.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Tries every break between words. "Número Borderô Banco" can split after the first or the
        // second word, and the split whose longer half is narrower wins. A title of one word skips
        // the loop and keeps its full width.
        for (qsizetype i = 1; i < palavras.size(); ++i)
            cabecalho = std::min(
                cabecalho, std::max(fh.horizontalAdvance(palavras.mid(0, i).join(QLatin1Char(' '))),
                                    fh.horizontalAdvance(palavras.mid(i).join(QLatin1Char(' ')))));
    }
    const int margem = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 4;
    const int celula = QFontMetrics(grade->font()).horizontalAdvance(amostra) + 10;
    return std::max(cabecalho + margem, celula);
}

TF_Bordero::TF_Bordero(QWidget* parent)
    : orvex::framework::TF_EntryGrid2(parent), ui_(std::make_unique<Ui::TF_Bordero>()) {
    setObjectName(QStringLiteral("F_Bordero"));
    SetCaption(QStringLiteral("Borderô"));
    auto* corpo = new QWidget(ClientArea);
    ui_->setupUi(corpo);
    auto* l = new QVBoxLayout(ClientArea);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(corpo);
    Label1 = ui_->Label1;
    DBLookupComboBox1 = ui_->DBLookupComboBox1;
    grdBordero = ui_->grdBordero;
    grdBorderoDBTableView1 = ui_->grdBorderoDBTableView1;
    // Has to come before the grid is set up, because it creates the DS_Bordero that the grid is
    // bound to.
    CriaDados();

    auto* g = grdBorderoDBTableView1;
    g->SetDataSource(DS_Bordero);
    // Each column as wide as its header and a usual value; the window as wide as the columns.
    struct Coluna {
        const char* campo;
        const char* titulo;
        const char* amostra;
    };
    const Coluna colunas[] = {
        {"CODIGO_EMPRESA", "Empresa", "999"},
        {"SEQUENCIAL_BORDERO", "Borderô", "999999"},
        {"DATA", "Data", "00/00/0000"},
        {"TIPO_ENTIDADE", "Tipo Entidade", "FACTORING"},
        {"NEGOCIADO", "Entidade Financeira", "999999 - Fomento Mercantil Paulista Ltda"},
        {"PRODUTO_FINANCEIRO", "Produto Financeiro", "9301 - Desconto Duplicata Origem Bradesco"},
        {"NUMERO_BORDERO_BANCO", "Número Borderô Banco", "BRD-2024-0000"},
    };
    int largura = 0;
    for (const Coluna& c : colunas) {
        const int w = LarguraColuna(g->Site(), QString::fromUtf8(c.titulo),
                                    QString::fromUtf8(c.amostra));
        g->AddColumn(QString::fromLatin1(c.campo), QString::fromUtf8(c.titulo), w);
        largura += w;
    }
    // Adds to the columns the frame on both sides, the width of a vertical scroll bar and 16
    // pixels to spare.
    resize(largura + 2 * g->Site()->frameWidth() +
               g->Site()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16,
           440);
    // The grid takes no typing; a double click leads to the edit button instead.
    g->SetReadOnly(true);
    g->OnDblClick = [this] { grdBorderoDBTableView1DblClick(); };
    B_Print->setEnabled(true);

    connect(DBLookupComboBox1, &QComboBox::activated, this, [this](int i) {
        orvex::ui::RunGuarded(this, [this, i] {
            // Locate comes first because DBLookupComboBox1Click takes the company from Q_Empresa's
            // current row, not from the combo box.
            Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), DBLookupComboBox1->itemData(i));
            DBLookupComboBox1Click();
        });
    });
}

TF_Bordero::~TF_Bordero() = default;

void TF_Bordero::CriaDados() {
    Q_Bordero = new TQuery(this);
    Q_Bordero->setObjectName(QStringLiteral("Q_Bordero"));
    Q_Bordero->SetDatabaseName(QStringLiteral("Data_Base"));
    Q_Bordero->SetSQL(sql::Bordero());
    // A starting value; DBLookupComboBox1Click puts in the chosen company before it opens the
    // query.
    Q_Bordero->ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(0);
    Q_Bordero->SetCachedUpdates(true);
    Upd_Bordero = new orvex::db::TUpdateSQL(this);
    Upd_Bordero->setObjectName(QStringLiteral("Upd_Bordero"));
    Upd_Bordero->InsertSQL() = sql::BorderoInsert();
    Upd_Bordero->ModifySQL() = sql::BorderoModify();
    Upd_Bordero->DeleteSQL() = sql::BorderoDelete();
    Q_Bordero->SetUpdateObject(Upd_Bordero);
    Upd_Bordero->SetDataSet(Q_Bordero);
    DS_Bordero = new orvex::db::TDataSource(this);
    DS_Bordero->setObjectName(QStringLiteral("DS_Bordero"));
    DS_Bordero->SetDataSet(Q_Bordero);
    // The handlers are set while the query is still closed, so the first Open already runs the
    // formatting in Q_BorderoAfterOpen.
    Q_Bordero->AfterInsert = [this](TDataSet* d) { Q_BorderoAfterInsert(d); };
    Q_Bordero->BeforePost = [this](TDataSet* d) { Q_BorderoBeforePost(d); };
    Q_Bordero->BeforeDelete = [this](TDataSet* d) { Q_BorderoBeforeDelete(d); };
    Q_Bordero->AfterOpen = [this](TDataSet* d) { Q_BorderoAfterOpen(d); };

    Q_Titulo_Receber = new TQuery(this);
    Q_Titulo_Receber->setObjectName(QStringLiteral("Q_Titulo_Receber"));
    Q_Titulo_Receber->SetDatabaseName(QStringLiteral("Data_Base"));
    Q_Titulo_Receber->SetSQL(sql::TituloReceber());
    Q_Titulo_Receber->ParamByName(QStringLiteral("BORDERO")).SetAsInteger(0);
    Q_Titulo_Receber->SetCachedUpdates(true);
    Upd_Titulo_Receber = new orvex::db::TUpdateSQL(this);
    Upd_Titulo_Receber->setObjectName(QStringLiteral("Upd_Titulo_Receber"));
    // Just a modify statement is supplied: through this query existing titles are changed, with no
    // SQL given for inserting or deleting them.
    Upd_Titulo_Receber->ModifySQL() = sql::TituloReceberModify();
    Q_Titulo_Receber->SetUpdateObject(Upd_Titulo_Receber);
    Upd_Titulo_Receber->SetDataSet(Q_Titulo_Receber);
    DS_Titulo_Receber = new orvex::db::TDataSource(this);
    DS_Titulo_Receber->setObjectName(QStringLiteral("DS_Titulo_Receber"));
    DS_Titulo_Receber->SetDataSet(Q_Titulo_Receber);
    Q_Titulo_Receber->AfterOpen = [this](TDataSet* d) { Q_Titulo_ReceberAfterOpen(d); };

    Q_Empresa = new TQuery(this);
    Q_Empresa->setObjectName(QStringLiteral("Q_Empresa"));
    Q_Empresa->SetDatabaseName(QStringLiteral("Data_Base"));
    Q_Empresa->SetSQL(sql::Empresa());
    DSEmpresa = new orvex::db::TDataSource(this);
    DSEmpresa->setObjectName(QStringLiteral("DSEmpresa"));
    DSEmpresa->SetDataSet(Q_Empresa);
}

void TF_Bordero::FormCreate() {
    TF_EntryGrid2::FormCreate();
    // Lives until FormDestroy frees it. Q_BorderoBeforePost reads this form's mode and opens its
    // parameters, so no bordereau can be posted without it.
    F_Bordero_Detalhe = new TF_Bordero_Detalhe(this);
    F_Bordero_Detalhe->AfterConstruction();
    MainTable = Q_Bordero;
}

void TF_Bordero::FormShow() {
    TF_EntryGrid2::FormShow();
    // Closing first makes each showing of the window read the companies again.
    Q_Empresa->Close();
    Q_Empresa->Open();
    PreencheEmpresas();
    const QVariant atual = orvex::module::EmpresaAtual();
    // The combo box holds its codes as doubles, so a null current company is searched for as 0.0.
    // When nothing matches, the first company is taken; with an empty list the index stays at -1
    // and Locate is skipped.
    const int i = DBLookupComboBox1->findData(atual.isNull() ? QVariant(0.0) : atual);
    DBLookupComboBox1->setCurrentIndex(i >= 0 ? i : 0);
    if (DBLookupComboBox1->currentIndex() >= 0)
        Q_Empresa->Locate(QStringLiteral("CODIGO_EMPRESA"), DBLookupComboBox1->currentData());
    // Setting the index from code does not emit activated, so the list has to be loaded by this
    // call.
    DBLookupComboBox1Click();
}

void TF_Bordero::PreencheEmpresas() {
    DBLookupComboBox1->clear();
    if (!Q_Empresa->Active()) return;
    const orvex::db::TField& codigo = Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA"));
    const orvex::db::TField& nome = Q_Empresa->FieldByName(QStringLiteral("RAZAO_SOCIAL"));
    // Rows are counted from 1. The code goes into the item data as a double, the form in which
    // FormShow searches for it and Locate receives it.
    for (int r = 1; r <= Q_Empresa->RecordCount(); ++r)
        DBLookupComboBox1->addItem(Q_Empresa->FieldValueAt(r, nome.Index()).toString(),
                                   QVariant(Q_Empresa->FieldValueAt(r, codigo.Index()).toDouble()));
}

double TF_Bordero::EmpresaSelecionada() const {
    // With the companies closed or empty the answer is 0, which Q_BorderoAfterInsert takes to mean
    // that none is selected.
    if (!Q_Empresa->Active() || Q_Empresa->IsEmpty()) return 0;
    return Q_Empresa->FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
}

void TF_Bordero::DBLookupComboBox1Click() {
    // The parameter is changed between Close and Open so that the list is read again for the new
    // company.
    Q_Bordero->Close();
    Q_Bordero->ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(EmpresaSelecionada());
    Q_Bordero->Open();
}

void TF_Bordero::FormDestroy() {
    TF_EntryGrid2::FormDestroy();
    orvex::ui::FreeAndNil(F_Bordero_Detalhe);
}

void TF_Bordero::B_NovoClick() {
    // A new bordereau always starts as a bank bordereau, whatever the window last showed.
    F_Bordero_Detalhe->DefineModo(TModoBordero::Banco);
    F_Bordero_Detalhe->NovoRegistro(Q_Bordero);
    // Reached whenever NovoRegistro returns, whether or not a bordereau was saved; an exception
    // from it leaves the list as it was.
    Q_Bordero->Close();
    Q_Bordero->Open();
}

void TF_Bordero::B_AlteraClick() {
    TF_EntryGrid2::B_AlteraClick();
    // Without a current row there is nothing for ModoDaLinha to judge or for the detail form to
    // edit.
    if (!Q_Bordero->Active() || Q_Bordero->IsEmpty()) return;
    // The mode always follows the row, an affiliated company's bordereau included.
    F_Bordero_Detalhe->DefineModo(F_Bordero_Detalhe->ModoDaLinha());
    F_Bordero_Detalhe->AlteraRegistro(Q_Bordero);
    Q_Bordero->Close();
    Q_Bordero->Open();
}

void TF_Bordero::B_ExcluiClick() {
    TF_EntryGrid2::B_ExcluiClick();
    if (!Q_Bordero->Active() || Q_Bordero->IsEmpty()) return;
    try {
        F_Bordero_Detalhe->ExcluiRegistro(Q_Bordero);
    } catch (const orvex::db::ERecordChanged&) {
        // The list showed the bordereau as it was before another user's save: it is read
        // again, on the same bordereau, for the clerk to decide on what is there now.
        const QVariant chave = Q_Bordero->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).Value();
        // The key is taken before closing, because the current row is gone afterwards and Locate
        // needs it to return to the same bordereau.
        Q_Bordero->Close();
        Q_Bordero->Open();
        Q_Bordero->Locate(QStringLiteral("SEQUENCIAL_BORDERO"), chave);
        // Raised again after the refresh, so the conflict is still reported; the deletion is not
        // tried a second time.
        throw;
    }
}

void TF_Bordero::B_PrintClick() {
    // Set before the base handler runs, so that it finds this window's grid view.
    cxGridTV = grdBorderoDBTableView1;
    TF_EntryGrid2::B_PrintClick();
}

void TF_Bordero::grdBorderoDBTableView1DblClick() {
    // Going through the button makes a double click obey the same enabled state and follow the
    // same path as the edit command.
    if (B_Altera->isEnabled()) B_Altera->click();
}

void TF_Bordero::Q_BorderoAfterOpen(TDataSet* DataSet) {
    Formata(DataSet,
            {"CUSTO_REGISTRO", "TAXA", "VALOR_BRUTO", "VALOR_JUROS", "VALOR_TARIFA", "RECOMPRA",
             "OUTRAS_TAXAS", "VALOR_LIQUIDO", "TARIFA_TITULO", "TAC", "VALOR_TAXA_BANCO",
             "VALOR_BRUTO_ZERO", "VALOR_LIQUIDO_ZERO"},
            kMoeda);
}

void TF_Bordero::Q_Titulo_ReceberAfterOpen(TDataSet* DataSet) {
    Formata(DataSet, {"VALOR", "JUROS", "VALOR_LIQUIDO", "VALOR_JUROS"}, kMoeda);
    Formata(DataSet, {"ANTECIPACAO_DIAS_UTEIS"}, QStringLiteral("##,###,##0"));
    if (!Q_Bordero->Active() || Q_Bordero->IsEmpty()) return;
    // An empty result has no row to read the count from, so it counts as 0.
    const qint64 qtd =
        DataSet->IsEmpty() ? 0 : DataSet->FieldByName(QStringLiteral("QTD_TITULOS")).AsInteger();
    orvex::db::TField& campo = Q_Bordero->FieldByName(QStringLiteral("QTD_TITULOS"));
    // The null test matters when the count is 0: a field never filled in still goes on and gets an
    // explicit 0, while one already holding 0 is left untouched.
    if (campo.AsInteger() == qtd && !campo.IsNull()) return;
    // Only the row being edited takes the count: a browsing row is never put into edit for it.
    if (Q_Bordero->State() == TDataSetState::dsEdit ||
        Q_Bordero->State() == TDataSetState::dsInsert)
        campo.SetAsInteger(qtd);
}

void TF_Bordero::Q_BorderoAfterInsert(TDataSet* DataSet) {
    // The number is fetched at insert, so the new row carries its key from the start and not just
    // once it is posted.
    auto q = Consulta(sql::ProximoBordero());
    q->Open();
    DataSet->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO"))
        .SetAsFloat(q->FieldByName(QStringLiteral("SEQUENCIAL")).AsFloat());
    // The company selected in the list wins; the module's current company is used when the
    // selection gives 0.
    const double empresa = EmpresaSelecionada();
    if (empresa != 0)
        DataSet->FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(empresa);
    else
        DataSet->FieldByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetValue(orvex::module::EmpresaAtual());
    // These amounts start at 0 instead of null, so a new row has a number in each of them before
    // the user types.
    for (const char* c : {"TAXA", "CUSTO_REGISTRO", "VALOR_TAXA_BANCO", "VALOR_JUROS",
                          "VALOR_TARIFA", "RECOMPRA", "OUTRAS_TAXAS"})
        DataSet->FieldByName(QString::fromLatin1(c)).SetAsFloat(0);
}

// Callers go straight on to their next check without a return, so this must end in Abort and may
// not come back to them.
void TF_Bordero::Recusa(const QString& mensagem, TMsgDlgType tipo) {
    orvex::ui::MessageDlg(mensagem, tipo, {TMsgDlgBtn::mbOK});
    orvex::Abort();
}

bool TF_Bordero::ContaDoBanco(const QVariant& conta, const QVariant& banco,
                              const QVariant& empresa) {
    auto q = Consulta(sql::ContaDoBanco());
    // The account may be null, so the parameter's type is stated here and not left to the value.
    q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
        .SetDataType(orvex::db::TFieldType::ftFloat);
    q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetValue(conta);
    q->ParamByName(QStringLiteral("CODIGO_BANCO"))
        .SetAsString(banco.isNull() ? QString() : orvex::db::VarToStr(banco));
    // A null bank was assigned above as an empty string; clearing it makes the query receive null
    // and not "".
    if (banco.isNull()) q->ParamByName(QStringLiteral("CODIGO_BANCO")).Clear();
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetDataType(orvex::db::TFieldType::ftFloat);
    q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(empresa);
    q->Open();
    return !q->IsEmpty();
}

// The order of the steps matters. Permission, justification, account, product and portfolio are
// checked on every post, released bordereaux included; the release fields are handled after that
// and are skipped for a released one. Values cleared or copied here go out with the row being
// posted. A justification of 14 characters is refused and one of 15 passes. Bank bordereaux finish
// at step 6, so step 7 concerns the other modes.
void TF_Bordero::Q_BorderoBeforePost(TDataSet* DataSet) {
    auto campo = [DataSet](const char* nome) -> orvex::db::TField& {
        return DataSet->FieldByName(QString::fromLatin1(nome));
    };
    TF_Bordero_Detalhe* d = F_Bordero_Detalhe;
    // A company the user may not work in is never saved, however its code got here.
    {
        auto q = Consulta(sql::PermissaoEmpresa());
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA"))
            .SetDataType(orvex::db::TFieldType::ftFloat);
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(campo("CODIGO_EMPRESA").Value());
        q->Open();
        // Permission means exactly 1 in the first field; another value is refused before anything
        // in the row is changed.
        if (q->Fields(0).AsInteger() != 1) Recusa(kEmpresaSemPermissao);
    }
    // 1.
    if (campo("CODIGO_BANCO").IsNull()) campo("SEQUENCIAL_AGENCIA").Clear();
    // 2.
    if (campo("OUTRAS_TAXAS").AsFloat() > 0 && campo("JUSTIFICATIVA").AsString().size() < 15)
        Recusa(QStringLiteral(
            "Atenção! É Necessário informar uma Justificativa com pelo menos 15 caracteres!"));
    // The mode comes from the detail form and not from the row, so DefineModo must have been
    // called for this bordereau before it is posted.
    const bool banco = d->Modo() == TModoBordero::Banco;
    // 3.
    if (banco) {
        // Account, bank and company are tested together: an account that exists but belongs to
        // another bank or company is refused as well.
        if (!ContaDoBanco(campo("SEQUENCIAL_CONTA_CORRENTE").Value(), campo("CODIGO_BANCO").Value(),
                          campo("CODIGO_EMPRESA").Value()))
            Recusa(kContaNaoPertence);
        if (!Positivo(campo("ID_PRODUTO_FINANCEIRO")))
            Recusa(
                QStringLiteral("Atenção! Produto financeiro não informado. Por favor verifique!"));
        // Reads Q_Bordero directly instead of the DataSet argument. The two are the same because
        // CriaDados attaches this handler to Q_Bordero.
        if (!ValidaDataProdutoFinanceiro())
            Recusa(
                QStringLiteral("Atenção! Produto financeiro informado não esta com data "
                               "vigência dentro da data informada. Por favor verifique!"));
    }
    // 4.
    if (campo("CODIGO_CARTEIRA").AsFloat() == 0)
        Recusa(QStringLiteral("Atenção! É Necessário Informar a Carteira!"));
    // A released bordereau keeps the release account, history and date its release used.
    if (!campo("DATA_LIBERACAO_USUARIO").IsNull()) return;
    // 5.
    TQuery* parametros = d->AbreParametroFinanceiro();
    // Only the value 1 keeps the release movement. Otherwise the fields listed below are emptied,
    // so choices made earlier are not saved, and the remaining steps are skipped.
    if (parametros->FieldByName(QStringLiteral("GERA_MOVIMENTOBANC_LIB_CREDITO")).AsInteger() !=
        1) {
        for (const char* c :
             {"CODIGO_BANCO_MOVIMENTO", "CONTA_CORRENTE_MOVIMENTO", "CODIGO_HISTORICO",
              "CODIGO_CONTA_CONTABIL", "CODIGO_OBJETO_CUSTO", "DATA_LIBERACAO_MOVIMENTO"})
            campo(c).Clear();
        return;
    }
    // 6.
    if (banco) {
        // The movement uses the bordereau's own account and overwrites what these fields held. It
        // needs no check of its own, since step 3 has already accepted that account for the bank
        // and company.
        campo("CODIGO_BANCO_MOVIMENTO").SetValue(campo("CODIGO_BANCO").Value());
        d->lblBancoMovimento->setText(d->Label8->text());
        campo("NUMERO_CONTA_MOVIMENTO").SetValue(campo("NUMERO_CONTA").Value());
        campo("NOME_CONTA_MOVIMENTO").SetValue(campo("NOME_CONTA").Value());
        campo("CONTA_CORRENTE_MOVIMENTO").SetValue(campo("SEQUENCIAL_CONTA_CORRENTE").Value());
        return;
    }
    // 7.
    if (!campo("NUMERO_CONTA_MOVIMENTO").IsNull() &&
        !ContaDoBanco(campo("CONTA_CORRENTE_MOVIMENTO").Value(),
                      campo("CODIGO_BANCO_MOVIMENTO").Value(), campo("CODIGO_EMPRESA").Value())) {
        // Recusa would abort straight after the message, and MostraLiberacao has to run in between
        // to bring the user to the field in question.
        orvex::ui::MessageDlg(kContaNaoPertence, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
        d->MostraLiberacao(d->edtContaMovimento);
        orvex::Abort();
    }
    // An empty history is accepted. A filled one is refused as soon as the query returns a row for
    // it.
    if (!campo("CODIGO_HISTORICO").IsNull()) {
        auto q = Consulta(sql::HistoricoGeraMovimento());
        q->ParamByName(QStringLiteral("CODIGO_HISTORICO"))
            .SetAsInteger(campo("CODIGO_HISTORICO").AsInteger());
        q->Open();
        if (!q->IsEmpty()) {
            orvex::ui::MessageDlg(kHistoricoGeraMovimento, TMsgDlgType::mtError,
                                  {TMsgDlgBtn::mbOK});
            d->MostraLiberacao(d->edtHistorico);
            orvex::Abort();
        }
    }
}

bool TF_Bordero::verificaRemessa(double sequencial_bordero, double sequencial_titulo_receber) {
    // A title of 0 asks about the whole bordereau. The flag selects the SQL text, and the test
    // that sets the title parameter must stay the same condition, so that text and parameters
    // agree.
    auto q = Consulta(sql::RemessaDoBordero(sequencial_titulo_receber != 0));
    q->ParamByName(QStringLiteral("SEQUENCIAL_BORDERO")).SetAsFloat(sequencial_bordero);
    if (sequencial_titulo_receber != 0)
        q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))
            .SetAsFloat(sequencial_titulo_receber);
    q->Open();
    // True means that nothing stands in the way. When the answer is false the user has already
    // seen the message, so the caller just has to stop.
    if (q->IsEmpty()) return true;
    // Describes the first remittance the query returns, even when there are several.
    const QStringList linhas = {
        QStringLiteral("Atenção!"),
        QString(),
        QStringLiteral("Foi gerada uma Remessa a partir desse Borderô!"),
        QStringLiteral("Remessa: ") +
            q->FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsString(),
        QStringLiteral("Data: ") +
            TextoDataHora(q->FieldByName(QStringLiteral("DATA")).AsDateTime()),
        QStringLiteral("Banco: ") + q->FieldByName(QStringLiteral("BANCO")).AsString(),
        QString(),
        QStringLiteral("Para prosseguir exclua a remessa."),
    };
    orvex::ui::MessageBox(linhas.join(QLatin1Char('\n')), QStringLiteral("Atenção"),
                          TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    return false;
}

void TF_Bordero::Q_BorderoBeforeDelete(TDataSet* DataSet) {
    // Asks with title 0, so a remittance found for the bordereau as a whole stops the deletion.
    if (!verificaRemessa(DataSet->FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsFloat(), 0))
        orvex::Abort();
}

bool TF_Bordero::ValidaDataProdutoFinanceiro() {
    // The values come from the current row as it stands during the post, edits not yet saved
    // included.
    TDataSet* m = Q_Bordero;
    const orvex::db::TField& banco = m->FieldByName(QStringLiteral("CODIGO_BANCO"));
    const orvex::db::TField& conta = m->FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    const orvex::db::TField& data = m->FieldByName(QStringLiteral("DATA"));
    const orvex::db::TField& produto = m->FieldByName(QStringLiteral("ID_PRODUTO_FINANCEIRO"));
    // Each flag shapes the SQL, and the tests below bind the matching parameters, so both must
    // change together. Bank and account count when above 0, date and product when not null: an
    // account of 0 is left out, while a product of 0 is still bound.
    auto q = Consulta(
        sql::ProdutoValido(Positivo(banco), Positivo(conta), !data.IsNull(), !produto.IsNull()));
    if (Positivo(banco)) q->ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(banco.AsFloat());
    if (Positivo(conta))
        q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(conta.AsFloat());
    if (!data.IsNull()) q->ParamByName(QStringLiteral("DATA")).SetAsDate(data.AsDate());
    if (!produto.IsNull())
        q->ParamByName(QStringLiteral("ID_PRODUTO_FINANCEIRO")).SetAsInteger(produto.AsInteger());
    q->Open();
    // One matching row is enough for the product to be accepted.
    return !q->IsEmpty();
}

}  // namespace orvex::receivables
