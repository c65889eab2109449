#include "receivables/U_RetornoCustodiaBradesco.h"

#include <QFile>
#include <QStringList>
#include <set>
#include <vector>

#include "platform/core/abort.h"
#include "platform/core/arquivo.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/core/cp1252.h"
#include "suite/Rotinas.h"
#include "suite/U_ORVEX.h"
#include "suite/host_custodia.h"

namespace orvex::receivables {

using orvex::db::TDataSet;
using orvex::db::TQuery;
using orvex::module::Trim;
using orvex::ui::TMsgDlgBtn;
using orvex::ui::TMsgDlgType;

namespace {

// A piece of a line, positions counted from 1; a short line gives a shorter or empty piece.
QString Copy(const QString& s, int inicio, int tamanho) { return s.mid(inicio - 1, tamanho); }

// The return file's lines (carriage returns and line feeds end them).
QStringList LeLinhas(const QString& caminho) {
    if (caminho.trimmed().isEmpty())
        throw orvex::db::EDatabaseError(QStringLiteral("O arquivo de retorno não foi informado."));
    // A FIFO or a device is refused rather than waited on or read without end.
    const TLeituraArquivo leitura = LeArquivoRegular(caminho, kTamanhoMaximoRetorno);
    if (leitura.Falha == TFalhaLeitura::Abrir)
        throw orvex::db::EDatabaseError(
            QStringLiteral("Não foi possível abrir o arquivo de retorno %1: %2")
                .arg(caminho, DescricaoErro(leitura.Erro)));
    if (leitura.Falha == TFalhaLeitura::Ler)
        throw orvex::db::EDatabaseError(
            QStringLiteral("Não foi possível ler o arquivo de retorno %1: %2")
                .arg(caminho, DescricaoErro(leitura.Erro)));
    if (leitura.Falha != TFalhaLeitura::Nenhuma)
        throw orvex::db::EDatabaseError(leitura.Mensagem);
    QString texto = DeCp1252(leitura.Conteudo);
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas = texto.split(QLatin1Char('\n'));
    // The line break after the last line ends it; it starts no line of its own.
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    return linhas;
}

std::unique_ptr<TQuery> Consulta(const QString& sql) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabaseName(QStringLiteral("Data_Base"));
    q->SetSQLText(sql);
    return q;
}

bool ItemExiste(const QString& item) {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG #8804*/       ID_CUSTODIA_CHEQUE_ITEM  FROM ORVEX_FIN.CUSTODIA_CHEQUE_ITEM I "
        "WHERE I.ID_CUSTODIA_CHEQUE_ITEM = :ID"));
    q->ParamByName(QStringLiteral("ID")).SetAsString(item);
    q->Open();
    return !q->IsEmpty();
}

// The custody item of the cheque whose stored magnetic-ink line the server rebuilds from the
// text read; null when there is none.
QVariant ItemDoCheque(const QString& cmc7) {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG #8804*/       MAX(I.ID_CUSTODIA_CHEQUE_ITEM) ID_CUSTODIA_CHEQUE_ITEM\n"
        "  FROM ORVEX_FIN.CUSTODIA_CHEQUE_ITEM I\n"
        " WHERE I.SEQUENCIAL_CHEQUE_PRE =\n"
        "       (SELECT P.SEQUENCIAL_CHEQUE_PRE\n"
        "          FROM ORVEX_FIN.CHEQUE_PRE P\n"
        "         WHERE P.CODIGO_BARRA =\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 4, 3)  /* Número do Banco */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 7, 4)  /* Número da Agência */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 11, 1) /* C2 */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 1, 3)  /* Comp. de Origem */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 25, 6) /* Número do cheque */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 51, 1) /* Tipo do Cheque */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 24, 1) /* C1 */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 14, 10) /* Número da Conta Corrente */ ||\n"
        "               SUBSTR(:CODIGO_BARRA_TXT, 31, 1) /* C3 */)"));
    q->ParamByName(QStringLiteral("CODIGO_BARRA_TXT")).SetAsString(cmc7);
    q->Open();
    return q->Fields(0).Value();
}

