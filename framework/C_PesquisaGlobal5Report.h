#pragma once
// Lookup dialog for report filters: the rows in a grid of the grid library, the settings in one
// record, rows limited to active or inactive ones, and, in multi-select mode, any number of rows
// ticked; returns a list of texts.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>

#include "framework/C_Pesquisa.h"

namespace Ui {
class TF_PesquisaGlobal5Report;
}

namespace orvex::framework {

// The settings of a lookup; LimpaParametros puts these values back.
struct TParametrosPesquisa {
    QString Sql;
    QVariant ResultField = 1;      // multi-select: position (from 0) of the field returned
    QVariant DefaultField = 2;     // search field selected at start (from 1)
    QVariant DefaultOperator = 3;  // operator selected at start (from 1): "Contendo"
    QString nomeCampoAtivo;        // the field flagging active (1) and inactive (0) rows
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
    bool EscondeCheckAtivoInativo = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    // Runs the lookup with parametrosPesquisa; the texts chosen, or none when the user cancels
    // or anything fails.
    std::optional<QStringList> Open();
    QString Predicado(const QString& operador, const QString& valor) const {
        return PredicadoPesquisa(operador, valor);
    }

    TParametrosPesquisa parametrosPesquisa;

    orvex::db::TUpdateSQL* UPD_Query = nullptr;
    orvex::ui::TcxGridDBTableView* cxGrid1DBTableView1 = nullptr;
    orvex::ui::TColumn* grdColunSelecionado = nullptr;
    std::array<orvex::ui::TColumn*, 9> grdColunas{};
    orvex::ui::TColumn* grdAtivo = nullptr;
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QWidget* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    QWidget* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;
    QToolButton* B_Localiza = nullptr;
    orvex::ui::TMenuItem* Localizar1 = nullptr;

protected:
    void FormCreate() override;
    void FormShow() override;
    void FormCloseQuery(bool& CanClose) override;
    void B_LocalizaClick();
    void cxGrid1DBTableView1DblClick();
    void cxGrid1DBTableView1CustomDrawCell(orvex::ui::TCellDraw& cell);

private:
    void MontaSQL();
    void LimpaParametros();
    // 1 ticks, 0 unticks, 2 inverts every row the grid shows.
    void Marca(int modo);
    QStringList campos_;
    std::unique_ptr<Ui::TF_PesquisaGlobal5Report> ui_;
};

}  // namespace orvex::framework
