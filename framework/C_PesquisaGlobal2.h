#pragma once
// Lookup dialog, second generation: the caller's SQL is wrapped in an outer query whose WHERE
// and ORDER BY lines the dialog rewrites when the user searches a chosen field with a chosen
// operator or clicks a column title.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>
#include <memory>

#include "framework/C_Pesquisa.h"

namespace Ui {
class TF_PesquisaGlobal2;
}

namespace orvex::framework {

class TF_PesquisaGlobal2 : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    // The field at ResultField (1-based) of the chosen row; Null when cancelled.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style);
    QString Predicado(const QString& operador, const QString& valor) const {
        return PredicadoPesquisa(operador, valor);
    }

    int ResultField = 1;
    bool WordSearch = false;
    QObject* TableForm = nullptr;  // reserved

    orvex::ui::TDBGrid* DBGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* B_Pesquisa = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    orvex::ui::TMenuItem* Localizar1 = nullptr;

protected:
    void FormShow() override;
    void B_PesquisaClick();
    void DBGrid1TitleClick(orvex::ui::TColumn* Column);

private:
    std::unique_ptr<Ui::TF_PesquisaGlobal2> ui_;
};

}  // namespace orvex::framework
