/*
 * Turns a data grid into a printable listing. CriaRelatorio takes over the grid's dataset, then
 * walks the columns and hands each visible one to AdicionaColunaListagem, which puts a caption in
 * the header band and a bound field in the detail band. That function keeps no state of its own:
 * the names already in the report and the page orientation tell it how far the listing has got.
 */
#include "framework/C_Listagem.h"

#include "platform/ui/grid.h"

namespace orvex::framework {

using namespace orvex::report;

namespace {

// How far the footer's date and page number move when the page turns to landscape.
constexpr qreal kDeslocamentoPaisagem = 328;

}  // namespace

TAlignment AlinhamentoDe(Qt::Alignment a) {
    if (a & Qt::AlignRight) return TAlignment::taRightJustify;
    if (a & Qt::AlignHCenter) return TAlignment::taCenter;
    return TAlignment::taLeftJustify;
}

void AdicionaColunaListagem(TQuickRep& report, TQRBand& cabecalho, TQRBand& detalhe,
                            const TColunaListagem& coluna) {
    // Takes the first free number: with QRLabelColuna1 and QRLabelColuna2 in the report, the loop
    // stops at 3. Label and field share it.
    int n = 1;
    while (report.FindPrintable(QStringLiteral("QRLabelColuna%1").arg(n))) ++n;

    auto* label = cabecalho.Add<TQRLabel>(QStringLiteral("QRLabelColuna%1").arg(n));
    label->Caption = coluna.Titulo;
    label->Width = coluna.Largura;
    label->Font.setBold(true);
    label->Transparent = true;
    label->AutoSize = false;
    label->Top = 3;
    label->Height = 14;
    label->Alignment = coluna.AlinhamentoTitulo;

    auto* texto = detalhe.Add<TQRDBText>(QStringLiteral("QRDBTextColuna%1").arg(n));
    texto->DataSet = report.DataSet;
    texto->DataField = coluna.Campo;
    texto->Width = label->Width;
    texto->Left = label->Left;
    texto->AutoSize = false;
    texto->Transparent = true;
    texto->Top = 1;
    texto->Height = 14;
    texto->Alignment = coluna.Alinhamento;

    // Once the page is landscape this test fails, so later columns do not shift the footer and
    // widen the rules a second time.
    if (texto->Right() > detalhe.Width() &&
        report.Page.Orientation == TPrinterOrientation::poPortrait) {
        report.Page.Orientation = TPrinterOrientation::poLandscape;
        for (const char* nome : {"QRLabel5", "QRSysData1", "QRLabel6", "QRSysData2"})
            if (TQRPrintable* c = report.FindPrintable(QLatin1String(nome)))
                c->Left += kDeslocamentoPaisagem;
        // The title keeps to the right edge and the rules span the wider page.
        if (TQRPrintable* titulo = report.FindPrintable(QStringLiteral("QRLabel1")))
            titulo->Left += kDeslocamentoPaisagem;
        for (const char* nome : {"QRShape1", "QRShape2", "ShapeRodape"})
            if (TQRPrintable* regua = report.FindPrintable(QLatin1String(nome)))
                regua->Width += kDeslocamentoPaisagem;
    }
    // Measured again because the page may just have turned. Label and field go together, or a
    // caption would stand over no data.
    if (texto->Right() > detalhe.Width()) {
        detalhe.Remove(texto);
        cabecalho.Remove(label);
    }
}

TF_Listagem::TF_Listagem(QObject* owner)
    : TF_Relatorio_Default(QStringLiteral(":/forms/C_Listagem.qrl.json"), owner) {
    ColumnHeaderBand1 = FindBand(QStringLiteral("ColumnHeaderBand1"));
    DetailBand1 = FindBand(QStringLiteral("DetailBand1"));
}

TF_Listagem::~TF_Listagem() = default;

void TF_Listagem::CriaRelatorio(orvex::ui::TDBGrid* Grid) {
    // Set before the loop, since each new field takes its dataset from the report. Without a grid
    // or a dataset the listing gets no columns.
    DataSet = Grid ? Grid->DataSet() : nullptr;
    if (!DataSet) return;
    for (int i = 0; i < Grid->ColumnCount(); ++i) {
        const orvex::ui::TColumn* c = Grid->Columns(i);
        if (!c->Visible()) continue;
        AdicionaColunaListagem(*this, *ColumnHeaderBand1, *DetailBand1,
                               {c->Caption(), c->Width(), c->FieldName(),
                                AlinhamentoDe(c->TitleAlignment()), AlinhamentoDe(c->Alignment())});
    }
}

}  // namespace orvex::framework
