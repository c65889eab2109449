/*
 * Resolves a typed number or a lookup pick to one title key, and ties titles to a bordereau or
 * unties them. A single title takes two calls in order: TituloDoNumero finds and checks the key,
 * then VinculaTitulo writes it. The writing functions ask VerificaDireitoAlterar before changing
 * anything and fill the bordereau's parameters through ParametrosBordero. When tying, the affected
 * row count shows whether anything was taken, and a refusal leaves as an ERecusaTitulo.
 */
#include "receivables/U_Bordero_Titulos.h"

#include <memory>

#include "platform/db/db.h"
#include "receivables/U_Bordero_Dados.h"

namespace orvex::receivables {

using orvex::db::TDatabase;
using orvex::db::TQuery;

// Raised in two places: when a number leads to no key, and when the tying UPDATE changes no row.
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

// Kept in the unnamed namespace, so it does not clash at link time with the helper of the same
// name used for the credit release.
std::unique_ptr<TQuery> Consulta(TDatabase& db, const QString& sql) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabase(&db);
    q->SetSQLText(sql);
    return q;
}

// A typed key or code as an integer, or the conversion error.
qint64 Inteiro(const QString& texto) {
    // Surrounding spaces are accepted, so " 120 " gives 120. Empty text or "12a" is refused, and
    // the message quotes the text as typed.
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    if (!ok) throw ERecusaTitulo(QStringLiteral("'%1' não é um valor inteiro válido").arg(texto));
    return v;
}


// Sets only the parameters the statement has, so one call serves statements that use different
// sets. Outside bank mode the bank goes as 0 even when the bordereau has one: Banco 12 with
// ModoBanco false binds 0.
void ParametrosBordero(TQuery& q, const TBorderoTitulos& b) {
    for (const auto& [nome, valor] :
         {std::pair{"SEQUENCIAL_BORDERO", b.Sequencial}, std::pair{"CODIGO_EMPRESA", b.Empresa},
          std::pair{"CODIGO_BANCO", b.ModoBanco ? b.Banco : 0.0}}) {
        if (q.Params().FindParam(QLatin1String(nome)))
            q.ParamByName(QLatin1String(nome)).SetAsInteger(static_cast<qint64>(valor));
    }
}

// One candidate row for a typed number. TituloDoNumero reads Contador from the first row to tell a
// single match from several.
struct TLinhaNumero {
    double Chave = 0;
    QString Aprovacao;
    double QrCode = 0;
    int Contador = 0;
};

// The rows are copied out, so the result outlives the query, which is destroyed on return.
std::vector<TLinhaNumero> ConsultaNumero(TDatabase& db, const TBorderoTitulos& b,
                                         const QString& numero) {
    auto q = Consulta(db, sql::TitulosDoNumero(b.ModoBanco));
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
    // The expression goes into the statement text because a column cannot be a bound parameter;
    // the callers here pass fixed text. A missing title and a null column give the same null
    // result.
    auto q = Consulta(db, sql::ColunaDoTitulo(expressao));
    q->ParamByName(QStringLiteral("CHAVE")).SetAsInteger(static_cast<qint64>(chave));
    q->Open();
    return q->IsEmpty() ? QVariant() : q->FieldByName(QStringLiteral("VALOR")).Value();
}

// A value that does not parse as an integer counts as no PIX, and so does 0; 57 counts as PIX.
bool TituloComPix(TDatabase& db, double chave) {
    bool ok = false;
    const qint64 v =
        orvex::db::VarToStr(ColunaDoTitulo(db, chave, QStringLiteral("QR_CODE_ID_LOCATION")))
            .toLongLong(&ok);
    return ok && v > 0;
}

}  // namespace

QString PesquisaTitulo(const TBorderoTitulos& b) {
    return sql::PesquisaTitulo(b.Empresa, b.ModoBanco);
}

// The mode is not part of this lookup. The UPDATE in VinculaTitulo is the one that depends on it.
QString PesquisaTitulosDoNumero(const TBorderoTitulos& b, const QString& numero) {
    return sql::PesquisaTitulosDoNumero(b.Empresa, numero);
}

QString PesquisaRemessa(const TBorderoTitulos& b) {
    return sql::PesquisaRemessa(b.Empresa, b.Banco);
}

QString PesquisaInstrucao() {
    return sql::PesquisaInstrucao();
}

// Only a NO_UPDATE of exactly 1 denies; with any other value the caller goes on.
void VerificaDireitoAlterar(TDatabase& db) {
    auto q = Consulta(db, sql::DireitoAlterar());
    q->Open();
    if (q->FieldByName(QStringLiteral("NO_UPDATE")).AsInteger() == 1)
        throw ERecusaTitulo(kSemDireitoAlterar);
}

