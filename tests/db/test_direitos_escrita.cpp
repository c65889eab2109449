// What a login may write, tried from plain logins of their own as a user of the suite would try
// it from psql: the tables the windows write only with the rights of the program that owns
// them, the shared tables and those no window writes not at all, and references only within a
// company, checked as the writing login sees the rows. Every refusal leaves the rows as they
// were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/direitos_fixture.h"

namespace {

using orvex::test::Direitos;
using orvex::test::Libera;
using orvex::test::ScopedTestLogin;
using orvex::test::Sessao;

// Builds the exact refusal text for one operation. The tests compare whole strings, so the login,
// the verb and the program must all match: a refusal that named the session's own program, or
// another operation, would fail the case even though the write was stopped.
std::string SemDireito(const std::string& login, const char* operacao, const char* programa) {
    return "Usuário " + login + " sem permissão para " + operacao + " registros do programa " +
           programa + ".";
}

// Each write a window makes, refused or allowed by the rights of its table's program alone,
// whatever program the session has set and whatever the rights in the others.
TEST_F(Direitos, AWriteNeedsTheRightOfTheProgramThatOwnsTheTable) {
    // The login's real name is read back with p.name(), as it goes into both the permission rows
    // and the expected messages.
    ScopedTestLogin p(*db_, "programa", {1});
    // The session is opened before any of the rights below are stored and serves every case, so
    // the cases also show that a change of rights takes effect on a session already open.
    auto s = Entra(p, 1);
    // A program that none of the cases grants or denies. If the checks looked at the session's
    // program instead of the table's, the rows for the three programs below would make no
    // difference and the refusals would not come.
    s->Valor("CALL pkg_orvex.set_programa('TF_OUTRO')");
    const std::string n = p.name();
    // Formats one row of permissao_programa as a VALUES tuple. The numbers follow the column order
    // of the INSERT in the loop, no_insert, no_update, no_delete, and they are denials: 1 forbids,
    // 0 permits. So linha(kBordero, 0, 1, 0) takes away only the right to alter.
    auto linha = [&n](const char* programa, int i, int u, int d) {
        return "('" + n + "', '" + programa + "', " + std::to_string(i) + ", " + std::to_string(u) +
               ", " + std::to_string(d) + ")";
    };
    // Each name serves twice, as the programa of a permission row and as the program named in the
    // refusal. The first governs bordero and the sequencial_bordero column of titles and
    // instructions, the second custodia_cheque and its items, the third custodia_cheque_retorno
    // and its items.
    const char* kBordero = "TF_BORDERO";
    const char* kRemessa = "TF_REMESSACUSTODIACHEQUE";
    const char* kRetorno = "TF_RETORNOCUSTODIACHEQUE";
    // The key comes from the sequence, so the statement can run in several cases without a clash.
    // A sequence is not wound back by ROLLBACK, so its numbers move on from case to case; nothing
    // here may depend on them.
    const std::string novoBordero =
        "INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa, data, "
        "codigo_factoring, codigo_carteira) VALUES (nextval('orvex_fin.sq_bordero'), 1, "
        "'2024-06-20', 10, 1)";
    const std::string alteraBordero =
        "UPDATE orvex_fin.bordero SET numero_bordero_banco = 'X' WHERE sequencial_bordero = 1";
    // Bordereau 1 carries titles and bordereau 2 an instruction, as the reference test further
    // down relies on. This statement needs a bordereau that can go by itself, because the allowed
    // case expects the delete to run without any error.
    const std::string excluiBordero = "DELETE FROM orvex_fin.bordero WHERE sequencial_bordero = 3";
    // The table is titulo_receber, yet the right asked for is that of the bordereau program: a
    // login with no denial there may tie a title even when '*' denies it everything else.
    const std::string vincula =
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 1 "
        "WHERE sequencial_titulo_receber = 5";
    const std::string desvincula =
        "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = NULL "
        "WHERE sequencial_titulo_receber = 1";
    // The same untying for instructions. It is tried only with both update and delete denied,
    // where the refusal names the update right.
    const std::string desvinculaInstrucao =
        "UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = NULL "
        "WHERE sequencial_bordero = 2";
    const std::string novoLote =
        "INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, sequencial_conta_corrente) "
        "VALUES (1, 1)";
    const std::string alteraLote = "UPDATE orvex_fin.custodia_cheque SET nome_arquivo = 'X.REM'";
    const std::string excluiItem =
        "DELETE FROM orvex_fin.custodia_cheque_item WHERE id_custodia_cheque_item = 3";
    const std::string novoRetornoItem =
        "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
        "id_custodia_cheque_item) VALUES (1, 1)";
    const std::string alteraRetorno =
        "UPDATE orvex_fin.custodia_cheque_retorno SET nome_arquivo = 'X.RET'";
    const std::string excluiRetorno = "DELETE FROM orvex_fin.custodia_cheque_retorno";
    // The cases are filled in by position, so the order of the fields matters: rights, statement,
    // expected message.
    struct Caso {
        std::string direitos;  // the login's rows of orvex.permissao_programa
        std::string sql;
        std::string erro;  // empty: allowed
    };
    // The two backgrounds for the cases. '*' stands for every program without a row of its own,
    // and a program's own row wins over it in both directions: tudo plus a denial for TF_BORDERO
    // refuses, while nada plus an all-zero row for TF_BORDERO allows.
    const std::string tudo = linha("*", 0, 0, 0);
    const std::string nada = linha("*", 1, 1, 1);
    // Most refusals set a single denial against tudo, so only the operation's own flag can be the
    // cause. Untying is the exception, as it passes with either right: flags 0, 1, 0 let
    // desvincula through on the delete right alone, while 0, 1, 1 refuse it and name "alterar".
    // Tying has no such second way: 0, 1, 0 refuse vincula, and 1, 0, 1 allow it.
    const Caso casos[] = {
        {tudo + "," + linha(kBordero, 1, 0, 0), novoBordero, SemDireito(n, "incluir", kBordero)},
        {tudo + "," + linha(kBordero, 0, 1, 0), alteraBordero, SemDireito(n, "alterar", kBordero)},
        {tudo + "," + linha(kBordero, 0, 0, 1), excluiBordero, SemDireito(n, "excluir", kBordero)},
        {nada, novoBordero, SemDireito(n, "incluir", kBordero)},
        {nada, alteraBordero, SemDireito(n, "alterar", kBordero)},
        {nada, excluiBordero, SemDireito(n, "excluir", kBordero)},
        {nada + "," + linha(kBordero, 0, 0, 0), novoBordero, ""},
        {nada + "," + linha(kBordero, 0, 0, 0), alteraBordero, ""},
        {nada + "," + linha(kBordero, 0, 0, 0), excluiBordero, ""},
        // Tying changes the bordereau; untying is also part of deleting one.
        {tudo + "," + linha(kBordero, 0, 1, 0), vincula, SemDireito(n, "alterar", kBordero)},
        {tudo + "," + linha(kBordero, 0, 1, 0), desvincula, ""},
        {tudo + "," + linha(kBordero, 0, 1, 1), desvincula, SemDireito(n, "alterar", kBordero)},
        {tudo + "," + linha(kBordero, 0, 1, 1), desvinculaInstrucao,
         SemDireito(n, "alterar", kBordero)},
        {nada + "," + linha(kBordero, 1, 0, 1), vincula, ""},
        // The custody windows' programs.
        {tudo + "," + linha(kRemessa, 1, 0, 0), novoLote, SemDireito(n, "incluir", kRemessa)},
        {tudo + "," + linha(kRemessa, 0, 1, 0), alteraLote, SemDireito(n, "alterar", kRemessa)},
        {tudo + "," + linha(kRemessa, 0, 0, 1), excluiItem, SemDireito(n, "excluir", kRemessa)},
        {tudo + "," + linha(kRetorno, 1, 0, 0), novoRetornoItem,
         SemDireito(n, "incluir", kRetorno)},
        {tudo + "," + linha(kRetorno, 0, 1, 0), alteraRetorno, SemDireito(n, "alterar", kRetorno)},
        {tudo + "," + linha(kRetorno, 0, 0, 1), excluiRetorno, SemDireito(n, "excluir", kRetorno)},
        {nada + "," + linha(kRemessa, 0, 0, 0), novoLote, ""},
        {nada + "," + linha(kRetorno, 0, 0, 0), novoRetornoItem, ""},
        // A denial in another program does not matter.
        {tudo + "," + linha(kBordero, 1, 1, 1), novoLote, ""},
        {tudo + "," + linha(kRemessa, 1, 1, 1) + "," + linha(kRetorno, 1, 1, 1), alteraBordero, ""},
    };
    // Taken before the first permission row is stored, and compared after every case while those
    // rows keep changing. The comparison can hold only as long as Tudo() leaves this login's
    // permission rows out.
    const std::string antes = Tudo();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.direitos + ": " + c.sql);
        // Without this, the rows of the previous case would still count and a denial could leak
        // into the next one. It has to go through Admin, because logins cannot write
        // permissao_programa, as the next test checks.
        Admin("DELETE FROM orvex.permissao_programa WHERE usuario = '" + n + "'");
        Admin(
            "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
            "no_delete) VALUES " +
            c.direitos);
        // Allowed statements really do change rows, so each case runs in a transaction that is
        // thrown away. After a refusal PostgreSQL rejects further commands until the transaction
        // ends, so the ROLLBACK below is needed on both paths before the session can be used
        // again.
        s->Valor("BEGIN");
        const std::string r = s->Erro(c.sql);
        // An empty erro is a marker in the table of cases, not the text that Erro gives back:
        // success comes back as "<no error>". The branches can stand without braces because the
        // gtest macros are written to be safe before an else.
        if (c.erro.empty())
            EXPECT_EQ(r, "<no error>");
        else
            EXPECT_EQ(r, c.erro);
        s->Valor("ROLLBACK");
        // Checked after the ROLLBACK, so it confirms that the next case starts from the same rows,
        // for allowed and refused writes alike.
        EXPECT_EQ(Tudo(), antes);
    }
    // The session's program is untouched: the windows read their rights from it as before.
    EXPECT_EQ(s->Valor("SELECT pkg_orvex.get_programa()"), "TF_OUTRO");
}

