#pragma once
// Finding a bank's class by name ("TblBanco" + the three-digit code) and calling its published
// methods. The signatures of the published methods of a bank class:
//
//   GetNomeBanco               QString()
//   CalcularDigitoNossoNumero  QString(TblTitulo&)
//   GetCampoLivreCodigoBarra   QString(TblTitulo&)          25 digits
//   FormatarBoleto             void(TblTitulo&, QString& AAgenciaCodigoCedente,
//                                   QString& ANossoNumero, QString& ACarteira,
//                                   QString& AEspecieDocumento, QString& AUsoBanco)
//   GerarRemessa               bool(TblCobranca&, QStringList& Remessa)
//   LerRetorno                 bool(TblCobranca&, QStringList& Retorno)
//   DataJuliano (bank 399)     int(const QDateTime&)

#include <QString>
#include <memory>

#include "boleto/cobranca.h"
#include "platform/registry/registry.h"

namespace boleto {

using TSigNomeBanco = QString();
using TSigDigitoNossoNumero = QString(TblTitulo&);
using TSigCampoLivre = QString(TblTitulo&);
using TSigFormatarBoleto = void(TblTitulo&, QString&, QString&, QString&, QString&, QString&);
using TSigGerarRemessa = bool(TblCobranca&, QStringList&);
using TSigLerRetorno = bool(TblCobranca&, QStringList&);
using TSigDataJuliano = int(const QDateTime&);

// The bank code as the lookup uses it: right-justified to 3 places with "0".
QString CodigoBancoClasse(const QString& ACodigo);

// "TblBanco" + CodigoBancoClasse(ACodigo).
QString NomeClasseBanco(const QString& ACodigo);

// The registered class of that bank, or nullptr.
const orvex::registry::TClass* ClasseBanco(const QString& ACodigo);

// An instance of a bank class and one of its published methods, ready to be called; an
// instance of its own is freed with this object. Bank classes keep no state, so a lookup may
// hand out one instance the calling thread keeps (Compartilhada) instead of a new one.
struct TMetodoBanco {
    std::unique_ptr<orvex::TPersistent> Instancia;
    const orvex::registry::TPublishedMethod* Metodo = nullptr;
    orvex::TPersistent* Compartilhada = nullptr;

    template <class Sig, class... P>
    auto Chamar(P&&... AArgumentos) const {
        return Metodo->Invoke<Sig>(Compartilhada ? *Compartilhada : *Instancia,
                                   std::forward<P>(AArgumentos)...);
    }
};

// Finds the class of bank ACodigo and its method AMetodo. Raises AMensagemClasse when the
// class is missing and AMensagemMetodo when it lacks the method, each with ACodigoMensagem in
// place of %s.
TMetodoBanco LocalizarMetodoBanco(const QString& ACodigo, const QString& AMetodo,
                                  const QString& AMensagemClasse, const QString& AMensagemMetodo,
                                  const QString& ACodigoMensagem);

}  // namespace boleto
