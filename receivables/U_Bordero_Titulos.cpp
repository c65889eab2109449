#include "receivables/U_Bordero_Titulos.h"

#include <memory>

#include "platform/db/db.h"
#include "receivables/U_Bordero_Dados.h"

namespace orvex::receivables {

using orvex::db::TDatabase;
using orvex::db::TQuery;

const QString kTituloInexistente = QStringLiteral("Título inexistente ou título já foi baixado !");
const QString kTituloNaoAutorizado = QStringLiteral(
    "Não é permitdo incluir Títulos a Receber originados de Notas de Saída não autorizada!");
const QString kTituloPix = QStringLiteral(
    "Não é permitido incluir no Borderô títulos com boletos emitidos com PIX QRCode, pois se "
    "liquidado por PIX, o pagamento irá diretamente para a conta relacionada a Chave PIX, e não "
    "para o banco que comprou o título!");
const QString kRemessaInexistente =
    QStringLiteral("Remessa inexistente ou os títulos já foram baixados !");
const QString kRemessaPix = QStringLiteral(
    "Atenção! Títulos com boletos emitidos com PIX QRCode não serão incluídos no Borderô, pois se "
    "liquidado por PIX, o pagamento irá diretamente para a conta relacionada a Chave PIX, e não "
    "para o banco que comprou o título!");
const QString kOperacaoCancelada =
    QStringLiteral("Operação cancelada! É necessário informar um título");
const QString kInstrucaoNaoEncontrada =
    QStringLiteral("Instrução não encontrada. Por favor, verifique!");
const QString kInstrucaoSemTitulos =
    QStringLiteral("Nenhum título encontrado para a instrução informada. Por favor, verifique!");
const QString kSemDireitoAlterar =
    QStringLiteral("Usuário sem permissão para alterar os títulos do borderô!");

namespace {

QString Numero(double v) { return QString::number(v, 'f', 0); }

std::unique_ptr<TQuery> Consulta(TDatabase& db, const QString& sql) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabase(&db);
    q->SetSQLText(sql);
    return q;
}

// A typed key or code as an integer, or the conversion error.
qint64 Inteiro(const QString& texto) {
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok) throw ERecusaTitulo(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return v;
}

// What every tie requires of the title TR, whatever the way it was picked.
const char* const kTituloLivre =
    "   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
    "   AND TR.DATA_BAIXA IS NULL\n"
    "   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
    "   AND TR.QR_CODE_ID_LOCATION IS NULL\n"
    "   AND TR.CODIGO_EMPRESA_LOCAL = :CODIGO_EMPRESA\n";

// In "Banco" mode a title goes by number only when a remittance of the company sent it to the
// bank with collection instruction 1, for no bordereau.
const char* const kEnviadoAoBanco =
    "   AND EXISTS (SELECT 1 FROM ORVEX_FIN.INSTRUCAO_TITULO I\n"
    "                 JOIN ORVEX_FIN.INSTRUCAO_COBRANCA IC\n"
    "                   ON IC.CODIGO_INSTRUCAO_COBRANCA = I.CODIGO_INSTRUCAO_COBRANCA\n"
    "                 JOIN ORVEX_FIN.REMESSA R ON R.SEQUENCIAL_REMESSA = I.SEQUENCIAL_REMESSA\n"
    "                WHERE I.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
    "                  AND I.CODIGO_INSTRUCAO_COBRANCA = 1\n"
    "                  AND I.SEQUENCIAL_BORDERO IS NULL\n"
    "                  AND R.CODIGO_EMPRESA = :CODIGO_EMPRESA)\n";

// The remittance rows I (of remittance R) whose titles may go in a bordereau.
const char* const kInstrucaoElegivel =
    "   AND I.SEQUENCIAL_BORDERO IS NULL\n"
    "   AND (I.CODIGO_INSTRUCAO_COBRANCA = 1\n"
    "        OR EXISTS (SELECT 1 FROM ORVEX_FIN.INSTRUCAO_BANCO IB\n"
    "                    WHERE IB.CODIGO_INSTRUCAO_COBRANCA = I.CODIGO_INSTRUCAO_COBRANCA\n"
    "                      AND IB.CODIGO_INSTRUCAO = 1))\n";

QString TitulosDaRemessa(const char* condicaoTitulo) {
    return QStringLiteral(
               "  FROM ORVEX_FIN.TITULO_RECEBER TR\n"
               " WHERE TR.SEQUENCIAL_TITULO_RECEBER IN (\n"
               "       SELECT I.SEQUENCIAL_TITULO_RECEBER\n"
               "         FROM ORVEX_FIN.INSTRUCAO_TITULO I\n"
               "         JOIN ORVEX_FIN.INSTRUCAO_COBRANCA IC\n"
               "           ON IC.CODIGO_INSTRUCAO_COBRANCA = I.CODIGO_INSTRUCAO_COBRANCA\n"
               "         JOIN ORVEX_FIN.REMESSA R ON R.SEQUENCIAL_REMESSA = I.SEQUENCIAL_REMESSA\n"
               "        WHERE I.SEQUENCIAL_REMESSA = :SEQUENCIAL_REMESSA\n") +
           QLatin1String(kInstrucaoElegivel) +
           QStringLiteral("          AND (:CODIGO_BANCO = 0 OR R.CODIGO_BANCO = :CODIGO_BANCO))\n"
                          "   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
                          "   AND TR.DATA_BAIXA IS NULL\n"
                          "   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
                          "   AND TR.CODIGO_EMPRESA_LOCAL = :CODIGO_EMPRESA\n") +
           QLatin1String(condicaoTitulo);
}

void ParametrosBordero(TQuery& q, const TBorderoTitulos& b) {
    for (const auto& [nome, valor] :
         {std::pair{"SEQUENCIAL_BORDERO", b.Sequencial}, std::pair{"CODIGO_EMPRESA", b.Empresa},
          std::pair{"CODIGO_BANCO", b.ModoBanco ? b.Banco : 0.0}}) {
        if (q.Params().FindParam(QLatin1String(nome)))
            q.ParamByName(QLatin1String(nome)).SetAsInteger(static_cast<qint64>(valor));
    }
}

struct TLinhaNumero {
    double Chave = 0;
    QString Aprovacao;
    double QrCode = 0;
    int Contador = 0;
};

std::vector<TLinhaNumero> ConsultaNumero(TDatabase& db, const TBorderoTitulos& b,
                                         const QString& numero) {
    QString s;
    if (!b.ModoBanco) {
        s = QStringLiteral(
            "SELECT /*PRG# 3470*/ TR.SEQUENCIAL_TITULO_RECEBER,\n"
            "       COALESCE(TR.SITUACAO_APROVACAO, 'A') SITUACAO_APROVACAO,\n"
            "       TR.QR_CODE_ID_LOCATION, COUNT(*) OVER () CONTADOR\n"
            "  FROM Orvex_Fin.Titulo_Receber TR\n"
            " WHERE TR.DATA_BAIXA IS NULL\n"
            "   AND TR.NUMERO_TITULO = :numero\n"
            "   AND TR.CODIGO_EMPRESA_LOCAL = :codigo_empresa\n"
            "   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
            " ORDER BY TR.SEQUENCIAL_TITULO_RECEBER");
    } else {
        s = QStringLiteral(
            "SELECT /*PRG# 3470*/ TR.SEQUENCIAL_TITULO_RECEBER,\n"
            "       COALESCE(TR.SITUACAO_APROVACAO, 'A') SITUACAO_APROVACAO,\n"
            "       MAX(COALESCE(TR.QR_CODE_ID_LOCATION, 0)) QR_CODE_ID_LOCATION,\n"
            "       COUNT(*) OVER () CONTADOR\n"
            "  FROM ORVEX_FIN.TITULO_RECEBER TR\n"
            " WHERE TR.NUMERO_TITULO = :numero\n"
            "   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
            "   AND TR.CODIGO_EMPRESA_LOCAL = :codigo_empresa\n"
            "   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
            "   AND TR.DATA_BAIXA IS NULL\n") +
            QString(QLatin1String(kEnviadoAoBanco)) +
            QStringLiteral(
                " GROUP BY TR.SEQUENCIAL_TITULO_RECEBER, COALESCE(TR.SITUACAO_APROVACAO, 'A')\n"
                " ORDER BY TR.SEQUENCIAL_TITULO_RECEBER");
    }
    auto q = Consulta(db, s);
    q->ParamByName(QStringLiteral("numero")).SetAsString(numero);
    q->ParamByName(QStringLiteral("codigo_empresa")).SetAsInteger(static_cast<qint64>(b.Empresa));
    q->Open();
    std::vector<TLinhaNumero> linhas;
    for (q->First(); !q->Eof(); q->Next()) {
        TLinhaNumero l;
        l.Chave = q->FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat();
        l.Aprovacao = q->FieldByName(QStringLiteral("SITUACAO_APROVACAO")).AsString();
        l.QrCode = q->FieldByName(QStringLiteral("QR_CODE_ID_LOCATION")).AsFloat();
        l.Contador = q->FieldByName(QStringLiteral("CONTADOR")).AsInteger();
        linhas.push_back(l);
    }
    return linhas;
}

// A column of one title by key; null when there is no such title.
QVariant ColunaDoTitulo(TDatabase& db, double chave, const QString& expressao) {
    auto q = Consulta(db, QStringLiteral("SELECT ") + expressao +
                              QStringLiteral(" VALOR FROM ORVEX_FIN.TITULO_RECEBER\n"
                                             " WHERE SEQUENCIAL_TITULO_RECEBER = :CHAVE"));
    q->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(static_cast<qint64>(chave));
    q->Open();
    return q->IsEmpty() ? QVariant() : q->FieldByName(QStringLiteral("VALOR")).Value();
}

bool TituloComPix(TDatabase& db, double chave) {
    bool ok = false;
    const qint64 v =
        orvex::db::VarToStr(ColunaDoTitulo(db, chave, QStringLiteral("QR_CODE_ID_LOCATION")))
            .toLongLong(&ok);
    return ok && v > 0;
}

}  // namespace

