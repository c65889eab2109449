// The collection's remittance and return files: the bank class does the layout, the
// collection finds it by name and handles the file.

#include <QFileInfo>

#include "boleto/arquivo_texto.h"
#include "boleto/boleto_init.h"
#include "boleto/cnab.h"
#include "boleto/cobranca.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/titulo_arquivo.h"
#include "platform/core/ajudantes.h"

namespace boleto {

namespace {

const QString kBancoIndisponivel = QStringLiteral(
    "Processamento de arquivos remessa / retorno para o banco %s não está "
    "disponível");

// A value too long for its field came from one of the titles: the message names its property
// and the title.
[[noreturn]] void FalhaCampoLongoRemessa(const TblTituloList& ATitulos, const ECampoLongo& AErro) {
    for (int i = 0; i < ATitulos.Count(); ++i) {
        const TblTitulo& t = ATitulos.Items(i);
        if (!CaminhoDoTexto(t, AErro.Origem()).isEmpty())
            FalhaCampoLongo(t, AErro,
                            Formatar(QStringLiteral(" - Nosso número: %s / Seu número: %s"),
                                     {t.NossoNumero(), t.SeuNumero()}));
    }
    throw AErro;
}

}  // namespace

bool TblCobranca::GerarRemessa() {
    if (fTitulos.Count() == 0)
        throw Exception(QStringLiteral(
            "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia"));
    QStringList remessa;
    if (TipoMovimento() != tmRemessa && TipoMovimento() != tmRemessaTeste)
        SetTipoMovimento(tmRemessa);

    const QString codigo =
        CodigoBancoClasse(fTitulos.Items(0).Cedente().ContaBancaria().Banco().Codigo());
    const TMetodoBanco banco = LocalizarMetodoBanco(
        codigo, QStringLiteral("GerarRemessa"), kBancoIndisponivel,
        QStringLiteral("A geração de arquivo remessa para o banco %s não está disponível"), codigo);
    bool gerou = false;
    try {
        gerou = banco.Chamar<TSigGerarRemessa>(*this, remessa);
    } catch (const ECampoLongo& e) {
        FalhaCampoLongoRemessa(fTitulos, e);
    }
    if (gerou) arquivo::GravarRemessa(NomeArquivo(), remessa);
    // The records, as many as two per title, are freed on the helpers too.
    QString* const linhas = remessa.data();
    orvex::EmPartes(int(remessa.size()), 4096, [linhas](int de, int ate) {
        for (int i = de; i < ate; ++i) linhas[i] = QString();
    });
    return gerou;
}

bool TblCobranca::LerRetorno() {
    // The collection is empty from here on, but its former titles are freed only once the
    // lines are read: freed first, their hundreds of thousands of small blocks would be merged
    // by the allocator at the first large block the reading asks for, and split again for the
    // new titles.
    auto anteriores = fTitulos.Retirar();
    const QFileInfo info(NomeArquivo());
    // A folder is there: the reader says it is a folder.
    if (NomeArquivo().isEmpty() || !info.exists())
        throw Exception(Formatar(QStringLiteral("O arquivo %s não foi localizado"), NomeArquivo()));
    QStringList linhas = arquivo::LerLinhasRetorno(NomeArquivo());
    fTitulos.Devolver(std::move(anteriores));
    // Blank lines after the trailer are no records.
    linhas.resize(cnab::LinhasUteis(linhas));
    if (linhas.size() < 3) return false;

    const QString& primeira = linhas.first();
    QString codigo;
    if (primeira.size() == 240) {
        SetLayoutArquivo(laCNAB240);
        if (primeira[142] != QLatin1Char('2'))
            throw Exception(NomeArquivo() + QStringLiteral(" não é um arquivo de retorno de "
                                                           "cobrança com layout CNAB240"));
        codigo = primeira.left(3);
    } else if (primeira.size() == 400) {
        SetLayoutArquivo(laCNAB400);
        if (!primeira.startsWith(QLatin1String("02RETORNO01COBRANCA")))
            throw Exception(NomeArquivo() + QStringLiteral(" não é um arquivo de retorno de "
                                                           "cobrança com layout CNAB400"));
        codigo = primeira.mid(76, 3);
    } else {
        SetLayoutArquivo(laOutro);
        throw Exception(NomeArquivo() + QStringLiteral(" não é um arquivo de retorno de cobrança "
                                                       "com layout CNAB240 ou CNAB400"));
    }
    SetTipoMovimento(tmRetorno);

    // The class named by the code as the file has it.
    InicializaUnidades();
    const orvex::registry::TClass* classe =
        orvex::registry::GetClass(QStringLiteral("TblBanco") + codigo);
    if (!classe) throw Exception(Formatar(kBancoIndisponivel, codigo));
    const orvex::registry::TPublishedMethod* metodo =
        classe->MethodAddress(QStringLiteral("LerRetorno"));
    if (!metodo)
        throw Exception(Formatar(
            QStringLiteral("O processamento de arquivo retorno do banco %s não está disponível"),
            codigo));
    const auto instancia = classe->Create();
    // A bank reader that reads nothing and says so is not a success.
    return metodo->Invoke<TSigLerRetorno>(*instancia, *this, linhas);
}

}  // namespace boleto
