/*
 * Runs a modal window over one record of a query handed in by the caller. NovoRegistro,
 * AlteraRegistro and ConsultaRegistro set MainTable, prepare the controls and block in ShowModal;
 * ExcluiRegistro deletes without showing the window. The buttons and FormClose share one save
 * path, Grava: focused edit, Post, ApplyUpdates, OnCommit, commit and, last, CommitUpdates. For a
 * user without update rights AlteraRegistro sets SaveObjectsNow, FormActivate then builds the
 * locked view, and SavedObjects keeps the earlier states until NovoRegistro puts them back.
 */
#include "framework/C_DetailGrid2.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QTabBar>
#include <QApplication>
#include <QVBoxLayout>

#include "framework/C_Direitos.h"
#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/controls.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "suite/U_ORVEX.h"
#include "ui_C_DetailGrid2.h"

namespace orvex::framework {

using orvex::db::TDataSetState;
using orvex::ui::RunGuarded;
using orvex::ui::TControlKind;

namespace {

bool EmEdicao(const orvex::db::TDataSet* d) {
    return d && (d->State() == TDataSetState::dsEdit || d->State() == TDataSetState::dsInsert);
}

// Highest index in SavedObjects, whose 513 entries are 0 for the show handler and 1 to 512 for
// controls; raising it needs a larger array.
constexpr int kMaxObjetos = 512;

}  // namespace

TF_DetailGrid2::TF_DetailGrid2(QWidget* parent)
    : orvex::ui::TForm(parent), ui_(std::make_unique<Ui::TF_DetailGrid2>()) {
    ui_->setupUi(this);
    setObjectName(QStringLiteral("F_DetailGrid2"));
    resize(535, 245);
    SetKeyPreview(true);
    // These members alias the widgets made by setupUi, so they are null until it has run.
    ToolBar1 = ui_->ToolBar1;
    B_Novo = ui_->B_Novo;
    B_Grava = ui_->B_Grava;
    B_Sair = ui_->B_Sair;
    ClientArea = ui_->ClientArea;

    PopupMenu1 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu1"), this);
    Novo1 = PopupMenu1->AddItem(QStringLiteral("Novo1"), QStringLiteral("&Novo"),
                                QKeySequence(Qt::Key_Insert), [this] { Novo1Click(); });
    Grava1 = PopupMenu1->AddItem(QStringLiteral("Grava1"), QStringLiteral("&Grava"),
                                 QKeySequence(Qt::CTRL | Qt::Key_S), [this] { Grava1Click(); });
    PopupMenu1->AddSeparator();
    Sair1 = PopupMenu1->AddItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"),
                                QKeySequence(Qt::Key_Escape), [this] { Sair1Click(); });
    orvex::ui::SetPopupMenu(this, PopupMenu1);

    PopupMenu2 = new orvex::ui::TPopupMenu(QStringLiteral("PopupMenu2"), this);
    Adiciona1 = PopupMenu2->AddItem(QStringLiteral("Adiciona1"), QStringLiteral("&Adiciona"),
                                    QKeySequence(Qt::Key_Insert));
    Modifica1 = PopupMenu2->AddItem(QStringLiteral("Modifica1"), QStringLiteral("&Modifica"),
                                    QKeySequence(Qt::ALT | Qt::Key_Return));
    Exclui1 = PopupMenu2->AddItem(QStringLiteral("Exclui1"), QStringLiteral("&Exclui"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Delete));

