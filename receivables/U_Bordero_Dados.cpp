/*
 * Builds the SQL text, in PostgreSQL's dialect, for loading, saving, deleting and looking up
 * bordereaux and the receivable titles tied to them; nothing here runs a query. A QStringList
 * result is one statement cut into lines, which need white space between them when joined. Most
 * values are left as named placeholders for the caller to bind, while some lookups write numbers,
 * dates and text straight into the statement through Numero and Literal. The bordereau's select,
 * insert and update are built from one column list, and the statements that tie titles share SQL
 * fragments, so a rule changed in one of these reaches several statements.
 */
#include "receivables/U_Bordero_Dados.h"

namespace orvex::receivables {

const QString kContaNaoPertence = QStringLiteral(
    "Atenção! Esta conta não pertence a este banco, ou não esta cadastrada no Sistema!");
const QString kHistoricoGeraMovimento = QStringLiteral(
    "O Histórico Bancário não pode estar marcado que gera movimento bancário! Por Favor "
    "Verifique.");
const QString kEmpresaSemPermissao = QStringLiteral(
    "Atenção! Empresa não cadastrada ou sem permissão para este usuário. Por favor verifique!");
const QString kBancoNaoInformado =
    QStringLiteral("O Banco não foi informado. Por favor Verifique!");

// Turns a text into a quoted SQL literal for the statements that cannot bind it. D'Or becomes
// 'D''Or', and a\b becomes E'a\\b'. An empty text gives two quotes with nothing between them,
// which is still a valid literal.
QString Literal(const QString& texto) {
    QString t = texto;
    // Doubling the quote is valid in both the plain and the E'' form, so it is done before the
    // form is chosen.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    // Without a backslash the plain form reads the same whatever the server's
    // standard_conforming_strings setting. With one, the plain form would depend on that setting,
    // so the E'' form is used, where a backslash is an escape character and has to be doubled.
    if (!t.contains(QLatin1Char('\\'))) return QLatin1Char('\'') + t + QLatin1Char('\'');
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("E'") + t + QLatin1Char('\'');
}

namespace sql {

namespace {
// Writes a code held as a double with no decimals and no exponent. The default number format keeps
// six digits and would turn 1234567 into 1.23457e+06, which is no longer the same code. A fraction
// is rounded, so 12.6 gives 13.
QString Numero(double v) { return QString::number(v, 'f', 0); }
}  // namespace

namespace {
// The columns shared by Bordero, BorderoInsert and BorderoModify. The key has to stay first,
// because the update skips index 0. A name added here must exist in both V_BORDERO and the BORDERO
// table, and the caller must then bind a placeholder of that name for the insert and the update.
const char* const kColunas[] = {
    "SEQUENCIAL_BORDERO",
    "CODIGO_BANCO",
    "CODIGO_EMPRESA_COLIGADA",
    "CODIGO_FACTORING",
    "CODIGO_CARTEIRA",
    "CODIGO_EMPRESA",
    "TAXA",
    "DATA",
    "CUSTO_REGISTRO",
    "CODIGO_REPRESENTANTE",
    "SEQUENCIAL_AGENCIA",
    "VALOR_BRUTO",
    "VALOR_JUROS",
    "VALOR_TARIFA",
    "RECOMPRA",
    "OUTRAS_TAXAS",
    "JUSTIFICATIVA",
    "VALOR_LIQUIDO",
    "ID_PRODUTO_FINANCEIRO",
    "TARIFA_TITULO",
    "TAC",
    "SEQUENCIAL_CONTA_CORRENTE",
    "OUTRAS_TAXAS_PRODUTO",
    "NUMERO_BORDERO_BANCO",
    "CODIGO_BANCO_MOVIMENTO",
    "CONTA_CORRENTE_MOVIMENTO",
    "CODIGO_HISTORICO",
    "CODIGO_CONTA_CONTABIL",
    "CODIGO_OBJETO_CUSTO",
    "DATA_LIBERACAO_MOVIMENTO",
    "SEQUENCIAL_MOVIMENTO_BANCARIO",
    "USUARIO_LIBERACAO",
    "DATA_LIBERACAO_USUARIO",
};

// An account's text as the window writes it when the number is typed: the agency code, then
// the account's name.
QString TextoConta(const char* conta, const char* agencia, const char* nome) {
    // The three arguments are SQL names put in as they are: the account's alias, its agency's
    // alias and the view's text column, which also names the result. With CA, AC and NOME_CONTA, a
    // row without a joined account keeps V.NOME_CONTA as it is, and the others get the agency code
    // in front. The text ends in a comma, so another column must follow it.
    return QStringLiteral("       CASE WHEN %1.SEQUENCIAL_CONTA_CORRENTE IS NULL THEN V.%3\n"
                          "            ELSE 'Agênca:' || %2.CODIGO_AGENCIA || ' ' || V.%3 END %3,")
        .arg(QLatin1String(conta), QLatin1String(agencia), QLatin1String(nome));
}
}  // namespace

// Loads bordereaux with the descriptions of what they refer to. The joins are LEFT joins, so a
// bordereau with no product, history or account still appears, with nulls in those columns.
// Binding 0 to :EMPRESA lists the bordereaux of all companies, which is the code Empresa() gives
// to its '<Todas>' row. The brackets around that OR keep it whole if another AND condition is
// added. The two "Clausula" lines are SQL comments, so the text runs as it stands.
QStringList Bordero() {
    // The view's columns one by one: the account texts are shown as the window writes them.
    QStringList colunas;
    // The V. prefix is needed because joined tables have columns of the same name:
    // SEQUENCIAL_CONTA_CORRENTE is also in CA and CM, and the server would reject it unqualified
    // as ambiguous.
    for (const char* c : kColunas) colunas << QStringLiteral("V.") + QLatin1String(c);
    return {
        QStringLiteral("SELECT /*PRG# 3470*/ ") + colunas.join(QStringLiteral(", ")) +
            QLatin1Char(','),
        QStringLiteral("       V.NUMERO_CONTA, V.NUMERO_CONTA_MOVIMENTO,"),
        TextoConta("CA", "AC", "NOME_CONTA"),
        TextoConta("CM", "AM", "NOME_CONTA_MOVIMENTO"),
        QStringLiteral("       V.TIPO_ENTIDADE, V.NEGOCIADO,"),
        QStringLiteral("       0::numeric VALOR_TAXA_BANCO,"),
        QStringLiteral("       CASE WHEN PF.ID_PRODUTO_FINANCEIRO IS NULL THEN ''"),
        QStringLiteral("            ELSE PF.ID_PRODUTO_FINANCEIRO || ' - ' || PF.DESCRICAO"),
        QStringLiteral("       END PRODUTO_FINANCEIRO,"),
        // The titles' count as the titles query will give it, so that opening a bordereau
        // does not count as a change of the row.
        QStringLiteral("       (SELECT COUNT(*) FROM ORVEX_FIN.V_TITULO_RECEBER TQ"),
        QStringLiteral("         WHERE TQ.SEQUENCIAL_BORDERO = V.SEQUENCIAL_BORDERO) qtd_titulos,"),
        QStringLiteral("       R.FORMULA, PF.INICIO_VIGENCIA, PF.FLOAT_DIAS, PF.PERCENTUAL_CDI,"),
        // The product's TAC and TAXA under their own names: the row's TAC and TAXA stay the
        // bordereau's (the first of each name), the copies become TAC_1 and TAXA_1.
        QStringLiteral("       PF.SPREAD, PF.TARIFA, PF.TAC, PF.TAXA, PF.OUTRAS_TARIFAS,"),
        QStringLiteral("       0::numeric VALOR_BRUTO_ZERO, 0::numeric VALOR_LIQUIDO_ZERO,"),
        QStringLiteral("       0::numeric VALOR_JUROS_ZERO, 0::numeric VALOR_TARIFA_ZERO,"),
        QStringLiteral("       HB.DESCRICAO DESCRICAO_HISTORICO,"),
        QStringLiteral("       CC.CONTA CONTA_CONTABIL_MOVIMENTO,"),
        QStringLiteral("       CC.DESCRICAO DESCRICAO_CONTABIL_MOVIMENTO,"),
        QStringLiteral("       OB.DESCRICAO DESC_OBJETO_CUSTO"),
        QStringLiteral("  FROM ORVEX_FIN.V_BORDERO V"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.PRODUTO_FINANCEIRO PF"),
        QStringLiteral("    ON PF.ID_PRODUTO_FINANCEIRO = V.ID_PRODUTO_FINANCEIRO"),
        QStringLiteral(
            "  LEFT JOIN ORVEX_FIN.ROTINA_CALCULO R ON R.ID_ROTINA_CALCULO = PF.ID_ROTINA_CALCULO"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.HISTORICO_BANCARIO HB"),
        QStringLiteral("    ON HB.CODIGO_HISTORICO_BANCARIO = V.CODIGO_HISTORICO"),
        QStringLiteral("  LEFT JOIN ORVEX_FIS.CONTA_CONTABIL CC"),
        QStringLiteral("    ON CC.CODIGO_CONTA_CONTABIL = V.CODIGO_CONTA_CONTABIL"),
        QStringLiteral("  LEFT JOIN ORVEX_GER.OBJETO_CUSTO OB ON OB.CODIGO_OBJETO_CUSTO = "
                       "V.CODIGO_OBJETO_CUSTO"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.CONTA_CORRENTE CA"),
        QStringLiteral("    ON CA.SEQUENCIAL_CONTA_CORRENTE = V.SEQUENCIAL_CONTA_CORRENTE"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.AGENCIA AC ON AC.SEQUENCIAL_AGENCIA = CA.SEQUENCIAL_AGENCIA"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.CONTA_CORRENTE CM"),
        QStringLiteral("    ON CM.SEQUENCIAL_CONTA_CORRENTE = V.CONTA_CORRENTE_MOVIMENTO"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.AGENCIA AM ON AM.SEQUENCIAL_AGENCIA = CM.SEQUENCIAL_AGENCIA"),
        QStringLiteral(" WHERE (V.CODIGO_EMPRESA = :EMPRESA OR :EMPRESA = 0)"),
        QStringLiteral("/* Clausula WHERE */"),
        QStringLiteral("/* Clausula ORDER BY */"),
        QStringLiteral(" ORDER BY V.DATA DESC, V.SEQUENCIAL_BORDERO DESC"),
    };
}

namespace {
// The value written for a column: a null rate or registration cost is stored as 0.
QString Valor(const QString& c) {
    // Valor("TAXA") gives COALESCE(:TAXA, 0). Insert and update both go through here, so a null is
    // stored the same way whether the row is new or edited.
    if (c == QLatin1String("TAXA") || c == QLatin1String("CUSTO_REGISTRO"))
        return QStringLiteral("COALESCE(:") + c + QStringLiteral(", 0)");
    // Other columns get their placeholder alone, for example :DATA, so a null bound to them is
    // stored as null.
    return QLatin1Char(':') + c;
}
}  // namespace

// The key is among the inserted columns, so its value must be known before this runs;
// ProximoBordero draws one from the sequence. The caller binds one value for each name in
// kColunas.
QStringList BorderoInsert() {
    QStringList colunas, valores;
    // Both lists grow in the same pass, so the value in a given position belongs to the column in
    // that position.
    for (const char* c : kColunas) {
        colunas << QString::fromLatin1(c);
        valores << Valor(QString::fromLatin1(c));
    }
    return {QStringLiteral("INSERT INTO ORVEX_FIN.BORDERO"),
            QStringLiteral("  (") + colunas.join(QStringLiteral(", ")) + QLatin1Char(')'),
            QStringLiteral("VALUES"),
            QStringLiteral("  (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')')};
}

// Rewrites the whole row, not just the edited columns: a placeholder bound to null clears its
// column, apart from the two that Valor turns into 0. Unchanged columns therefore need their
// current values bound too.
QStringList BorderoModify() {
    QStringList linhas{QStringLiteral("UPDATE ORVEX_FIN.BORDERO SET")};
    QStringList sets;
    // Starts at 1 to leave the key out of the SET list. The key serves only to find the row,
    // through :OLD_SEQUENCIAL_BORDERO, so the number of a saved bordereau is not changed here. The
    // first assignment is CODIGO_BANCO = :CODIGO_BANCO.
    for (size_t i = 1; i < std::size(kColunas); ++i) {
        const QString c = QString::fromLatin1(kColunas[i]);
        sets << QStringLiteral("  ") + c + QStringLiteral(" = ") + Valor(c);
    }
    // The assignments go in as a single list element, joined with commas between them, so that no
    // comma is left before the WHERE.
    linhas << sets.join(QStringLiteral(",\n"));
    linhas << QStringLiteral(" WHERE SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO");
    return linhas;
}

// PostgreSQL runs the updates in the WITH part to completion even though the DELETE does not read
// them. The affected-row count reported is that of the final DELETE alone, so it says whether the
// bordereau was there and not how many titles were freed.
QStringList BorderoDelete() {
    // The titles and instructions tied to the bordereau are freed by the same statement, so no
    // title ever points at a bordereau that is gone and nothing is half done.
    return {
        QStringLiteral("WITH TITULOS AS ("),
        QStringLiteral("  UPDATE ORVEX_FIN.TITULO_RECEBER SET SEQUENCIAL_BORDERO = NULL"),
        QStringLiteral("   WHERE SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO),"),
        QStringLiteral("INSTRUCOES AS ("),
        QStringLiteral("  UPDATE ORVEX_FIN.INSTRUCAO_TITULO SET SEQUENCIAL_BORDERO = NULL"),
        QStringLiteral("   WHERE SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO)"),
        QStringLiteral("DELETE FROM ORVEX_FIN.BORDERO"),
        QStringLiteral(" WHERE SEQUENCIAL_BORDERO = :OLD_SEQUENCIAL_BORDERO"),
    };
}

// Lists the titles of one bordereau with the product, index and remittance data used for costing.
// The inner query takes the lowest remittance number among the title's instructions of code 1.
// Using MIN gives at most one remittance for a title, so the outer join does not repeat titles and
// COUNT(*) OVER () stays right. The join to BORDERO is an inner one: without the bordereau's row
// the result is empty.
QStringList TituloReceber() {
    // A title with no remittance uses its due date in place of the remittance date, so its
    // calendar days come out as 0. A title sent on the 1st and due on the 31st of the same month
    // gives 30. The index is read for the bordereau's date, or for today when that date is null,
    // and DATA_INDICE returns the date used. That index lookup is a scalar subquery, so two rows
    // for the same index and date would make the statement fail.
    return {
        QStringLiteral("SELECT /*PRG# 3470*/ 0 SELECAO, T.*,"),
        QStringLiteral("       COUNT(*) OVER () qtd_titulos,"),
        QStringLiteral("       R.NUMERO_REMESSA, CAST(R.DATA AS DATE) DATA_REMESSA,"),
        QStringLiteral("       PKG_BORDERO.DIAS_ANTECIPACAO(T.CODIGO_EMPRESA, "
                       "CAST(T.DATA_VENCIMENTO AS DATE),"),
        QStringLiteral(
            "           COALESCE(CAST(R.DATA AS DATE), CAST(T.DATA_VENCIMENTO AS DATE)),"),
        QStringLiteral("           COALESCE(PF.FLOAT_DIAS, 0)) ANTECIPACAO_DIAS_UTEIS,"),
        QStringLiteral("       0::numeric VALOR_JUROS, PF.FLOAT_DIAS \"float\", PF.PERCENTUAL_CDI, "
                       "PF.SPREAD,"),
        QStringLiteral(
            "       PF.TARIFA TARIFA_TITULO, PF.TAC, PF.TAXA OUTRAS_TAXAS, PF.OUTRAS_TARIFAS,"),
        QStringLiteral("       (SELECT MI.VALOR FROM ORVEX_FIN.MOVIMENTO_INDICE MI"),
        QStringLiteral("         WHERE MI.CODIGO_INDICE = PR.PRODUTO_FINANCEIRO_COD_INDICE"),
        QStringLiteral("           AND MI.DATA = COALESCE(B.DATA, CURRENT_DATE)) VALOR_CDI,"),
        QStringLiteral("       B.DATA DATA_BORDERO,"),
        QStringLiteral(
            "       PKG_TITULO_RECEBER.VALOR_ABERTO(T.SEQUENCIAL_TITULO_RECEBER, CURRENT_DATE)"),
        QStringLiteral("           VALOR_PENDENTE_TITULO,"),
        QStringLiteral("       CAST(T.DATA_VENCIMENTO AS DATE)"),
        QStringLiteral(
            "         - COALESCE(CAST(R.DATA AS DATE), CAST(T.DATA_VENCIMENTO AS DATE))"),
        QStringLiteral("           ANTECIPACAO_DIAS_CORRIDOS,"),
        QStringLiteral("       RC.FORMULA, RC.ID_ROTINA_CALCULO,"),
        QStringLiteral("       COALESCE(B.DATA, CURRENT_DATE) DATA_INDICE"),
        QStringLiteral("  FROM (SELECT VT.*,"),
        QStringLiteral(
            "               (SELECT MIN(I.SEQUENCIAL_REMESSA) FROM ORVEX_FIN.INSTRUCAO_TITULO I"),
        QStringLiteral(
            "                 WHERE I.SEQUENCIAL_TITULO_RECEBER = VT.SEQUENCIAL_TITULO_RECEBER"),
        QStringLiteral(
            "                   AND I.CODIGO_INSTRUCAO_COBRANCA = 1) SEQUENCIAL_REMESSA"),
        QStringLiteral("          FROM ORVEX_FIN.V_TITULO_RECEBER VT"),
        QStringLiteral("         WHERE VT.SEQUENCIAL_BORDERO = :BORDERO) T"),
        QStringLiteral(
            "  LEFT JOIN ORVEX_FIN.REMESSA R ON R.SEQUENCIAL_REMESSA = T.SEQUENCIAL_REMESSA"),
        QStringLiteral("  JOIN ORVEX_FIN.BORDERO B ON B.SEQUENCIAL_BORDERO = :BORDERO"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.PARAMETROS PR ON PR.CODIGO_EMPRESA = B.CODIGO_EMPRESA"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.PRODUTO_FINANCEIRO PF"),
        QStringLiteral("    ON PF.ID_PRODUTO_FINANCEIRO = B.ID_PRODUTO_FINANCEIRO"),
        QStringLiteral("  LEFT JOIN ORVEX_FIN.ROTINA_CALCULO RC ON RC.ID_ROTINA_CALCULO = "
                       "PF.ID_ROTINA_CALCULO"),
        QStringLiteral(" ORDER BY T.NUMERO_TITULO"),
    };
}

// Sets the bordereau of one title found by its key; binding null unties it. The key is the sole
// condition, so the requirements in kTituloLivre are tested by VinculaTitulo and not here.
QStringList TituloReceberModify() {
    return {QStringLiteral("UPDATE ORVEX_FIN.TITULO_RECEBER"),
            QStringLiteral("   SET SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO"),
            QStringLiteral(" WHERE SEQUENCIAL_TITULO_RECEBER = :OLD_SEQUENCIAL_TITULO_RECEBER")};
}

// Code 5 is shown as "( 05)" and code 120 as "( 120)". PostgreSQL's to_char keeps a leading space
// for the sign, and the branch for larger codes adds the same space by hand. The row with code 0
// is added for choosing all companies, and the outer ORDER BY sorts it together with the others.
QStringList Empresa() {
    // The code is written in full: a code of 100 or more would not fit the two-digit mask.
    return {QStringLiteral("select * from("),
            QStringLiteral("select codigo_empresa,"),
            QStringLiteral("'('||case when codigo_empresa < 100 then to_char(codigo_empresa,'09')"
                           " else ' '||codigo_empresa::text end||') '||razao_social razao_social"),
            QStringLiteral("from orvex_fis.empresa"),
            QStringLiteral("where ORVEX.PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA)=1"),
            QStringLiteral("union all"),
            QStringLiteral("select 0, '<Todas>'"),
            QStringLiteral(") X order by razao_social")};
}

// Each run moves the sequence forward, and a number is not given back if the save is dropped or
// rolled back. Gaps are therefore normal, and two sessions do not receive the same number. Run it
// once for a new bordereau and keep the result.
QString ProximoBordero() {
    return QStringLiteral("SELECT nextval('ORVEX_FIN.SQ_BORDERO') SEQUENCIAL");
}

// Returns the function's result as it is. The company lists in Empresa and PesquisaEmpresa take 1
// as permission granted, so a caller should compare with that same value.
QString PermissaoEmpresa() {
    return QStringLiteral("SELECT ORVEX.PERMISSAO_EMPRESA(:CODIGO_EMPRESA) PERMITIDA");
}

// Returns a row when the account belongs to both the given bank, through its agency, and the given
// company; no row means it does not. The bank is compared as text, so for a numeric column it must
// be bound as 1 and not 001.
QString ContaDoBanco() {
    return QStringLiteral(
        "SELECT /*PRG# 3470*/ C.SEQUENCIAL_CONTA_CORRENTE\n"
        "  FROM ORVEX_FIN.CONTA_CORRENTE C\n"
        "  JOIN ORVEX_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
        " WHERE C.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n"
        "   AND A.CODIGO_BANCO::text = :CODIGO_BANCO\n"
        "   AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

// A row means the history has the flag set to 1. A null flag counts as 0 and gives no row, as does
// an unknown code. PesquisaHistorico lists the opposite group, those whose flag is 0 or null.
QString HistoricoGeraMovimento() {
    return QStringLiteral(
        "SELECT /*PRG #4087*/ 1 FROM ORVEX_FIN.HISTORICO_BANCARIO\n"
        " WHERE codigo_historico_bancario = :CODIGO_HISTORICO\n"
        "   AND COALESCE(gerar_movimento_bancario, 0) = 1");
}

// Finds the first instruction of the bordereau that has gone out in a remittance, and returns that
// remittance and its bank. No row means none was sent. With porTitulo the search is narrowed to
// one title, and :SEQUENCIAL_TITULO_RECEBER exists in the text only then, so it is bound only in
// that case.
QString RemessaDoBordero(bool porTitulo) {
    QString s = QStringLiteral(
        "SELECT R.SEQUENCIAL_REMESSA, R.CODIGO_BANCO || '-' || B.NOME BANCO, R.DATA\n"
        "  FROM ORVEX_FIN.INSTRUCAO_TITULO I\n"
        "  JOIN ORVEX_FIN.REMESSA R ON R.SEQUENCIAL_REMESSA = I.SEQUENCIAL_REMESSA\n"
        "  JOIN ORVEX_FIN.BANCO B ON B.CODIGO_BANCO = R.CODIGO_BANCO\n"
        " WHERE I.SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO\n"
        "   AND I.SEQUENCIAL_REMESSA IS NOT NULL\n");
    if (porTitulo)
        s += QStringLiteral("   AND I.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n");
    return s + QStringLiteral(" ORDER BY I.SEQUENCIAL_INSTRUCAO_TITULO LIMIT 1");
}

// Each flag adds one condition together with its placeholder, so the caller must bind exactly the
// values whose flags are true: with banco and data set, those are :CODIGO_BANCO and :DATA. A
// missing value is handled by clearing its flag, because comparing with a null parameter would
// match nothing. Several rows may come back, since there is no order or limit.
QString ProdutoValido(bool banco, bool conta, bool data, bool produto) {
    // The same rule as the product the window loads: active, of direct discount, in force on
    // or before the bordereau's date.
    QString s = QStringLiteral(
        "SELECT ID_PRODUTO_FINANCEIRO FROM ORVEX_FIN.PRODUTO_FINANCEIRO\n"
        " WHERE (ATIVO IS NULL OR ATIVO = 1) AND OPERACAO = 'DD'\n");
    if (banco) s += QStringLiteral("   AND CODIGO_BANCO = :CODIGO_BANCO\n");
    if (conta)
        s += QStringLiteral("   AND SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE\n");
    if (data) s += QStringLiteral("   AND INICIO_VIGENCIA <= :DATA\n");
    if (produto) s += QStringLiteral("   AND ID_PRODUTO_FINANCEIRO = :ID_PRODUTO_FINANCEIRO\n");
    return s;
}

// The COALESCE turns a null flag into 0, but a company with no PARAMETROS row gives no row at all,
// so the caller must handle that case apart. CONTA_CONTABIL_VALOR_BRUTO is returned under the name
// CONTA_CONTABIL_MOVIMENTO.
QStringList ParametroFinanceiro() {
    return {
        QStringLiteral(
            "SELECT COALESCE(GERA_MOVIMENTOBANC_LIB_CREDITO, 0) GERA_MOVIMENTOBANC_LIB_CREDITO,"),
        QStringLiteral("       DATA_INCIO_MOVI_LIB_CREDITO,"),
        QStringLiteral("       CONTA_CONTABIL_VALOR_BRUTO CONTA_CONTABIL_MOVIMENTO,"),
        QStringLiteral("       CODIGO_OBJETO_CUSTO, CONTA_CONTABIL_CUSTO_REGISTRO,"),
        QStringLiteral("       CONTA_CONTABIL_JUROS, CONTA_CONTABIL_TARIFA,"),
        QStringLiteral("       CONTA_CONTABIL_RECOMPRA, CONTA_CONTABIL_OUTRAS_TAXAS"),
        QStringLiteral("  FROM ORVEX_FIN.PARAMETROS"),
        QStringLiteral(" WHERE codigo_empresa = :codigo_empresa")};
}

// Loads an account with its agency and bank. The joins are inner and the account must have ativa =
// 'S', so an inactive account looks the same to the caller as one that does not exist.
QStringList Conta() {
    return {
        QStringLiteral("SELECT C.sequencial_conta_corrente, C.numero_conta, C.nome nome_conta,"),
        QStringLiteral("       A.codigo_banco, B.nome nome_banco, A.codigo_agencia,"),
        QStringLiteral("       A.nome nome_agencia, A.sequencial_agencia"),
        QStringLiteral("  FROM ORVEX_FIN.CONTA_CORRENTE C"),
        QStringLiteral("  JOIN ORVEX_FIN.AGENCIA A ON A.sequencial_agencia = C.sequencial_agencia"),
        QStringLiteral("  JOIN ORVEX_FIN.BANCO B ON B.codigo_banco = A.codigo_banco"),
        QStringLiteral(" WHERE C.ativa = 'S'"),
        QStringLiteral("   AND C.sequencial_conta_corrente = :sequencial_conta_corrente")};
}

// Picks the product in force for a bank, an account and a date: of those that started on or before
// the date, the latest start wins. With starts in January and March and a date in February, the
// January product is returned. A null or 0 in :ID_PRODUTO_FINANCEIRO accepts any product, while
// another value limits the search to that one, which must still meet the other conditions.
QStringList ProdutoFinanceiro() {
    // VALOR_INDICE is divided by 100 here, so an index of 10.5 comes back as 0.105, while
    // IndiceDaData returns the same function's value undivided. The rate and the tariff are each
    // selected twice, under their own names and as OUTRAS_TAXAS and TARIFA_TITULO; both copies
    // hold the product's values. The account is joined because it supplies the company whose
    // parameters name the index.
    return {
        QStringLiteral("SELECT P.TAXA OUTRAS_TAXAS, P.ID_PRODUTO_FINANCEIRO,"),
        QStringLiteral("       ORVEX_FIN.VALOR_INDICE(PR.PRODUTO_FINANCEIRO_COD_INDICE, CAST(:DATA "
                       "AS DATE)) / 100"),
        QStringLiteral("           VALOR_INDICE,"),
        QStringLiteral(
            "       P.TARIFA TARIFA_TITULO, P.DESCRICAO, P.ID_ROTINA_CALCULO, R.FORMULA,"),
        QStringLiteral(
            "       P.INICIO_VIGENCIA, P.FLOAT_DIAS, P.PERCENTUAL_CDI, P.SPREAD, P.TARIFA,"),
        QStringLiteral("       P.TAC, P.TAXA, P.OUTRAS_TARIFAS, R.FORMULA_VALIDA, R.NOME_ROTINA"),
        QStringLiteral("  FROM ORVEX_FIN.PRODUTO_FINANCEIRO P"),
        QStringLiteral("  JOIN ORVEX_FIN.CONTA_CORRENTE CC"),
        QStringLiteral("    ON CC.SEQUENCIAL_CONTA_CORRENTE = P.SEQUENCIAL_CONTA_CORRENTE"),
        QStringLiteral(
            "  LEFT JOIN ORVEX_FIN.PARAMETROS PR ON PR.CODIGO_EMPRESA = CC.CODIGO_EMPRESA"),
        QStringLiteral(
            "  LEFT JOIN ORVEX_FIN.ROTINA_CALCULO R ON R.ID_ROTINA_CALCULO = P.ID_ROTINA_CALCULO"),
        QStringLiteral(" WHERE P.OPERACAO = 'DD'"),
        // The rule the save checks too: an inactive product is never loaded.
        QStringLiteral("   AND (P.ATIVO IS NULL OR P.ATIVO = 1)"),
        QStringLiteral("   AND P.CODIGO_BANCO = :CODIGO_BANCO"),
        QStringLiteral("   AND P.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE"),
        QStringLiteral("   AND P.INICIO_VIGENCIA <= CAST(:DATA AS DATE)"),
        QStringLiteral("   AND (COALESCE(:ID_PRODUTO_FINANCEIRO, 0) = 0"),
        QStringLiteral("        OR P.ID_PRODUTO_FINANCEIRO = :ID_PRODUTO_FINANCEIRO)"),
        QStringLiteral(" ORDER BY P.INICIO_VIGENCIA DESC"),
        QStringLiteral(" LIMIT 1"),
    };
}

// The value comes back in the index's own unit, without the division by 100 made in
// ProdutoFinanceiro, so the two results must not be swapped in a formula. A company without a
// PARAMETROS row gives no row.
QString IndiceDaData() {
    return QStringLiteral(
        "SELECT ORVEX_FIN.VALOR_INDICE(PR.PRODUTO_FINANCEIRO_COD_INDICE, CAST(:DATA AS DATE)) "
        "VALOR_CDI\n"
        "  FROM ORVEX_FIN.PARAMETROS PR WHERE PR.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

// Uses the same operation code, 'DD', as the product queries. The result's columns follow the
// view, so a column added there appears here without a change in this text.
QStringList CamposFormula() {
    return {QStringLiteral("SELECT * FROM ORVEX_FIN.V_VARIAVEIS_CALCULO_CUSTO WHERE OPERACAO = 'DD'")};
}

// Accepts an account of the company itself, or of a company that has it as a branch: if company 3
// is a branch of company 1, accounts of both pass for 3. The brackets matter, because AND binds
// tighter than OR, and without them the second case would ignore the account number. possui_filhos
// is only returned, not filtered on, so the caller has to decide on it, and the same number may
// come back once for each company.
QString ValidaConta() {
    return QStringLiteral(
        "SELECT /*PRG #4086*/ c.codigo_conta_contabil,\n"
        "       pkg_conta_contabil.possui_filhos(c.codigo_conta_contabil) possui_filhos\n"
        "  FROM ORVEX_FIS.CONTA_CONTABIL c\n"
        " WHERE c.conta = :numero_conta\n"
        "   AND (c.codigo_empresa = :codigo_empresa\n"
        "        OR c.codigo_empresa IN (SELECT f.codigo_empresa FROM orvex_fis.filial f\n"
        "                                 WHERE f.codigo_empresa_filial = :codigo_empresa))");
}

// Reads the release columns from the table at the moment of the call. BorderoModify writes these
// same three columns from its parameters, so a copy loaded before another user's release would
// overwrite what is stored here.
QString LiberacaoGravada() {
    return QStringLiteral(
        "SELECT sequencial_movimento_bancario, usuario_liberacao,\n"
        "       data_liberacao_usuario\n"
        "  FROM orvex_fin.bordero WHERE sequencial_bordero = :BORDERO");
}

// A row means the movement exists with situation 'C'. A null movement number, an unknown one and
// one in another situation all give no row.
QString MovimentoConciliado() {
    return QStringLiteral(
        "SELECT 1 FROM ORVEX_FIN.MOVIMENTO_BANCARIO\n"
        " WHERE SEQUENCIAL_MOVIMENTO_BANCARIO = :p_sequencial_movimento_bancario\n"
        "   AND SITUACAO = 'C'");
}

// This is a routine's name and not a statement, unlike the other functions here, so the caller has
// to build the call around it.
QString GeraMovimento() { return QStringLiteral("ORVEX_FIN.PKG_BORDERO.GERA_MOVIMENTO_BANCARIO"); }

// A complete statement: executing the SELECT is what calls the database function, so it must be
// run even if its result is not used.
QString DesfazMovimento() {
    return QStringLiteral("SELECT pkg_bordero.desfaz_movimento_bancario(:BORDERO)");
}

// Without a GROUP BY this always returns one row. For a bordereau with no titles QTDE is 0 but
// VALOR_TOTAL is null, since SUM over no rows gives null and not zero.
QStringList Total() {
    return {QStringLiteral("SELECT /*PRG# 3470*/ SUM(VALOR) VALOR_TOTAL ,"),
            QStringLiteral("COUNT(1) QTDE"), QStringLiteral("FROM ORVEX_FIN.V_TITULO_RECEBER"),
            QStringLiteral("WHERE SEQUENCIAL_BORDERO = :BORDERO")};
}

// The lookups compare the typed word, which the dialog writes in capitals, with the column in
// capitals.
QString PesquisaEmpresa() {
    // No :wordsearch here: the list holds each company the user may access, in code order. The
    // quoted names keep their accents and capitals, as they do in the other lookups.
    return QStringLiteral(
        "/*PRG# 3470*/ SELECT RAZAO_SOCIAL \"Razão Social\", CODIGO_EMPRESA \"Código\"\n"
        "  FROM ORVEX_FIS.Empresa\n"
        " WHERE ORVEX.PERMISSAO_EMPRESA(CODIGO_EMPRESA) = 1\n"
        " ORDER BY CODIGO_EMPRESA");
}

// LIKE gets the bound text as it is, so any % must come with the value; without one the
// description has to match in full. The column is put in capitals but the parameter is not, so a
// word in small letters would find nothing.
QString PesquisaCarteira() {
    return QStringLiteral(
        "/*PRG# 3470*/ SELECT DESCRICAO \"Descrição\", CODIGO_CARTEIRA \"Código\"\n"
        "  FROM ORVEX_FIN.Carteira\n"
        " WHERE UPPER(descricao) like :wordsearch ");
}

QString PesquisaBanco() {
    return QStringLiteral(
        "/*PRG# 3470*/ SELECT NOME \"Nome\", CODIGO_BANCO \"Código\"\n"
        "  FROM ORVEX_FIN.Banco\n"
        " WHERE UPPER(nome) like :wordsearch ");
}

QString PesquisaFactoring() {
    return QStringLiteral(
        "/*PRG# 3470*/ SELECT RAZAO_SOCIAL \"Razão Social\", CODIGO_FACTORING \"Código\"\n"
        "  FROM ORVEX_FIN.Factoring\n"
        " WHERE UPPER(razao_social) like :wordsearch ");
}

// Offers just the histories that HistoricoGeraMovimento would not report. A null flag is taken as
// 0 and so is listed.
QString PesquisaHistorico() {
    return QStringLiteral(
        "/*PRG #4087*/ SELECT CODIGO_HISTORICO_BANCARIO \"Código\", DESCRICAO \"Descrição\"\n"
        "  FROM ORVEX_FIN.Historico_Bancario\n"
        " WHERE COALESCE(gerar_movimento_bancario, 0) = 0");
}

// The company and bank are written into the text as numbers, so this statement has no
// placeholders. A null numeroConta leaves the number out of the search. A pointer to an empty text
// still adds the condition, and then looks for accounts whose number is empty.
QString PesquisaConta(double empresa, double banco, const QString* numeroConta) {
    QString s = QStringLiteral(
                    "SELECT c.NUMERO_CONTA \"Número Conta\", c.NOME \"Nome\", a.NOME \"Agência\",\n"
                    "       c.SEQUENCIAL_CONTA_CORRENTE \"ID\"\n"
                    "  FROM ORVEX_FIN.CONTA_CORRENTE c\n"
                    "  JOIN ORVEX_FIN.AGENCIA a ON a.sequencial_agencia = c.sequencial_agencia\n"
                    " WHERE c.ativa = 'S'\n"
                    "   AND c.codigo_empresa = ") +
                Numero(empresa) + QStringLiteral("\n   AND a.codigo_banco = ") + Numero(banco);
    // The number is typed text and becomes part of the statement, so it has to pass through
    // Literal to keep a quote inside it from ending the string.
    if (numeroConta) s += QStringLiteral("\n   AND c.NUMERO_CONTA = ") + Literal(*numeroConta);
    return s;
}

// Applies the same base rule as ProdutoValido. A bank or account of 0 or less means not chosen yet
// and adds no condition, which widens the list instead of emptying it.
QString PesquisaProduto(double banco, double conta, const QDate* data) {
    QString s = QStringLiteral(
        "SELECT id_produto_financeiro \"Código\", descricao \"Descrição\"\n"
        "  FROM orvex_fin.produto_financeiro\n"
        " WHERE (ATIVO IS NULL OR ATIVO = 1) AND OPERACAO = 'DD'");
    if (banco > 0) s += QStringLiteral("\n   AND codigo_banco = ") + Numero(banco);
    if (conta > 0) s += QStringLiteral("\n   AND sequencial_conta_corrente = ") + Numero(conta);
    // The pointer is tested before it is used, and an invalid date is treated like no date.
    // Year-month-day order is read the same way under any DateStyle setting of the server.
    if (data && data->isValid())
        s += QStringLiteral("\n   AND inicio_vigencia <= DATE '") +
             data->toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
    return s;
}

// Resolves a typed account number to its key. The key is the right account only when QTDE is 1.
// With accounts 7 and 12 sharing the number, the row says 2 and 7, which is merely the lower of
// them; with no match it says 0 and null.
QString ContasDoNumero() {
    return QStringLiteral(
        "SELECT COUNT(*) QTDE, MIN(C.SEQUENCIAL_CONTA_CORRENTE) SEQUENCIAL_CONTA_CORRENTE\n"
        "  FROM ORVEX_FIN.CONTA_CORRENTE C\n"
        "  JOIN ORVEX_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = C.SEQUENCIAL_AGENCIA\n"
        " WHERE C.NUMERO_CONTA = :NUMERO_CONTA\n"
        "   AND A.CODIGO_BANCO::text = :CODIGO_BANCO\n"
        "   AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

// ---------------------------------------------------------------------------------------------
// The titles of a bordereau: tying and untying them, and their lookups.

namespace {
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

// Builds the part from FROM onwards, so the caller puts a SELECT list on TR before it. The IN
// keeps a title to one row even if the remittance holds several instructions for it, and a
// :CODIGO_BANCO of 0 accepts any bank. The title conditions repeat those of kTituloLivre except
// the one on QR_CODE_ID_LOCATION, which the caller passes in condicaoTitulo, beginning with AND. A
// change to kTituloLivre therefore has to be made here too.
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
}  // namespace

// Finds the untied, unsettled titles of a company that carry a given number. CONTADOR repeats the
// total on each row, so the caller can tell from the first row whether the number is unique.
QString TitulosDoNumero(bool banco) {
    QString s;
    if (!banco) {
        // Approval and QR code are returned and not filtered, so the caller can see why a title it
        // found does not meet kTituloLivre. A title without a QR code has null in that column
        // here.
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
        // Here approval is a condition, and so is having been sent to the bank. A title without a
        // QR code gives 0 and not null, so code reading the column must accept both forms. The
        // window count is worked out after the GROUP BY, so it counts titles.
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
    return s;
}

// The expression goes into the statement as SQL, so it must be valid on a TITULO_RECEBER row and
// must not be typed text. Passing DATA_BAIXA gives SELECT DATA_BAIXA VALOR, and the caller reads
// the result as VALOR whatever was asked for.
QString ColunaDoTitulo(const QString& expressao) {
    return QStringLiteral("SELECT ") + expressao +
           QStringLiteral(" VALOR FROM ORVEX_FIN.TITULO_RECEBER\n"
                          " WHERE SEQUENCIAL_TITULO_RECEBER = :CHAVE");
}

// Lists the titles that can be chosen, with the key beside the number because a number may occur
// more than once. The amount is returned as text, so 1234.5 becomes 1.234,50 or 1,234.50 depending
// on the server's numeric locale.
QString PesquisaTitulo(double empresa, bool banco) {
    const QString codigo = Numero(empresa);
    if (!banco)
        return QStringLiteral(
                   "SELECT /*PRG# 3470*/\n"
                   "       SUBSTR(ORVEX_FIN.DESCRICAO_TITULO_RECEBER(TR.SEQUENCIAL_TITULO_RECEBER), 1, 40) \"Cliente\",\n"
                   "       TR.NUMERO_TITULO \"Número\", TR.SEQUENCIAL_TITULO_RECEBER \"Chave\",\n"
                   "       TR.DATA_VENCIMENTO \"Vencimento\",\n"
                   "       TO_CHAR(TR.VALOR, 'FM999G999G999D90') \"Valor Título\"\n"
                   "  FROM ORVEX_FIN.Titulo_Receber TR\n"
                   " WHERE TR.codigo_empresa_local = ") +
               codigo +
               QStringLiteral("\n   AND COALESCE(TR.situacao_aprovacao, 'A') = 'A'\n"
                              "   AND TR.sequencial_bordero IS NULL\n"
                              "   AND TR.data_baixa IS NULL");
    // The bank list starts from the instructions, and a title may have several that qualify. The
    // GROUP BY brings them back to one row for each title, so a TR column added to the SELECT must
    // be added there too unless it sits inside an aggregate. The company is tested twice: on the
    // remittance and on the title.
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
           codigo +
           QStringLiteral("\n   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
                          "   AND TR.CODIGO_EMPRESA_LOCAL = ") +
           codigo +
           QStringLiteral("\n   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
                          "   AND TR.DATA_BAIXA IS NULL\n"
                          " GROUP BY TR.SEQUENCIAL_TITULO_RECEBER, TR.NUMERO_TITULO,\n"
                          "          TR.DATA_VENCIMENTO, TR.VALOR, TR.QR_CODE_ID_LOCATION");
}

// Lists the company's approved, untied and unsettled titles with exactly this number, so that one
// can be picked by its key. The number is text and goes through Literal, while the company goes
// through Numero.
QString PesquisaTitulosDoNumero(double empresa, const QString& numero) {
    return QStringLiteral(
               "SELECT /*PRG# 3470*/\n"
               "       SUBSTR(ORVEX_FIN.DESCRICAO_TITULO_RECEBER(TR.SEQUENCIAL_TITULO_RECEBER), 1, 40) \"Descrição\",\n"
               "       TR.NUMERO_TITULO \"Número\", TR.SEQUENCIAL_TITULO_RECEBER \"Chave\",\n"
               "       TR.DATA_VENCIMENTO \"Vencimento\"\n"
               "  FROM ORVEX_FIN.Titulo_Receber TR\n"
               " WHERE TR.CODIGO_EMPRESA_LOCAL = ") +
           Numero(empresa) +
           QStringLiteral("\n   AND COALESCE(TR.SITUACAO_APROVACAO, 'A') = 'A'\n"
                          "   AND TR.NUMERO_TITULO = ") +
           Literal(numero) +
           QStringLiteral("\n   AND TR.SEQUENCIAL_BORDERO IS NULL\n"
                          "   AND TR.DATA_BAIXA IS NULL");
}

// Lists remittances that still have at least one title free to be tied. The count is DISTINCT
// because a title can have more than one instruction in the same remittance. It includes titles
// with a QR code, which VinculaRemessa does not tie, so it can be higher than the number tied
// later.
QString PesquisaRemessa(double empresa, double banco) {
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
    // The shared fragment begins with AND and ends with a line break, so a break is added before
    // it and the next condition can follow directly.
    s += Numero(empresa) + QLatin1Char('\n') + QLatin1String(kInstrucaoElegivel);
    // Bank 0 stands for any bank and adds no condition, the same meaning it has in the statements
    // that tie a remittance.
    if (banco != 0) s += QStringLiteral("   AND R.CODIGO_BANCO = ") + Numero(banco) + QLatin1Char('\n');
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

// A null from the function is reported as 0, so the caller gets a number unless the function
// itself returns something else.
QString DireitoAlterar() {
    return QStringLiteral("SELECT COALESCE(pkg_orvex.get_NO_UPDATE(), 0) NO_UPDATE");
}

// Repeats the eligibility conditions inside the UPDATE instead of relying on an earlier lookup, so
// a title that was settled or tied in the meantime is left alone. The caller must check the
// affected-row count: 0 means the title was not tied. The alias TR is required, because the added
// fragments refer to it.
QString VinculaTitulo(bool banco) {
    QString s = QStringLiteral(
                    "UPDATE /*PRG# 3470*/ ORVEX_FIN.TITULO_RECEBER TR\n"
                    "   SET SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO\n"
                    " WHERE TR.SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n") +
                QLatin1String(kTituloLivre);
    if (banco) s += QLatin1String(kEnviadoAoBanco);
    return s;
}

// Lets a caller tell an unknown remittance from one with no eligible titles, since VinculaRemessa
// affects 0 rows in both cases.
QString RemessaExiste() {
    return QStringLiteral("SELECT SEQUENCIAL_REMESSA FROM ORVEX_FIN.REMESSA\n"
                          " WHERE SEQUENCIAL_REMESSA = :SEQUENCIAL_REMESSA");
}

// Uses the same title conditions as VinculaRemessa but with the QR code test reversed, so a row
// here means that tying the remittance would leave at least one otherwise eligible title out.
QString RemessaComPix() {
    return QStringLiteral("SELECT 1\n") +
           TitulosDaRemessa("   AND TR.QR_CODE_ID_LOCATION IS NOT NULL\n") +
           QStringLiteral(" LIMIT 1");
}

// Ties the eligible titles of a remittance in one statement. The updated table is called T because
// the inner query already uses TR. The last condition looks redundant but is not: if another
// session ties a title while this one waits for its lock, PostgreSQL tests the outer condition
// again on the changed row, and T.SEQUENCIAL_BORDERO IS NULL then keeps it from being moved.
QString VinculaRemessa() {
    return QStringLiteral("UPDATE /*PRG# 3470*/ ORVEX_FIN.TITULO_RECEBER T\n"
                          "   SET SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO\n"
                          " WHERE T.SEQUENCIAL_TITULO_RECEBER IN (\n"
                          "SELECT TR.SEQUENCIAL_TITULO_RECEBER\n") +
           TitulosDaRemessa("   AND TR.QR_CODE_ID_LOCATION IS NULL\n") +
           QStringLiteral(")\n   AND T.SEQUENCIAL_BORDERO IS NULL");
}

// Ties the company's free titles that have a given collection instruction. The remittance is a
// LEFT join because an instruction may not have been sent yet. With :CODIGO_BANCO at 0 such
// instructions count too; with a bank given, their bank is null, the comparison fails and they
// drop out.
QString VinculaInstrucao() {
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
    return s;
}

QString DescricaoInstrucao() {
    return QStringLiteral("SELECT DESCRICAO FROM ORVEX_FIN.INSTRUCAO_COBRANCA\n"
                          " WHERE CODIGO_INSTRUCAO_COBRANCA = :CODIGO");
}

// The bordereau is tested along with the title, so a title that has since moved to another
// bordereau is not untied from it. In that case the statement affects 0 rows.
QString DesvinculaTitulo() {
    return QStringLiteral("UPDATE ORVEX_FIN.TITULO_RECEBER\n"
                          "   SET SEQUENCIAL_BORDERO = NULL\n"
                          " WHERE SEQUENCIAL_TITULO_RECEBER = :SEQUENCIAL_TITULO_RECEBER\n"
                          "   AND SEQUENCIAL_BORDERO = :SEQUENCIAL_BORDERO");
}

}  // namespace sql
}  // namespace orvex::receivables