// A pick wins over the typed number. Without one, the first row's Contador decides: with 3 the
// user chooses through escolhe, with 1 the row's own key is taken. The checks after that are the
// same for every route.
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
        // A missing escolhe is treated like a lookup closed without a choice: both give null and
        // cancel the operation.
        const QVariant r = escolhe ? escolhe(PesquisaTitulosDoNumero(b, numero)) : QVariant();
        if (r.isNull()) throw ERecusaTitulo(kOperacaoCancelada);
        chave = static_cast<double>(r.toLongLong());
        pix = TituloComPix(db, chave);
    } else if (!linhas.empty()) {
        // The row already carries the QR code value, so this route needs no second query for PIX.
        chave = linhas.front().Chave;
        pix = linhas.front().QrCode > 0;
    }
    // The approval of the title that was picked, not of the first one with the number.
    if (chave > 0) {
        // COALESCE makes a title with no approval status count as approved, so a null result can
        // only mean that no title has this key.
        const QVariant aprovacao =
            ColunaDoTitulo(db, chave, QStringLiteral("COALESCE(SITUACAO_APROVACAO, 'A')"));
        if (!aprovacao.isNull() && aprovacao.toString() != QLatin1String("A"))
            throw ERecusaTitulo(kTituloNaoAutorizado);
    }
    // Existence and PIX are tested after approval, so a title that is both unapproved and PIX is
    // refused as unapproved.
    if (chave == 0) throw ERecusaTitulo(kTituloInexistente);
    if (pix) throw ERecusaTitulo(kTituloPix);
    return chave;
}

void VinculaTitulo(TDatabase& db, const TBorderoTitulos& b, double chave) {
    VerificaDireitoAlterar(db);
    auto q = Consulta(db, sql::VinculaTitulo(b.ModoBanco));
    ParametrosBordero(*q, b);
    q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).SetAsInteger(static_cast<qint64>(chave));
    q->ExecSQL();
    // The row count is the final word: it catches a key with no title as well as a title that
    // stopped meeting the UPDATE's conditions after it was picked.
    if (q->RowsAffected() == 0) throw ERecusaTitulo(kTituloInexistente);
}

// The text is parsed before any database work, so a mistyped key is refused without a query.
bool VinculaRemessa(TDatabase& db, const TBorderoTitulos& b, const QString& remessa) {
    const qint64 chave = Inteiro(remessa);
    VerificaDireitoAlterar(db);
    {
        auto q = Consulta(db, sql::RemessaExiste());
        q->ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
        q->Open();
        if (q->IsEmpty()) throw ERecusaTitulo(kRemessaInexistente);
    }
    auto probe = Consulta(db, sql::RemessaComPix());
    ParametrosBordero(*probe, b);
    probe->ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
    probe->Open();
    // Kept for two uses: it tells the caller that titles were left out, and it stops an update of
    // zero rows from being reported as a missing remittance.
    const bool pix = !probe->IsEmpty();

    // One statement: every eligible title goes, or none.
    auto q = Consulta(db, sql::VinculaRemessa());
    ParametrosBordero(*q, b);
    q->ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsInteger(chave);
    // Take a remittance of 10 titles. With 3 on PIX, 7 are tied and the result is true. With all
    // 10 on PIX, none is tied and the result is still true. With none on PIX and none free, the
    // row count is 0 and it is refused.
    q->ExecSQL();
    // A remittance of another company, or one with nothing left to take, is as good as none.
    if (q->RowsAffected() == 0 && !pix) throw ERecusaTitulo(kRemessaInexistente);
    return pix;
}

// There is no separate existence query, so an unknown code and a code with no title left to take
// get the same refusal.
int VinculaInstrucao(TDatabase& db, const TBorderoTitulos& b, const QString& instrucao) {
    const qint64 codigo = Inteiro(instrucao);
    VerificaDireitoAlterar(db);
    auto q = Consulta(db, sql::VinculaInstrucao());
    ParametrosBordero(*q, b);
    q->ParamByName(QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")).SetAsInteger(codigo);
    q->ExecSQL();
    if (q->RowsAffected() == 0) throw ERecusaTitulo(kInstrucaoSemTitulos);
    return q->RowsAffected();
}

// Parses by itself instead of calling Inteiro, because text that is not a number should give an
// empty description here, not an exception.
QString DescricaoInstrucao(TDatabase& db, const QString& instrucao) {
    bool ok = false;
    const qint64 codigo = instrucao.trimmed().toLongLong(&ok);
    if (!ok) return {};
    auto q = Consulta(db, sql::DescricaoInstrucao());
    q->ParamByName(QStringLiteral("CODIGO")).SetAsInteger(codigo);
    q->Open();
    return q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("DESCRICAO")).AsString();
}

// podeSair is asked before the transaction starts, so none is opened here while it runs. It stops
// at the first false, so later titles are not asked about. An empty podeSair lets every title go,
// and an empty list returns true.
bool DesvinculaTitulos(TDatabase& db, const TBorderoTitulos& b, const std::vector<double>& chaves,
                       const std::function<bool(double chave)>& podeSair) {
    VerificaDireitoAlterar(db);
    for (double chave : chaves)
        if (podeSair && !podeSair(chave)) return false;
    auto q = Consulta(db, sql::DesvinculaTitulo());
    // A transaction is opened only if none is active. Inside a caller's transaction, commit and
    // rollback stay with the caller.
    const bool propria = !db.InTransaction();
    if (propria) db.StartTransaction();
    try {
        // One query is reused, so its parameters are filled again for each key. The row count is
        // not examined: a title that matches nothing does not stop the rest.
        for (double chave : chaves) {
            ParametrosBordero(*q, b);
            q->ParamByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))
                .SetAsInteger(static_cast<qint64>(chave));
            q->ExecSQL();
        }
        if (propria) db.Commit();
    } catch (...) {
        // The state is tested again because the failure may already have ended the transaction. If
        // the second of three titles fails, the first is tied again by this rollback, and the
        // error still reaches the caller.
        if (propria && db.InTransaction()) db.Rollback();
        throw;
    }
    return true;
}

}  // namespace orvex::receivables
