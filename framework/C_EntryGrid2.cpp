/*
 * Drives a browse window: FormShow keeps the query's starting SQL, reads the rights, sets the
 * buttons and opens the table. Filtra builds a filter from that starting SQL, so filters replace
 * one another instead of piling up, while a click on a column title rewrites the order of the SQL
 * then in force. Both close the query, change its text and reopen it through OpenReadOnly.
 * AtualizaValueFields refreshes the current row through a query of its own.
 */
#include "framework/C_EntryGrid2.h"

#include <QApplication>

#include "framework/C_Direitos.h"
#include "framework/C_FiltroGlobal.h"
#include "framework/C_Listagem.h"
#include "framework/C_Listagem5.h"
#include "platform/ui/application.h"
#include "platform/ui/services.h"
#include "suite/U_ORVEX.h"
#include "ui_C_EntryGrid2.h"

namespace orvex::framework {

using orvex::db::QuoteIdent;
using orvex::db::TQuery;
using orvex::ui::RunGuarded;

namespace {

// Splits a query's text in two: OnCliqueTitulo discards what follows the last marker, so a
// window's SQL must have nothing but its ORDER BY after it.
const QString kMarcaOrdem = QStringLiteral("/* Clausula ORDER BY */");

}  // namespace

TF_EntryGrid2::TF_EntryGrid2(QWidget* parent)
    : orvex::ui::TForm(parent), ui_(std::make_unique<Ui::TF_EntryGrid2>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("F_EntryGrid2"));
    resize(630, 341);
    SetKeyPreview(true);
    ToolBar1 = ui_->ToolBar1;
    B_Novo = ui_->B_Novo;
    B_Altera = ui_->B_Altera;
    B_Exclui = ui_->B_Exclui;
    B_Filtro = ui_->B_Filtro;
    B_Print = ui_->B_Print;
    B_Sair = ui_->B_Sair;
    ClientArea = ui_->ClientArea;

    PopupMenu1 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    Novo1 = PopupMenu1->AddItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"),
                                QKeySequence(Qt::Key_Insert), [this] { Novo1Click(); });
    Altera1 =
        PopupMenu1->AddItem(QStringLiteral("Altera1"), QStringLiteral("&Altera"),
                            QKeySequence(Qt::ALT | Qt::Key_Return), [this] { Altera1Click(); });
    Exclui1 =
        PopupMenu1->AddItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                            QKeySequence(Qt::CTRL | Qt::Key_Delete), [this] { Exclui1Click(); });
    PopupMenu1->AddSeparator();
    Filtro1 = PopupMenu1->AddItem(QStringLiteral("Filtro1"), QStringLiteral("&Filtro"),
                                  QKeySequence(Qt::CTRL | Qt::Key_F), [this] { Filtro1Click(); });
    Imprime1 = PopupMenu1->AddItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"),
                                   QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Imprime1Click(); });
    PopupMenu1->AddSeparator();
    Sair1 = PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                QKeySequence(Qt::ALT | Qt::Key_F4), [this] { Sair1Click(); });
    PopupMenu1->AddSeparator();
    Permisses1 = PopupMenu1->AddItem(QStringLiteral("Permisses1"), QStringLiteral("Permissões"));
    orvex::ui::SetPopupMenu(this, PopupMenu1);

    // One guarded connection for the six buttons; the call through the member pointer still
    // reaches a derived window's override when the handler is virtual.
    auto liga = [this](QToolButton* b, void (TF_EntryGrid2::*h)()) {
        connect(b, &QToolButton::clicked, this,
                [this, h] { RunGuarded(this, [this, h] { (this->*h)(); }); });
    };
    liga(B_Novo, &TF_EntryGrid2::B_NovoClick);
    liga(B_Altera, &TF_EntryGrid2::B_AlteraClick);
    liga(B_Exclui, &TF_EntryGrid2::B_ExcluiClick);
    liga(B_Filtro, &TF_EntryGrid2::B_FiltroClick);
    liga(B_Print, &TF_EntryGrid2::B_PrintClick);
    liga(B_Sair, &TF_EntryGrid2::B_SairClick);
}

TF_EntryGrid2::~TF_EntryGrid2() = default;

// Has to be called before the window is shown: FormShow takes SQL_INICIAL_Filtro from this query,
// and a later change would leave the former query's SQL there.
void TF_EntryGrid2::SetMaintableFiltro(TQuery* Query) { MainTableFiltro = Query; }

void TF_EntryGrid2::FormCreate() {}

void TF_EntryGrid2::FormShow() {
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    if (MainTableFiltro) SQL_INICIAL_Filtro = MainTableFiltro->SQLText();
    orvex::ui::TApplication::ProcessMessages();
    const TDireitos d = LeDireitos();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
    B_Novo->setEnabled(!NO_Insert);
    B_Exclui->setEnabled(!NO_Delete);
    B_Altera->setEnabled(true);
    // Without update rights a record is opened for viewing.
    B_Altera->setText(NO_Update ? QStringLiteral("&Visualiza") : QStringLiteral("&Altera"));
    // The menu item says what its button does.
    Altera1->setText(B_Altera->text());
    // The menu items copy the buttons' state, so this has to follow the rights above.
    Novo1->setEnabled(B_Novo->isEnabled());
    Altera1->setEnabled(B_Altera->isEnabled());
    Exclui1->setEnabled(B_Exclui->isEnabled());
    if (MainTable) MainTable->Open();
}

