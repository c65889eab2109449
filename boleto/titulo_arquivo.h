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
// The file is UTF-8 text: a line that is not (a file saved in Latin-1), or that holds a control
// character (a NUL), is refused by its number before any line is set. Only a regular file of at
// most a few megabytes is read; a FIFO, a device or a folder is refused without waiting or
// reading. A value a property cannot hold whole (a CEP of nine digits) is refused naming its
// path.

#include <QHash>
#include <QString>
#include <QStringList>

#include "boleto/cobranca.h"
#include "boleto/erros.h"

namespace boleto {

// The line of the file that last set each path.
using TLinhasTitulo = QHash<QString, int>;

// ALinhas, when given, receives the line of each path the file sets.
void CarregarTitulo(TblTitulo& ATitulo, const QString& AArquivo, TLinhasTitulo* ALinhas = nullptr);
// The same from a text; AOrigem names it in the errors.
void CarregarTituloTexto(TblTitulo& ATitulo, const QString& ATexto, const QString& AOrigem,
                         TLinhasTitulo* ALinhas = nullptr);
// Every path the files may set.
QStringList CaminhosTitulo();

// The path of the title's text property kept at ATexto ("NossoNumero", "Sacado.Endereco.CEP");
// empty when it is none of the title's texts.
QString CaminhoDoTexto(const TblTitulo& ATitulo, const QString* ATexto);

// Raises AErro, refused when the title loaded from AOrigem was worked on, naming AOrigem and the
// line that set the value (ALinhas, from the load); as it is when no line set it.
[[noreturn]] void FalhaNaLinha(const TblTitulo& ATitulo, const ECampoLongo& AErro,
                               const QString& AOrigem, const TLinhasTitulo& ALinhas);

// Raises AErro naming the value by the path of the title's text it came from (CaminhoDoTexto
// of its Origem; its own name when it has no path), with ADepois after the message.
[[noreturn]] void FalhaCampoLongo(const TblTitulo& ATitulo, const ECampoLongo& AErro,
                                  const QString& ADepois = QString());

}  // namespace boleto
