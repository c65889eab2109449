/*
 * Runs a lookup configured through parametrosPesquisa and returns texts from the chosen row or
 * from the ticked rows. Open wraps the SQL, assigns its fields to a fixed set of grid columns by
 * position, shows the dialog and collects the result before closing the query. FormShow starts the
 * first search, and B_LocalizaClick rebuilds the query for that and later ones, adding the active
 * or inactive condition. Ticks are edits to cached rows of the SEL field, made by Marca or a
 * double click and read back by Open. The settings are reset when a lookup ends, so they have to
 * be filled in again before each Open.
 */
#include "framework/C_PesquisaGlobal5Report.h"

#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/services.h"
#include "ui_C_PesquisaGlobal5Report.h"

namespace orvex::framework {

using orvex::ui::RunGuarded;
using orvex::ui::TColumn;

namespace {
const QString kSel = QStringLiteral("SEL");
}

TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(QWidget* parent)
    : TF_PesquisaBase(parent), ui_(std::make_unique<Ui::TF_PesquisaGlobal5Report>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("F_PesquisaGlobal5Report"));
    resize(526, 380);
    Panel1 = ui_->Panel1;
    ComboBox1 = ui_->ComboBox1;
    ComboBox2 = ui_->ComboBox2;
    Word_Search = ui_->Word_Search;
    RadioMaiuscula = ui_->RadioMaiuscula;
    RadioMinuscula = ui_->RadioMinuscula;
    RadioIdentico = ui_->RadioIdentico;
    pnlAtivo = ui_->pnlAtivo;
    chkAtivos = ui_->chkAtivos;
    chkInativos = ui_->chkInativos;
    pnlMultiplasSelecao = ui_->pnlMultiplasSelecao;
    b_SelecionarTodos = ui_->b_SelecionarTodos;
    b_DesmarcarTodos = ui_->b_DesmarcarTodos;
    b_InverterSelecao = ui_->b_InverterSelecao;
    B_Localiza = ui_->B_Localiza;
    cxGrid1DBTableView1 = ui_->cxGrid1DBTableView1;
    ComboBox2->addItems(OperadoresPesquisa5());
    MontaComponentes(ui_->B_OK, ui_->B_Cancela, ui_->B_Tabela, B_Localiza,
                     QStringLiteral("&Localizar"));

    // Ticks change only the cached rows: the update object has no statements.
    Query->SetCachedUpdates(true);
    UPD_Query = new orvex::db::TUpdateSQL(this);
    UPD_Query->setObjectName(QStringLiteral("UPD_Query"));
    Query->SetUpdateObject(UPD_Query);
    UPD_Query->SetDataSet(Query);

    auto* v = cxGrid1DBTableView1;
    v->SetDataSource(DataSource1);
    grdColunSelecionado = v->AddColumn(QString());
    grdColunSelecionado->setObjectName(QStringLiteral("grdColunSelecionado"));
    // The same "1" and "0" are written by Marca and tested by Open, so the three places have to
    // agree.
    grdColunSelecionado->SetCheckBox(true, QStringLiteral("1"), QStringLiteral("0"));
    grdColunSelecionado->SetWidth(24);
    // The columns are created without a field; Open assigns the fields anew for each lookup.
    for (size_t i = 0; i < grdColunas.size(); ++i) {
        grdColunas[i] = v->AddColumn(QString());
        grdColunas[i]->setObjectName(QStringLiteral("grdColun%1").arg(i + 1));
        grdColunas[i]->SetReadOnly(true);
        grdColunas[i]->SetWidth(100);
    }
    grdAtivo = v->AddColumn(QString());
    grdAtivo->setObjectName(QStringLiteral("grdAtivo"));
    // Stays hidden: it only carries the name of the active field for the search condition and the
    // cell colours.
    grdAtivo->SetVisible(false);
    grdAtivo->SetReadOnly(true);
    v->OnDblClick = [this] { cxGrid1DBTableView1DblClick(); };
    v->OnCustomDrawCell = [this](orvex::ui::TCellDraw& c) { cxGrid1DBTableView1CustomDrawCell(c); };

