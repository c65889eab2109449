#pragma once
// The 44-digit barcode of a boleto (FEBRABAN layout), its 47-digit typed line and its
// Interleaved 2 of 5 bar image.
//
//   positions  1-3  bank code          4  currency "9"       5  general check digit
//              6-9  due-date factor    10-19  amount in cents   20-44  the bank's free field

#include <QImage>
#include <QString>

namespace boleto {

class TblCobCodBar {
public:
    TblCobCodBar() = default;

    const QString& Codigo() const { return fCodigo; }
    void SetCodigo(const QString& AValor) { fCodigo = AValor; }
    void SetCodigo(QString&& AValor) { fCodigo = std::move(AValor); }

    // The typed line, five fields joined by blanks (54 characters). Raises when Codigo is not
    // 44 digits.
    QString LinhaDigitavel() const;

    // The bars: 50 pixels high, 1 pixel per narrow and 3 per wide element, black bars on white.
    // A Codigo with a non-digit gives an image that shows "Erro".
    QImage Imagem() const;

    // The Interleaved 2 of 5 pattern that Imagem draws: "0" narrow, "1" wide, starting "0000"
    // and ending "100"; "Erro" when Codigo holds a non-digit.
    QString GerarPadraoBarras() const;

    static constexpr int kAlturaImagem = 50;

private:
    QString fCodigo;
};

}  // namespace boleto