// The tables every company shares, and the company tables no window writes, are read only to
// every login, whatever its rights: only the owner or an administrator maintains them.
TEST_F(Direitos, SharedTablesAndThoseNoWindowWritesAreReadOnlyToLogins) {
    // A read-only login and two with every right, in different companies, run the same list. Equal
    // answers from all of them show that neither program rights nor the company open these tables.
    std::vector<std::pair<std::string, std::unique_ptr<Sessao>>> logins;
    logins.emplace_back("read-only", Entra(*leitura_, 1));
    logins.emplace_back("every right, company 1", Entra(*um_, 1));
    logins.emplace_back("every right, company 2", Entra(*dois_, 2));
    // tabela is the bare table name as PostgreSQL prints it, without the schema, and must name the
    // table that sql writes.
    struct Caso {
        const char* tabela;
        const char* sql;
    };
    // PostgreSQL checks privileges before it touches a row, so the values need not be valid and it
    // does not matter whether a row matches. A refusal from a trigger, a constraint or row
    // security would have another text and fail the test. The title and instruction cases pick
    // columns other than sequencial_bordero, which logins may update: the privilege is held per
    // column, and PostgreSQL still reports a missing column privilege as one on the table.
    const Caso casos[] = {
        // What the windows of every company read.
        {"agencia",
         "UPDATE orvex_fin.agencia SET codigo_agencia = 9876 WHERE sequencial_agencia = 1"},
        {"produto_financeiro", "UPDATE orvex_fin.produto_financeiro SET tarifa = 0, tac = 0"},
        {"movimento_indice", "UPDATE orvex_fin.movimento_indice SET valor = 99"},
        {"indice", "DELETE FROM orvex_fin.indice"},
        {"rotina_calculo", "UPDATE orvex_fin.rotina_calculo SET formula = 'VALOR'"},
        {"variavel_calculo_custo", "UPDATE orvex_fin.variavel_calculo_custo SET nome = 'X'"},
        {"historico_bancario",
         "UPDATE orvex_fin.historico_bancario SET gerar_movimento_bancario = 1 "
         "WHERE codigo_historico_bancario = 100"},
        {"instrucao_banco", "UPDATE orvex_fin.instrucao_banco SET codigo_instrucao = 9"},
        {"instrucao_cobranca", "INSERT INTO orvex_fin.instrucao_cobranca VALUES (9, 'x')"},
        {"cliente",
         "UPDATE orvex_ger.cliente SET cgc = '00000000000000' WHERE codigo_cliente = 1002"},
        {"empresa", "UPDATE orvex_fis.empresa SET razao_social = 'x' WHERE codigo_empresa = 1"},
        {"filial", "INSERT INTO orvex_fis.filial VALUES (1, 2)"},
        {"banco", "INSERT INTO orvex_fin.banco VALUES (999, 'x')"},
        {"carteira", "UPDATE orvex_fin.carteira SET descricao = 'x'"},
        {"factoring", "UPDATE orvex_fin.factoring SET cgc = NULL"},
        {"objeto_custo", "DELETE FROM orvex_ger.objeto_custo"},
        {"usuario", "UPDATE orvex.usuario SET administrador = 1"},
        {"usuario_empresa", "INSERT INTO orvex.usuario_empresa VALUES (session_user, 3)"},
        {"permissao_programa", "UPDATE orvex.permissao_programa SET no_update = 0"},
        {"config_orvex", "UPDATE orvex.config_orvex SET plano_contas_unificado = 1"},
        // A company's own rows that no window of the module writes.
        {"conta_corrente", "UPDATE orvex_fin.conta_corrente SET codigo_empresa_custodia = 1"},
        {"parametros", "UPDATE orvex_fin.parametros SET gera_movimentobanc_lib_credito = 0"},
        {"cheque_pre", "DELETE FROM orvex_fin.cheque_pre"},
        {"remessa", "UPDATE orvex_fin.remessa SET numero_remessa = 1"},
        {"conta_contabil", "UPDATE orvex_fis.conta_contabil SET descricao = 'x'"},
        {"titulo_receber",
         "INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
         "codigo_empresa_local, data_vencimento, sequencial_bordero) "
         "VALUES ('X', 1000000, 1, 1, '2024-07-01', 1)"},
        {"titulo_receber", "UPDATE orvex_fin.titulo_receber SET valor = 1"},
        {"titulo_receber", "DELETE FROM orvex_fin.titulo_receber"},
        {"instrucao_titulo",
         "INSERT INTO orvex_fin.instrucao_titulo (sequencial_titulo_receber, "
         "codigo_instrucao_cobranca, sequencial_remessa) VALUES (13, 1, 1)"},
        {"instrucao_titulo", "UPDATE orvex_fin.instrucao_titulo SET sequencial_remessa = 1"},
    };
    // An image of several shared tables as one text, to compare beside Tudo(). Rows are sorted by
    // their own text, so a change in physical order does not show as a difference, and concat_ws
    // skips a null, so an empty table does not blank out the rest.
    const std::string catalogo = admin_->Valor(
        "SELECT string_agg(concat_ws('|', (SELECT string_agg(x::text, ';' ORDER BY x::text) "
        "FROM orvex_fin.agencia x), (SELECT string_agg(x::text, ';' ORDER BY x::text) "
        "FROM orvex_fin.produto_financeiro x), (SELECT string_agg(x::text, ';' ORDER BY "
        "x::text) FROM orvex_fis.filial x), (SELECT string_agg(x::text, ';' ORDER BY x::text) "
        "FROM orvex_ger.cliente x), (SELECT string_agg(x::text, ';' ORDER BY x::text) FROM "
        "orvex_fis.empresa x WHERE x.codigo_empresa = 1)), '')");
    const std::string antes = Tudo();
    // No transaction is opened around these statements, unlike in the test above, since none is
    // expected to get through. One that did would show up in the comparisons after the loops as
    // well as in its own case.
    for (auto& [nome, sessao] : logins)
        for (const Caso& c : casos) {
            SCOPED_TRACE(nome + ": " + c.sql);
            EXPECT_EQ(sessao->Erro(c.sql), std::string("permission denied for table ") + c.tabela);
        }
    EXPECT_EQ(Tudo(), antes);
    // This must stay the same query as the one that filled catalogo, with the same tables, order
    // and filter; a table added to only one of them would make the texts differ with no row
    // changed.
    EXPECT_EQ(admin_->Valor("SELECT string_agg(concat_ws('|', (SELECT string_agg(x::text, ';' "
                            "ORDER BY x::text) FROM orvex_fin.agencia x), (SELECT "
                            "string_agg(x::text, ';' ORDER BY x::text) FROM "
                            "orvex_fin.produto_financeiro x), (SELECT string_agg(x::text, ';' "
                            "ORDER BY x::text) FROM orvex_fis.filial x), (SELECT "
                            "string_agg(x::text, ';' ORDER BY x::text) FROM orvex_ger.cliente "
                            "x), (SELECT string_agg(x::text, ';' ORDER BY x::text) FROM "
                            "orvex_fis.empresa x WHERE x.codigo_empresa = 1)), '')"),
              catalogo);
    // The owner still maintains them.
    EXPECT_EQ(admin_->Valor("UPDATE orvex_fin.produto_financeiro SET tac = 12.00 "
                            "WHERE id_produto_financeiro = 1"),
              "1");
}

