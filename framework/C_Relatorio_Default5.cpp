#include "framework/C_Relatorio_Default5.h"

#include "framework/C_Relatorio_Default.h"

namespace orvex::framework {

using namespace orvex::report;

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* owner)
    : TF_Relatorio_Default5(QStringLiteral(":/forms/C_Relatorio_Default5.qrl.json"), owner) {}

TF_Relatorio_Default5::TF_Relatorio_Default5(const QString& layout, QObject* owner)
    : TQuickRep(owner) {
    InicializaLayoutsRelatorios();
    LoadLayout(layout);
    Vincula();
    BeforePrint = [this](TQuickRep* sender, bool& print) { QuickRepBeforePrint(sender, print); };
    QRBand2->BeforePrint = [this](TQRBand* sender, bool& print) {
        QRBand2BeforePrint(sender, print);
    };
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

void TF_Relatorio_Default5::Vincula() {
    QRBand2 = FindBand(QStringLiteral("QRBand2"));
    QRBand4 = FindBand(QStringLiteral("QRBand4"));
    QRImage1 = &Component<TQRImage>(QStringLiteral("QRImage1"));
    QRLabel1 = &Component<TQRLabel>(QStringLiteral("QRLabel1"));
    QRShape2 = &Component<TQRShape>(QStringLiteral("QRShape2"));
    ShapeRodape = &Component<TQRShape>(QStringLiteral("ShapeRodape"));
    QRLabel4 = &Component<TQRLabel>(QStringLiteral("QRLabel4"));
    QRLabel5 = &Component<TQRLabel>(QStringLiteral("QRLabel5"));
    QRSysData1 = &Component<TQRSysData>(QStringLiteral("QRSysData1"));
    QRLabel6 = &Component<TQRLabel>(QStringLiteral("QRLabel6"));
    QRSysData2 = &Component<TQRSysData>(QStringLiteral("QRSysData2"));
}

void TF_Relatorio_Default5::QuickRepBeforePrint(TQuickRep*, bool&) { CarregaLogotipo(); }

void TF_Relatorio_Default5::QRBand2BeforePrint(TQRBand*, bool&) { CarregaLogotipo(); }

void TF_Relatorio_Default5::CarregaLogotipo() { CarregaLogotipoEmpresa(QRImage1); }

}  // namespace orvex::framework