bool JaImportado(const QString& item) {
    auto q = Consulta(QStringLiteral(
        "SELECT /*PRG #8804*/       COUNT(1) QUANTIDADE  FROM "
        "ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM WHERE ID_CUSTODIA_CHEQUE_ITEM = :ID"));
    q->ParamByName(QStringLiteral("ID")).SetAsString(item);
    q->Open();
    return q->FieldByName(QStringLiteral("QUANTIDADE")).AsInteger() != 0;
}

// Imports of custody returns run one at a time: without this, two sessions importing the same
// file each see none of the other's uncommitted rows and both commit. The table lock lasts
// until the importing window saves or gives up; another import meanwhile is told so at once
// rather than left waiting on the other user.
bool ReservaImportacao(orvex::db::TDatabase& banco) {
    if (!banco.InTransaction()) banco.StartTransaction();
    try {
        banco.Execute(QStringLiteral(
            "LOCK TABLE ORVEX_FIN.CUSTODIA_CHEQUE_RETORNO_ITEM IN SHARE ROW EXCLUSIVE MODE NOWAIT"));
    } catch (const orvex::db::EDBEngineError& e) {
        if (e.SqlState() == QLatin1String("55P03")) return false;
        throw;
    }
    return true;
}

bool SoDigitos(const QString& s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// The rows this import appended, so that a failure takes away exactly these.
class TImportacao {
public:
    explicit TImportacao(TDataSet& itens) : itens_(itens) {}

    void Acrescenta(const QVariant& id, const QVariant& retorno, const QString& item) {
        itens_.Append();
        itens_.FieldByName(QStringLiteral("ID_CUSTODIA_RETORNO_ITEM")).SetValue(id);
        itens_.FieldByName(QStringLiteral("ID_CUSTODIA_CHEQUE_RETORNO")).SetValue(retorno);
        itens_.FieldByName(QStringLiteral("ID_CUSTODIA_CHEQUE_ITEM")).SetAsString(item);
        itens_.Post();
        marcas_.push_back(itens_.GetBookmark());
    }

    // Takes the appended rows out of the cache; what was there before stays as it was.
    void Desfaz() noexcept {
        try {
            if (itens_.State() == orvex::db::TDataSetState::dsInsert) itens_.Cancel();
            itens_.DisableControls();
            for (auto it = marcas_.rbegin(); it != marcas_.rend(); ++it)
                if (itens_.BookmarkValid(*it)) {
                    itens_.GotoBookmark(*it);
                    itens_.Delete();
                }
            itens_.EnableControls();
        } catch (...) {
            itens_.EnableControls();
        }
        marcas_.clear();
    }

private:
    TDataSet& itens_;
    std::vector<TDataSet::TBookmark> marcas_;
};

// The header row back in edit state after a refusal, for the user to correct it.
void CabecalhoEmEdicao(TDataSet& cabecalho) {
    if (cabecalho.Active() && cabecalho.State() == orvex::db::TDataSetState::dsBrowse)
        cabecalho.Edit();
}

[[noreturn]] void Recusa(TDataSet& cabecalho, const QString& mensagem) {
    orvex::ui::MessageDlg(mensagem, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
    CabecalhoEmEdicao(cabecalho);
    orvex::Abort();
}

}  // namespace

QString RemoveZerosEsquerda(const QString& texto) {
    int i = 0;
    while (i < texto.size() && texto[i] == u'0') ++i;
    return texto.mid(i);
}

void LeRetornoCustodiaBradesco(const orvex::host::IRetornoCustodiaCheque& form) {
    TDataSet* const cabecalhoForm = form.CabecalhoRetorno();
    orvex::db::TQuery* const itensForm = form.ItensRetorno();
    if (!cabecalhoForm || !itensForm)
        throw orvex::db::EDatabaseError(
            QStringLiteral("A janela de retorno não tem o retorno ou os itens abertos."));
    TDataSet& cabecalho = *cabecalhoForm;
    TDataSet& itens = *itensForm;
    TImportacao importacao(itens);

    // ErroImportacaoRetorno: the user reads why, and only this import's rows go.
    auto ErroImportacaoRetorno = [&](const QString& detalhe) {
        orvex::ui::MessageDlg(
            QStringLiteral("Não foi possível importar os dados do arquivo selecionado! ") + detalhe,
            TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        importacao.Desfaz();
        CabecalhoEmEdicao(cabecalho);
        orvex::Abort();
    };

    const QStringList linhas =
        LeLinhas(cabecalho.FieldByName(QStringLiteral("NOME_ARQUIVO")).AsString());
    int linha = 1;
    const QString cabecalhoArquivo = linhas.isEmpty() ? QString() : linhas.first();
    if (Trim(Copy(cabecalhoArquivo, 78, 5)) != QLatin1String("COMPE"))
        Recusa(cabecalho,
               QStringLiteral("O Arquivo que está sendo importado não satisfaz o layout de "
                              "retorno. Por favor verifique!"));
    const QString agencia = QStringLiteral("%1").arg(
        cabecalho.FieldByName(QStringLiteral("CODIGO_AGENCIA")).AsInteger(), 4, 10,
        QLatin1Char('0'));
    if (Trim(Copy(cabecalhoArquivo, 48, 4)) != agencia)
        Recusa(cabecalho,
               QStringLiteral("O Arquivo que está sendo importado pertence a outra Agência. Por "
                              "favor verifique!"));
    const QString conta =
        QStringLiteral("%1").arg(cabecalho.FieldByName(QStringLiteral("NUMERO_CONTA")).AsInteger(),
                                 10, 10, QLatin1Char('0'));
    if (Trim(Copy(cabecalhoArquivo, 56, 10)) != conta)
        Recusa(cabecalho,
               QStringLiteral("O Arquivo que está sendo importado não pertence a Conta Corrente "
                              "informada. Por favor verifique a Conta!"));

    const QVariant retorno =
        cabecalho.FieldByName(QStringLiteral("ID_CUSTODIA_CHEQUE_RETORNO")).Value();
    if (!ReservaImportacao(*itensForm->Database()))
        Recusa(cabecalho,
               QStringLiteral("Outro retorno de custódia está sendo importado neste momento. "
                              "Tente novamente depois que ele for gravado ou cancelado."));
    // Two rows for one custody item would be corrupt data, within one file as across files.
    std::set<QString> importados;
    try {
        for (int i = 1; i < linhas.size(); ++i) {
            const QString& texto = linhas[i];
            ++linha;
            const QString inicio = Trim(Copy(texto, 1, 47));
            if (inicio.isEmpty() || inicio.count(QLatin1Char('9')) == inicio.size()) continue;
            QString item = RemoveZerosEsquerda(Trim(Copy(texto, 132, 13)));
            if (!item.isEmpty()) {
                // A number with other characters names no item either.
                if (!SoDigitos(item) || !ItemExiste(item))
                    ErroImportacaoRetorno(QStringLiteral("Item da custódia não encontrado: ") +
                                          item + QStringLiteral(". Linha: ") +
                                          QString::number(linha));
            } else {
                const QString cmc7 = Trim(Copy(texto, 1, 53));
                const QVariant achado = ItemDoCheque(cmc7);
                if (achado.isNull())
                    ErroImportacaoRetorno(QStringLiteral("Cheque não encontrado: ") + cmc7 +
                                          QStringLiteral(". Linha: ") + QString::number(linha));
                item = orvex::db::VarToStr(achado);
            }
            if (!importados.insert(item).second || JaImportado(item))
                ErroImportacaoRetorno(
                    QStringLiteral("Existem registros que já foram importados anteriormente. "
                                   "Linha: ") +
                    QString::number(linha));
            importacao.Acrescenta(orvex::module::ProximoSequencial(
                                      QStringLiteral("ORVEX_FIN.SQ_CUSTODIA_RETORNO_ITEM")),
                                  retorno, item);
        }
        itens.ApplyUpdates();
    } catch (const orvex::EAbort&) {
        throw;
    } catch (...) {
        // A failure on the way takes this import's rows away too.
        importacao.Desfaz();
        throw;
    }
}

}  // namespace orvex::receivables
