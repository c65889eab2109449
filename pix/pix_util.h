#pragma once
// Validators and text rules of the PIX client: documents, keys, state codes, accents,
// percent-encoding and TXIDs.

#include <QByteArray>
#include <QString>

#include "pix/pix_tipos.h"

namespace pix {

bool ValidarCPF(const QString& digitos);
bool ValidarCNPJ(const QString& digitos);
bool ValidarEmail(const QString& email);
// Empty text when valid, otherwise the message.
QString ValidarUF(const QString& uf);
// The kind of a PIX key (trimmed), tchNenhuma when it is not valid.
TPIXTipoChave DetectarTipoChave(const QString& chave);

QString SoNumeros(const QString& texto);
// Latin-1 accented letters become their base letter.
QString TiraAcentos(const QString& texto);
// Every character is printable ASCII (space to tilde).
bool ASCIIImprimivel(const QString& texto);
// Printable ASCII: accents folded (beyond Latin-1 too), compatibility forms spelt plainly
// (º as o, Œ as OE), marks and joiners dropped, blanks as spaces, anything else as "?".
QString TextoASCII(const QString& texto);
// Trimmed, folded to printable ASCII (TextoASCII), then cut to `tamanho` characters.
QString AjustarTexto(const QString& texto, int tamanho);
// Trimmed, composed (NFC), cut to its first `tamanho` characters and Latin-1 accents folded
// (TiraAcentos): every other letter kept. A character is what a reader sees as one (a letter
// with its marks, an emoji), so a cut never leaves a mark without its letter.
QString CortarTexto(const QString& texto, int tamanho);

// Percent-encoding on the 8-bit (Latin-1) form of the text.
QByteArray CodificarURL(const QString& texto);
QString DecodificarURL(const QByteArray& texto);

// Empty when the TXID is within [minimo, maximo] letters and digits, otherwise the message.
QString ValidarTxId(const QString& txid, int minimo, int maximo);

// 32 upper-case hexadecimal digits of a new GUID.
QString GerarNovoTxId();

// Overwrites a secret before it is let go.
void LimparSegredo(QString& texto);
void LimparSegredo(QByteArray& dados);

}  // namespace pix