    siLang_F_DetailGrid2 = new orvex::ui::TsiLang(this);
    siLang_F_DetailGrid2->setObjectName(QStringLiteral("siLang_F_DetailGrid2"));
    auto* t = siLang_F_DetailGrid2;
    // The three texts of an entry are Portuguese, Spanish and English; a new entry must keep that
    // order, as nothing else marks the language.
    t->AddProperty(B_Novo, "text", {"&Novo", "&Nuevo", "&New"});
    t->AddProperty(B_Novo, "toolTip",
                   {"Grava e insere um novo registro", "Graba e inserta un nuevo registro",
                    "Save and insert a new record"});
    t->AddProperty(B_Grava, "text", {"&Grava", "&Graba", "&Save"});
    t->AddProperty(
        B_Grava, "toolTip",
        {"Grava e fecha a tela", "Graba y cierra la pantalla", "Save and close the window"});
    t->AddProperty(B_Sair, "text", {"&Sair", "&Salir", "E&xit"});
    t->AddProperty(B_Sair, "toolTip", {"Fechar a tela", "Cerrar la pantalla", "Close the window"});
    t->AddProperty(Novo1, "text", {"&Novo", "&Nuevo", "&New"});
    t->AddProperty(Grava1, "text", {"&Grava", "&Graba", "&Save"});
    t->AddProperty(Sair1, "text", {"&Sair", "&Salir", "E&xit"});
    t->AddProperty(Adiciona1, "text", {"&Adiciona", "&Agrega", "&Add"});
    t->AddProperty(Modifica1, "text", {"&Modifica", "&Modifica", "&Modify"});
    t->AddProperty(Exclui1, "text", {"&Exclui", "&Excluye", "&Delete"});
    t->AddString(QStringLiteral("IDS_0"),
                 {"Deseja excluir registro?", "¿Desea excluir el registro?", "Delete the record?"});
    t->AddString(QStringLiteral("IDS_1"), {"Dados alterados. Deseja gravar o registro?",
                                           "Datos modificados. ¿Desea grabar el registro?",
                                           "Data changed. Save the record?"});

    connect(B_Novo, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_NovoClick(); }); });
    connect(B_Grava, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_GravaClick(); }); });
    connect(B_Sair, &QToolButton::clicked, this,
            [this] { RunGuarded(this, [this] { B_SairClick(); }); });
}

TF_DetailGrid2::~TF_DetailGrid2() = default;

void TF_DetailGrid2::FormCreate() {
    // Empty hooks rather than unset ones: Grava and ExcluiRegistro call OnCommit without a test,
    // and an unset std::function would throw std::bad_function_call inside the transaction.
    OnCommit = [](bool) {};
    OnCancel = [] {};
    SavedObjectsCount = 0;
}

void TF_DetailGrid2::LeDireitos() {
    // The qualified name is needed: plain LeDireitos() would find this member, which returns
    // nothing, instead of the free function.
    const TDireitos d = orvex::framework::LeDireitos();
    NO_Insert = d.NO_Insert;
    NO_Update = d.NO_Update;
    NO_Delete = d.NO_Delete;
}

// SavedClass tells which property was saved for an entry. The count is left alone here, so the
// caller has to clear it.
void TF_DetailGrid2::RestauraObjetos() {
    for (int i = 0; i < SavedObjectsCount; ++i) {
        TSavedObject& o = SavedObjects[static_cast<size_t>(i)];
        if (i == 0) {
            SetShowHandlerAttached(static_cast<bool>(o.OnShow));
            continue;
        }
        // The QPointer is null if the control was destroyed after it was saved.
        if (!o.SavedObject) continue;
        if (o.SavedClass == QLatin1String("TSpeedButton")) {
            if (auto* w = qobject_cast<QWidget*>(o.SavedObject)) w->setEnabled(o.Enabled);
        } else if (o.SavedClass == QLatin1String("TMenuItem")) {
            if (auto* a = qobject_cast<QAction*>(o.SavedObject)) a->setEnabled(o.Enabled);
        } else if (o.SavedClass == QLatin1String("TDBGrid")) {
            if (auto* g = qobject_cast<orvex::ui::TDBGrid*>(o.SavedObject))
                g->SetReadOnly(o.ReadOnly);
        } else if (o.SavedClass == QLatin1String("TDBControl")) {
            o.SavedObject->setProperty("readOnly", o.ReadOnly);
        }
    }
}

// Drops an edit still open once the window has closed, for instance when FormClose returned early
// because NO_Update is set or nothing had changed.
void TF_DetailGrid2::CancelaEdicao() {
    if (MainTable && EmEdicao(MainTable)) MainTable->Cancel();
}

void TF_DetailGrid2::NovoRegistro(orvex::db::TQuery* MTable) {
    LeDireitos();
    // Restoring comes before the window is shown, so that a new record opens with the controls as
    // they were before a read-only view. Clearing the count then makes the next view save fresh
    // states.
    RestauraObjetos();
    SavedObjectsCount = 0;
    MainTable = MTable;
    SaveObjectsNow = false;
    Novo();
    ShowModal();
    CancelaEdicao();
}

