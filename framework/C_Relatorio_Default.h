#pragma once
// The report bases of the listings: the current company's logo and the title in the page header,
// the suite's name, the print date and the page number in the page footer.

#include "platform/report/report.h"

namespace orvex::framework {

// What both report bases have: the header with the logo and the title, the footer with the
// suite's name, the print date and the page number, and the logo loaded before printing.
class TRelatorioBase : public orvex::report::TQuickRep {
    Q_OBJECT
public:
    ~TRelatorioBase() override;

    orvex::report::TQRBand* QRBand2 = nullptr;  // page header
    orvex::report::TQRImage* QRImage1 = nullptr;
    orvex::report::TQRLabel* QRLabel1 = nullptr;
    orvex::report::TQRBand* QRBand4 = nullptr;  // page footer
    orvex::report::TQRLabel* QRLabel4 = nullptr;
    orvex::report::TQRLabel* QRLabel5 = nullptr;
    orvex::report::TQRSysData* QRSysData1 = nullptr;
    orvex::report::TQRLabel* QRLabel6 = nullptr;
    orvex::report::TQRSysData* QRSysData2 = nullptr;

protected:
    // Loads the layout (a derived report's own, which builds on its base's).
    TRelatorioBase(const QString& layout, QObject* owner);
    virtual void QuickRepBeforePrint(orvex::report::TQuickRep* Sender, bool& PrintReport);
    // Loads the current company's logo into QRImage1 once per report.
    void CarregaLogotipo();
};

// The report base of the standard grids' listings. Not printed when there is nothing to print.
class TF_Relatorio_Default : public TRelatorioBase {
    Q_OBJECT
public:
    explicit TF_Relatorio_Default(QObject* owner = nullptr);
    ~TF_Relatorio_Default() override;

    orvex::report::TQRShape* QRShape1 = nullptr;  // header rule
    orvex::report::TQRShape* QRShape2 = nullptr;  // footer rule

protected:
    // For derived reports: their own layout, which builds on this one.
    TF_Relatorio_Default(const QString& layout, QObject* owner);
};

// Loads the logo of the current company into an image once (its tag marks it loaded); a
// failure leaves the image empty.
void CarregaLogotipoEmpresa(orvex::report::TQRImage* imagem);

// The layouts of the report bases and listings (Qt resources).
void InicializaLayoutsRelatorios();

}  // namespace orvex::framework