QString PesquisaTitulo(const TBorderoTitulos& b) {
    const QString empresa = Numero(b.Empresa);
    if (!b.ModoBanco)
        return QStringLiteral(
                   "SELECT /*PRG# 3470*/\n"
                   "       SUBSTR(ORVEX_FIN.DESCRICAO_TITULO_RECEBER(TR.SEQUENCIAL_TITULO_RECEBER), 1, 40) \"Cliente\",\n"
                   "       TR.NUMERO_TITULO \"Número\", TR.SEQUENCIAL_TITULO_RECEBER \"Chave\",\n"
                   "       TR.DATA_VENCIMENTO \"Vencimento\",\n"
                   "       TO_CHAR(TR.VALOR, 'FM999G999G999D90') \"Valor Título\"\n"
                   "  FROM ORVEX_FIN.Titulo_Receber TR\n"
                   " WHERE TR.codigo_empresa_local = ") +
               empresa +
               QStringLiteral("\n   AND COALESCE(TR.situacao_aprovacao, 'A') = 'A'\n"
                              "   AND TR.sequencial_bordero IS NULL\n"
                              "   AND TR.data_baixa IS NULL");
    return QStringLiteral(
               "SELECT /*PRG# 3470*/\n"
               "       SUBSTR(ORVEX_FIN.DESCRICAO_TITULO_RECEBER(TR.SEQUENCIAL_TITULO_RECEBER), 1, 40) \"Cliente\",\n"
               "       TR.NUMERO_TITULO \"Número\", TR.SEQUENCIAL_TITULO_RECEBER \"Chave\",\n"
               "       TR.DATA_VENCIMENTO \"Vencimento\",\n"
               "       TO_CHAR(TR.VALOR, 'FM999G999G999D90') \"Valor Título\",\n"
               "       TR.QR_CODE_ID_LOCATION \"Bolecode\"\n"
               "  FROM ORVEX_FIN.TITULO_RECEBER TR\n"
               "  JOIN ORVEX_FIN.INSTRUCAO_TITULO I\n"
               "    ON I.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER\n"
               "  JOIN ORVEX_FIN.INSTRUCAO_COBRANCA IC\n"
               "    ON IC.CODIGO_INSTRUCAO_COBRANCA = I.CODIGO_INSTRUCAO_COBRANCA\n"
               "  JOIN ORVEX_FIN.REMESSA R ON R.SEQUENCIAL_REMESSA = I.SEQUENCIAL_REMESSA\n"
               " WHERE I.CODIGO_INSTRUCAO_COBRANCA = 1\n"
               "   AND I.SEQUENCIAL_BORDERO IS NULL\n"
               "   AND R.CODIGO_EMPRESA = ") +
           empresa +
           QStringLiteral("\n   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
                          "   AND TR.CODIGO_EMPRESA_LOCAL = ") +
           empresa +
           QStringLiteral("\n   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
                          "   AND TR.DATA_BAIXA IS NULL\n"
                          " GROUP BY TR.SEQUENCIAL_TITULO_RECEBER, TR.NUMERO_TITULO,\n"
                          "          TR.DATA_VENCIMENTO, TR.VALOR, TR.QR_CODE_ID_LOCATION");
}

