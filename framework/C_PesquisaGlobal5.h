#pragma once
// Lookup dialog, fifth generation: as the second, with a sort column at start, ROWID columns
// hidden, and a search that finds exactly one row choosing it at once.

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVariant>
#include <memory>

#include "framework/C_Pesquisa.h"

namespace Ui {
class TF_PesquisaGlobal5;
}

namespace orvex::framework {

class TF_PesquisaGlobal5 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    // The field at ResultField (1-based) of the chosen row; Null when cancelled.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString& OrderField);
    QString Predicado(const QString& operador, const QString& valor) const {
        return PredicadoPesquisa(operador, valor);
    }

    int ResultField = 1;
    bool WordSearch = false;
    QObject* TableForm = nullptr;  // reserved

    orvex::ui::TDBGrid* DBGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QToolButton* B_Localiza = nullptr;
    orvex::ui::TMenuItem* Localizar1 = nullptr;

protected:
    void FormShow() override;
    void B_LocalizaClick();
    void Word_SearchChange();
    void QueryAfterOpen(orvex::db::TDataSet* DataSet);
    void DBGrid1TitleClick(orvex::ui::TColumn* Column);

private:
    std::unique_ptr<Ui::TF_PesquisaGlobal5> ui_;
};

}  // namespace orvex::framework
