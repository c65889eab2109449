#pragma once
// The listing of a standard data grid or of a grid-library view, on the second report base.

#include "framework/C_Listagem.h"
#include "framework/C_Relatorio_Default5.h"

namespace orvex::ui {
class TGridBase;
class TDBGrid;
class TcxGridDBTableView;
class TcxGridDBBandedTableView;
}  // namespace orvex::ui

namespace orvex::framework {

class TF_Listagem5 : public TF_Relatorio_Default5 {
    Q_OBJECT
public:
    explicit TF_Listagem5(QObject* owner = nullptr);
    ~TF_Listagem5() override;

    orvex::report::TQRBand* ColumnHeaderBand1 = nullptr;
    orvex::report::TQRBand* DetailBand1 = nullptr;

    // Every column of a standard data grid.
    void CriaRelatorio(orvex::ui::TDBGrid* Grid);
    // Every column of a table view.
    void CriaRelatorio(orvex::ui::TcxGridDBTableView* cxGridTV);
    // The visible columns of a banded view.
    void CriaRelatorio(orvex::ui::TcxGridDBBandedTableView* cxGridBDTV);

private:
    void Colunas(orvex::ui::TGridBase* grade, bool soVisiveis, bool textoADireita);
};

}  // namespace orvex::framework
