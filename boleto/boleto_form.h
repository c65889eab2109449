#pragma once
// The boleto report forms: TBoleto (one A4 page: delivery receipt, payer's receipt,
// registration section and the compensation slip with the barcode) and the variants of banks
// 021 and 104 and of the non-registered bank-399 titles, each a layout on top of TBoleto's.
// The filling (TblTitulo::PreencherBoleto and the variants' fillers) finds every component by
// name; nothing here knows a title.

#include <QImage>
#include <QString>
#include <memory>

#include "platform/report/report.h"

namespace boleto {

class TblTitulo;
class TblCobCodBar;

class TBoleto : public orvex::report::TQuickRep {
    Q_OBJECT
public:
    TBoleto();
    ~TBoleto() override;

    // Before-print handler of the compensation section: repaints the barcode image from the
    // code the filling left in CodigoBarras; the band prints as asked.
    void bandDetalheBeforePrint(orvex::report::TQRBand* Sender, bool& PrintBand);

    // The 44 digits drawn by imgCodigoBarras3.
    QString CodigoBarras;
    // Sets the code and its picture in imgCodigoBarras3.
    void CodigoDeBarras(TblCobCodBar& ACodigo);

    // Components by name, raising when the form has none of that name and class.
    orvex::report::TQRLabel& Label(const QString& ANome) const;
    orvex::report::TQRImage& Imagem(const QString& ANome) const;
    orvex::report::TQRMemo& Memo(const QString& ANome) const;

private:
    QString codigoDesenhado_;
    qint64 desenho_ = 0;

protected:
    // A variant: its own layout (which inherits TBoleto's), with or without the barcode
    // handler.
    TBoleto(const QString& ALayout, bool AComBeforePrint);
};

class TBoleto021 : public TBoleto {
    Q_OBJECT
public:
    TBoleto021();
};

class TBoleto104 : public TBoleto {
    Q_OBJECT
public:
    TBoleto104();
};

class TBoletoSemRegistro : public TBoleto {
    Q_OBJECT
public:
    TBoletoSemRegistro();
};

// The plain logo of a bank drawn for the boleto (its code and short name in a box), 264 x 64
// pixels, shown in the 132 x 32 logo area. A null image for a bank without a logo.
QImage LogoBanco(const QString& ACodigo);

// The form that suits the title (bank 399 not registered, 104, 021, else TBoleto), created and
// filled; AGeral always takes TBoleto. The filling's errors go to the caller, the form freed.
std::unique_ptr<TBoleto> CriarBoletoPreenchido(TblTitulo& ATitulo, bool AGeral = false);

}  // namespace boleto
