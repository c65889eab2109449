#pragma once
// Titles loaded by name: a plain text of "path=value" lines sets a title's published
// properties, the path reaching the owned objects by their property names
// ("Cedente.ContaBancaria.ImprimirDigitoBoleto=1", "Sacado.Endereco.CEP=01310100").
//
// Blank lines and lines starting with "#" are skipped. Values: texts as written (after the
// "="), integers, 0/1 for booleans, amounts as "1234.56" or "1.234,56", dates "dd/mm/yyyy"
// (optionally with " hh:mm:ss"), enumerations by the name of their value ("tiPessoaJuridica").
// Each "Instrucoes=" line adds one instruction line. An unknown path or a bad value raises an
// error naming the file and the line; the lines before it stay set.
//
// The file is UTF-8 text: a line that is not (a file saved in Latin-1) is refused by its number
// before any line is set. Only a regular file of at most a few megabytes is read; a FIFO, a
// device or a folder is refused without waiting or reading.

#include <QString>
#include <QStringList>

#include "boleto/cobranca.h"

namespace boleto {

void CarregarTitulo(TblTitulo& ATitulo, const QString& AArquivo);
// The same from a text; AOrigem names it in the errors.
void CarregarTituloTexto(TblTitulo& ATitulo, const QString& ATexto, const QString& AOrigem);
// Every path the files may set.
QStringList CaminhosTitulo();

}  // namespace boleto