// References across companies, each tried by a clerk of the other company and by a clerk of
// both (who sees both rows, so the company itself is checked, not only what row security
// shows).
TEST_F(Direitos, ReferencesStayWithinACompany) {
    // The login admitted to both companies is what separates the two kinds of protection: for it
    // no row is hidden, so a refusal has to come from a check of the company itself.
    ScopedTestLogin ambos(*db_, "ambos", {1, 2});
    ScopedTestLogin tres(*db_, "tres", {3});
    // All-zero '*' rows deny nothing, so the refusals below cannot be blamed on missing program
    // rights.
    Admin(
        "INSERT INTO orvex.permissao_programa (usuario, programa, no_insert, no_update, "
        "no_delete) VALUES ('" +
        ambos.name() + "', '*', 0, 0, 0), ('" + tres.name() + "', '*', 0, 0, 0)");
    // Company 2's title held by company 1; a chart account of company 2; a bordereau of
    // company 3, a branch of company 1.
    Admin(
        "INSERT INTO orvex_fin.titulo_receber (numero_titulo, valor, codigo_empresa, "
        "codigo_empresa_local, data_vencimento, situacao_aprovacao) "
        "VALUES ('20099-1', 1000000.00, 2, 1, '2024-08-01', 'A')");
    // Account 20 is the foreign chart account in the refusals: bordereau 1 belongs to company 1
    // and may not name it, whichever clerk tries.
    Admin(
        "INSERT INTO orvex_fis.conta_contabil (codigo_conta_contabil, codigo_empresa, conta, "
        "descricao) VALUES (20, 2, '1.1.01', 'Disponível')");
    // Inserted without a chart account, which the clerk of company 3 fills in at the end of the
    // test.
    Admin(
        "INSERT INTO orvex_fin.bordero (sequencial_bordero, codigo_empresa, data, "
        "codigo_factoring, codigo_carteira) VALUES (90, 3, '2024-06-20', 10, 1)");
    // The sessions differ in what they see. dosDois is entered for company 1 but still reaches
    // company 2's rows, such as title 13, because its login is admitted to both.
    auto um = Entra(*um_, 1);
    auto dois = Entra(*dois_, 2);
    auto dosDois = Entra(ambos, 1);
    auto filial = Entra(tres, 3);
    // Created by company 2's own clerk on account 3, which is company 2's, so this is a valid
    // batch and later refusals concern only what is put into it. The returned id is kept as text
    // because it goes into both the statements and the expected messages.
    const std::string lote = dois->Valor(
        "INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, "
        "sequencial_conta_corrente) VALUES (2, 3) RETURNING id_custodia_cheque");
    const std::string retorno = dois->Valor(
        "INSERT INTO orvex_fin.custodia_cheque_retorno (codigo_empresa, "
        "sequencial_conta_corrente, codigo_agencia, numero_conta) "
        "VALUES (2, 3, 1234, 55555) RETURNING id_custodia_cheque_retorno");
    // The start of PostgreSQL's message when the row being written points at something it may not.
    // The cases append the table and the constraint, so a refusal by another constraint does not
    // pass for the expected one.
    const std::string fk = "insert or update on table ";
    // The message from the other side, when the row pointed at is changed. Altering only
    // codigo_empresa of bordereau 1 triggers it, which shows that the company is part of the key
    // the titles refer to, not just the bordereau's number.
    const std::string fkBordero =
        "update or delete on table \"bordero\" violates foreign key constraint "
        "\"titulo_receber_sequencial_bordero_fkey\" on table \"titulo_receber\"";
    // Taken after the setup, so the new title, bordereau, batch and return are part of the state
    // that the refusals must leave alone.
    const std::string antes = Tudo();
    // Each entry gives a label, a session borrowed from its unique_ptr, a statement and the exact
    // message. The same write can fail differently: company 2's clerk cannot see bordereau 1 and
    // is told it was not found, while the clerk of both sees it and is stopped by the foreign key.
    // Foreign key checks in PostgreSQL bypass row security, so they hold for either clerk. The
    // last entry changes company and account together, to 2 and 3, which fit each other, so only
    // the cheques already in the batch can be the reason for the refusal.
    EsperaRecusas({
        {"company 2 ties its title to company 1's bordereau", dois.get(),
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 1 "
         "WHERE sequencial_titulo_receber = 13",
         "Borderô 1 não encontrado!"},
        {"so does a clerk of both companies", dosDois.get(),
         "UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 1 "
         "WHERE sequencial_titulo_receber = 13",
         fk + "\"titulo_receber\" violates foreign key constraint "
              "\"titulo_receber_sequencial_bordero_fkey\""},
        {"company 2 ties its instruction to company 1's bordereau", dois.get(),
         "UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = 1 "
         "WHERE sequencial_titulo_receber = 13",
         "Borderô 1 não encontrado!"},
        {"so does a clerk of both companies", dosDois.get(),
         "UPDATE orvex_fin.instrucao_titulo SET sequencial_bordero = 1 "
         "WHERE sequencial_titulo_receber = 13",
         "O borderô 1 não pertence à empresa do título 20015-1."},
        {"company 1's bordereau moved to company 2 with its titles", dosDois.get(),
         "UPDATE orvex_fin.bordero SET codigo_empresa = 2 WHERE sequencial_bordero = 1", fkBordero},
        {"company 1's bordereau moved to company 2 with an instruction", dosDois.get(),
         "UPDATE orvex_fin.bordero SET codigo_empresa = 2 WHERE sequencial_bordero = 2",
         "O borderô 2 tem instruções de títulos: a empresa não pode mudar."},
        {"a release account of company 2", um.get(),
         "UPDATE orvex_fin.bordero SET conta_corrente_movimento = 4 WHERE sequencial_bordero = 1",
         fk + "\"bordero\" violates foreign key constraint "
              "\"bordero_conta_corrente_movimento_fkey\""},
        {"an account of company 2", dosDois.get(),
         "UPDATE orvex_fin.bordero SET sequencial_conta_corrente = 3 WHERE sequencial_bordero = 1",
         fk + "\"bordero\" violates foreign key constraint "
              "\"bordero_sequencial_conta_corrente_fkey\""},
        {"an accounting account of company 2", um.get(),
         "UPDATE orvex_fin.bordero SET codigo_conta_contabil = 20 WHERE sequencial_bordero = 1",
         "A conta contábil 20 não pertence à empresa 1 nem à sua matriz."},
        {"the same by a clerk of both companies", dosDois.get(),
         "UPDATE orvex_fin.bordero SET codigo_conta_contabil = 20 WHERE sequencial_bordero = 1",
         "A conta contábil 20 não pertence à empresa 1 nem à sua matriz."},
        {"company 1's cheque in company 2's custody batch", dois.get(),
         "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, sequencial_cheque_pre) "
         "VALUES (" +
             lote + ", 1)",
         "O cheque 1 não pertence à empresa da remessa de custódia " + lote + "."},
        {"the same by a clerk of both companies", dosDois.get(),
         "INSERT INTO orvex_fin.custodia_cheque_item (id_custodia_cheque, sequencial_cheque_pre) "
         "VALUES (" +
             lote + ", 1)",
         "O cheque 1 não pertence à empresa da remessa de custódia " + lote + "."},
        {"a custody batch on company 1's account", dois.get(),
         "INSERT INTO orvex_fin.custodia_cheque (codigo_empresa, sequencial_conta_corrente) "
         "VALUES (2, 1)",
         fk + "\"custodia_cheque\" violates foreign key constraint "
              "\"custodia_cheque_sequencial_conta_corrente_fkey\""},
        {"company 1's custody item in company 2's return", dois.get(),
         "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
         "id_custodia_cheque_item) VALUES (" +
             retorno + ", 1)",
         "O item de custódia 1 não pertence à empresa do retorno de custódia " + retorno + "."},
        {"the same by a clerk of both companies", dosDois.get(),
         "INSERT INTO orvex_fin.custodia_cheque_retorno_item (id_custodia_cheque_retorno, "
         "id_custodia_cheque_item) VALUES (" +
             retorno + ", 1)",
         "O item de custódia 1 não pertence à empresa do retorno de custódia " + retorno + "."},
        {"company 1's batch moved to company 2 with its cheques", dosDois.get(),
         "UPDATE orvex_fin.custodia_cheque SET codigo_empresa = 2, sequencial_conta_corrente = 3 "
         "WHERE id_custodia_cheque = 1",
         "A remessa ou o retorno de custódia já tem cheques: a empresa não pode mudar."},
    });

    // A title company 2 owns and company 1 holds: only the holder ties it, to its own
    // bordereau.
    EXPECT_EQ(dois->Valor("SELECT count(*) FROM orvex_fin.titulo_receber "
                          "WHERE numero_titulo = '20099-1'"),
              "1");
    // For a write without RETURNING, Valor gives the number of rows changed. Company 2 can read
    // the title, as the count above shows, but its update finds no row it may change. Row security
    // skips such a row without an error, so this case expects "0" and cannot sit in the list of
    // refusals.
    EXPECT_EQ(dois->Valor("UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 4 "
                          "WHERE numero_titulo = '20099-1'"),
              "0");
    // Has to come before the next statement, the first one since the snapshot that is meant to
    // change rows.
    EXPECT_EQ(Tudo(), antes);
    // The title has codigo_empresa 2 and codigo_empresa_local 1, and bordereau 2 is company 1's.
    // That the tie is accepted shows that the company compared with the bordereau's is
    // codigo_empresa_local, the holder, and not codigo_empresa.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.titulo_receber SET sequencial_bordero = 2 "
                        "WHERE numero_titulo = '20099-1'"),
              "1");

    // A branch names the accounts of its head company; the release takes the bordereau's.
    EXPECT_EQ(filial->Valor("UPDATE orvex_fin.bordero SET codigo_conta_contabil = 3 "
                            "WHERE sequencial_bordero = 90"),
              "1");
    // Must precede the release, which copies the chart account from the bordereau as it stands at
    // that moment.
    EXPECT_EQ(um->Valor("UPDATE orvex_fin.bordero SET codigo_conta_contabil = 2 "
                        "WHERE sequencial_bordero = 1"),
              "1");
    um->Valor(Libera(1, 1, 1, "2024-06-04", "0"));
    // Read as company, bank account and chart account: the 2 is the value set just before the
    // release. The parts are joined with ||, which gives null if any of them is null, so a missing
    // account fails too. The query has no filter and relies on the release's movement being the
    // only one in the table.
    EXPECT_EQ(admin_->Valor("SELECT codigo_empresa || '|' || sequencial_conta_corrente || '|' || "
                            "codigo_conta_contabil FROM orvex_fin.movimento_bancario"),
              "1|1|2");
    // Both attempts to put company 1's custody item into company 2's return were refused, so no
    // return item may exist, seen here by the administrator so that row security cannot hide one.
    EXPECT_EQ(admin_->Valor("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item"), "0");
}

}  // namespace
