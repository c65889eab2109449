/*
 * Takes a bordereau's row from pre-release checks to a bank movement on the server, and back again
 * on undo. VerificaLiberacao returns the first refusal or nothing. LiberaCredito and
 * DesfazLiberacao run their server statement first and then share LeLiberacaoGravada, which
 * rereads the stored release and copies it into the row through SincronizaLinha. The caller sets
 * the order: neither of the two runs the checks, and DesfazLiberacao does not ask
 * MovimentoConciliado.
 */
#include "receivables/U_Bordero_Liberacao.h"

#include <utility>

#include "platform/db/db.h"
#include "receivables/U_Bordero_Dados.h"

namespace orvex::receivables {

using orvex::db::TDatabase;
using orvex::db::TDataSet;
using orvex::db::TDataSetState;
using orvex::db::TField;
using orvex::db::TFieldType;
using orvex::db::TQuery;
using orvex::ui::TMsgDlgType;

// The header's extern declarations give these constants external linkage; without that include, a
// const at namespace scope would stay local to this source.
const QString kLiberaConfirmacao = QStringLiteral("Deseja efetuar a Liberação do Crédito do Borderô?");
const QString kDesfazConfirmacao =
    QStringLiteral("Deseja Desfazer a Liberação de Crédito do borderô?");
const QString kMovimentoConciliado =
    QStringLiteral("O Movimento Bancário gerado esta Conciliado! Por Favor Verifique.");
const QString kValorLiquidoZero = QStringLiteral("O Valor Liquído tem que ser maior que zero!");
const QString kContaContabilNivel = QStringLiteral("A conta contábil não é do último nível !");
const QString kBancoLiberacao = QStringLiteral(
    "O Banco (Liberação de Crédito) precisa ser informada! Por Favor Verifique.");
const QString kContaLiberacao = QStringLiteral(
    "A conta corrente (Liberação de Crédito) precisa ser informada! Por Favor Verifique.");
const QString kContaNaoPertenceLiberacao = QStringLiteral(
    "Atenção! Esta conta não pertence a este banco, ou não esta cadastrada no Sistema!");
const QString kHistoricoLiberacao =
    QStringLiteral("O Histórico precisa ser informado! Por Favor Verifique.");
const QString kContaContabilParametro = QStringLiteral(
    "A Conta Contábil para o Valor Bruto não informada nos parâmetros financeiros! Por Favor "
    "Verifique.");
const QString kDataLiberacao =
    QStringLiteral("A Data da Liberação precisa ser informada! Por Favor Verifique.");
const QString kDataLiberacaoAnterior = QStringLiteral(
    "A Data da Liberação precisa maior ou igual a data do borderô! Por Favor Verifique.");

namespace {

// The query comes back unopened because parameters have to be filled before Open. The caller owns
// it, and it is destroyed when the caller's scope ends.
std::unique_ptr<TQuery> Consulta(TDatabase& db, const QString& sql) {
    auto q = std::make_unique<TQuery>();
    q->SetDatabase(&db);
    q->SetSQLText(sql);
    return q;
}

// Builds the refusals that also bring up the release tab. Aborta keeps its default of true.
// VerificaLiberacao fills the struct by hand where the tab must not change.
TRecusaLiberacao Recusa(const QString& mensagem, TEditLiberacao edit,
                        TMsgDlgType tipo = TMsgDlgType::mtError) {
    TRecusaLiberacao r;
    r.Mensagem = mensagem;
    r.Tipo = tipo;
    r.ParaAba = true;
    r.Edit = edit;
    return r;
}

// A row already in insert or edit state is left alone, so values typed but not posted survive.
void EmEdicao(TDataSet& ds) {
    if (ds.State() == TDataSetState::dsBrowse) ds.Edit();
}

// The row takes values the server already stored, posted without the row's checks. When
// nothing else was pending they are marked as applied (not written a second time); other
// pending changes stay for the window's next save.
template <class F>
void SincronizaLinha(TDataSet& bordero, F&& atribui) {
    // The destructor puts the BeforePost handler back even when Edit, the assignments or Post
    // throw. Without it, one failure would leave the window posting rows with no checks from then
    // on.
    struct Restaura {
        TDataSet& ds;
        std::function<void(TDataSet*)> antes;
        ~Restaura() { ds.BeforePost = std::move(antes); }
    } restaura{bordero, std::exchange(bordero.BeforePost, nullptr)};
    // Has to be read before EmEdicao and the assignments, since those change the row themselves
    // and would make it look as if the user had work pending.
    const bool pendente = bordero.UpdatesPending() || bordero.Modified();
    EmEdicao(bordero);
    atribui();
    bordero.Post();
    if (!pendente && bordero.CachedUpdates()) bordero.CommitUpdates();
}

// Shared by release and undo. The query is opened before the row is touched, so a failed read
// leaves the row as it was. Values are copied as variants, not as numbers or dates, so a null
// column is not turned into 0.
void LeLiberacaoGravada(TDatabase& db, TDataSet& bordero) {
    auto q = Consulta(db, sql::LiberacaoGravada());
    q->ParamByName(QStringLiteral("BORDERO"))
        .SetAsFloat(bordero.FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsFloat());
    q->Open();
    SincronizaLinha(bordero, [&] {
        for (const char* c :
             {"SEQUENCIAL_MOVIMENTO_BANCARIO", "USUARIO_LIBERACAO", "DATA_LIBERACAO_USUARIO"})
            bordero.FieldByName(QLatin1String(c)).SetValue(q->FieldByName(QLatin1String(c)).Value());
    });
}

}  // namespace

// Each field is written only when it differs, so calling this again on a row that already matches
// does not put it in edit state.
void ContaLiberacaoDoBordero(TDataSet& bordero) {
    auto copia = [&bordero](const char* para, const char* de) {
        TField& f = bordero.FieldByName(QLatin1String(para));
        const QVariant v = bordero.FieldByName(QLatin1String(de)).Value();
        // The null test is needed beside the text comparison because a null and an empty text can
        // give the same string.
        if (orvex::db::VarToStr(f.Value()) != orvex::db::VarToStr(v) ||
            f.IsNull() != v.isNull()) {
            EmEdicao(bordero);
            f.SetValue(v);
        }
    };
    copia("CODIGO_BANCO_MOVIMENTO", "CODIGO_BANCO");
    copia("NUMERO_CONTA_MOVIMENTO", "NUMERO_CONTA");
    copia("NOME_CONTA_MOVIMENTO", "NOME_CONTA");
    copia("CONTA_CORRENTE_MOVIMENTO", "SEQUENCIAL_CONTA_CORRENTE");
}

// The order of the checks decides which message the user sees: with a net value of 0 and no bank,
// only the net value is reported. In bank mode the row can stay edited even if a later check
// refuses.
std::optional<TRecusaLiberacao> VerificaLiberacao(TDatabase& db, TDataSet& bordero,
                                                  const TDataSet& parametros, bool modoBanco) {
    // An empty result therefore means either that the checks passed or that the parameter is not
    // 1. In the second case the bank mode copy below is skipped too.
    if (!parametros.Active() || parametros.IsEmpty() ||
        parametros.FieldByName(QStringLiteral("GERA_MOVIMENTOBANC_LIB_CREDITO")).AsInteger() != 1)
        return std::nullopt;
    auto campo = [&bordero](const char* nome) -> TField& {
        return bordero.FieldByName(QLatin1String(nome));
    };
    const TField& contaContabil = parametros.FieldByName(QStringLiteral("CONTA_CONTABIL_MOVIMENTO"));

    // 1. The net value.
    if (!(campo("VALOR_LIQUIDO").AsFloat() > 0)) {
        // The condition is written as not greater than zero, so 0, negative values and NaN all end
        // here. ParaAba stays false and the current tab is kept.
        TRecusaLiberacao r;
        r.Mensagem = kValorLiquidoZero;
        return r;
    }
    // 2. The accounting account of the gross value is of the last level.
    if (!contaContabil.IsNull()) {
        // A missing account is not refused yet; step 6 does that, so the bank and history messages
        // come first.
        auto q = Consulta(db, sql::ValidaConta());
        q->ParamByName(QStringLiteral("numero_conta")).SetAsString(contaContabil.AsString());
        // The type is set explicitly because the value may be null, and a null carries no type of
        // its own to bind.
        q->ParamByName(QStringLiteral("codigo_empresa")).SetDataType(TFieldType::ftFloat);
        q->ParamByName(QStringLiteral("codigo_empresa")).SetValue(campo("CODIGO_EMPRESA").Value());
        q->Open();
        if (!q->IsEmpty() && q->FieldByName(QStringLiteral("POSSUI_FILHOS")).AsFloat() > 0)
            return Recusa(kContaContabilNivel, TEditLiberacao::Nenhum);
    }
    // 3. The release bank and account.
    if (modoBanco) {
        // The account is the bordereau's own here, so the query that matches account and bank is
        // not run.
        ContaLiberacaoDoBordero(bordero);
    } else {
        if (campo("CODIGO_BANCO_MOVIMENTO").IsNull())
            return Recusa(kBancoLiberacao, TEditLiberacao::Banco);
        if (campo("NUMERO_CONTA_MOVIMENTO").IsNull())
            return Recusa(kContaLiberacao, TEditLiberacao::Conta);
        // Account, bank and company are looked up together, so an existing account paired with the
        // wrong bank gives no row and is refused.
        auto q = Consulta(db, sql::ContaDoBanco());
        q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetDataType(TFieldType::ftFloat);
        q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"))
            .SetValue(campo("CONTA_CORRENTE_MOVIMENTO").Value());
        q->ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsString(campo("CODIGO_BANCO_MOVIMENTO").AsString());
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetDataType(TFieldType::ftFloat);
        q->ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetValue(campo("CODIGO_EMPRESA").Value());
        q->Open();
        if (q->IsEmpty())
            return Recusa(kContaNaoPertenceLiberacao, TEditLiberacao::Conta, TMsgDlgType::mtWarning);
    }
    // 4. and 5. The history, and not one that makes a movement of its own.
    if (campo("CODIGO_HISTORICO").IsNull())
        return Recusa(kHistoricoLiberacao, TEditLiberacao::Historico);
    {
        // The test is reversed from the account lookup: here finding a row is the reason to
        // refuse.
        auto q = Consulta(db, sql::HistoricoGeraMovimento());
        q->ParamByName(QStringLiteral("CODIGO_HISTORICO")).SetDataType(TFieldType::ftFloat);
        q->ParamByName(QStringLiteral("CODIGO_HISTORICO")).SetValue(campo("CODIGO_HISTORICO").Value());
        q->Open();
        if (!q->IsEmpty()) return Recusa(kHistoricoGeraMovimento, TEditLiberacao::Historico);
    }
    // 6. The accounting account in the parameters.
    if (contaContabil.IsNull()) return Recusa(kContaContabilParametro, TEditLiberacao::Nenhum);
    // 7. and 8. The release date, not before the bordereau's.
    if (campo("DATA_LIBERACAO_MOVIMENTO").IsNull())
        return Recusa(kDataLiberacao, TEditLiberacao::DataLiberacao);
    // Equal dates pass: a bordereau of 10 March can be released on the 10th but not on the 9th. A
    // bordereau without a date skips the comparison.
    if (!campo("DATA").IsNull() &&
        campo("DATA").AsDate() > campo("DATA_LIBERACAO_MOVIMENTO").AsDate()) {
        TRecusaLiberacao r;
        r.Mensagem = kDataLiberacaoAnterior;
        // Unlike the other refusals, this one asks for no abort after the message.
        r.Aborta = false;
        return r;
    }
    return std::nullopt;
}

// The row is updated only after the procedure returns, so an error from the server leaves it
// unchanged.
double LiberaCredito(TDatabase& db, TDataSet& bordero) {
    auto campo = [&bordero](const char* nome) -> TField& {
        return bordero.FieldByName(QLatin1String(nome));
    };
    orvex::db::TStoredProc sp;
    sp.SetDatabase(&db);
    sp.SetStoredProcName(sql::GeraMovimento());
    sp.ParamByName(QStringLiteral("P_SEQUENCIAL_BORDERO")).SetAsFloat(campo("SEQUENCIAL_BORDERO").AsFloat());
    sp.ParamByName(QStringLiteral("P_CODIGO_EMPRESA")).SetAsFloat(campo("CODIGO_EMPRESA").AsFloat());
    // These two go as variants with a declared type so that a null reaches the procedure as null;
    // AsFloat would send a number. The parameter name is the column name with P_ in front, as in
    // P_CODIGO_HISTORICO.
    for (const char* c : {"CONTA_CORRENTE_MOVIMENTO", "CODIGO_HISTORICO"}) {
        orvex::db::TParam& p = sp.ParamByName(QStringLiteral("P_") + QLatin1String(c));
        p.SetDataType(TFieldType::ftFloat);
        p.SetValue(campo(c).Value());
    }
    sp.ParamByName(QStringLiteral("P_CODIGO_CONTA_CONTABIL")).SetAsFloat(0);
    sp.ParamByName(QStringLiteral("P_CODIGO_OBJETO_CUSTO")).SetAsFloat(0);
    // Used in both directions: it carries the row's current key in, and the movement's key is read
    // from it after ExecProc.
    sp.ParamByName(QStringLiteral("P_SEQ_MOVIMENTO_BANCARIO"))
        .SetAsFloat(campo("SEQUENCIAL_MOVIMENTO_BANCARIO").AsFloat());
    sp.ParamByName(QStringLiteral("P_DATA_LIBERACAO_MOVIMENTO"))
        .SetAsDate(campo("DATA_LIBERACAO_MOVIMENTO").AsDate());
    sp.ParamByName(QStringLiteral("P_VALOR_LIQUIDO")).SetAsFloat(campo("VALOR_LIQUIDO").AsFloat());
    // One statement: the movement and the bordereau's release together.
    sp.ExecProc();
    const double chave = sp.ParamByName(QStringLiteral("P_SEQ_MOVIMENTO_BANCARIO")).AsFloat();
    LeLiberacaoGravada(db, bordero);
    return chave;
}

// A bordereau with no movement has a null key and is answered without a query. Otherwise finding a
// row means reconciled.
bool MovimentoConciliado(TDatabase& db, const QVariant& sequencialMovimento) {
    if (sequencialMovimento.isNull()) return false;
    auto q = Consulta(db, sql::MovimentoConciliado());
    q->ParamByName(QStringLiteral("p_sequencial_movimento_bancario"))
        .SetAsInteger(sequencialMovimento.toLongLong());
    q->Open();
    return !q->IsEmpty();
}

void DesfazLiberacao(TDatabase& db, TDataSet& bordero) {
    auto q = Consulta(db, sql::DesfazMovimento());
    q->ParamByName(QStringLiteral("BORDERO"))
        .SetAsFloat(bordero.FieldByName(QStringLiteral("SEQUENCIAL_BORDERO")).AsFloat());
    // Open is what runs the undo on the server. The reread comes after it, so if the server
    // refuses, the row keeps its release values.
    q->Open();
    LeLiberacaoGravada(db, bordero);
}

}  // namespace orvex::receivables