void TF_DetailGrid2::AlteraRegistro(orvex::db::TQuery* MTable) {
    MainTable = MTable;
    LeDireitos();
    // An earlier view may have detached the show handler, and entry 0 remembers that there was
    // one. Without this a later edit would open without FormShow setting the focus.
    if (!ShowHandlerAttached() && SavedObjects[0].OnShow) SetShowHandlerAttached(true);
    // Only asks for the view; FormActivate builds it when the window comes up.
    SaveObjectsNow = NO_Update;
    Altera();
    ShowModal();
    CancelaEdicao();
}

void TF_DetailGrid2::ConsultaRegistro(orvex::db::TQuery* MTable) {
    MainTable = MTable;
    for (QObject* o : {static_cast<QObject*>(B_Grava), static_cast<QObject*>(B_Novo)})
        static_cast<QWidget*>(o)->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    // The destructor re-enables the controls also when ShowModal throws; otherwise the next use of
    // this window would find them disabled.
    struct Reabilita {
        TF_DetailGrid2* f;
        ~Reabilita() {
            f->B_Grava->setEnabled(true);
            f->B_Novo->setEnabled(true);
            f->Grava1->setEnabled(true);
            f->Novo1->setEnabled(true);
        }
    } reabilita{this};
    ShowModal();
}

void TF_DetailGrid2::ExcluiRegistro(orvex::db::TQuery* MTable) {
    if (orvex::ui::MessageDlg(siLang_F_DetailGrid2->GetText(QStringLiteral("IDS_0")),
                              orvex::ui::TMsgDlgType::mtConfirmation,
                              {orvex::ui::TMsgDlgBtn::mbYes, orvex::ui::TMsgDlgBtn::mbNo}) !=
        orvex::ui::mrYes)
        return;
    MainTable = MTable;
    // The delete moves to the next row: a refused one comes back to the row the user chose,
    // so that a retry never acts on another record.
    const auto escolhido = MainTable->GetBookmark();
    orvex::db::TDatabase* db = MainTable->Database();
    // A transaction that is already open is joined, and the commit or rollback below ends that one
    // too.
    if (!db->InTransaction()) db->StartTransaction();
    try {
        MainTable->Delete();
        MainTable->ApplyUpdates();
        // The hook runs after the delete has been applied and before the commit, so an exception
        // from it undoes the delete as well.
        OnCommit(true);
        if (db->InTransaction()) db->Commit();
    } catch (...) {
        if (db->InTransaction()) db->Rollback();
        // The cached delete is dropped first, since the row has to be back before its bookmark can
        // be used.
        Cancela();
        if (MainTable->BookmarkValid(escolhido)) MainTable->GotoBookmark(escolhido);
        throw;
    }
    // Reached only after the commit; clearing the cached changes earlier would leave nothing for
    // Cancela to undo if the commit failed.
    MainTable->CommitUpdates();
}

void TF_DetailGrid2::Novo() { MainTable->Insert(); }

void TF_DetailGrid2::Altera() { MainTable->Edit(); }

void TF_DetailGrid2::Cancela() { MainTable->CancelUpdates(); }

void TF_DetailGrid2::Grava() {
    // A shortcut such as Ctrl+S saves without moving the focus, so the edit being typed in has not
    // had its exit yet; it gets one here, before the post.
    ExecutaOnExit();
    // What the other data-aware controls still hold, as posting takes it.
    orvex::ui::UpdateRecord(MainTable);
    orvex::db::TDatabase* db = MainTable->Database();
    if (!db->InTransaction()) db->StartTransaction();
    try {
        MainTable->Post();
        MainTable->ApplyUpdates();
        OnCommit(false);
        if (db->InTransaction()) db->Commit();
    } catch (...) {
        if (db->InTransaction()) db->Rollback();
        // The record goes back to edit state with the user's values.
        try {
            Altera();
        } catch (const std::exception&) {
        }
        // An error from Altera is swallowed above, so this still passes on the first exception,
        // the one that tells why the save failed.
        throw;
    }
    MainTable->CommitUpdates();
}