    Localizar1 = MontaMenuPesquisa(Word_Search, QStringLiteral("Localizar1"),
                                   QStringLiteral("Localizar"), [this] { B_LocalizaClick(); });

    connect(B_Localiza, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_LocalizaClick(); }); });
    // Connected to clicked, which setChecked does not emit, so FormShow can reset both boxes
    // without starting extra searches.
    for (QCheckBox* c : {chkAtivos, chkInativos})
        connect(c, &QCheckBox::clicked, this,
                [this] { RunGuarded(this, [this] { B_LocalizaClick(); }); });
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this] { B_Localiza->setEnabled(!Word_Search->text().isEmpty()); });
    connect(b_SelecionarTodos, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { Marca(1); }); });
    connect(b_DesmarcarTodos, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { Marca(0); }); });
    connect(b_InverterSelecao, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { Marca(2); }); });
}

TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() = default;

void TF_PesquisaGlobal5Report::FormCreate() { LimpaParametros(); }

// Resets every setting, the SQL included.
void TF_PesquisaGlobal5Report::LimpaParametros() { parametrosPesquisa = TParametrosPesquisa{}; }

void TF_PesquisaGlobal5Report::MontaSQL() {
    Reabre(LinhasDaConsulta(QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql,
                            QStringLiteral("T"), campos_));
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    std::optional<QStringList> lista;
    try {
        TParametrosPesquisa& p = parametrosPesquisa;
        const bool multi = p.utilizaMultiplasSelecao;
        pnlMultiplasSelecao->setVisible(multi);
        grdColunSelecionado->SetVisible(multi);
        // The word is looked for in the whole SQL text, not in the list of fields, so a match
        // anywhere in it turns on the active filter when the caller named no field.
        if (p.nomeCampoAtivo.isEmpty() && p.Sql.toUpper().contains(QStringLiteral("ATIVO")))
            p.nomeCampoAtivo = QStringLiteral("ATIVO");
        pnlAtivo->setVisible(!p.nomeCampoAtivo.isEmpty());
        grdAtivo->SetFieldName(p.nomeCampoAtivo);
        // Hiding the boxes does not lift the filter: FormShow still checks chkAtivos, so the
        // search keeps only rows whose flag is 1.
        chkAtivos->setVisible(!p.EscondeCheckAtivoInativo);
        chkInativos->setVisible(!p.EscondeCheckAtivoInativo);

        // Has to come before MontaSQL, which passes campos_ on when it wraps the SQL.
        campos_ = CamposDaConsulta(p.Sql);
        MontaSQL();
        B_Localiza->show();
        Panel1->show();
        Pesquisar1->setEnabled(true);

        ComboBox1->clear();
        ComboBox1->addItems(campos_);
        int posAtivo = -1, posSel = -1;
        for (TColumn* c : grdColunas) c->SetFieldName(QString());
        grdColunSelecionado->SetFieldName(QString());
        for (int i = 0; i < campos_.size(); ++i) {
            const QString& nome = campos_[i];
            // In multi-select mode the first field goes to the tick column, so the SQL has to list
            // SEL first. With SEL, CODIGO, NOME, grdColunas[0] gets CODIGO; in single mode it gets
            // field 0 itself.
            const int coluna = multi ? i : i + 1;
            if (coluna == 0)
                grdColunSelecionado->SetFieldName(nome);
            else if (coluna <= int(grdColunas.size()))
                grdColunas[size_t(coluna - 1)]->SetFieldName(nome);
            // Fields beyond the grid's columns are searched and returned, not shown.
            if (nome.compare(p.nomeCampoAtivo, Qt::CaseInsensitive) == 0 &&
                !p.nomeCampoAtivo.isEmpty())
                posAtivo = i;
            if (nome.compare(kSel, Qt::CaseInsensitive) == 0) posSel = i;
        }
        if (posAtivo >= 0) grdAtivo->SetFieldName(campos_[posAtivo]);
        // Goes backwards so that a removal does not shift the positions still to be checked, which
        // refer to campos_.
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (i == posAtivo || (multi && i == posSel)) ComboBox1->removeItem(i);
        // The data columns show the search fields; the others are hidden.
        const int buscaveis = ComboBox1->count();
        // Visibility goes by count, not by name. With SEL, CODIGO, NOME, ATIVO in multi-select
        // mode, the search list keeps two names, so CODIGO and NOME are shown and the third
        // column, ATIVO, is hidden. This relies on the active field coming after the search
        // fields.
        for (size_t i = 0; i < grdColunas.size(); ++i)
            grdColunas[i]->SetVisible(int(i) < buscaveis && !grdColunas[i]->FieldName().isEmpty());
        if (multi) grdColunSelecionado->SetCaption(QString());
        if (buscaveis > 3) {
            cxGrid1DBTableView1->SetColumnAutoWidth(false);
            cxGrid1DBTableView1->ApplyBestFit();
        } else {
            cxGrid1DBTableView1->SetColumnAutoWidth(true);
        }
        // Applied after the removals, so the position counts only the remaining fields: with
        // CODIGO and NOME left, 2 selects NOME.
        ComboBox1->setCurrentIndex(p.DefaultField.toInt() - 1);
        ComboBox2->setCurrentIndex(p.DefaultOperator.toInt() - 1);
        setProperty("Tag", 1);

        if (ShowModal() == orvex::ui::mrOk) {
            QStringList textos;
            const int n = Query->RecordCount();
            if (multi) {
                // A single row is returned whole, with one text per field, whether or not it is
                // ticked; ResultField plays no part here.
                if (n == 1) {
                    for (int f = 0; f < Query->FieldCount(); ++f)
                        textos << orvex::db::VarToStr(Query->FieldValueAt(1, f));
                } else {
                    const orvex::db::TField& sel = Query->FieldByName(kSel);
                    const int resultado = p.ResultField.toInt();
                    // Records count from 1 but fields from 0, so ResultField 1 in SEL, CODIGO,
                    // NOME returns CODIGO. With nothing ticked the caller gets an empty list,
                    // which differs from the missing list of a cancelled dialog.
                    for (int r = 1; r <= n; ++r)
                        if (orvex::db::VarToStr(Query->FieldValueAt(r, sel.Index())) ==
                            QLatin1String("1"))
                            textos << orvex::db::VarToStr(Query->FieldValueAt(r, resultado));
                }
            } else if (Query->RecNo() > 0) {
                for (int f = 0; f < Query->FieldCount(); ++f) textos << Query->Fields(f).AsString();
            }
            lista = textos;
        }
        // p refers to this same record, so the settings are cleared only after the result has been
        // collected.
        LimpaParametros();
        Query->Close();
    } catch (const std::exception&) {
        // The caller gets no list, as when the user cancels.
        LimpaParametros();
        Query->Close();
        return std::nullopt;
    }
    return lista;
}

