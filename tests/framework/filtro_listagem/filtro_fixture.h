#pragma once
// A test database of its own with "Data_Base" bound to the test's connection, the module's
// application object, a dialog recorder, and a small table of people to filter and list.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/db/db.h"
#include "platform/ui/application.h"
#include "platform/ui/dialog_recorder.h"
#include "support/pg_fixture.h"

// Readable QString in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace orvex::framework::test {

class BancoTeste : public orvex::test::DataBaseTest {
protected:
    void SetUp() override {
        DataBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        app_ = std::make_unique<orvex::ui::TApplication>();
        app_->OnException = [this](QObject*, const std::exception& e) {
            excecoes << QString::fromUtf8(e.what());
        };
        Raw("CREATE TABLE orvex.pessoa_teste (codigo numeric(6) PRIMARY KEY,"
            " nome varchar(40) NOT NULL, valor numeric(12,2), data date, ativo boolean)");
        Raw("INSERT INTO orvex.pessoa_teste VALUES"
            " (1, 'Ana Souza', 150.00, '2024-05-01', true),"
            " (2, 'Bruno Lima', 80.50, '2024-05-10', true),"
            " (3, 'O''Brien', 300.00, '2024-06-01', false),"
            " (4, 'Mariana', 99.99, '2024-04-20', true),"
            " (5, 'Carlos Antunes', 1200.00, '2024-07-15', false),"
            " (6, 'Joana', 45.00, NULL, true)");
        // What an injected statement would try to reach.
        Raw("CREATE TABLE orvex.alvo_teste (x int)");
        Raw("INSERT INTO orvex.alvo_teste VALUES (1)");
    }
    void TearDown() override {
        app_.reset();
        DataBaseTest::TearDown();
    }

    // Runs `script` while `form` is showing modally; closes the form if the script did not.
    static void Quando(QDialog* form, std::function<void()> script) {
        QTimer::singleShot(0, form, [form, script = std::move(script)] {
            if (!form->isVisible()) {
                ADD_FAILURE() << "the dialog is not showing";
                return;
            }
            script();
            if (form->isVisible()) form->reject();
        });
    }

    static void Clica(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }

    // Clicks an item of a list as a user would (the list must be showing).
    static void ClicaItem(QListWidget* list, const QString& text, bool duplo = false) {
        const auto items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        list->scrollToItem(items[0]);
        const QPoint p = list->visualItemRect(items[0]).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, p);
        if (duplo) QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, p);
    }

    static QStringList Itens(QListWidget* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }

    std::unique_ptr<orvex::ui::TApplication> app_;
    orvex::ui::TDialogRecorder dlg_;
    orvex::ui::TScopedDialogService scope_{dlg_};
    QStringList excecoes;
};

}  // namespace orvex::framework::test
