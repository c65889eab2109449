#pragma once
// The bordereau windows opened through ex_bordero on a test database of its own (the demo
// data), driven as a user would: modal windows are handed, in order, to the steps a test
// queues; a window no step is left for is closed.

#include <QApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>

#include "framework/C_Pesquisa.h"
#include "module/U_Modulo.h"
#include "module/module_fixture.h"
#include "platform/ui/application.h"
#include "platform/ui/dbcontrols.h"
#include "platform/ui/form.h"
#include "receivables/U_Bordero.h"
#include "receivables/U_Bordero_Detalhe.h"

namespace orvex::receivables::test {

using orvex::db::TDataSetState;
using orvex::ui::TForm;

// Puts the focus on a control of the active window, as a click would (a lookup that closed
// may leave another window active).
inline void Foca(QWidget* w) {
    if (!w->window()->isActiveWindow()) {
        w->window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w->window()));
    }
    w->setFocus();
    QApplication::processEvents();
}

// Types into a control as the keyboard does (accented letters too), replacing its text.
inline void Digita(QWidget* w, const QString& texto) {
    Foca(w);
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    if (texto.isEmpty()) QTest::keyClick(w, Qt::Key_Delete);
    for (QChar c : texto) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

// A date picked in a date edit (the calendar of the control).
inline void Data(orvex::ui::TDBDateEditBase* e, const QDate& d) {
    Foca(e);
    e->SetDate(d);
}

// Leaves the control (its exit handler runs).
inline void Sai(QWidget* w) {
    Foca(w);
    w->clearFocus();
    QApplication::processEvents();
}

inline void Tecla(QWidget* w, Qt::Key key) {
    Foca(w);
    QTest::keyClick(w, key);
}

// Keys to the control that has the focus (else the active window), as the keyboard sends them.
inline QWidget* Destino() {
    QWidget* w = QApplication::focusWidget();
    return w ? w : QApplication::activeWindow();
}
inline void Teclas(const QString& texto) {
    for (QChar c : texto) QTest::keyClick(Destino(), char(c.unicode()));
}
inline void Aperta(Qt::Key tecla, Qt::KeyboardModifiers mod = Qt::NoModifier) {
    ASSERT_NE(Destino(), nullptr);
    QTest::keyClick(Destino(), tecla, mod);
    QApplication::processEvents();
}
// Tab until the control has the focus (at most a window's worth of controls).
inline void TabAte(QWidget* alvo) {
    for (int i = 0; i < 40 && QApplication::focusWidget() != alvo; ++i) Aperta(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), alvo) << alvo->objectName().toStdString();
}
inline void Ativa(QWidget* janela) {
    janela->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
}

// The windows as a clerk uses them: the module's connection is a login made as the README
// says, of company 1 with every right (a fixture may give it other companies or denials); what
// the tests start from is written by the owner (Dono).
class BorderoTest : public orvex::module::test::ModuloTest {
protected:
    void SetUp() override {
        ModuloTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        IniciaSessao(1, "TF_BORDERO");
        orvex::module::DBSync(nullptr, conn_, nullptr);
        handler_ = std::make_unique<orvex::ui::TScopedModalHandler>([this](TForm& f) {
            if (passos.empty()) {
                abertasSemPasso << f.objectName();
                f.close();
                return;
            }
            auto passo = std::move(passos.front());
            passos.pop_front();
            passo(f);
        });
    }
    void TearDown() override {
        if (lista) orvex::ui::Application().FreeComponent(lista);
        handler_.reset();
        ModuloTest::TearDown();
    }

    virtual std::vector<int> EmpresasDoEscriturario() const { return {1}; }
    virtual std::string NegacoesDoEscriturario() const { return "0, 0, 0"; }
    PGconn* Conecta() override {
        escriturario = Login("escriturario", EmpresasDoEscriturario(), NegacoesDoEscriturario());
        return escriturario->connect();
    }

    // The list as the host opens it without waiting (modeless).
    TF_Bordero* Abre() {
        orvex::module::ex_bordero(nullptr, 0);
        lista = F_Bordero.data();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(lista));
        return lista;
    }
    TF_Bordero_Detalhe* Detalhe() { return lista->F_Bordero_Detalhe; }
    // The companies the list's selector offers, in its order.
    QStringList Empresas() const {
        QStringList empresas;
        for (int i = 0; i < lista->DBLookupComboBox1->count(); ++i)
            empresas << lista->DBLookupComboBox1->itemText(i);
        return empresas;
    }
    orvex::db::TField& Campo(const char* nome) {
        return lista->Q_Bordero->FieldByName(QString::fromLatin1(nome));
    }

    // A lookup step: picks the row whose field holds the value, then "&OK" (a null value
    // cancels).
    std::function<void(TForm&)> Escolhe(const QString& campo, const QVariant& valor) {
        return [this, campo, valor](TForm& f) {
            auto* p = dynamic_cast<orvex::framework::TF_PesquisaBase*>(&f);
            ASSERT_NE(p, nullptr) << f.objectName().toStdString();
            pesquisas << p->Query->SQLText();
            if (valor.isNull()) {
                p->B_Cancela->click();
                return;
            }
            ASSERT_TRUE(p->Query->Locate(campo, valor)) << campo.toStdString();
            p->B_OK->click();
        };
    }

    std::string Um(const std::string& sql) { return Comitado(sql); }
    // The bordereau's row as committed.
    std::string Linha(int bordero) {
        return Um(
            "SELECT row_to_json(b)::text FROM orvex_fin.bordero b "
            "WHERE sequencial_bordero = " +
            std::to_string(bordero));
    }
    // The titles tied to the bordereau, as committed.
    std::string Titulos(int bordero) {
        return Um("SELECT coalesce(string_agg(sequencial_titulo_receber::text, ',' "
                  "ORDER BY sequencial_titulo_receber), '-') FROM orvex_fin.titulo_receber "
                  "WHERE sequencial_bordero = " + std::to_string(bordero));
    }
    static std::string T(const QStringList& l) { return l.join('\n').toStdString(); }

    TF_Bordero* lista = nullptr;
    std::deque<std::function<void(TForm&)>> passos;
    QStringList abertasSemPasso;
    QStringList pesquisas;
    std::unique_ptr<orvex::ui::TScopedModalHandler> handler_;
    std::unique_ptr<orvex::test::ScopedTestLogin> escriturario;
};

}  // namespace orvex::receivables::test
