#pragma once
// The accounting inconsistencies of the last on-line accounting that failed: a list of them and
// its printed report.

#include <QString>
#include <QToolButton>
#include <memory>

#include "framework/C_Single_Form5.h"
#include "platform/db/db.h"
#include "platform/report/report.h"
#include "platform/ui/grid.h"

namespace Ui {
class TF_ProcessarContabilizacaoInconsistencia;
}

namespace orvex::module {

class TF_ProcessarContabilizacaoInconsistencia : public orvex::framework::TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QToolButton* B_Imprime = nullptr;
    orvex::db::TQuery* Q_Inconsistencia = nullptr;
    orvex::db::TDataSource* DS_Inconsistencia = nullptr;
    orvex::ui::TcxGridDBTableView* cxGrid1DBTableView1 = nullptr;
    // The report (printed straight to the printer).
    std::unique_ptr<orvex::report::TQuickRep> Relatorio;

    // What the report's header shows.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

protected:
    void FormCreate() override;
    void FormShow() override;
    void B_ImprimeClick();
    void RelatorioBeforePrint(orvex::report::TQuickRep* Sender, bool& PrintReport);

private:
    std::unique_ptr<Ui::TF_ProcessarContabilizacaoInconsistencia> ui_;
};

}  // namespace orvex::module
