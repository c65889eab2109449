#include "boleto/despacho.h"

#include "boleto/boleto_init.h"
#include "boleto/erros.h"
#include "boleto/rotinas.h"

namespace boleto {

QString CodigoBancoClasse(const QString& ACodigo) {
    return FormatarCampo(ACodigo, 3, false, QLatin1Char('0'));
}

QString NomeClasseBanco(const QString& ACodigo) {
    return QStringLiteral("TblBanco") + CodigoBancoClasse(ACodigo);
}

const orvex::registry::TClass* ClasseBanco(const QString& ACodigo) {
    InicializaUnidades();  // in case the load step has not run yet
    return orvex::registry::GetClass(NomeClasseBanco(ACodigo));
}

TMetodoBanco LocalizarMetodoBanco(const QString& ACodigo, const QString& AMetodo,
                                  const QString& AMensagemClasse, const QString& AMensagemMetodo,
                                  const QString& ACodigoMensagem) {
    const orvex::registry::TClass* classe = ClasseBanco(ACodigo);
    if (!classe) throw Exception(Formatar(AMensagemClasse, ACodigoMensagem));
    TMetodoBanco m;
    m.Metodo = classe->MethodAddress(AMetodo);
    if (!m.Metodo) throw Exception(Formatar(AMensagemMetodo, ACodigoMensagem));
    m.Instancia = classe->Create();
    return m;
}

}  // namespace boleto
