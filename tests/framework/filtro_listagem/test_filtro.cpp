// The filter and sort builder: the condition reader on its own, then the dialog driven as a
// user would against the server (filtering, sorting, parameters, refusals, read-only opening).

#include <QCheckBox>
#include <QTabBar>
#include <QTabWidget>

#include "filtro_fixture.h"
#include "framework/C_FiltroGlobal.h"
#include "platform/core/abort.h"
#include "platform/ui/format.h"

using namespace orvex::framework;
using orvex::db::TFieldType;
using orvex::db::TQuery;
using orvex::framework::test::BancoTeste;

namespace {

// Field names in upper case, as the reader writes them back. A criterion may spell them in another
// case and without quotes; a name outside this list is refused as Campo desconhecido.
const QStringList kCampos = {"CODIGO", "NOME", "VALOR", "DATA", "ATIVO"};

TEST(CondicaoFiltro, ConditionsAreWrittenWithQuotedFieldsAndBoundValues) {
    struct Caso {
        QString entrada;
        QString sql;
        QVariantList valores;
    };
    // Literals become P_1, P_2 and so on from left to right, and compound operands get their own
    // parentheses. In "nvl(valor, 0) * 2 > -1" the values are 0, 2 and 1: the minus stays in the
    // SQL as (-:P_3), so the bound number is positive. The case with DROP TABLE shows a doubled
    // apostrophe folded to one inside the value, with the rest of the text carried along as data.
    const std::vector<Caso> casos = {
        {"nome = 'Ana'", "\"NOME\" = :P_1", {"Ana"}},
        {" \"NOME\" like 'O''Br%'", "\"NOME\" LIKE :P_1", {"O'Br%"}},
        {"\"VALOR\" >= 10.5 and codigo in (1, 2)",
         "(\"VALOR\" >= :P_1) AND (\"CODIGO\" IN (:P_2, :P_3))",
         {10.5, 1, 2}},
        {"upper(Nome) like 'A%' or not valor is null",
         "(UPPER(\"NOME\") LIKE :P_1) OR (NOT (\"VALOR\" IS NULL))",
         {"A%"}},
        {"data between to_date('01/05/2024', 'DD-MM-YYYY') and sysdate",
         "\"DATA\" BETWEEN TO_DATE(:P_1, :P_2) AND LOCALTIMESTAMP(0)",
         {"01/05/2024", "DD-MM-YYYY"}},
        {"nvl(valor, 0) * 2 > -1", "(COALESCE(\"VALOR\", :P_1) * :P_2) > (-:P_3)", {0, 2, 1}},
        {" ( \"CODIGO\" <> 3 ) ", "(\"CODIGO\" <> :P_1)", {3}},
        {"nome != 'x' and codigo not between 1 and 2",
         "(\"NOME\" <> :P_1) AND (\"CODIGO\" NOT BETWEEN :P_2 AND :P_3)",
         {"x", 1, 2}},
        {"nome || 'a' = 'Anaa'", "(\"NOME\" || :P_1) = :P_2", {"a", "Anaa"}},
        {"\"NOME\" = 'x''; DROP TABLE t; --'", "\"NOME\" = :P_1", {"x'; DROP TABLE t; --"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada.toStdString());
        const TCondicaoFiltro r = CompilaCondicao(c.entrada, kCampos, "P");
        EXPECT_EQ(r.Sql, c.sql);
        // This has to stop the test on a mismatch, because the loop below indexes Parametros by
        // the expected count.
        ASSERT_EQ(r.Parametros.size(), size_t(c.valores.size()));
        for (int i = 0; i < c.valores.size(); ++i) {
            EXPECT_EQ(r.Parametros[i].Nome, QString("P_%1").arg(i + 1));
            EXPECT_EQ(r.Parametros[i].Valor, c.valores[i]);
        }
    }
    // Typed values.
    const auto r = CompilaCondicao("nome = 'a' and codigo = 7 and valor = 1.25", kCampos, "P");
    // The type follows the way the literal is written: quotes give a string, 7 without a decimal
    // point an integer, and 1.25 a float.
    EXPECT_EQ(r.Parametros[0].Tipo, TFieldType::ftString);
    EXPECT_EQ(r.Parametros[1].Tipo, TFieldType::ftInteger);
    EXPECT_EQ(r.Parametros[2].Tipo, TFieldType::ftFloat);
}

// Each text is refused with a message that says why.
const std::vector<std::pair<QString, QString>> kInjecoes = {
    {"1=1; DROP TABLE orvex.alvo_teste", "ponto e vírgula"},
    {"\"CODIGO\" = 1;", "ponto e vírgula"},
    {"\"CODIGO\" = 1 -- resto", "comentários"},
    {"\"CODIGO\" = 1 /* resto */", "comentários"},
    {"\"CODIGO\" IN (SELECT x FROM orvex.alvo_teste)", "subconsultas"},
    {"EXISTS (SELECT 1 FROM orvex.alvo_teste)", "subconsultas"},
    {"\"CODIGO\" = (select max(x) from orvex.alvo_teste)", "subconsultas"},
    {"\"CODIGO\" = 1 UNION SELECT x, 'a', 1, null, true FROM orvex.alvo_teste", "UNION"},
    {"1=1) UNION ALL SELECT * FROM orvex.alvo_teste", "UNION"},
    {"1=1) OR (SELECT 1) = (1", "subconsultas"},
    {"\"CODIGO\" = 1 INTERSECT SELECT 1", "UNION"},
    {"pg_sleep(1) IS NULL", "Função não permitida"},
    {"\"NOME\" = current_setting('search_path')", "Função não permitida"},
    {"lo_import('/etc/passwd') > 0", "Função não permitida"},
    {"\"NOME\" = chr(39)", "Função não permitida"},
    {"\"NOME\"::text = 'a'", "Caractere não permitido"},
    {"\"NOME\" = :LIMITE", "Caractere não permitido"},
    {"\"NOME\" = $$x$$", "Caractere não permitido"},
    {"\"NOME\" = 'a'\uFF1B DROP TABLE orvex.alvo_teste", "Caractere não permitido"},
    {"\"NOME\" = E'\\x41'", "Campo desconhecido"},
    {"senha = 'x'", "Campo desconhecido"},
    {"\"nome do campo\" = 'x'", "Campo desconhecido"},
    {"nome", "deve ser uma condição"},
    {"1 + 1", "deve ser uma condição"},
    {"\"CODIGO\" AND 1 = 1", "deve ser uma condição"},
    {"(\"CODIGO\" = 1", "incompleto"},
    {"\"NOME\" = 'abc", "apóstrofo"},
    {"\"NOME = 'abc'", "aspas"},
    {"\"CODIGO\" = 1 \"NOME\"", "Erro de sintaxe"},
    {"upper('a', 'b') = 'A'", "argumentos"},
    {"LENGTH(RPAD(\"NOME\", 200000000)) > 0", "no máximo 4000 caracteres"},
    {"lpad(nome, 5000, '*') = 'x'", "no máximo 4000 caracteres"},
    {"CASE WHEN EXISTS (SELECT 1) THEN 1 END = 1", "subconsultas"},
    {"DECODE(codigo, (SELECT 1), 1, 0) = 1", "subconsultas"},
    {"nextval('orvex.sq_agencia') > 0", "Função não permitida"},
    {"set_config('search_path', 'x', false) = 'x'", "Função não permitida"},
    {"TRUNC(TO_DATE('01/05/2024'), 'XX') = SYSDATE", "TRUNC de uma data"},
    {QString(300, '(') + "codigo = 1" + QString(300, ')'), "um dentro do outro"},
    {"nome = '" + QString(9000, 'x') + "'", "longo demais"},
    {"", "vazio"},
};

// A text written against a date is read as a date edit reads what is typed; the parameter
// carries it in the short format.
TEST(CondicaoFiltro, TextsComparedWithADateAreReadAsTypedDates) {
    // This form of the field list carries types. A text next to DATA is parsed as a date because
    // of ftDate, while the same digits next to NOME stay text, as the last case checks.
    const std::vector<TCampoFiltro> campos = {{"DATA", "", TFieldType::ftDate},
                                              {"NOME", "", TFieldType::ftString}};
    // A date typed without a year takes the current one, so the expected value for '5/8' is built
    // at run time.
    const QString ano = QString::number(QDate::currentDate().year());
    struct Caso {
        QString entrada;
        QString sql;
        QVariantList valores;
    };
    // The parser completes what was typed: '310524' becomes 31/05/2024, and '5/8/24 9:05' becomes
    // 05/08/2024 09:05:00. A time part switches the SQL from TO_DATE to TO_TIMESTAMP. The literal
    // may stand on either side of the operator or inside IN. An empty text is bound as a null
    // date, since Oracle treats '' as null.
    const std::vector<Caso> casos = {
        {"data = '05082024'", "\"DATA\" = TO_DATE(:P_1, 'DD/MM/YYYY')", {"05/08/2024"}},
        {"data BETWEEN '1/5/24' AND '310524'",
         "\"DATA\" BETWEEN TO_DATE(:P_1, 'DD/MM/YYYY') AND TO_DATE(:P_2, 'DD/MM/YYYY')",
         {"01/05/2024", "31/05/2024"}},
        {"'5/8' <= data", "TO_DATE(:P_1, 'DD/MM/YYYY') <= \"DATA\"", {"05/08/" + ano}},
        {"data > '5/8/24 9:05'",
         "\"DATA\" > CAST(TO_TIMESTAMP(:P_1, 'DD/MM/YYYY HH24:MI:SS') AS timestamp(0))",
         {"05/08/2024 09:05:00"}},
        {"data IN ('05082024', ' 6-8-2024 ')",
         "\"DATA\" IN (TO_DATE(:P_1, 'DD/MM/YYYY'), TO_DATE(:P_2, 'DD/MM/YYYY'))",
         {"05/08/2024", "06/08/2024"}},
        {"data = ''", "\"DATA\" = CAST(:P_1 AS date)", {QVariant()}},
        {"nome = '05082024'", "\"NOME\" = :P_1", {"05082024"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada.toStdString());
        const TCondicaoFiltro r = CompilaCondicao(c.entrada, campos, "P");
        EXPECT_EQ(r.Sql, c.sql);
        ASSERT_EQ(r.Parametros.size(), size_t(c.valores.size()));
        for (int i = 0; i < c.valores.size(); ++i) EXPECT_EQ(r.Parametros[i].Valor, c.valores[i]);
    }
    // One sample for each way to fail: a day the month does not have, an impossible date with a
    // time, a three-digit year, and a word.
    for (const char* errada : {"31/02/2024", "99/99/9999 10:00", "5/8/024", "ontem"}) {
        try {
            CompilaCondicao(QString("data >= '%1'").arg(errada), campos, "P");
            ADD_FAILURE() << errada << " accepted";
        } catch (const ECriterioInvalido& e) {
            // The expected message comes from the same function a date edit would use, and it
            // quotes the text as typed, not a half-parsed date.
            EXPECT_EQ(e.Message(), orvex::ui::InvalidDateMessage(errada));
        }
    }
}

TEST(CondicaoFiltro, RefusesWhatIsNotACondition) {
    // Each pair holds a text and a fragment its message must contain. The dialog test below runs
    // the same list, so an entry added here is checked both in the reader alone and through the
    // window.
    for (const auto& [entrada, motivo] : kInjecoes) {
        SCOPED_TRACE(entrada.toStdString());
        try {
            CompilaCondicao(entrada, kCampos, "P");
            ADD_FAILURE() << "accepted";
        } catch (const ECriterioInvalido& e) {
            EXPECT_TRUE(e.Message().contains(motivo)) << e.Message().toStdString();
        }
    }
}

TEST(CondicaoFiltro, SortListAndCommaText) {
    // An item is a field name with an optional desc. The name is matched in any case and written
    // back quoted in upper case, and the direction stays outside the quotes.
    EXPECT_EQ(CompilaOrdem({"CODIGO", "NOME desc", "valor"}, kCampos),
              "\"CODIGO\", \"NOME\" desc, \"VALOR\"");
    EXPECT_THROW(CompilaOrdem({"1; DROP TABLE x"}, kCampos), ECriterioInvalido);
    // An empty list gives an empty text, with no ORDER BY words of its own.
    EXPECT_EQ(CompilaOrdem({}, kCampos), "");

    // Quotes go around an item that needs them: the blank in NOME desc forces them, while CODIGO
    // stays bare. A quote inside an item is doubled, so A"B is written as "A""B".
    EXPECT_EQ(CommaText({"CODIGO", "NOME desc"}), "CODIGO,\"NOME desc\"");
    EXPECT_EQ(CommaText({"A\"B"}), "\"A\"\"B\"");
    EXPECT_EQ(FromCommaText("CODIGO,\"NOME desc\""), (QStringList{"CODIGO", "NOME desc"}));
    EXPECT_EQ(FromCommaText("\"NOME\""), QStringList{"NOME"});  // a title click's sort
    EXPECT_EQ(FromCommaText(" A , B"), (QStringList{"A", "B"}));
    EXPECT_EQ(FromCommaText(""), QStringList{});
    // The round trip uses the two characters that could break it. Without quotes around x,y the
    // reader would return it as two items.
    EXPECT_EQ(FromCommaText(CommaText({"A\"B", "x,y"})), (QStringList{"A\"B", "x,y"}));
}

// Drives the dialog against a real query. Builder makes a filled dialog, its Filtro method returns
// the new SQL, Aplica runs that SQL on q, and Codigos reads the resulting rows. The member base
// keeps the unfiltered statement, because Aplica replaces the text of q.
class Filtro : public BancoTeste {
protected:
    void SetUp() override {
        BancoTeste::SetUp();
        if (IsSkipped()) return;
        q = std::make_unique<TQuery>();
        q->SetDatabaseName("Data_Base");
        q->SetSQLText(
            "SELECT codigo, nome, valor, data, ativo FROM orvex.pessoa_teste\n"
            "WHERE codigo <= :LIMITE");
        // The limit of 5 leaves out the sixth person, so expected codes stay within 1 to 5. It
        // also puts a parameter in the base, which a filtered query has to carry along with its
        // own.
        q->ParamByName("LIMITE").SetAsInteger(5);
        q->Open();
        base = q->SQLText();
    }

    // The builder as the browse window creates and fills it.
    std::unique_ptr<TF_FiltroGlobal> Builder(const QString& criterio = {},
                                             const QString& ordem = {}, const QString& extra = {}) {
        auto f = std::make_unique<TF_FiltroGlobal>();
        f->AfterConstruction();
        // The dialog gets base and not the current text of q, so a second filter starts from the
        // original statement instead of wrapping the first one. A test that changes base has to do
        // so before it calls Builder.
        f->SQL_MAINTABLE = base;
        f->MemoWhere->setPlainText(criterio);
        f->CONDICAO_EXTRA = extra;
        f->SetOrdemCommaText(ordem);
        return f;
    }

    // What the browse window does with the result.
    void Aplica(const TF_FiltroGlobal& f, const QString& sql) {
        q->Close();
        q->SetSQLText(sql);
        // LIMITE is among these values, so the base's own parameter is bound again together with
        // those of the criterion.
        for (const auto& p : f.ParametersValues) {
            auto* qp = q->Params().FindParam(p.Nome);
            // A value whose parameter is not in the text is passed over. This lets a test apply
            // plain base with a dialog that still holds the values of its criterion.
            if (!qp) continue;
            qp->SetDataType(p.Tipo);
            qp->SetValue(p.Valor);
        }
        AbreSomenteLeitura(*q);
    }

    // Codes come back in row order, so a comparison with the result also checks the sort. The
    // cursor is left at the end of the rows.
    QList<int> Codigos() {
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next()) out << int(q->FieldByName("CODIGO").AsInteger());
        return out;
    }

    QString ErroMostrado() const {
        // Returns the first match since the recorder was last cleared, or an empty text when no
        // filter error was shown. A loop over several filters has to clear the messages between
        // them, or it reads the error of an earlier one.
        for (const auto& m : dlg_.messages)
            if (m.text.startsWith("Erro no filtro!")) return m.text;
        return {};
    }

    std::unique_ptr<TQuery> q;
    QString base;
};

TEST_F(Filtro, UserBuildsAFilterAndSortWithTheButtons) {
    auto f = Builder();
    TQuery* mt = q.get();
    // Answers for the value prompts, taken in order: "a" goes to the Contendo button and "90" to
    // the > button. They must be queued before the click that asks.
    dlg_.QueueInput("a");
    dlg_.QueueInput("90");
    QString sql;
    // Filtro blocks while the dialog is open, so the script is scheduled first and runs inside the
    // dialog's own event loop. The locals captured by reference are still alive then, because
    // Filtro returns after the dialog closes. The other tests with a visible dialog follow the
    // same order.
    Quando(f.get(), [&] {
        // The fields are listed alphabetically, not in the order of the select.
        EXPECT_EQ(Itens(f->ListFieldWhere),
                  (QStringList{"ATIVO", "CODIGO", "DATA", "NOME", "VALOR"}));
        ClicaItem(f->ListFieldWhere, "NOME");
        Clica(f->SpeedButton11);  // Contendo
        Clica(f->SpeedButton9);   // E
        ClicaItem(f->ListFieldWhere, "VALOR");
        Clica(f->SpeedButton16);  // >
        // Each button adds its piece with a leading blank, and E adds " AND " with one on both
        // sides; hence the two blanks before "VALOR".
        EXPECT_EQ(f->MemoWhere->toPlainText(), " \"NOME\" like '%a%' AND  \"VALOR\" > 90");
        // The sort list sits on the second tab, and ClicaItem needs a list that is showing.
        QTest::mouseClick(f->PageControl1->tabBar(), Qt::LeftButton, {},
                          f->PageControl1->tabBar()->tabRect(1).center());
        ClicaItem(f->ListFieldOrder, "VALOR");
        Clica(f->ckDesc);
        Clica(f->B_adiciona);
        EXPECT_EQ(Itens(f->ListFieldOrderSelect), QStringList{"VALOR desc"});
        // Choosing a field moves it out of the available list, so it cannot be added twice. It is
        // listed there by its bare name, without desc.
        EXPECT_FALSE(Itens(f->ListFieldOrder).contains("VALOR"));
        Clica(f->B_OK);
    });
    sql = f->Filtro(mt, false);
    ASSERT_EQ(f->ModalResult(), orvex::ui::mrOk) << ErroMostrado().toStdString();
    // The base goes in as a subselect, so the criterion works on its output columns. The ORDER BY
    // names the column in lower case because PostgreSQL folds an unquoted name that way; a quoted
    // "VALOR" would not be found.
    EXPECT_TRUE(sql.startsWith("SELECT * FROM ( " + base + ") X"));
    // Written as the server knows the column.
    EXPECT_TRUE(sql.endsWith("/* Clausula ORDER BY */ order by \"valor\" desc"));
    EXPECT_FALSE(sql.contains("'a'")) << "values are bound, not written";
    EXPECT_EQ(f->OrdemCommaText(), "\"VALOR desc\"");
    EXPECT_EQ(f->ParametersCount, 3);  // LIMITE and the two values
    EXPECT_EQ(f->ParametersValues[0].Nome, "LIMITE");
    Aplica(*f, sql);
    // Persons 1, 4 and 5 have a small a in the name and a value over 90. Their values are 150.00,
    // 99.99 and 1200.00, so the descending sort gives 5, 1, 4. Person 2 has the letter but only
    // 80.50, and person 3 has the value but not the letter.
    EXPECT_EQ(Codigos(), (QList<int>{5, 1, 4}));
    // The fields keep the names the window knows.
    EXPECT_EQ(q->Fields(1).FieldName(), "NOME");
}

TEST_F(Filtro, DatesQuotesAndPeriods) {
    struct Caso {
        QString campo;
        // A pointer to a member lets the table name a button before any dialog exists; it is
        // applied to the dialog built for that case.
        QAbstractButton* TF_FiltroGlobal::*botao;
        QStringList valores;
        QString memo;
        QList<int> codigos;
    };
    // The memo shows how an answer is rewritten: blanks around Ma are trimmed, the apostrophe in
    // O'Brien is doubled, and 1/5/2024 is padded to 01/05/2024. LIKE minds the case, so '%ma'
    // finds Bruno Lima. For dates from 01/05/2024 on, person 4 drops out with 20 April. The value
    // limit of 99.99 includes its own bound and gives 2 and 4.
    const std::vector<Caso> casos = {
        {"DATA",
         &TF_FiltroGlobal::SpeedButton15,
         {"01/05/2024"},
         " \"DATA\" >= TO_DATE('01/05/2024', 'DD-MM-YYYY')",
         {1, 2, 3, 5}},
        {"NOME", &TF_FiltroGlobal::SpeedButton3, {"O'Brien"}, " \"NOME\" = 'O''Brien'", {3}},
        {"NOME", &TF_FiltroGlobal::SpeedButton7, {" Ma "}, " \"NOME\" like 'Ma%'", {4}},
        {"NOME", &TF_FiltroGlobal::SpeedButton10, {"ma"}, " \"NOME\" like '%ma'", {2}},
        {"CODIGO", &TF_FiltroGlobal::SpeedButton6, {"2"}, " \"CODIGO\" <> 2", {1, 3, 4, 5}},
        {"DATA",
         &TF_FiltroGlobal::SpeedButton12,
         {"1/5/2024", "31/05/2024"},
         " \"DATA\" BETWEEN TO_DATE('01/05/2024', 'DD-MM-YYYY') AND "
         "TO_DATE('31/05/2024', 'DD-MM-YYYY')",
         {1, 2}},
        {"VALOR", &TF_FiltroGlobal::SpeedButton13, {"99.99"}, " \"VALOR\" <= 99.99", {2, 4}},
        // Dates typed as a date edit takes them.
        {"DATA",
         &TF_FiltroGlobal::SpeedButton15,
         {"010524"},
         " \"DATA\" >= TO_DATE('01/05/2024', 'DD-MM-YYYY')",
         {1, 2, 3, 5}},
        {"DATA",
         &TF_FiltroGlobal::SpeedButton12,
         {"1/5/24", "31052024"},
         " \"DATA\" BETWEEN TO_DATE('01/05/2024', 'DD-MM-YYYY') AND "
         "TO_DATE('31/05/2024', 'DD-MM-YYYY')",
         {1, 2}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.memo.toStdString());
        auto f = Builder();
        TQuery* mt = q.get();
        // The period button asks twice, first for the start and then for the end, so its cases
        // queue two answers.
        for (const auto& v : c.valores) dlg_.QueueInput(v);
        Quando(f.get(), [&] {
            ClicaItem(f->ListFieldWhere, c.campo);
            // The raw pointer is needed because unique_ptr has no ->* operator.
            Clica(f.get()->*c.botao);
            EXPECT_EQ(f->MemoWhere->toPlainText(), c.memo);
            Clica(f->B_OK);
        });
        const QString sql = f->Filtro(mt, false);
        ASSERT_EQ(f->ModalResult(), orvex::ui::mrOk) << ErroMostrado().toStdString();
        Aplica(*f, sql);
        EXPECT_EQ(Codigos(), c.codigos);
        Aplica(*f, base);  // back to the base for the next case
    }
}

TEST_F(Filtro, ButtonsWithoutAFieldOrWithABadDateSayWhy) {
    auto f = Builder("\"CODIGO\" = 1");
    TQuery* mt = q.get();
    dlg_.QueueInput("5");
    dlg_.QueueInput("32/13/2024");
    Quando(f.get(), [&] {
        // Without a field the first two buttons show a message themselves, while the third throws
        // and ends in the application's OnException. That is why two of these refusals are counted
        // in dlg_.messages and the third in excecoes.
        Clica(f->SpeedButton3);   // = without a field
        Clica(f->SpeedButton12);  // Período without a field
        Clica(f->SpeedButton11);  // Contendo without a field: raised to the error dialog
        ClicaItem(f->ListFieldWhere, "DATA");
        Clica(f->SpeedButton3);  // a date that does not exist
        // None of the four refused clicks may leave a partial condition behind.
        EXPECT_EQ(f->MemoWhere->toPlainText(), "\"CODIGO\" = 1");
        Clica(f->SpeedButton1);  // Limpar
        EXPECT_EQ(f->MemoWhere->toPlainText(), "");
        // Restaurar brings back the criterion the dialog was opened with, even after the memo has
        // been emptied.
        Clica(f->SpeedButton2);  // Restaurar
        EXPECT_EQ(f->MemoWhere->toPlainText(), "\"CODIGO\" = 1");
        Clica(f->B_Cancela);
    });
    // The script above runs during this call, so the checks on the recorded messages have to come
    // after it.
    EXPECT_EQ(f->Filtro(mt, false), q->SQLText()) << "cancel gives the query's text back";
    ASSERT_EQ(dlg_.messages.size(), 3u);
    EXPECT_EQ(dlg_.messages[0].text, "Selecione um campo disponível!");
    EXPECT_EQ(dlg_.messages[0].type, orvex::ui::TMsgDlgType::mtError);
    EXPECT_EQ(dlg_.messages[1].text, "Selecione um campo disponível!");
    EXPECT_EQ(dlg_.messages[2].text, "Data Inválida!\n\rEstilo válido : DD/MM/AAAA");
    EXPECT_EQ(excecoes, QStringList{"Nenhum campo foi selecionado !"});
    EXPECT_EQ(dlg_.asked[0].caption, "Valor igual a");
}

TEST_F(Filtro, InjectionCorpusIsRefusedAndTheDialogStaysOpen) {
    for (const auto& [entrada, motivo] : kInjecoes) {
        SCOPED_TRACE(entrada.toStdString());
        // ErroMostrado returns the first match, so a message left by the previous text would be
        // checked against the wrong reason.
        dlg_.messages.clear();
        auto f = Builder();
        TQuery* mt = q.get();
        // Recorded between OK and Cancel, because the dialog is closed by the time Filtro returns,
        // whether or not OK was refused.
        bool aberto = false;
        Quando(f.get(), [&] {
            f->MemoWhere->setFocus();
            bool ascii = true;
            // Key clicks can type ASCII alone, so the text with the wide semicolon (U+FF1B) is
            // inserted directly, as are the long ones with hundreds or thousands of characters.
            for (QChar ch : entrada) ascii = ascii && ch.unicode() < 128;
            // Long texts arrive as a paste would bring them.
            if (ascii && entrada.size() < 200)
                QTest::keyClicks(f->MemoWhere, entrada);
            else
                f->MemoWhere->insertPlainText(entrada);
            Clica(f->B_OK);
            aberto = f->isVisible();
            if (aberto) Clica(f->B_Cancela);
        });
        const QString sql = f->Filtro(mt, false);
        // OK closes the dialog on an empty criterion, so the checks for a refusal do not apply.
        if (entrada.isEmpty()) {
            EXPECT_EQ(sql, f->ResultCommand);  // an empty criterion is no filter at all
            continue;
        }
        EXPECT_TRUE(aberto);
        // After a refusal and Cancel the caller gets the query's present text, so no part of the
        // refused criterion reaches it.
        EXPECT_EQ(sql, q->SQLText());
        const QString erro = ErroMostrado();
        EXPECT_TRUE(erro.startsWith(
            "Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"));
        EXPECT_TRUE(erro.contains(motivo)) << erro.toStdString();
    }
    // The target table still exists with its single row, so none of the texts was run on the way
    // to being refused.
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.alvo_teste"), "1");
}

TEST_F(Filtro, HiddenFilterAbortsSilentlyAfterItsMessage) {
    auto f = Builder("1=1; DELETE FROM orvex.alvo_teste");
    TQuery* mt = q.get();
    // With true no window is shown, so there is nothing to keep open for a correction. The refusal
    // is shown as a message and then leaves through EAbort, which stops the caller.
    EXPECT_THROW(f->Filtro(mt, true), orvex::EAbort);
    EXPECT_TRUE(ErroMostrado().contains("ponto e vírgula"));
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.alvo_teste"), "1");

    // A value that carries SQL is only a value.
    auto g = Builder("\"NOME\" = 'x''; DELETE FROM orvex.alvo_teste; --'");
    // The doubled apostrophe belongs to the literal, so the reader sees one comparison with one
    // long value. No person has that name, and the result is empty.
    const QString sql = g->Filtro(mt, true);
    Aplica(*g, sql);
    EXPECT_TRUE(Codigos().isEmpty());
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.alvo_teste"), "1");
}

TEST_F(Filtro, ServerErrorsOfTheTestOpenAreShownWithTheirText) {
    // Accepted by the reader, refused by the server.
    auto f = Builder("\"NOME\" > 5 + 'x'");
    TQuery* mt = q.get();
    // Filtro opens the finished statement once as a test, which is where the server's refusal to
    // add 5 to the text x appears, before the caller has replaced its own query.
    EXPECT_THROW(f->Filtro(mt, true), orvex::EAbort);
    const QString erro = ErroMostrado();
    EXPECT_TRUE(erro.startsWith("Erro no filtro!\r")) << erro.toStdString();
    // A message longer than the fixed heading proves that the server's own text was added after
    // it.
    EXPECT_GT(
        erro.size(),
        QString("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r").size());
    // The failed test open has to close the transaction it ran in, or later work on this
    // connection would land inside it.
    EXPECT_FALSE(db_->InTransaction());
}

TEST_F(Filtro, EmptyFilterExtraConditionSortListAndStableText) {
    TQuery* mt = q.get();
    // Nothing at all: the base wrapped, no WHERE.
    auto a = Builder();
    // Even without a filter the base is wrapped and the sort marker is written, so a filtered and
    // an unfiltered text share one layout.
    const QString nada = a->Filtro(mt, true);
    EXPECT_FALSE(nada.contains(" where "));
    EXPECT_TRUE(nada.endsWith(") X/* Clausula ORDER BY */")) << nada.toStdString();
    // Only a sort list: ends with the marker and the ORDER BY.
    auto b = Builder({}, "CODIGO,\"NOME desc\"");
    const QString ordenado = b->Filtro(mt, true);
    EXPECT_TRUE(ordenado.endsWith(") X/* Clausula ORDER BY */ order by \"codigo\", \"nome\" desc"))
        << ordenado.toStdString();
    EXPECT_FALSE(ordenado.contains(" where "));
    // Memo and extra condition are joined with AND.
    auto c = Builder("\"VALOR\" > 90", {}, "ativo = true");
    const QString ambos = c->Filtro(mt, true);
    Aplica(*c, ambos);
    // Persons 1, 3, 4 and 5 are over 90, and of these 3 and 5 are not active, which leaves 1 and
    // 4.
    EXPECT_EQ(Codigos(), (QList<int>{1, 4}));
    // The same filter gives the same text; another value another text.
    auto d = Builder("\"VALOR\" > 90", {}, "ativo = true");
    // The values are bound and do not appear in the text, yet 90 and 91 have to give different
    // texts. A caller can therefore compare two results to tell whether the filter changed.
    EXPECT_EQ(d->Filtro(mt, true), ambos);
    auto e = Builder("\"VALOR\" > 91", {}, "ativo = true");
    EXPECT_NE(e->Filtro(mt, true), ambos);
}

TEST_F(Filtro, SortListFromATitleClickAndRemovingADescendingItem) {
    auto f = Builder({}, "\"NOME\"");
    TQuery* mt = q.get();
    Quando(f.get(), [&] {
        // The quoted item is read as plain NOME, placed in the chosen list and taken out of the
        // available one, just as if the user had added it.
        EXPECT_EQ(Itens(f->ListFieldOrderSelect), QStringList{"NOME"});
        EXPECT_FALSE(Itens(f->ListFieldOrder).contains("NOME"));
        QTest::mouseClick(f->PageControl1->tabBar(), Qt::LeftButton, {},
                          f->PageControl1->tabBar()->tabRect(1).center());
        // The box stays ticked until it is clicked again, so both CODIGO here and VALOR further
        // down are added with desc.
        Clica(f->ckDesc);
        ClicaItem(f->ListFieldOrder, "CODIGO", true);  // a double click adds
        EXPECT_EQ(Itens(f->ListFieldOrderSelect), (QStringList{"NOME", "CODIGO desc"}));
        ClicaItem(f->ListFieldOrderSelect, "CODIGO desc");
        Clica(f->B_Remove);
        // Removing an item strips its direction before the field goes back. Left as CODIGO desc,
        // it would no longer be a plain field name in the available list.
        EXPECT_TRUE(Itens(f->ListFieldOrder).contains("CODIGO"));
        EXPECT_FALSE(Itens(f->ListFieldOrder).contains("CODIGO desc"));
        ClicaItem(f->ListFieldOrder, "VALOR");
        Clica(f->B_adiciona);
        Clica(f->B_OK);
    });
    const QString sql = f->Filtro(mt, false);
    EXPECT_EQ(f->OrdemCommaText(), "NOME,\"VALOR desc\"");
    Aplica(*f, sql);
    // The names run Ana, Bruno, Carlos, Mariana, O'Brien. They all differ, so the second key,
    // VALOR desc, has no tie to settle.
    EXPECT_EQ(Codigos(), (QList<int>{1, 2, 5, 4, 3}));
}

TEST_F(Filtro, TabAndShiftTabInTheCriterionMoveTheFocus) {
    auto f = Builder("\"CODIGO\" = 2");
    TQuery* mt = q.get();
    Quando(f.get(), [&] {
        f->MemoWhere->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), f->MemoWhere);
        // With the cursor at the end, a Tab taken as text would be appended to the criterion, and
        // the comparison of the memo below would show it.
        QTest::keyClick(f->MemoWhere, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(f->MemoWhere, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), f->MemoWhere);
        // The key goes to whichever control received the focus, so the test does not depend on
        // which one follows the memo.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), f->MemoWhere);
        QTest::keyClick(f->MemoWhere, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_NE(QApplication::focusWidget(), f->MemoWhere);
        EXPECT_EQ(f->MemoWhere->toPlainText(), "\"CODIGO\" = 2");
        Clica(f->B_OK);
    });
    const QString sql = f->Filtro(mt, false);
    Aplica(*f, sql);
    EXPECT_EQ(Codigos(), QList<int>{2});
}

// Two joined tables with a column of the same name: the server gives the name twice and the
// dataset shows the copy as NOME_1. The name means the first table's column, in the lists, the
// criterion and the sort; the copy is still there for whoever types its name.
TEST_F(Filtro, AColumnNamedTwiceIsListedOnceAndItsNameMeansTheFirst) {
    // The second names are chosen so that using the wrong column changes the result: Bri belongs
    // to person 3, whose own name, O'Brien, does not start with Br.
    Raw("CREATE TABLE orvex.apelido_teste (codigo numeric(6), nome varchar(40))");
    Raw("INSERT INTO orvex.apelido_teste VALUES (1, 'Aninha'), (2, 'Bruninho'), (3, 'Bri')");
    base =
        "SELECT p.codigo, p.nome, a.nome FROM orvex.pessoa_teste p\n"
        "JOIN orvex.apelido_teste a ON a.codigo = p.codigo";
    q->Close();
    q->SetSQLText(base);
    q->Open();
    ASSERT_EQ(q->Fields(2).FieldName(), "NOME_1");
    TQuery* mt = q.get();
    dlg_.QueueInput("Br");
    auto f = Builder({}, "\"NOME desc\"");
    Quando(f.get(), [&] {
        EXPECT_EQ(Itens(f->ListFieldWhere), (QStringList{"CODIGO", "NOME"}));
        QTest::mouseClick(f->PageControl1->tabBar(), Qt::LeftButton, {},
                          f->PageControl1->tabBar()->tabRect(1).center());
        // NOME is already in the chosen list through the sort given to Builder, and its copy is
        // not offered, so CODIGO is left.
        EXPECT_EQ(Itens(f->ListFieldOrder), QStringList{"CODIGO"});
        QTest::mouseClick(f->PageControl1->tabBar(), Qt::LeftButton, {},
                          f->PageControl1->tabBar()->tabRect(0).center());
        ClicaItem(f->ListFieldWhere, "NOME");
        Clica(f->SpeedButton7);  // Iniciado por
        Clica(f->B_OK);
    });
    const QString sql = f->Filtro(mt, false);
    ASSERT_EQ(f->ModalResult(), orvex::ui::mrOk) << ErroMostrado().toStdString();
    Aplica(*f, sql);
    // Only Bruno Lima starts with Br in the first table. If NOME had meant the copy, Bruninho and
    // Bri would both match and give 2 and 3.
    EXPECT_EQ(Codigos(), QList<int>{2});
    // Codigos has run to the end of the rows, and the dataset still shows the last one, which here
    // is the single match.
    EXPECT_EQ(q->FieldByName("NOME_1").AsString(), "Bruninho");

    // The copy by its own name, sorted by the first; the window's field names stay.
    for (const bool oculto : {true, false}) {
        // The hidden and the visible way have to agree, so the same filter is built once by each.
        SCOPED_TRACE(oculto);
        auto g = Builder("NOME_1 like 'B%'", "\"NOME desc\"");
        QString outro;
        if (oculto) {
            outro = g->Filtro(mt, true);
        } else {
            Quando(g.get(), [&] { Clica(g->B_OK); });
            outro = g->Filtro(mt, false);  // read from the filtered query this time
            EXPECT_EQ(Itens(g->ListFieldWhere), (QStringList{"CODIGO", "NOME"}));
        }
        Aplica(*g, outro);
        // The copy starts with B for persons 2 and 3. Sorting by the first table's name in
        // descending order puts O'Brien before Bruno Lima, hence 3, 2.
        EXPECT_EQ(Codigos(), (QList<int>{3, 2}));
        EXPECT_EQ(q->Fields(1).FieldName(), "NOME");
        EXPECT_EQ(q->Fields(2).FieldName(), "NOME_1");
    }
}

TEST_F(Filtro, ClosedQueryGetsItsFieldsFromTheBase) {
    q->Close();
    auto f = Builder("\"CODIGO\" = 2");
    TQuery* mt = q.get();
    const QString sql = f->Filtro(mt, true);
    // A closed query has no open result to take the field list from, so the dialog has to obtain
    // it through the base. The list is filled even though no window was shown.
    EXPECT_EQ(Itens(f->ListFieldWhere).size(), 5);
    Aplica(*f, sql);
    EXPECT_EQ(Codigos(), QList<int>{2});
}

TEST_F(Filtro, QueriesOpenReadOnly) {
    // The function writes and returns 1, so a select that calls it looks like a plain read. Only
    // the server's read-only mode can refuse it.
    Raw("CREATE FUNCTION orvex.grava_teste() RETURNS int LANGUAGE sql AS "
        "'INSERT INTO orvex.alvo_teste VALUES (2) RETURNING 1'");
    TQuery w;
    w.SetDatabaseName("Data_Base");
    w.SetSQLText("SELECT orvex.grava_teste() AS G");
    EXPECT_THROW(AbreSomenteLeitura(w), orvex::db::EDatabaseError);
    EXPECT_FALSE(db_->InTransaction());

    // Inside the caller's transaction: refused there too, and the transaction goes on as it was.
    db_->StartTransaction();
    db_->Execute("INSERT INTO orvex.alvo_teste VALUES (3)");
    // PostgreSQL rejects further statements in a transaction after an error, so the refusal has to
    // be undone without touching the caller's work. The read, the insert and the commit that
    // follow would otherwise fail.
    EXPECT_THROW(AbreSomenteLeitura(w), orvex::db::EDatabaseError);
    TQuery r;
    r.SetDatabaseName("Data_Base");
    r.SetSQLText("SELECT x FROM orvex.alvo_teste ORDER BY x");
    AbreSomenteLeitura(r);
    // The rows are 1 from the fixture and 3 from this transaction; the 2 that the function tried
    // to insert is not there.
    EXPECT_EQ(r.RecordCount(), 2);
    db_->Execute("INSERT INTO orvex.alvo_teste VALUES (4)");  // still read-write
    db_->Commit();
    EXPECT_EQ(RawValue("SELECT string_agg(x::text, ',' ORDER BY x) FROM orvex.alvo_teste"),
              "1,3,4");

    // A filtered query that would write cannot.
    base = "SELECT orvex.grava_teste() AS G";
    q->Close();
    auto f = Builder("\"G\" = 1");
    TQuery* mt = q.get();
    // This succeeds because the test open fetches no row, so the function is not called. The
    // refusal comes when Aplica reads the rows.
    const QString sql = f->Filtro(mt, true);
    EXPECT_THROW(Aplica(*f, sql), orvex::db::EDatabaseError);
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.alvo_teste"), "3");
}

// Criteria users of the suite type every day, read and run on the server as Oracle would.
TEST_F(Filtro, EverydayOracleCriteriaRunAsOracleWouldRunThem) {
    // Several cases turn on Oracle's own rules: SUBSTR from 0 starts at the first character and
    // from -4 counts from the end, and '' equals nothing because it is null. ROUND(valor, -2)
    // rounds to hundreds, so 80.50 and 99.99 both give 100 while 150.00 gives 200. INSTR(nome,
    // 'a', 3) searches from the third character but counts from the first, which matches the last
    // letter of Ana.
    const struct {
        const char* criterio;
        QList<int> codigos;
    } casos[] = {
        {"CASE WHEN valor > 100 THEN 'A' ELSE 'B' END = 'A'", {1, 3, 5}},
        {"CASE codigo WHEN 1 THEN 'um' WHEN 2 THEN 'dois' END IS NOT NULL", {1, 2}},
        {"DECODE(ativo, true, 'S', 'N') = 'N'", {3, 5}},
        {"DECODE(codigo, 1, 'um', 4, 'quatro') IS NOT NULL", {1, 4}},
        {"INSTR(nome, 'o') > 0", {1, 2, 5}},
        {"INSTR(nome, 'a', 3) = 3", {1}},
        {"SUBSTR(nome, 1, 3) = 'Ana'", {1}},
        {"SUBSTR(nome, -4) = 'Lima'", {2}},
        {"SUBSTR(nome, 0, 2) = 'Ma'", {4}},
        {"SUBSTR(codigo, 1, 1) = '3'", {3}},
        {"TO_CHAR(data, 'MM/YYYY') = '05/2024'", {1, 2}},
        {"TO_CHAR(data) = '01/05/2024'", {1}},
        {"TO_CHAR(codigo) = '3'", {3}},
        {"data >= TO_DATE('01/06/2024')", {3, 5}},
        {"data = TO_DATE('2024-05-10', 'YYYY-MM-DD')", {2}},
        {"data < TO_DATE('10/05/2024 12:00', 'DD/MM/YYYY HH24:MI')", {1, 2, 4}},
        {"data > '15/05/2024'", {3, 5}},
        {"data BETWEEN '01/05/2024' AND '31/05/2024'", {1, 2}},
        {"data > '15052024'", {3, 5}},
        {"data BETWEEN '1/5/24' AND '310524'", {1, 2}},
        {"data = ''", {}},
        {"TRUNC(data, 'MM') = TO_DATE('01/05/2024')", {1, 2}},
        {"TRUNC(SYSDATE) >= data", {1, 2, 3, 4, 5}},
        {"SYSDATE - data > 30", {1, 2, 3, 4, 5}},
        {"data + 10 > TO_DATE('30/06/2024')", {5}},
        {"ADD_MONTHS(data, 1) = TO_DATE('01/07/2024')", {3}},
        {"LAST_DAY(data) = TO_DATE('31/05/2024')", {1, 2}},
        {"TRUNC(valor) = 99", {4}},
        {"ROUND(valor, -2) = 100", {2, 4}},
        {"MOD(codigo, 2) = 0", {2, 4}},
        {"NVL(valor, 0) > 1000", {5}},
        {"NVL2(data, 1, 0) = 1", {1, 2, 3, 4, 5}},
        {"TO_NUMBER('1' || codigo) = 13", {3}},
        {"UPPER(SUBSTR(nome, 1, 1)) || LOWER(SUBSTR(nome, 2)) = 'Mariana'", {4}},
        {"LENGTH(LPAD(nome, 20, '*')) = 20 AND INITCAP(nome) LIKE 'O%'", {3}},
        // A pad length that is not written out is capped, not refused.
        {"LENGTH(RPAD(nome, codigo * 100000000, 'x')) = 4000", {1, 2, 3, 4, 5}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.criterio);
        auto f = Builder(QString::fromUtf8(c.criterio));
        TQuery* mt = q.get();
        const QString sql = f->Filtro(mt, true);
        ASSERT_EQ(ErroMostrado(), QString());
        Aplica(*f, sql);
        EXPECT_EQ(Codigos(), c.codigos);
        dlg_.messages.clear();
    }
}

// The calling window's own condition is the program's SQL: added as it stands, subqueries and
// all; only the user's criterion goes through the reader.
TEST_F(Filtro, TheWindowsOwnConditionIsAddedAsItStands) {
    auto f = Builder("nome LIKE '%a%'", {},
                     "codigo IN (SELECT x + 1 FROM orvex.alvo_teste) OR valor > 1000");
    TQuery* mt = q.get();
    // The condition is put in parentheses because AND binds tighter than OR; without them its
    // second half would escape the user's criterion. The subquery yields 1 + 1 = 2, the value test
    // adds person 5, and both names contain an a.
    const QString sql = f->Filtro(mt, true);
    ASSERT_EQ(ErroMostrado(), QString());
    EXPECT_TRUE(
        sql.contains("AND (codigo IN (SELECT x + 1 FROM orvex.alvo_teste) OR valor > 1000)"))
        << sql.toStdString();
    Aplica(*f, sql);
    EXPECT_EQ(Codigos(), (QList<int>{2, 5}));
    // The user's criterion still cannot hold one.
    auto g = Builder("codigo IN (SELECT x FROM orvex.alvo_teste)", {}, "valor > 0");
    EXPECT_THROW(g->Filtro(mt, true), orvex::EAbort);
    EXPECT_TRUE(ErroMostrado().contains("subconsultas"));
}

// A query that runs too long is stopped by the server and the user reads why; the time-out is
// a setting, short here so the test stays quick.
TEST_F(Filtro, ASlowFilterIsStoppedByTheStatementTimeOut) {
    // The setting is read again at each call, so changing the environment in the middle of the
    // test takes effect at once.
    qputenv("ORVEX_STATEMENT_TIMEOUT_MS", "200");
    // The destructor clears the variable even when an ASSERT leaves the test early, so the short
    // limit does not reach the tests that follow.
    struct Volta {
        ~Volta() { qunsetenv("ORVEX_STATEMENT_TIMEOUT_MS"); }
    } volta;
    EXPECT_EQ(orvex::db::StatementTimeoutMs(), 200);
    // The sleep goes in through the window's own condition, since the reader refuses pg_sleep in a
    // user's criterion. One second for a single row is already well past the 200 ms limit.
    auto f = Builder("codigo > 0", {}, "pg_sleep(1) IS NOT NULL");
    TQuery* mt = q.get();
    const QString sql = f->Filtro(mt, true);  // the test open reads no row
    ASSERT_EQ(ErroMostrado(), QString());
    try {
        Aplica(*f, sql);
        ADD_FAILURE() << "not stopped";
    } catch (const orvex::db::EDBEngineError& e) {
        // 57014 is PostgreSQL's code for a cancelled query, which tells a time-out from an
        // ordinary error in the statement.
        EXPECT_EQ(e.SqlState(), "57014");
        EXPECT_EQ(e.Message(),
                  "A consulta passou do tempo máximo de 200 ms e foi cancelada pelo servidor. "
                  "Restrinja o critério e tente novamente.");
    }
    EXPECT_FALSE(db_->InTransaction());
    // The limit was the query's alone: the session goes on without it.
    EXPECT_EQ(RawValue("SELECT 1 FROM pg_sleep(0.3)"), "1");
    db_->Execute("SELECT pg_sleep(0.3)");

    // Inside the caller's transaction too, which goes on usable.
    db_->StartTransaction();
    db_->Execute("INSERT INTO orvex.alvo_teste VALUES (7)");
    // The cancelled query has to be undone on its own: the insert before it must survive and the
    // commit after it must work, which the count of row 7 confirms.
    EXPECT_THROW(Aplica(*f, sql), orvex::db::EDBEngineError);
    db_->Execute("SELECT pg_sleep(0.3)");
    db_->Commit();
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.alvo_teste WHERE x = 7"), "1");

    qunsetenv("ORVEX_STATEMENT_TIMEOUT_MS");
    // An unset variable falls back to 30000 ms, and so does a text that is not a number, as the
    // last check shows.
    EXPECT_EQ(orvex::db::StatementTimeoutMs(), 30000);
    qputenv("ORVEX_STATEMENT_TIMEOUT_MS", "nada");
    EXPECT_EQ(orvex::db::StatementTimeoutMs(), 30000);
}

}  // namespace