void TF_EntryGrid2::FormDestroy() {
    if (MainTable) MainTable->Close();
}

void TF_EntryGrid2::FormKeyPress(QChar& Key) {
    if (Key != QChar(u'\r')) return;
    Key = QChar();
    focusNextChild();
}

// Passes on the extra condition kept from the last AplicaFiltro, so that a filter set by the user
// does not lose it.
void TF_EntryGrid2::B_FiltroClick() { Filtra(false, ULTIMA_CONDICAO_EXTRA); }

void TF_EntryGrid2::AplicaFiltro(const QString& Condicao) { Filtra(true, Condicao); }

void TF_EntryGrid2::Filtra(bool oculto, const QString& condicaoExtra) {
    if (!MainTableFiltro) MainTableFiltro = MainTable;
    if (!MainTableFiltro) return;
    const QString velho = MainTableFiltro->SQLText();
    QString novo, criterio, ordem, extra;
    std::vector<TParametroFiltro> parametros;
    {
        auto filtro = std::make_unique<TF_FiltroGlobal>();
        filtro->AfterConstruction();
        // Declared after filtro, so it is destroyed first: BeforeDestruction runs while the dialog
        // still exists, also when Filtro throws.
        struct Libera {
            TF_FiltroGlobal* f;
            ~Libera() { f->BeforeDestruction(); }
        } libera{filtro.get()};
        // The starting SQL goes in, not the text now in the query; otherwise a second filter would
        // wrap the first.
        filtro->SQL_MAINTABLE = SQL_INICIAL_Filtro;
        filtro->MemoWhere->setPlainText(ULTIMO_CRITERIO_Filtro);
        filtro->CONDICAO_EXTRA = condicaoExtra;
        filtro->SetOrdemCommaText(ULTIMO_ORDER_BY_Filtro);
        TQuery* q = MainTableFiltro;
        novo = filtro->Filtro(q, oculto);
        // The results are copied out here because the dialog is gone after this block.
        parametros = filtro->ParametersValues;
        criterio = filtro->MemoWhere->toPlainText();
        ordem = filtro->OrdemCommaText();
        extra = filtro->CONDICAO_EXTRA;
    }
    if (novo.compare(velho, Qt::CaseInsensitive) == 0) return;
    ULTIMO_CRITERIO_Filtro = criterio;
    ULTIMO_ORDER_BY_Filtro = ordem;
    if (oculto) ULTIMA_CONDICAO_EXTRA = extra;
    orvex::ui::THourGlass ampulheta;
    MainTableFiltro->Close();
    MainTableFiltro->SetSQLText(novo);
    // The parameters are looked up after SetSQLText, as they belong to the new SQL; a name it does
    // not contain is skipped.
    for (const TParametroFiltro& p : parametros) {
        orvex::db::TParam* param = MainTableFiltro->Params().FindParam(p.Nome);
        if (!param) continue;
        param->SetDataType(p.Tipo);
        param->SetValue(p.Valor);
    }
    // What the user shaped runs read-only and under the statement time-out.
    orvex::db::OpenReadOnly(*MainTableFiltro);
}

void TF_EntryGrid2::B_PrintClick() {
    const QString titulo = QStringLiteral("Listagem ") + Caption();
    // Grid wins over the two cxGrid views, and cxGridTV over cxGridBandTV; with none of them set
    // nothing is printed.
    if (Grid) {
        TF_Listagem relatorio;
        relatorio.CriaRelatorio(Grid);
        relatorio.QRLabel1->Caption = titulo;
        relatorio.Preview();
    } else if (cxGridTV || cxGridBandTV) {
        TF_Listagem5 relatorio;
        if (cxGridTV)
            relatorio.CriaRelatorio(cxGridTV);
        else
            relatorio.CriaRelatorio(cxGridBandTV);
        relatorio.QRLabel1->Caption = titulo;
        relatorio.Preview();
    }
}

void TF_EntryGrid2::B_SairClick() { close(); }

