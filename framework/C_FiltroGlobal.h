#pragma once
// The filter and sort builder behind the "&Filtro" button of the browse windows: a condition
// over the browse query's fields and a sort list, test-opened on the server, returned as a new
// SQL text that wraps the window's base SQL.
//
// The condition is typed by the user, so it is never pasted into SQL as it stands: the
// criterion reader (C_CriterioFiltro.h) writes it again with every literal as a bound parameter
// and every field as its column's name on the server. The calling window's own extra
// condition is the program's text and is added as it stands. The returned SQL's parameters are
// the base query's followed by the condition's values, all in ParametersValues.

#include <QListWidget>
#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

#include "framework/C_CriterioFiltro.h"
#include "platform/db/db.h"
#include "platform/ui/form.h"

class QAbstractButton;
class QCheckBox;
class QTabWidget;

namespace Ui {
class TF_FiltroGlobal;
}

namespace orvex::framework {

// The platform's comma text of a list: items joined by commas, an item holding a blank, a
// comma or a double quote written between double quotes (quotes inside doubled); and back.
QString CommaText(const QStringList& itens);
QStringList FromCommaText(const QString& texto);

// Opens a query read-only and under the statement time-out (see orvex::db::OpenReadOnly).
inline void AbreSomenteLeitura(orvex::db::TQuery& query) { orvex::db::OpenReadOnly(query); }

class TF_FiltroGlobal : public orvex::ui::TForm {
    Q_OBJECT
public:
    explicit TF_FiltroGlobal(QWidget* parent = nullptr);
    ~TF_FiltroGlobal() override;

    // Builds the filter on `MainTable` (the browse window's filter query); shown to the user,
    // or hidden (`Oculto`). Returns the new SQL text; the query's own text when cancelled.
    // Hidden, a filter that fails its test shows why and aborts silently (EAbort).
    QString Filtro(orvex::db::TQuery*& MainTable, bool Oculto);
    // A comparison of the selected field with a typed value; empty when none was typed.
    QString Expressao(const QString& titulo, const QString& operador);
    // A like-comparison: 1 starts with, 2 contains, 3 ends with.
    QString ExpressaoLike(int opcao);

    // Given by the browse window before Filtro and read back after it.
    QString SQL_MAINTABLE;
    QString CONDICAO_EXTRA;  // the calling code's own condition, always added as it stands
    int ParametersCount = 0;
    std::vector<TParametroFiltro> ParametersValues;
    QString ResultCommand;
    QString StrWhere;
    QString SQLCommand;  // reserved
    QString Valor;       // reserved
    orvex::db::TQuery* MTable = nullptr;

    // The test query, on "Data_Base".
    std::unique_ptr<orvex::db::TQuery> Query1;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QListWidget* ListFieldWhere = nullptr;
    QPlainTextEdit* MemoWhere = nullptr;
    QListWidget* ListFieldOrder = nullptr;
    QListWidget* ListFieldOrderSelect = nullptr;
    QCheckBox* ckDesc = nullptr;
    QAbstractButton* B_adiciona = nullptr;
    QAbstractButton* B_Remove = nullptr;
    QAbstractButton* B_OK = nullptr;
    QAbstractButton* B_Cancela = nullptr;
    QAbstractButton* SpeedButton1 = nullptr;   // &Limpar
    QAbstractButton* SpeedButton2 = nullptr;   // &Restaurar
    QAbstractButton* SpeedButton3 = nullptr;   // =
    QAbstractButton* SpeedButton4 = nullptr;   // (
    QAbstractButton* SpeedButton5 = nullptr;   // )
    QAbstractButton* SpeedButton6 = nullptr;   // <>
    QAbstractButton* SpeedButton7 = nullptr;   // Iniciado por
    QAbstractButton* SpeedButton8 = nullptr;   // OU
    QAbstractButton* SpeedButton9 = nullptr;   // E
    QAbstractButton* SpeedButton10 = nullptr;  // Finalizado por
    QAbstractButton* SpeedButton11 = nullptr;  // Contendo
    QAbstractButton* SpeedButton12 = nullptr;  // Período
    QAbstractButton* SpeedButton13 = nullptr;  // <=
    QAbstractButton* SpeedButton14 = nullptr;  // <
    QAbstractButton* SpeedButton15 = nullptr;  // >=
    QAbstractButton* SpeedButton16 = nullptr;  // >

    // The sort list as the browse window keeps it.
    QString OrdemCommaText() const;
    void SetOrdemCommaText(const QString& texto);

protected:
    virtual void B_OKClick();
    virtual void B_CancelaClick();
    virtual void B_adicionaClick();
    virtual void B_RemoveClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton12Click();
    // The typed value formatted for the selected field.
    QString FormataValor(const QString& valor);

private:
    void Acrescenta(const QString& texto);
    QString CampoSelecionado() const;
    void LeCampos();
    // The base SQL wrapped, its columns renamed where the server gives a name twice.
    QString Base() const;
    QStringList ItensOrdem() const;
    std::unique_ptr<Ui::TF_FiltroGlobal> ui_;
    // The fields listed (each column once) and their types; every field as the criterion
    // reads it; the base's columns as the wrapper names them, and whether it renames any.
    QStringList campos_;
    std::vector<orvex::db::TFieldType> tipos_;
    std::vector<TCampoFiltro> camposFiltro_;
    QStringList colunas_;
    bool copias_ = false;
    std::vector<TParametroFiltro> parametrosBase_;
};

}  // namespace orvex::framework
