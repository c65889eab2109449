/*
 * Builds the report bases from a layout resource and puts the company logo on them. The base
 * constructor registers the resources, loads the layout whose path the derived class hands up, and
 * resolves its components by name; derived constructors then resolve their own. The logo waits
 * until printing starts, when the BeforePrint hook fetches it.
 */
#include "framework/C_Relatorio_Default.h"

#include "suite/U_ORVEX.h"

// Resources of a static library are registered by hand.
static void RegistraLayouts() { Q_INIT_RESOURCE(C_Relatorios); }

namespace orvex::framework {

using namespace orvex::report;

void InicializaLayoutsRelatorios() {
    // The initialiser of a local static runs once, even with several threads, so every report
    // constructor can call this at no cost.
    static const bool feito = (RegistraLayouts(), true);
    (void)feito;
}

void CarregaLogotipoEmpresa(TQRImage* imagem) {
    if (!imagem || !imagem->Enabled || imagem->Tag != 0) return;
    // Marked before the attempt, so a logo that is missing or throws is not asked for again on
    // this image.
    imagem->Tag = 1;
    try {
        if (auto logo = orvex::module::LogotipoEmpresa()) imagem->Picture = *logo;
    } catch (...) {
        // No logo: the report prints without it.
    }
}

TRelatorioBase::TRelatorioBase(const QString& layout, QObject* owner) : TQuickRep(owner) {
    InicializaLayoutsRelatorios();
    // Must precede the lookups below, which search by name among the components the layout brings.
    LoadLayout(layout);
    QRBand2 = FindBand(QStringLiteral("QRBand2"));
    QRBand4 = FindBand(QStringLiteral("QRBand4"));
    QRImage1 = &Component<TQRImage>(QStringLiteral("QRImage1"));
    QRLabel1 = &Component<TQRLabel>(QStringLiteral("QRLabel1"));
    QRLabel4 = &Component<TQRLabel>(QStringLiteral("QRLabel4"));
    QRLabel5 = &Component<TQRLabel>(QStringLiteral("QRLabel5"));
    QRSysData1 = &Component<TQRSysData>(QStringLiteral("QRSysData1"));
    QRLabel6 = &Component<TQRLabel>(QStringLiteral("QRLabel6"));
    QRSysData2 = &Component<TQRSysData>(QStringLiteral("QRSysData2"));
    BeforePrint = [this](TQuickRep* sender, bool& print) { QuickRepBeforePrint(sender, print); };
}

TRelatorioBase::~TRelatorioBase() = default;

void TRelatorioBase::QuickRepBeforePrint(TQuickRep*, bool&) { CarregaLogotipo(); }

void TRelatorioBase::CarregaLogotipo() { CarregaLogotipoEmpresa(QRImage1); }

TF_Relatorio_Default::TF_Relatorio_Default(QObject* owner)
    : TF_Relatorio_Default(QStringLiteral(":/forms/C_Relatorio_Default.qrl.json"), owner) {}

TF_Relatorio_Default::TF_Relatorio_Default(const QString& layout, QObject* owner)
    : TRelatorioBase(layout, owner) {
    QRShape1 = &Component<TQRShape>(QStringLiteral("QRShape1"));
    QRShape2 = &Component<TQRShape>(QStringLiteral("QRShape2"));
}

TF_Relatorio_Default::~TF_Relatorio_Default() = default;

}  // namespace orvex::framework
