#pragma once
// The remittance writers and return readers of the banks with bank files. The bank classes
// publish them as GerarRemessa and LerRetorno; the collection calls them by name.
//
// A writer empties Remessa and fills it with the file's lines; on a failure the lines built so
// far stay in Remessa and the error propagates. A reader empties the collection's titles and
// appends one title per record; on a failure the titles read before the bad line stay.
// Every return line that is read is checked: a short, long, garbled or unknown record is
// refused with a message naming its line (cnab::ELinhaRetorno).

#include <QString>
#include <QStringList>

#include "boleto/cobranca.h"

namespace boleto::cnab {

// CNAB 400 shared by banks 341 and 653; they differ only in the code and the name.
bool GerarRemessaCNAB400Itau(const QString& ACodigo, const QString& ANome, TblCobranca& ACobranca,
                             QStringList& Remessa);
bool LerRetornoCNAB400Itau(const QString& ACodigo, const QString& ANome, TblCobranca& ACobranca,
                           const QStringList& Retorno);

// Bank 104: CNAB 240 and its own CNAB 400.
bool GerarRemessaCNAB240Caixa(TblCobranca& ACobranca, QStringList& Remessa);
bool LerRetornoCNAB240Caixa(TblCobranca& ACobranca, const QStringList& Retorno);
bool GerarRemessaCNAB400Caixa(TblCobranca& ACobranca, QStringList& Remessa);
bool LerRetornoCNAB400Caixa(TblCobranca& ACobranca, const QStringList& Retorno);

}  // namespace boleto::cnab