QString PesquisaTitulosDoNumero(const TBorderoTitulos& b, const QString& numero) {
    return QStringLiteral(
               "SELECT /*PRG# 3470*/\n"
               "       SUBSTR(ORVEX_FIN.DESCRICAO_TITULO_RECEBER(TR.SEQUENCIAL_TITULO_RECEBER), 1, 40) \"Descrição\",\n"
               "       TR.NUMERO_TITULO \"Número\", TR.SEQUENCIAL_TITULO_RECEBER \"Chave\",\n"
               "       TR.DATA_VENCIMENTO \"Vencimento\"\n"
               "  FROM ORVEX_FIN.Titulo_Receber TR\n"
               " WHERE TR.CODIGO_EMPRESA_LOCAL = ") +
           Numero(b.Empresa) +
           QStringLiteral("\n   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
                          "   AND TR.NUMERO_TITULO = ") +
           Literal(numero) +
           QStringLiteral("\n   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
                          "   AND TR.DATA_BAIXA IS NULL");
}

QString PesquisaRemessa(const TBorderoTitulos& b) {
    QString s = QStringLiteral(
        "SELECT /*PRG# 3470*/ R.SEQUENCIAL_REMESSA \"Sequencial Remessa\",\n"
        "       R.NUMERO_REMESSA \"Número Remessa\", R.DATA \"Data Remessa\",\n"
        "       COUNT(DISTINCT TR.SEQUENCIAL_TITULO_RECEBER) \"Títulos\"\n"
        "  FROM ORVEX_FIN.REMESSA R\n"
        "  JOIN ORVEX_FIN.INSTRUCAO_TITULO I ON I.SEQUENCIAL_REMESSA = R.SEQUENCIAL_REMESSA\n"
        "  JOIN ORVEX_FIN.INSTRUCAO_COBRANCA IC\n"
        "    ON IC.CODIGO_INSTRUCAO_COBRANCA = I.CODIGO_INSTRUCAO_COBRANCA\n"
        "  JOIN ORVEX_FIN.TITULO_RECEBER TR\n"
        "    ON TR.SEQUENCIAL_TITULO_RECEBER = I.SEQUENCIAL_TITULO_RECEBER\n"
        " WHERE TR.DATA_BAIXA IS NULL\n"
        "   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
        "   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
        "   AND TR.CODIGO_EMPRESA_LOCAL = ");
    s += Numero(b.Empresa) + QLatin1Char('\n') + QLatin1String(kInstrucaoElegivel);
    if (b.Banco != 0) s += QStringLiteral("   AND R.CODIGO_BANCO = ") + Numero(b.Banco) + QLatin1Char('\n');
    return s + QStringLiteral(
                   " GROUP BY R.SEQUENCIAL_REMESSA, R.NUMERO_REMESSA, R.DATA\n"
                   " ORDER BY R.DATA DESC, R.SEQUENCIAL_REMESSA, R.NUMERO_REMESSA");
}

