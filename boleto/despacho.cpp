#include "boleto/despacho.h"

#include <cstdint>
#include <iterator>
#include <vector>

#include "boleto/boleto_init.h"
#include "boleto/erros.h"
#include "boleto/rotinas.h"
#include "platform/core/ajudantes.h"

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

namespace {

// What a lookup found, kept while the registry stays as it was. Only finds are kept: a class
// registered later must still be found.
struct TAchado {
    std::uint64_t Geracao = 0;
    const orvex::registry::TClass* Classe = nullptr;
    const orvex::registry::TPublishedMethod* Metodo = nullptr;
    // The instance this thread calls the class's methods on (bank classes keep no state).
    std::shared_ptr<orvex::TPersistent> Instancia;
};

// The published methods that are looked up per title.
constexpr QStringView kMetodos[] = {u"GetNomeBanco",
                                    u"CalcularDigitoNossoNumero",
                                    u"GetCampoLivreCodigoBarra",
                                    u"FormatarBoleto",
                                    u"GerarRemessa",
                                    u"LerRetorno"};
constexpr int kQuantosMetodos = int(std::size(kMetodos));

// The slot of a three-digit code and a method above, or -1.
int Posicao(const QString& codigo, const QString& metodo) {
    if (codigo.size() != 3) return -1;
    int numero = 0;
    for (const QChar ch : codigo) {
        const char16_t u = ch.unicode();
        if (u < u'0' || u > u'9') return -1;
        numero = numero * 10 + (u - u'0');
    }
    for (int i = 0; i < kQuantosMetodos; ++i)
        if (metodo == kMetodos[i]) return numero * kQuantosMetodos + i;
    return -1;
}

}  // namespace

TMetodoBanco LocalizarMetodoBanco(const QString& ACodigo, const QString& AMetodo,
                                  const QString& AMensagemClasse, const QString& AMensagemMetodo,
                                  const QString& ACodigoMensagem) {
    // Each thread keeps its own finds: no lock per title.
    std::vector<TAchado>& achados = orvex::PorThread<std::vector<TAchado>>();
    const int posicao = Posicao(ACodigo, AMetodo);
    TMetodoBanco m;
    if (posicao >= 0 && std::size_t(posicao) < achados.size()) {
        const TAchado& a = achados[std::size_t(posicao)];
        if (a.Classe && a.Geracao == orvex::registry::Generation()) {
            m.Metodo = a.Metodo;
            m.Compartilhada = a.Instancia.get();
            return m;
        }
    }

    InicializaUnidades();  // in case the load step has not run yet
    const std::uint64_t geracao = orvex::registry::Generation();
    const orvex::registry::TClass* classe = ClasseBanco(ACodigo);
    if (!classe) throw Exception(Formatar(AMensagemClasse, ACodigoMensagem));
    m.Metodo = classe->MethodAddress(AMetodo);
    if (!m.Metodo) throw Exception(Formatar(AMensagemMetodo, ACodigoMensagem));
    m.Instancia = classe->Create();
    if (posicao >= 0) {
        if (achados.empty()) achados.resize(1000 * kQuantosMetodos);
        // One instance per class and thread, whichever of its methods was looked up.
        std::shared_ptr<orvex::TPersistent> instancia;
        for (int i = posicao - posicao % kQuantosMetodos, k = 0; k < kQuantosMetodos; ++i, ++k)
            if (achados[std::size_t(i)].Classe == classe &&
                achados[std::size_t(i)].Geracao == geracao)
                instancia = achados[std::size_t(i)].Instancia;
        if (!instancia) instancia = classe->Create();
        achados[std::size_t(posicao)] = {geracao, classe, m.Metodo, std::move(instancia)};
    }
    return m;
}

}  // namespace boleto
