#pragma once
// The listing of a standard data grid: one column per visible grid column, over the grid's
// dataset, on the report base with the company logo.

#include "framework/C_Relatorio_Default.h"

namespace orvex::ui {
class TDBGrid;
}

namespace orvex::framework {

// One column of a listing as the grid shows it.
struct TColunaListagem {
    QString Titulo;
    int Largura = 0;
    QString Campo;
    orvex::report::TAlignment AlinhamentoTitulo = orvex::report::TAlignment::taLeftJustify;
    orvex::report::TAlignment Alinhamento = orvex::report::TAlignment::taLeftJustify;
};

// Adds a column to a listing: a bold caption in the column header and the field in the
// detail, side by side from the left. A column that does not fit a portrait page turns the page
// to landscape (the footer's date and page number follow the wider page); one that does not fit
// even then is left out.
void AdicionaColunaListagem(orvex::report::TQuickRep& report, orvex::report::TQRBand& cabecalho,
                            orvex::report::TQRBand& detalhe, const TColunaListagem& coluna);

orvex::report::TAlignment AlinhamentoDe(Qt::Alignment a);

class TF_Listagem : public TF_Relatorio_Default {
    Q_OBJECT
public:
    explicit TF_Listagem(QObject* owner = nullptr);
    ~TF_Listagem() override;

    orvex::report::TQRBand* ColumnHeaderBand1 = nullptr;
    orvex::report::TQRBand* DetailBand1 = nullptr;

    void CriaRelatorio(orvex::ui::TDBGrid* Grid);
};

}  // namespace orvex::framework