void TF_DetailGrid2::ExecutaOnExit() {
    auto* edit = qobject_cast<orvex::ui::TDBEdit*>(orvex::ui::FocusedControl());
    if (!edit) return;
    auto saida = edit->OnExit;
    // Cleared while the focus is taken away; otherwise clearFocus would run the handler and the
    // explicit call below would run it a second time.
    edit->OnExit = nullptr;
    struct Reata {
        orvex::ui::TDBEdit* e;
        std::function<void(QObject*)>& saida;
        // Runs also when the field refuses the value or the handler throws: the handler goes back
        // on the edit, and the focus returns to it if it can still take it.
        ~Reata() {
            e->OnExit = saida;
            if (e->isEnabled() && e->isVisible() && e->focusPolicy() != Qt::NoFocus) e->setFocus();
        }
    } reata{edit, saida};
    // The edit writes its text into its field (a refused value stops the save here).
    edit->DataLink()->UpdateRecord();
    edit->clearFocus();
    // Called after the value has reached the field, so the handler can read it there and still
    // stop the save by throwing.
    if (saida) saida(edit);
}

// Errors are swallowed, so a failed attempt to set the focus does not keep the window from
// opening.
void TF_DetailGrid2::FormShow() {
    try {
        if (FirstTabField && FirstTabField->isEnabled() &&
            FirstTabField->focusPolicy() != Qt::NoFocus && FirstTabField->isVisible())
            FirstTabField->setFocus();
    } catch (...) {
    }
}

void TF_DetailGrid2::FormActivate() {
    // MontaVisualizacao clears the flag, so switching to another window and back does not build
    // the view again.
    if (SaveObjectsNow) MontaVisualizacao();
}

namespace {

// A button that belongs to another control (a tab bar's arrows, a data-aware control's own
// button) follows that control.
bool ParteDeOutro(const QAbstractButton* b) {
    for (QObject* p = b->parent(); p; p = p->parent()) {
        if (qobject_cast<QTabBar*>(p)) return true;
        if (dynamic_cast<orvex::ui::TDBControl*>(p)) return true;
        if (qobject_cast<QAbstractItemView*>(p)) return true;
        // The search ends at the nearest dialog, so a container outside it does not count as the
        // button's owner.
        if (qobject_cast<QDialog*>(p)) return false;
    }
    return false;
}

}  // namespace

void TF_DetailGrid2::MontaVisualizacao() {
    raise();
    if (SavedObjectsCount > 0) {
        // A view built before still holds the states from before it: they stay, so that the
        // next new record puts back what the user had, not the disabled controls.
        SetShowHandlerAttached(false);
        // Starts at 1 because entry 0 is the show handler. The static casts rely on SavedClass
        // being set only after the matching cast succeeded.
        for (int i = 1; i < SavedObjectsCount; ++i) {
            TSavedObject& o = SavedObjects[static_cast<size_t>(i)];
            if (!o.SavedObject) continue;
            if (o.SavedClass == QLatin1String("TSpeedButton"))
                static_cast<QWidget*>(o.SavedObject.data())->setEnabled(false);
            else if (o.SavedClass == QLatin1String("TMenuItem"))
                static_cast<QAction*>(o.SavedObject.data())->setEnabled(false);
            else if (o.SavedClass == QLatin1String("TDBGrid"))
                static_cast<orvex::ui::TDBGrid*>(o.SavedObject.data())->SetReadOnly(true);
            else if (o.SavedClass == QLatin1String("TDBControl"))
                o.SavedObject->setProperty("readOnly", true);
        }
        SaveObjectsNow = false;
        return;
    }
    TSavedObject& zero = SavedObjects[0];
    zero = TSavedObject{};
    // Serves as a flag: RestauraObjetos and AlteraRegistro test whether it is set, and attach the
    // handler through SetShowHandlerAttached.
    if (ShowHandlerAttached()) zero.OnShow = [this](QObject*) { FormShow(); };
    SetShowHandlerAttached(false);
    SavedObjectsCount = 1;
    // By what each control does, whatever its class: buttons and menu items are disabled,
    // data grids and data-aware controls made read-only ("&Sair" stays).
    for (QObject* o : findChildren<QObject*>()) {
        // The count includes entry 0: after 512 controls it is 513 and the loop stops, the last
        // control having gone to index 512. Further controls are left as they are.
        if (SavedObjectsCount > kMaxObjetos) break;
        TSavedObject e;
        e.SavedObject = o;
        if (auto* b = qobject_cast<QAbstractButton*>(o); b && o != B_Sair && !ParteDeOutro(b)) {
            e.SavedClass = QStringLiteral("TSpeedButton");
            // The state is read before the control is changed; read afterwards, it would always be
            // the locked one.
            e.Enabled = b->isEnabled();
            b->setEnabled(false);
        } else if (auto* m = qobject_cast<orvex::ui::TMenuItem*>(o); m && o != Sair1) {
            e.SavedClass = QStringLiteral("TMenuItem");
            e.Enabled = m->isEnabled();
            m->setEnabled(false);
        } else if (auto* g = qobject_cast<orvex::ui::TDBGrid*>(o)) {
            e.SavedClass = QStringLiteral("TDBGrid");
            e.ReadOnly = g->ReadOnly();
            g->SetReadOnly(true);
        } else if (dynamic_cast<orvex::ui::TDBControl*>(o) &&
                   o->property("readOnly").isValid()) {
            // The property alone would not be enough to tell these controls, because plain Qt
            // widgets such as QLineEdit have a readOnly property too.
            e.SavedClass = QStringLiteral("TDBControl");
            e.ReadOnly = o->property("readOnly").toBool();
            o->setProperty("readOnly", true);
        } else {
            continue;
        }
        SavedObjects[static_cast<size_t>(SavedObjectsCount++)] = std::move(e);
    }
    SaveObjectsNow = false;
}

