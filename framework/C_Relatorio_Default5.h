#pragma once
// The report base of the grid-library listings: as the first base, printed also when empty,
// titled "Visualização", with the logo loaded again by the page header when needed.

#include "platform/report/report.h"

namespace orvex::framework {

class TF_Relatorio_Default5 : public orvex::report::TQuickRep {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default5(QObject* owner = nullptr);
    ~TF_Relatorio_Default5() override;

    orvex::report::TQRBand* QRBand2 = nullptr;  // page header
    orvex::report::TQRImage* QRImage1 = nullptr;
    orvex::report::TQRLabel* QRLabel1 = nullptr;
    orvex::report::TQRShape* QRShape2 = nullptr;
    orvex::report::TQRBand* QRBand4 = nullptr;  // page footer
    orvex::report::TQRShape* ShapeRodape = nullptr;
    orvex::report::TQRLabel* QRLabel4 = nullptr;
    orvex::report::TQRLabel* QRLabel5 = nullptr;
    orvex::report::TQRSysData* QRSysData1 = nullptr;
    orvex::report::TQRLabel* QRLabel6 = nullptr;
    orvex::report::TQRSysData* QRSysData2 = nullptr;

protected:
    TF_Relatorio_Default5(const QString& layout, QObject* owner);
    virtual void QuickRepBeforePrint(orvex::report::TQuickRep* Sender, bool& PrintReport);
    virtual void QRBand2BeforePrint(orvex::report::TQRBand* Sender, bool& PrintBand);
    void CarregaLogotipo();

private:
    void Vincula();
};

}  // namespace orvex::framework
