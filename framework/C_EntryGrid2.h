#pragma once
// The browse base form: a list window over a main query with "&Novo", "&Altera", "&Exclui",
// "&Filtro", "&Imprime" and "&Sair", the user's rights from the suite's session package, the
// filter and sort builder, printing of the grid as a listing and a title-click sort.
//
// A derived window creates its edit form, sets MainTable (and SetMaintableFiltro when the
// filter works on another query), overrides B_NovoClick, B_AlteraClick and B_ExcluiClick to
// call the edit form, and for printing enables B_Print and sets one of Grid, cxGridTV or
// cxGridBandTV before calling the base B_PrintClick.

#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <memory>

#include "platform/db/db.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/menus.h"

namespace Ui {
class TF_EntryGrid2;
}

namespace orvex::framework {

class TF_EntryGrid2 : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_EntryGrid2(QWidget* parent = nullptr);
    ~TF_EntryGrid2() override;

    void SetMaintableFiltro(orvex::db::TQuery* Query);
    QString GetCriterioFiltro() const { return ULTIMO_CRITERIO_Filtro; }
    QString GetSQLPrincipal() const { return SQL_INICIAL_Filtro; }
    // Applies the last filter again with an extra condition, without showing the builder.
    void AplicaFiltro(const QString& Condicao);
    // Reads the current row of MainTable again from the database by its key field and puts it
    // into MainTable without sending an update.
    void AtualizaValueFields(const QString& pChaveUnica);
    // Title click of a derived window's standard data grid: sorts by the column, toggling.
    void OnCliqueTitulo(orvex::ui::TColumn* Column);

    QWidget* ToolBar1 = nullptr;
    QToolButton* B_Novo = nullptr;
    QToolButton* B_Altera = nullptr;
    QToolButton* B_Exclui = nullptr;
    QToolButton* B_Filtro = nullptr;
    QToolButton* B_Print = nullptr;
    QToolButton* B_Sair = nullptr;
    orvex::ui::TPopupMenu* PopupMenu1 = nullptr;
    orvex::ui::TMenuItem* Novo1 = nullptr;
    orvex::ui::TMenuItem* Altera1 = nullptr;
    orvex::ui::TMenuItem* Exclui1 = nullptr;
    orvex::ui::TMenuItem* Filtro1 = nullptr;
    orvex::ui::TMenuItem* Imprime1 = nullptr;
    orvex::ui::TMenuItem* Sair1 = nullptr;
    orvex::ui::TMenuItem* Permisses1 = nullptr;
    // Where a derived window puts its controls.
    QWidget* ClientArea = nullptr;

    QString SQL_INICIAL_Filtro;
    QString ULTIMO_CRITERIO_Filtro;
    QString ULTIMO_ORDER_BY_Filtro;
    QString ULTIMA_CONDICAO_EXTRA;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    orvex::db::TQuery* MainTableFiltro = nullptr;
    QObject* Report = nullptr;  // reserved for a derived window's report
    orvex::ui::TDBGrid* Grid = nullptr;
    orvex::ui::TcxGridDBTableView* cxGridTV = nullptr;
    orvex::ui::TcxGridDBBandedTableView* cxGridBandTV = nullptr;
    orvex::db::TQuery* MainTable = nullptr;
    QStringList ReportFields;  // reserved
    QString Log_Orvex;         // reserved

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormDestroy() override;
    void FormKeyPress(QChar& Key) override;
    // No handler in the base: derived windows call their edit form here.
    virtual void B_NovoClick() {}
    virtual void B_AlteraClick() {}
    virtual void B_ExcluiClick() {}
    virtual void B_FiltroClick();
    virtual void B_PrintClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Altera1Click();
    void Exclui1Click();
    void Filtro1Click();
    void Imprime1Click();
    void Sair1Click();

private:
    // The builder shown (B_FiltroClick) or hidden (AplicaFiltro) on MainTableFiltro.
    void Filtra(bool oculto, const QString& condicaoExtra);
    std::unique_ptr<Ui::TF_EntryGrid2> ui_;
};

}  // namespace orvex::framework
