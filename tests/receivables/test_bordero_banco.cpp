// The suite rules the bordereau windows read from the database stand-in, and the bordereau
// statements run through the dataset layer against the demo data.

#include <QDate>

#include "receivables/U_Bordero_Dados.h"
#include "support/pg_fixture.h"

namespace orvex::receivables::test {
namespace {

using Regras = orvex::test::DataBaseTest;

TEST_F(Regras, BusinessDaysOfAnticipationCountWeekdaysAfterTheReferencePlusTheFloat) {
    struct Caso {
        const char* vencimento;
        const char* referencia;
        int flutuacao;
        const char* dias;
    };
    // 2024-06-07 is a Friday.
    for (const Caso& c : std::vector<Caso>{{"2024-06-10", "2024-06-07", 0, "1"},   // Monday
                                           {"2024-06-09", "2024-06-07", 0, "0"},   // Sunday
                                           {"2024-06-14", "2024-06-07", 2, "7"},   // a week + 2
                                           {"2024-06-07", "2024-06-07", 3, "0"},   // due today
                                           {"2024-06-01", "2024-06-07", 1, "0"}})  // overdue
    {
        SCOPED_TRACE(c.vencimento);
        EXPECT_EQ(
            RawValue(std::string("SELECT pkg_bordero.dias_antecipacao(1, date '") + c.vencimento +
                     "', date '" + c.referencia + "', " + std::to_string(c.flutuacao) + ")"),
            c.dias);
    }
    EXPECT_EQ(RawValue("SELECT coalesce(pkg_bordero.dias_antecipacao(1, NULL, current_date, "
                       "0)::text, 'nulo')"),
              "nulo");
}

TEST_F(Regras, OpenAmountIndexValueDescriptionAndPermission) {
    // Title 9 was written off on 2024-05-15; title 5 is open.
    EXPECT_EQ(RawValue("SELECT pkg_titulo_receber.valor_aberto(9, date '2024-05-14')"), "450.00");
    EXPECT_EQ(RawValue("SELECT pkg_titulo_receber.valor_aberto(9, date '2024-05-15')"), "0");
    EXPECT_EQ(RawValue("SELECT pkg_titulo_receber.valor_aberto(5, current_date)"), "1890.50");
    EXPECT_EQ(
        RawValue(
            "SELECT coalesce(pkg_titulo_receber.valor_aberto(999, current_date)::text, 'nulo')"),
        "nulo");
    // The index of the very day only.
    EXPECT_EQ(RawValue("SELECT orvex_fin.valor_indice(1, date '2024-06-20')"), "10.400000");
    EXPECT_EQ(
        RawValue("SELECT coalesce(orvex_fin.valor_indice(1, date '2024-07-01')::text, 'nulo')"),
        "nulo");
    // The customer's name, or the title's number without a customer.
    EXPECT_EQ(RawValue("SELECT orvex_fin.descricao_titulo_receber(5)"), "Mercado Bom Preço Ltda");
    EXPECT_EQ(RawValue("SELECT orvex_fin.descricao_titulo_receber(8)"), "Título 10270-1");
    // Accounts under an accounting account.
    EXPECT_EQ(RawValue("SELECT pkg_conta_contabil.possui_filhos(1)"), "1");
    EXPECT_EQ(RawValue("SELECT pkg_conta_contabil.possui_filhos(2)"), "0");
    // orvex_demo works in companies 1 and 2 only.
    Raw("SET SESSION AUTHORIZATION orvex_demo");
    EXPECT_EQ(RawValue("SELECT string_agg(orvex.permissao_empresa(c)::text, ',' ORDER BY c) "
                       "FROM unnest(array[1, 2, 3]) c"),
              "1,1,0");
    Raw("RESET SESSION AUTHORIZATION");
}

TEST_F(Regras, TheTitlesOfABordereauWithTheirRemittanceAnticipationAndIndex) {
    orvex::db::TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SetSQL(sql::TituloReceber());
    q.ParamByName("BORDERO").SetAsInteger(1);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("NUMERO_TITULO").AsString(), "10231-1");
    EXPECT_EQ(q.FieldByName("QTD_TITULOS").AsInteger(), 2);
    EXPECT_EQ(q.FieldByName("SELECAO").AsInteger(), 0);
    EXPECT_EQ(q.FieldByName("NUMERO_REMESSA").AsInteger(), 15);
    EXPECT_EQ(q.FieldByName("DATA_REMESSA").AsDate(), QDate(2024, 5, 28));
    // 2024-05-28 to 2024-07-19: 38 weekdays, plus one float day of product 1.
    EXPECT_EQ(q.FieldByName("ANTECIPACAO_DIAS_UTEIS").AsInteger(), 39);
    EXPECT_EQ(q.FieldByName("ANTECIPACAO_DIAS_CORRIDOS").AsInteger(), 52);
    EXPECT_EQ(q.FieldByName("FLOAT").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("VALOR_CDI").AsFloat(), 10.4);  // the index on the bordereau's date
    EXPECT_EQ(q.FieldByName("DATA_INDICE").AsDate(), QDate(2024, 6, 3));
    EXPECT_EQ(q.FieldByName("VALOR_PENDENTE_TITULO").AsFloat(), 5200.0);
    EXPECT_EQ(q.FieldByName("TARIFA_TITULO").AsFloat(), 2.5);
    EXPECT_FALSE(q.FieldByName("FORMULA").AsString().isEmpty());
    // A company without financial parameters shows its titles all the same, as the total
    // counts them; without an index.
    Raw("DELETE FROM orvex_fin.parametros WHERE codigo_empresa = 1");
    q.Close();
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_TRUE(q.FieldByName("VALOR_CDI").IsNull());
}

TEST_F(Regras, TheProductInForceIsTheActiveOneThatStartedLast) {
    orvex::db::TQuery q;
    q.SetDatabaseName("Data_Base");
    q.SetSQL(sql::ProdutoFinanceiro());
    auto produto = [&](const QDate& data, qint64 id) {
        q.Close();
        q.ParamByName("DATA").SetAsDateTime(QDateTime(data, QTime(10, 30)));
        q.ParamByName("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(1);
        q.ParamByName("CODIGO_BANCO").SetAsFloat(237);
        q.ParamByName("ID_PRODUTO_FINANCEIRO").SetAsInteger(id);
        q.Open();
        return q.IsEmpty() ? 0 : q.FieldByName("ID_PRODUTO_FINANCEIRO").AsInteger();
    };
    EXPECT_EQ(produto(QDate(2024, 6, 30), 0), 1);
    EXPECT_EQ(produto(QDate(2024, 7, 1), 0), 2);  // in force from its own first day
    EXPECT_EQ(produto(QDate(2024, 7, 1), 1), 1);
    EXPECT_EQ(produto(QDate(2023, 6, 1), 0), 0);  // product 5 is inactive
    EXPECT_EQ(produto(QDate(2024, 6, 30), 2), 0);
    EXPECT_DOUBLE_EQ(produto(QDate(2024, 6, 20), 0) ? q.FieldByName("VALOR_INDICE").AsFloat() : 0,
                     0.104);
}

}  // namespace
}  // namespace orvex::receivables::test