QString PesquisaInstrucao() {
    return QStringLiteral(
        "SELECT CODIGO_INSTRUCAO_COBRANCA \"Cod. Instrução\", DESCRICAO \"Descrição\"\n"
        "  FROM ORVEX_FIN.INSTRUCAO_COBRANCA\n"
        " ORDER BY CODIGO_INSTRUCAO_COBRANCA");
}

void VerificaDireitoAlterar(TDatabase& db) {
    auto q = Consulta(db, QStringLiteral("SELECT COALESCE(pkg_orvex.get_NO_UPDATE(), 0) NO_UPDATE"));
    q->Open();
    if (q->FieldByName(QStringLiteral("NO_UPDATE")).AsInteger() == 1)
        throw ERecusaTitulo(kSemDireitoAlterar);
}

double TituloDoNumero(TDatabase& db, const TBorderoTitulos& b, const QString& numero,
                      const QVariant& picked,
                      const std::function<QVariant(const QString& sql)>& escolhe) {
    const std::vector<TLinhaNumero> linhas = ConsultaNumero(db, b, numero);
    double chave = 0;
    bool pix = false;
    if (!picked.isNull()) {
        chave = static_cast<double>(picked.toLongLong());
        pix = TituloComPix(db, chave);
    } else if (!linhas.empty() && linhas.front().Contador > 1) {
        const QVariant r = escolhe ? escolhe(PesquisaTitulosDoNumero(b, numero)) : QVariant();
        if (r.isNull()) throw ERecusaTitulo(kOperacaoCancelada);
        chave = static_cast<double>(r.toLongLong());
        pix = TituloComPix(db, chave);
    } else if (!linhas.empty()) {
        chave = linhas.front().Chave;
        pix = linhas.front().QrCode > 0;
    }
    // The approval of the title that was picked, not of the first one with the number.
    if (chave > 0) {
        const QVariant aprovacao =
            ColunaDoTitulo(db, chave, QStringLiteral("COALESCE(SITUACAO_APROVACAO, 'A')"));
        if (!aprovacao.isNull() && aprovacao.toString() != QLatin1String("A"))
            throw ERecusaTitulo(kTituloNaoAutorizado);
    }
    if (chave == 0) throw ERecusaTitulo(kTituloInexistente);
    if (pix) throw ERecusaTitulo(kTituloPix);
    return chave;
}