// Sorts by the clicked column and turns the direction on a repeated click. The first click on a
// column writes an ASC clause, the second finds that exact text and writes DESC, and the third no
// longer finds it and writes ASC again.
void TF_EntryGrid2::OnCliqueTitulo(orvex::ui::TColumn* Column) {
    orvex::ui::THourGlass ampulheta;
    if (!Column || !Column->Grid()) return;
    auto* q = qobject_cast<TQuery*>(Column->Grid()->DataSet());
    if (!q) return;
    // The column as the server knows it: the window's SQL names its columns for this server.
    const orvex::db::TField* f = q->FindField(Column->FieldName());
    const QString campo = QuoteIdent(f ? f->Origin() : Column->FieldName());
    QString texto = q->SQLText();
    const QString direcao =
        texto.contains(QStringLiteral("ORDER BY ") + campo + QStringLiteral(" ASC /* ORDER ASC */"))
            ? QStringLiteral(" DESC /* ORDER DESC */")
            : QStringLiteral(" ASC /* ORDER ASC */");
    QStringList linhas;
    // The last marker is the query's own: a filtered query wraps the window's SQL, markers and
    // all.
    const int marca = texto.lastIndexOf(kMarcaOrdem);
    if (marca >= 0) {
        // The marker and the old order go, and both are written again below. The line break before
        // the marker goes too, or the split would leave an empty last line.
        texto = texto.left(marca);
        if (texto.endsWith(QLatin1Char('\n'))) texto.chop(1);
        linhas = texto.split(QLatin1Char('\n'));
    } else {
        // A query without a marker is wrapped once; its text then has one, so the next click takes
        // the other branch.
        linhas << QStringLiteral("SELECT * FROM (") + texto << QStringLiteral(") X");
    }
    linhas << kMarcaOrdem << QStringLiteral("ORDER BY ") + campo + direcao;
    q->Close();
    q->SetSQL(linhas);
    orvex::db::OpenReadOnly(*q);
    if (auto* janela = qobject_cast<TF_EntryGrid2*>(q->parent());
        janela && janela->MainTableFiltro == q)
        janela->ULTIMO_ORDER_BY_Filtro = campo;
}

void TF_EntryGrid2::AtualizaValueFields(const QString& pChaveUnica) {
    if (!MainTable) return;
    // The name is joined into the SQL text below, as a parameter cannot stand for a column, so a
    // name that fails this test raises an error.
    if (!orvex::module::IdentificadorSQL(pChaveUnica, false))
        throw orvex::db::EDatabaseError(
            QStringLiteral("Campo chave inválido: %1").arg(pChaveUnica));
    orvex::db::TUpdateSQL* atualiza = MainTable->UpdateObject();
    const QStringList modifica = atualiza ? atualiza->ModifySQL() : QStringList();
    // Puts the real update statement back on any way out, errors included; otherwise later edits
    // would apply the substitute set below and not be saved.
    struct Restaura {
        orvex::db::TUpdateSQL* u;
        const QStringList& sql;
        ~Restaura() {
            if (u) u->ModifySQL() = sql;
        }
    } restaura{atualiza, modifica};

    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SetSQL({QStringLiteral("SELECT * FROM ( ") + SQL_INICIAL_Filtro + QStringLiteral(" ) X"),
              QStringLiteral(" WHERE ") + pChaveUnica + QStringLiteral(" = :pChaveUnica")});
    const orvex::db::TField& chave = MainTable->FieldByName(pChaveUnica);
    // The key's parameter comes last in the text and the others are matched with MainTable's by
    // index: with two distinct ones in the starting SQL, 0 and 1 are copied and 2 is the key.
    for (int i = 0; i < q.Params().Count(); ++i) {
        orvex::db::TParam& p = q.Params()[i];
        if (p.Name().compare(QStringLiteral("pChaveUnica"), Qt::CaseInsensitive) == 0) {
            p.SetDataType(chave.DataType());
            p.SetValue(chave.Value());
        } else if (i < MainTable->Params().Count()) {
            p.SetDataType(MainTable->Params()[i].DataType());
            p.SetValue(MainTable->Params()[i].Value());
        }
    }
    q.Open();
    // The starting SQL no longer gives a row for this key; the current record is left as it is.
    if (q.IsEmpty()) return;
    // A harmless statement in place of the update: the row only takes the server's values.
    if (atualiza) atualiza->SetModifySQL(QStringLiteral("SELECT 1"));
    MainTable->Edit();
    // Fields pair up by position, which relies on both queries giving the same columns in the same
    // order; read-only ones keep their value.
    for (int i = 0; i < q.FieldCount() && i < MainTable->FieldCount(); ++i)
        if (!MainTable->Fields(i).ReadOnly()) MainTable->Fields(i).SetValue(q.Fields(i).Value());
    MainTable->Post();
    if (MainTable->CachedUpdates()) {
        MainTable->ApplyUpdates();
        MainTable->CommitUpdates();
    }
}

// Going through click() keeps a disabled button's action out of reach of its menu item and
// shortcut.
void TF_EntryGrid2::Novo1Click() { B_Novo->click(); }
void TF_EntryGrid2::Altera1Click() { B_Altera->click(); }
void TF_EntryGrid2::Exclui1Click() { B_Exclui->click(); }
void TF_EntryGrid2::Filtro1Click() { B_Filtro->click(); }
void TF_EntryGrid2::Imprime1Click() { B_Print->click(); }
void TF_EntryGrid2::Sair1Click() { B_Sair->click(); }

}  // namespace orvex::framework
