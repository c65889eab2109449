#pragma once
// The edit base form: the window a browse window opens modally to insert, alter, view or
// delete one record of its main query. Saving and deleting run in a database transaction with
// the OnCommit hook inside it; closing with unsaved changes asks first; a user without update
// rights gets a read-only view.

#include <QPointer>
#include <QString>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "platform/db/db.h"
#include "platform/ui/form.h"
#include "platform/ui/menus.h"
#include "platform/ui/silang.h"

namespace Ui {
class TF_DetailGrid2;
}

namespace orvex::framework {

// A control's state put aside by the read-only view.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass;
    bool Enabled = false;
    bool ReadOnly = false;
    std::function<void(QObject* Sender)> OnShow;
    std::function<void(QObject* Sender)> OnEnter;  // reserved
    std::function<void(QObject* Sender)> OnExit;   // reserved
    std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;
};
// Entry 0 holds the window's show handler; entries 1 to 512 one control each.
using TSavedObjects = std::array<TSavedObject, 513>;

class TF_DetailGrid2 : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_DetailGrid2(QWidget* parent = nullptr);
    ~TF_DetailGrid2() override;

    // Called by the browse window with its main query.
    void NovoRegistro(orvex::db::TQuery* MTable);
    void AlteraRegistro(orvex::db::TQuery* MTable);
    void ExcluiRegistro(orvex::db::TQuery* MTable);
    void ConsultaRegistro(orvex::db::TQuery* MTable);

    // Tool bar and menus.
    QWidget* ToolBar1 = nullptr;
    QToolButton* B_Novo = nullptr;
    QToolButton* B_Grava = nullptr;
    QToolButton* B_Sair = nullptr;
    orvex::ui::TPopupMenu* PopupMenu1 = nullptr;
    orvex::ui::TMenuItem* Novo1 = nullptr;
    orvex::ui::TMenuItem* Grava1 = nullptr;
    orvex::ui::TMenuItem* Sair1 = nullptr;
    // For a derived window's detail grids (no handlers here).
    orvex::ui::TPopupMenu* PopupMenu2 = nullptr;
    orvex::ui::TMenuItem* Adiciona1 = nullptr;
    orvex::ui::TMenuItem* Modifica1 = nullptr;
    orvex::ui::TMenuItem* Exclui1 = nullptr;
    orvex::ui::TsiLang* siLang_F_DetailGrid2 = nullptr;
    // Where a derived window puts its controls.
    QWidget* ClientArea = nullptr;

    QString LogOrvex;                     // reserved
    QWidget* CurrentComponent = nullptr;  // reserved
    TSavedObjects SavedObjects;
    int SavedObjectsCount = 0;
    bool SaveObjectsNow = false;
    orvex::db::TQuery* MainTable = nullptr;
    int ButtonResult = 0;  // reserved for derived windows
    QWidget* FirstTabField = nullptr;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // Inside the transaction, just before the commit: true after a delete, false after a save.
    std::function<void(bool Excluindo)> OnCommit;
    std::function<void()> OnCancel;  // never called by the base

protected:
    // Virtual, for derived windows.
    virtual void Novo();
    virtual void Grava();
    void Altera();
    void Cancela();
    // Makes the value being typed in a data-aware edit reach its field, with the edit's exit
    // handler run once.
    void ExecutaOnExit();

    void FormCreate() override;
    void FormShow() override;
    void FormActivate() override;
    void FormClose(orvex::ui::TCloseAction& Action) override;
    void FormKeyPress(QChar& Key) override;
    virtual void B_NovoClick();
    virtual void B_GravaClick();
    virtual void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();

private:
    void LeDireitos();
    // Puts back what a read-only view put aside.
    void RestauraObjetos();
    void MontaVisualizacao();
    void CancelaEdicao();
    std::unique_ptr<Ui::TF_DetailGrid2> ui_;
};

}  // namespace orvex::framework
