#pragma once
// The report base of the listings: the current company's logo and the title in the page header,
// the suite's name, the print date and the page number in the page footer. Not printed when
// there is nothing to print.

#include "platform/report/report.h"

namespace orvex::framework {

class TF_Relatorio_Default : public orvex::report::TQuickRep {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default(QObject* owner = nullptr);
    ~TF_Relatorio_Default() override;

    orvex::report::TQRBand* QRBand2 = nullptr;  // page header
    orvex::report::TQRImage* QRImage1 = nullptr;
    orvex::report::TQRLabel* QRLabel1 = nullptr;
    orvex::report::TQRShape* QRShape1 = nullptr;
    orvex::report::TQRBand* QRBand4 = nullptr;  // page footer
    orvex::report::TQRShape* QRShape2 = nullptr;
    orvex::report::TQRLabel* QRLabel4 = nullptr;
    orvex::report::TQRLabel* QRLabel5 = nullptr;
    orvex::report::TQRSysData* QRSysData1 = nullptr;
    orvex::report::TQRLabel* QRLabel6 = nullptr;
    orvex::report::TQRSysData* QRSysData2 = nullptr;

protected:
    // For derived reports: their own layout, which builds on this one.
    TF_Relatorio_Default(const QString& layout, QObject* owner);
    virtual void QuickRepBeforePrint(orvex::report::TQuickRep* Sender, bool& PrintReport);
    // Loads the current company's logo into QRImage1 once per report.
    void CarregaLogotipo();

private:
    void Vincula();
};

// Loads the logo of the current company into an image once (its tag marks it loaded); a
// failure leaves the image empty.
void CarregaLogotipoEmpresa(orvex::report::TQRImage* imagem);

// The layouts of the report bases and listings (Qt resources).
void InicializaLayoutsRelatorios();

}  // namespace orvex::framework