void VinculaTitulo(TDatabase& db, const TBorderoTitulos& b, double chave) {
    VerificaDireitoAlterar(db);
    QString s = QStringLiteral(
                    "UPDATE /*PRG# 3470*/ ORVEX_FIN.TITULO_RECEBER TR\n"
                    "   SET SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO\n"
                    " WHERE TR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n") +
                QLatin1String(kTituloLivre);
    if (b.ModoBanco) s += QLatin1String(kEnviadoAoBanco);
    auto q = Consulta(db, s);
    ParametrosBordero(*q, b);
    q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsInteger(static_cast<qint64>(chave));
    q->ExecSQL();
    if (q->RowsAffected() == 0) throw ERecusaTitulo(kTituloInexistente);
}

bool VinculaRemessa(TDatabase& db, const TBorderoTitulos& b, const QString& remessa) {
    const qint64 chave = Inteiro(remessa);
    VerificaDireitoAlterar(db);
    {
        auto q = Consulta(db, QStringLiteral("SELECT SEQUENCIAL_REMESSA FROM ORVEX_FIN.REMESSA\n"
                                             " WHERE SEQUENCIAL_REMESSA = :SEQUENCIAL_REMESSA"));
        q->ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
        q->Open();
        if (q->IsEmpty()) throw ERecusaTitulo(kRemessaInexistente);
    }
    auto probe = Consulta(db, QStringLiteral("SELECT 1\n") +
                                  TitulosDaRemessa("   AND TR.QR_CODE_ID_LOCATION IS NOT NULL\n") +
                                  QStringLiteral(" LIMIT 1"));
    ParametrosBordero(*probe, b);
    probe->ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
    probe->Open();
    const bool pix = !probe->IsEmpty();

    // One statement: every eligible title goes, or none.
    QString s = QStringLiteral("UPDATE /*PRG# 3470*/ ORVEX_FIN.TITULO_RECEBER T\n"
                               "   SET SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO\n"
                               " WHERE T.SEQUENCIAL_TITULO_RECEBER IN (\n"
                               "SELECT TR.SEQUENCIAL_TITULO_RECEBER\n") +
                TitulosDaRemessa("   AND TR.QR_CODE_ID_LOCATION IS NULL\n") +
                QStringLiteral(")\n   AND T.SEQUENCIAL_BORDERO IS NULL");
    auto q = Consulta(db, s);
    ParametrosBordero(*q, b);
    q->ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
    q->ExecSQL();
    // A remittance of another company, or one with nothing left to take, is as good as none.
    if (q->RowsAffected() == 0 && !pix) throw ERecusaTitulo(kRemessaInexistente);
    return pix;
}

