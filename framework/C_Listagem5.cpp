/*
 * Builds the same kind of listing for three sorts of grid. Each CriaRelatorio overload only picks
 * two switches for Colunas, which sets the dataset, chooses an alignment from each field's type
 * and adds the columns through AdicionaColunaListagem.
 */
#include "framework/C_Listagem5.h"

#include "platform/ui/grid.h"

namespace orvex::framework {

using namespace orvex::report;
using orvex::db::TFieldType;

TF_Listagem5::TF_Listagem5(QObject* owner)
    : TF_Relatorio_Default5(QStringLiteral(":/forms/C_Listagem5.qrl.json"), owner) {
    ColumnHeaderBand1 = FindBand(QStringLiteral("ColumnHeaderBand1"));
    DetailBand1 = FindBand(QStringLiteral("DetailBand1"));
}

TF_Listagem5::~TF_Listagem5() = default;

void TF_Listagem5::Colunas(orvex::ui::TGridBase* grade, bool soVisiveis, bool textoADireita) {
    DataSet = grade ? grade->DataSet() : nullptr;
    if (!DataSet) return;
    for (int i = 0; i < grade->ColumnCount(); ++i) {
        const orvex::ui::TColumn* c = grade->Columns(i);
        if (soVisiveis && !c->Visible()) continue;
        const orvex::db::TField* f = c->Field();
        // A column without a field counts as ftUnknown and stays left-aligned.
        const TFieldType tipo = f ? f->DataType() : TFieldType::ftUnknown;
        bool direita = tipo == TFieldType::ftInteger || tipo == TFieldType::ftFloat;
        if (textoADireita)
            direita = direita || tipo == TFieldType::ftString || tipo == TFieldType::ftDate ||
                      tipo == TFieldType::ftDateTime;
        // One alignment serves caption and data. A date goes left from a TDBGrid, where
        // textoADireita is false, and right from the two view types; an integer goes right from
        // all three.
        const TAlignment a = direita ? TAlignment::taRightJustify : TAlignment::taLeftJustify;
        AdicionaColunaListagem(*this, *ColumnHeaderBand1, *DetailBand1,
                               {c->Caption(), c->Width(), c->FieldName(), a, a});
    }
}

void TF_Listagem5::CriaRelatorio(orvex::ui::TDBGrid* Grid) { Colunas(Grid, false, false); }

void TF_Listagem5::CriaRelatorio(orvex::ui::TcxGridDBTableView* cxGridTV) {
    Colunas(cxGridTV, false, true);
}

void TF_Listagem5::CriaRelatorio(orvex::ui::TcxGridDBBandedTableView* cxGridBDTV) {
    Colunas(cxGridBDTV, true, true);
}

}  // namespace orvex::framework
