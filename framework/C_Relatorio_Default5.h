#pragma once
// The report base of the grid-library listings: as the first base, printed also when empty,
// titled "Visualização", with the logo loaded again by the page header when needed.

#include "framework/C_Relatorio_Default.h"

namespace orvex::framework {

class TF_Relatorio_Default5 : public TRelatorioBase {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default5(QObject* owner = nullptr);
    ~TF_Relatorio_Default5() override;

    orvex::report::TQRShape* QRShape2 = nullptr;     // header rule
    orvex::report::TQRShape* ShapeRodape = nullptr;  // footer rule

protected:
    TF_Relatorio_Default5(const QString& layout, QObject* owner);
    virtual void QRBand2BeforePrint(orvex::report::TQRBand* Sender, bool& PrintBand);
};

}  // namespace orvex::framework