void TF_DetailGrid2::FormClose(orvex::ui::TCloseAction& Action) {
    // Closes without asking when no table is set, the user may not update, or the table does not
    // cache its updates.
    if (!MainTable || NO_Update || !MainTable->CachedUpdates()) return;
    if (!MainTable->UpdatesPending() && !orvex::module::RegistroAlterado(MainTable)) return;
    const int r = orvex::ui::MessageDlg(siLang_F_DetailGrid2->GetText(QStringLiteral("IDS_1")),
                                        orvex::ui::TMsgDlgType::mtConfirmation,
                                        {orvex::ui::TMsgDlgBtn::mbYes, orvex::ui::TMsgDlgBtn::mbNo,
                                         orvex::ui::TMsgDlgBtn::mbCancel});
    if (r == orvex::ui::mrYes) {
        try {
            Grava();
        } catch (const std::exception& e) {
            // The window stays open with the user's values.
            Action = orvex::ui::TCloseAction::caNone;
            // Without an application object the message is shown directly, except for EAbort,
            // which stays silent.
            if (auto* app = orvex::ui::TApplication::Instance())
                app->HandleException(this, e);
            else if (!dynamic_cast<const orvex::EAbort*>(&e))
                orvex::ui::MessageDlg(QString::fromUtf8(e.what()), orvex::ui::TMsgDlgType::mtError,
                                      {orvex::ui::TMsgDlgBtn::mbOK});
        }
    } else if (r == orvex::ui::mrNo) {
        Cancela();
    } else {
        Action = orvex::ui::TCloseAction::caNone;
    }
}

// Enter works like Tab. In a data grid it moves to the next column, memo controls keep it for
// themselves, and elsewhere the key is cleared so that the focused control does not also handle
// it.
void TF_DetailGrid2::FormKeyPress(QChar& Key) {
    if (Key != QChar(u'\r')) return;
    QWidget* focused = orvex::ui::FocusedControl();
    const TControlKind kind = orvex::ui::KindOf(focused);
    if (kind == TControlKind::ckDBGrid) {
        orvex::ui::SelectNextColumn(qobject_cast<QAbstractItemView*>(focused));
        return;
    }
    if (orvex::ui::IsMemoFamily(kind)) return;
    Key = QChar();
    focusNextChild();
}

// If Grava throws, Novo is not reached and the user stays on the record that failed. FormShow is
// called by hand because the window is already open, to bring the focus back to the first field.
void TF_DetailGrid2::B_NovoClick() {
    Grava();
    Novo();
    if (ShowHandlerAttached()) FormShow();
}

// A failed Grava throws past close(), so the window stays open with the record.
void TF_DetailGrid2::B_GravaClick() {
    Grava();
    close();
}

void TF_DetailGrid2::B_SairClick() { close(); }

// click() does nothing on a disabled button, so the menu item and its shortcut obey the button's
// state.
void TF_DetailGrid2::Novo1Click() { B_Novo->click(); }

void TF_DetailGrid2::Grava1Click() { B_Grava->click(); }

void TF_DetailGrid2::Sair1Click() { B_Sair->click(); }

}  // namespace orvex::framework
