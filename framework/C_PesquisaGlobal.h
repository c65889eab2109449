#pragma once
// Lookup dialog, first generation: the caller writes the complete SQL (with the parameter
// WordSearch when the search panel is used) into the dialog's query; the typed word is bound
// to that parameter. Returns a field of the chosen row and keeps every field of it.

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVariant>
#include <QVariantList>
#include <memory>

#include "framework/C_Pesquisa.h"

namespace Ui {
class TF_PesquisaGlobal;
}

namespace orvex::framework {

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    // The field at ResultField of the chosen row; Null when cancelled.
    QVariant Open();
    // A field (1-based) of the row chosen in the last accepted Open.
    QVariant GetResults(int index) const;

    int ResultField = 1;
    bool WordSearch = false;
    QVariantList Results;
    QObject* TableForm = nullptr;  // reserved

    orvex::ui::TDBGrid* DBGrid1 = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* B_Pesquisa = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    orvex::ui::TMenuItem* Pesquisar2 = nullptr;

protected:
    void FormShow() override;
    void B_PesquisaClick();
    void DBGrid1TitleClick(orvex::ui::TColumn* Column);

private:
    // Sorts the grid's query by a column, toggling the direction.
    void OrdenaGridTitulo(orvex::ui::TColumn* Column);
    std::unique_ptr<Ui::TF_PesquisaGlobal> ui_;
};

}  // namespace orvex::framework
