#pragma once
// What a picture of a control shows, for tests of its look.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

namespace orvex::test {

// The darkest colour in the picture (or in `area` of it): the ink of a caption drawn on a
// light background.
inline QColor TintaMaisEscura(const QImage& imagem, QRect area = {}) {
    if (area.isNull()) area = imagem.rect();
    area &= imagem.rect();
    QColor escura = Qt::white;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = imagem.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < escura.red() + escura.green() + escura.blue())
                escura = c;
        }
    return escura;
}

// The colour most of the picture (or of `area` of it) shows: the background of a control.
inline QColor CorDoFundo(const QImage& imagem, QRect area = {}) {
    if (area.isNull()) area = imagem.rect();
    area &= imagem.rect();
    QHash<QRgb, int> vezes;
    QRgb fundo = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = imagem.pixel(x, y);
            if (++vezes[c] > vezes.value(fundo)) fundo = c;
        }
    return QColor::fromRgb(fundo);
}

}  // namespace orvex::test
