/*
 * Extends the report base with two shapes and a second moment for loading the logo: when QRBand2
 * prints, besides the start of the report.
 */
#include "framework/C_Relatorio_Default5.h"

namespace orvex::framework {

using namespace orvex::report;

TF_Relatorio_Default5::TF_Relatorio_Default5(QObject* owner)
    : TF_Relatorio_Default5(QStringLiteral(":/forms/C_Relatorio_Default5.qrl.json"), owner) {}

TF_Relatorio_Default5::TF_Relatorio_Default5(const QString& layout, QObject* owner)
    : TRelatorioBase(layout, owner) {
    QRShape2 = &Component<TQRShape>(QStringLiteral("QRShape2"));
    ShapeRodape = &Component<TQRShape>(QStringLiteral("ShapeRodape"));
    QRBand2->BeforePrint = [this](TQRBand* sender, bool& print) {
        QRBand2BeforePrint(sender, print);
    };
}

TF_Relatorio_Default5::~TF_Relatorio_Default5() = default;

// Does nothing once QuickRepBeforePrint has tried the logo, because the image's tag is then set.
void TF_Relatorio_Default5::QRBand2BeforePrint(TQRBand*, bool&) { CarregaLogotipo(); }

}  // namespace orvex::framework