int VinculaInstrucao(TDatabase& db, const TBorderoTitulos& b, const QString& instrucao) {
    const qint64 codigo = Inteiro(instrucao);
    VerificaDireitoAlterar(db);
    QString s = QStringLiteral(
                    "UPDATE /*PRG# 3470*/ ORVEX_FIN.TITULO_RECEBER TR\n"
                    "   SET SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO\n"
                    " WHERE TR.SEQUENCIAL_TITULO_RECEBER IN (\n"
                    "       SELECT I.SEQUENCIAL_TITULO_RECEBER\n"
                    "         FROM ORVEX_FIN.INSTRUCAO_TITULO I\n"
                    "         JOIN ORVEX_FIN.INSTRUCAO_COBRANCA IC\n"
                    "           ON IC.CODIGO_INSTRUCAO_COBRANCA = I.CODIGO_INSTRUCAO_COBRANCA\n"
                    "         LEFT JOIN ORVEX_FIN.REMESSA R ON R.SEQUENCIAL_REMESSA = I.SEQUENCIAL_REMESSA\n"
                    "        WHERE I.CODIGO_INSTRUCAO_COBRANCA = :CODIGO_INSTRUCAO_COBRANCA\n"
                    "          AND I.SEQUENCIAL_BORDERO IS NULL\n"
                    "          AND (:CODIGO_BANCO = 0 OR R.CODIGO_BANCO = :CODIGO_BANCO))\n") +
                QLatin1String(kTituloLivre);
    auto q = Consulta(db, s);
    ParametrosBordero(*q, b);
    q->ParamByName(QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")).SetAsInteger(codigo);
    q->ExecSQL();
    if (q->RowsAffected() == 0) throw ERecusaTitulo(kInstrucaoSemTitulos);
    return q->RowsAffected();
}

QString DescricaoInstrucao(TDatabase& db, const QString& instrucao) {
    bool ok = false;
    const qint64 codigo = instrucao.trimmed().toLongLong(&ok);
    if (!ok) return {};
    auto q = Consulta(db, QStringLiteral("SELECT DESCRICAO FROM ORVEX_FIN.INSTRUCAO_COBRANCA\n"
                                         " WHERE CODIGO_INSTRUCAO_COBRANCA = :CODIGO"));
    q->ParamByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
    q->Open();
    return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("DESCRICAO")).AsString();
}

bool DesvinculaTitulos(TDatabase& db, const TBorderoTitulos& b, const std::vector<double>& chaves,
                       const std::function<bool(double chave)>& podeSair) {
    VerificaDireitoAlterar(db);
    for (double chave : chaves)
        if (podeSair && !podeSair(chave)) return false;
    auto q = Consulta(db, QStringLiteral("UPDATE ORVEX_FIN.TITULO_RECEBER\n"
                                         "   SET SEQUENCIAL_BORDERO = NULL\n"
                                         " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
                                         "   AND SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO"));
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        for (double chave : chaves) {
            ParametrosBordero(*q, b);
            q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))
                .SetAsInteger(static_cast<qint64>(chave));
            q->ExecSQL();
        }
        if (propria) db.Commit();
    } catch (...) {
        if (propria && db.InTransaction()) db.Rollback();
        throw;
    }
    return true;
}

}  // namespace orvex::receivables
