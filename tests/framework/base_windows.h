/*
 * Gives tests a browse window over ORVEX_FIN.BANCO, the edit window it opens, key-typing helpers
 * and a fixture that attaches the module to the test's connection. The two windows share one data
 * source, so the edit controls work on the row current in the grid, and edits wait in the query's
 * cache until they are applied through the update statements. AfterConstruction has to follow the
 * constructor of each window. A test assigns its script to modal before the action that opens a
 * dialog, since the fixture's handler calls it with the form.
 */
#pragma once
// A browse window and its edit window over the banks table, built on the base forms as the
// module's windows are, with the module started on a test database of its own.

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "framework/C_DetailGrid2.h"
#include "framework/C_EntryGrid2.h"
#include "module/U_Erro.h"
#include "module/module_fixture.h"
#include "platform/db/db.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/grid.h"

namespace orvex::framework::test {

// Types into a control as the keyboard does (accented letters too).
inline void Digita(QWidget* w, const QString& texto) {
    w->setFocus();
    // Focus handling has to finish before the old text is selected, since a focus event can move
    // the selection. The typed text then replaces the content of a line edit; other widgets
    // receive it at their cursor.
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    for (QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        // QTest::keyClick takes a plain char, so a character such as ç (code 231) is sent as
        // hand-made press and release events that carry the text itself.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// A key pressed with the focus on the control.
inline void Tecla(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    w->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w, key, mods);
}

using orvex::db::TDataSource;
using orvex::db::TQuery;

class TF_BancoDetalhe : public TF_DetailGrid2 {
    Q_OBJECT
public:
    explicit TF_BancoDetalhe(TDataSource* ds, QWidget* parent = nullptr) : TF_DetailGrid2(parent) {
        SetCaption(QStringLiteral("Banco"));
        auto* l = new QVBoxLayout(ClientArea);
        edtCodigo = new orvex::ui::TDBEdit(ClientArea);
        edtCodigo->setObjectName(QStringLiteral("edtCodigo"));
        edtNome = new orvex::ui::TDBEdit(ClientArea);
        edtNome->setObjectName(QStringLiteral("edtNome"));
        grdAgencias = new orvex::ui::TDBGrid(ClientArea);
        grdAgencias->setObjectName(QStringLiteral("grdAgencias"));
        for (QWidget* w : {static_cast<QWidget*>(edtCodigo), static_cast<QWidget*>(edtNome),
                           static_cast<QWidget*>(grdAgencias)})
            l->addWidget(w);
        edtCodigo->SetDataSource(ds);
        edtCodigo->SetDataField(QStringLiteral("CODIGO_BANCO"));
        edtNome->SetDataSource(ds);
        edtNome->SetDataField(QStringLiteral("NOME"));
        FirstTabField = edtCodigo;
    }
    int mostras = 0;
    orvex::ui::TDBEdit* edtCodigo;
    orvex::ui::TDBEdit* edtNome;
    orvex::ui::TDBGrid* grdAgencias;
    using TF_DetailGrid2::Grava;

protected:
    // Counted after the base handler returns, so mostras tells a test how many times the window
    // got through its show handling.
    void FormShow() override {
        TF_DetailGrid2::FormShow();
        ++mostras;
    }
};

class TF_Bancos : public TF_EntryGrid2 {
    Q_OBJECT
public:
    TF_Bancos() {
        SetCaption(QStringLiteral("Bancos"));
        Q_Banco = new TQuery(this);
        Q_Banco->setObjectName(QStringLiteral("Q_Banco"));
        Q_Banco->SetDatabaseName(QStringLiteral("Data_Base"));
        Q_Banco->SetSQLText(QStringLiteral(
            "SELECT B.CODIGO_BANCO, B.NOME\n  FROM ORVEX_FIN.BANCO B\n ORDER BY B.CODIGO_BANCO"));
        Q_Banco->SetCachedUpdates(true);
        Upd_Banco = new orvex::db::TUpdateSQL(this);
        Upd_Banco->SetInsertSQL(QStringLiteral(
            "INSERT INTO ORVEX_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (:CODIGO_BANCO, :NOME)"));
        // The OLD_ parameters carry the key as it was read, so the key itself can be edited:
        // changing 1 to 9 sets CODIGO_BANCO = 9 on the row where it was 1.
        Upd_Banco->SetModifySQL(
            QStringLiteral("UPDATE ORVEX_FIN.BANCO SET CODIGO_BANCO = :CODIGO_BANCO, NOME = :NOME "
                           "WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO"));
        Upd_Banco->SetDeleteSQL(
            QStringLiteral("DELETE FROM ORVEX_FIN.BANCO WHERE CODIGO_BANCO = :OLD_CODIGO_BANCO"));
        Q_Banco->SetUpdateObject(Upd_Banco);
        Upd_Banco->SetDataSet(Q_Banco);
        DS_Banco = new TDataSource(this);
        DS_Banco->SetDataSet(Q_Banco);
        auto* l = new QVBoxLayout(ClientArea);
        grdBanco = new orvex::ui::TDBGrid(ClientArea);
        grdBanco->setObjectName(QStringLiteral("grdBanco"));
        l->addWidget(grdBanco);
        grdBanco->SetDataSource(DS_Banco);
        grdBanco->AddColumn(QStringLiteral("CODIGO_BANCO"), QStringLiteral("Código"), 60);
        grdBanco->AddColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200);
        grdBanco->SetReadOnly(true);
        grdBanco->OnTitleClick = [this](orvex::ui::TColumn* c) { OnCliqueTitulo(c); };
        B_Print->setEnabled(true);
    }

    TQuery* Q_Banco;
    orvex::db::TUpdateSQL* Upd_Banco;
    TDataSource* DS_Banco;
    orvex::ui::TDBGrid* grdBanco;
    // Null until FormCreate runs, and the button handlers use it directly, so AfterConstruction
    // must come before the first click.
    TF_BancoDetalhe* F_BancoDetalhe = nullptr;

protected:
    void FormCreate() override {
        TF_EntryGrid2::FormCreate();
        F_BancoDetalhe = new TF_BancoDetalhe(DS_Banco, this);
        F_BancoDetalhe->AfterConstruction();
        MainTable = Q_Banco;
    }
    void B_NovoClick() override {
        F_BancoDetalhe->NovoRegistro(MainTable);
        // Running the select again puts the new row in its place by CODIGO_BANCO instead of where
        // it was inserted.
        MainTable->Close();
        MainTable->Open();
    }
    void B_AlteraClick() override {
        TF_EntryGrid2::B_AlteraClick();
        F_BancoDetalhe->AlteraRegistro(MainTable);
    }
    void B_ExcluiClick() override {
        TF_EntryGrid2::B_ExcluiClick();
        F_BancoDetalhe->ExcluiRegistro(MainTable);
    }
    void B_PrintClick() override {
        Grid = grdBanco;
        TF_EntryGrid2::B_PrintClick();
    }
};

// The module attached to a test database of its own, with modal windows handed to `modal`.
class JanelasTest : public orvex::module::test::ModuloTest {
protected:
    void SetUp() override {
        ModuloTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this one has to stop by
        // itself before it uses conn_.
        if (IsSkipped()) return;
        orvex::module::DBSync(nullptr, conn_, nullptr);
        // The modal member is looked up when a form opens, not here, so a test can set or change
        // it after SetUp; while it is empty the form gets no script.
        handler_ = std::make_unique<orvex::ui::TScopedModalHandler>([this](orvex::ui::TForm& f) {
            if (modal) modal(f);
        });
    }
    void TearDown() override {
        handler_.reset();
        ModuloTest::TearDown();
    }

    // A browse window shown as the module shows it (created, then shown).
    std::unique_ptr<TF_Bancos> AbreBancos() {
        auto w = std::make_unique<TF_Bancos>();
        w->AfterConstruction();
        w->show();
        w->activateWindow();
        // Keyboard focus needs an active window. EXPECT is used because ASSERT returns without a
        // value and cannot stand in a function that has a result.
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        return w;
    }

    std::function<void(orvex::ui::TForm&)> modal;
    std::unique_ptr<orvex::ui::TScopedModalHandler> handler_;
};

}  // namespace orvex::framework::test