void TF_PesquisaGlobal5Report::FormShow() {
    if (property("Tag").toInt() == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        cxGrid1DBTableView1->setFocus();
    }
    // Each showing starts with active rows only. The boxes are set before the search because
    // B_LocalizaClick reads them.
    chkInativos->setChecked(false);
    chkAtivos->setChecked(true);
    B_LocalizaClick();
}

void TF_PesquisaGlobal5Report::FormCloseQuery(bool& CanClose) {
    (void)CanClose;
    // After OK the settings must survive the closing, since Open still needs ResultField to
    // collect the ticked rows. CanClose is left alone, so this method does not keep the dialog
    // open.
    if (ModalResult() != orvex::ui::mrOk) LimpaParametros();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    // With neither box checked the method returns before touching the query, and the rows already
    // in the grid stay.
    if (pnlAtivo->isVisibleTo(this) && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        orvex::ui::MessageDlg(
            QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"),
            orvex::ui::TMsgDlgType::mtInformation, {orvex::ui::TMsgDlgBtn::mbOK});
        return;
    }
    {
        orvex::ui::THourGlass ampulheta;
        // Starts again from the plain wrapped SQL, so conditions from the previous search do not
        // pile up.
        MontaSQL();
        QStringList linhas = LinhasComPesquisa(RadioMaiuscula, RadioMinuscula, ComboBox1, ComboBox2,
                                               Word_Search->text());
        if (pnlAtivo->isVisibleTo(this)) {
            const QString ativo =
                CampoSQL(grdAtivo->FieldName().isEmpty() ? parametrosPesquisa.nomeCampoAtivo
                                                         : grdAtivo->FieldName());
            // One checked box adds a condition such as " AND ativo = 1 "; both checked add an
            // empty line and no restriction. The leading AND needs the lines from
            // LinhasComPesquisa to end in a condition it can extend.
            if (chkAtivos->isChecked() && !chkInativos->isChecked())
                linhas << QStringLiteral(" AND ") + ativo + QStringLiteral(" = 1 ");
            else if (chkInativos->isChecked() && !chkAtivos->isChecked())
                linhas << QStringLiteral(" AND ") + ativo + QStringLiteral(" = 0 ");
            else
                linhas << QString();
        }
        Reabre(linhas);
    }
    EscolheUnica();
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1DblClick() {
    if (Query->RecNo() < 1) return;
    // In multi-select mode the row is ticked before the dialog is accepted, because Open returns
    // ticked rows, not the current one. Rows ticked earlier are returned along with it.
    if (parametrosPesquisa.utilizaMultiplasSelecao) {
        Query->Edit();
        Query->FieldByName(kSel).SetAsString(QStringLiteral("1"));
        Query->Post();
    }
    B_OK->click();
}

void TF_PesquisaGlobal5Report::Marca(int modo) {
    if (Query->RecNo() < 1) return;
    const orvex::db::TDataSet::TBookmark atual = Query->GetBookmark();
    Query->DisableControls();
    // The destructor turns the controls back on even when an edit throws halfway, which would
    // otherwise leave the grid frozen.
    struct Religa {
        orvex::db::TQuery* q;
        ~Religa() { q->EnableControls(); }
    } religa{Query};
    // The rows in the grid's order, taken before any of them changes.
    QList<int> registros;
    for (int r = 0; r < cxGrid1DBTableView1->RowCount(); ++r)
        registros << cxGrid1DBTableView1->RecNoOfRow(r);
    // Record numbers are turned into bookmarks before the first edit, so each row can still be
    // found if posting changes the numbering.
    QList<orvex::db::TDataSet::TBookmark> marcas;
    for (int rec : registros) {
        Query->SetRecNo(rec);
        marcas << Query->GetBookmark();
    }
    for (auto b : marcas) {
        Query->GotoBookmark(b);
        orvex::db::TField& sel = Query->FieldByName(kSel);
        QString valor = modo == 1 ? QStringLiteral("1") : QStringLiteral("0");
        // Only "0" turns into "1"; other values, an empty one included, become "0".
        if (modo == 2)
            valor =
                sel.AsString() == QLatin1String("0") ? QStringLiteral("1") : QStringLiteral("0");
        Query->Edit();
        sel.SetAsString(valor);
        Query->Post();
    }
    // Returns to the row that was current before the loop moved through the others.
    Query->GotoBookmark(atual);
}

void TF_PesquisaGlobal5Report::cxGrid1DBTableView1CustomDrawCell(orvex::ui::TCellDraw& cell) {
    // Selected cells keep white on dark blue and skip the active test, so an inactive row shows no
    // red while it is selected.
    if (cell.selected) {
        cell.textColor = Qt::white;
        cell.backgroundColor = QColor(10, 36, 106);
        return;
    }
    bool ativo = !pnlAtivo->isVisibleTo(this);
    if (!ativo && !grdAtivo->FieldName().isEmpty()) {
        const int f = Query->FindField(grdAtivo->FieldName())
                          ? Query->FindField(grdAtivo->FieldName())->Index()
                          : -1;
        // Reads the value by the record number of the cell being drawn, since the current row is
        // usually a different one and painting must not move it. A missing field or a value other
        // than "1" draws the text in red.
        ativo =
            f >= 0 && orvex::db::VarToStr(Query->FieldValueAt(cell.recNo, f)) == QLatin1String("1");
    }
    cell.textColor = ativo ? QColor(Qt::black) : QColor(Qt::red);
}

}  // namespace orvex::framework
