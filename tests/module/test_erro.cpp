// The error dialog as the module's exception handler, and the accounting inconsistencies, on
// the real server: what the user reads, what the copy menu puts on the clipboard, the list of
// inconsistencies and its report.

#include <QApplication>
#include <QTest>
#include <memory>
#include <stdexcept>

#include "module/U_Erro.h"
#include "module/U_ProcessarContabilizacaoInconsistencia.h"
#include "module_fixture.h"
#include "platform/db/db.h"
#include "platform/report/report.h"
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/service_recorders.h"
#include "platform/ui/services.h"

namespace orvex::module::test {
namespace {

using orvex::ui::TForm;

// Prints nothing: keeps the texts of every page of each report sent to the printer.
class TImpressoraDeTeste : public orvex::report::IReportOutputService {
public:
    // A preview is only counted and never prepared, so any texts in impressos come from a real
    // print and not from opening the report on screen.
    void Preview(orvex::report::TQuickRep&) override { ++previews; }
    void Print(orvex::report::TQuickRep& r) override {
        // The report has no pages to count until it is prepared, so Prepare comes before
        // PageCount.
        r.Prepare();
        QStringList textos;
        // Pages are numbered from 1. The texts of all of them go into one flat list, so impressos
        // gains exactly one entry per printed report, however many pages it has.
        for (int p = 1; p <= r.PageCount(); ++p) textos += r.PreparedPage(p).Texts();
        impressos << textos;
    }
    QList<QStringList> impressos;
    int previews = 0;
};

// Runs a statement that fails on the server, inside an event handler of the module.
void FalhaNoServidor(const QString& sql) {
    // The failure of ExecSQL leaves the lambda as an exception and RunGuarded passes it to the
    // module's handler. Control comes back here only after the dialog has been answered, so a test
    // can check the results on the line after the call.
    orvex::ui::RunGuarded(nullptr, [&] {
        orvex::db::TQuery q;
        q.SetDatabaseName("Data_Base");
        q.SetSQLText(sql);
        q.ExecSQL();
    });
}

// The later date, 10 May, is given first and 9 May second, so a list that merely kept the order of
// arrival would show BORDERO 7 on top and fail the ordering check. The pieces are joined by the
// compiler into a single CALL with one JSON array.
const char* kInconsistencias =
    "CALL pkg_inconsistencia_contabil.erro_contabilizacao('["
    "{\"codigo_empresa\": 1, \"data\": \"2024-05-10\", \"chave\": \"BORDERO 7\", "
    "\"especie\": \"BOR\", \"documento\": \"7\", \"descricao_erro\": \"Conta contábil do "
    "histórico 12 não informada para a empresa 1. Verifique o cadastro do histórico bancário "
    "antes de liberar o crédito do borderô.\"}, "
    "{\"codigo_empresa\": 1, \"data\": \"2024-05-09\", \"chave\": \"TITULO 55\", "
    "\"especie\": \"TIT\", \"documento\": \"55/1\", \"descricao_erro\": \"Conta do cliente "
    "inexistente.\"}]'::jsonb)";

// Adds to the started module the host's connection and a clipboard that can be read back.
class ErroTest : public ModuloTest {
protected:
    void SetUp() override {
        ModuloTest::SetUp();
        // A skip in the base SetUp returns from that function only, so it has to be tested again
        // here before conn_ is used.
        if (IsSkipped()) return;
        DBSync(nullptr, conn_, nullptr);
    }
    // Declared before the scope that refers to it: members are destroyed in reverse order, so the
    // recorder outlives its registration as the clipboard service.
    orvex::ui::TClipboardRecorder clipboard_;
    orvex::ui::TScopedClipboardService clipScope_{clipboard_};
};

TEST_F(ErroTest, TheUserReadsThePackagesTextAndCopiesBothTexts) {
    QStringList memos;
    // Plays the user: it runs with each form shown modally, and must close the form itself. An
    // ASSERT inside it leaves only the lambda, so the number of memos is asserted again after the
    // failing statement.
    orvex::ui::TScopedModalHandler modal([&](TForm& f) {
        auto* erro = dynamic_cast<TF_Erro*>(&f);
        ASSERT_NE(erro, nullptr);
        EXPECT_TRUE(erro->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(erro->size(), QSize(479, 208));
        memos << erro->Memo1->toPlainText();
        erro->Copiarinformaestcnicas1->trigger();
        // Enter in the memo is "Fechar".
        erro->Memo1->setFocus();
        QTest::keyClick(erro->Memo1, Qt::Key_Return);
    });
    // Relies on bank 237 being in the test database already, which makes this insert break the
    // primary key. The user reads the package's sentence, while the server's wording is kept apart
    // as the technical text.
    FalhaNoServidor("INSERT INTO orvex_fin.banco (codigo_banco, nome) VALUES (237, 'Outro')");
    ASSERT_EQ(memos.size(), 1);
    EXPECT_EQ(memos[0], "Já existe um banco com este código.");
    const QString tecnica = "duplicate key value violates unique constraint \"banco_pkey\"";
    EXPECT_EQ(F_Erro->sMensagemTecnica, tecnica);
    // Confirms that the Enter key sent to the memo closed the dialog with the OK result, since the
    // handler does nothing else to close it.
    EXPECT_EQ(F_Erro->ModalResult(), orvex::ui::mrOk);
    EXPECT_EQ(clipboard_.text, "****** Mensagem Exibida ******\r\n" + memos[0] +
                                   "\r\n\r\n****** Mensagem Técnica ******\r\n" + tecnica + "\r\n");

    // A second error: the copy holds the second one only. The suite's own texts pass as they
    // are, their line breaks kept inside.
    FalhaNoServidor(
        "DO $$BEGIN RAISE EXCEPTION USING MESSAGE = E'Título 55 já baixado.\\nVerifique.'; "
        "END$$");
    ASSERT_EQ(memos.size(), 2);
    EXPECT_EQ(memos[1], "Título 55 já baixado.\nVerifique.");
    // The two halves treat a line break differently: the displayed text has its "\n" turned into
    // "\r\n", while the technical text keeps the bare "\n" that the server sent.
    EXPECT_EQ(clipboard_.text,
              "****** Mensagem Exibida ******\r\nTítulo 55 já baixado.\r\nVerifique.\r\n\r\n"
              "****** Mensagem Técnica ******\r\nTítulo 55 já baixado.\nVerifique.\r\n");
    // One write for each use of the menu: showing the dialog does not touch the clipboard by
    // itself.
    EXPECT_EQ(clipboard_.writes, 2);
}

TEST_F(ErroTest, WithoutTheErrorPackageTheDialogShowsTheOriginalMessage) {
    // Takes away the package that supplies the user's text, so the handler has to manage without
    // it. The database belongs to this test, so the drop affects no other.
    Raw("DROP SCHEMA pkg_erro CASCADE");
    QString memo;
    orvex::ui::TScopedModalHandler modal([&](TForm& f) {
        memo = static_cast<TF_Erro&>(f).Memo1->toPlainText();
        static_cast<TF_Erro&>(f).SpeedButton1->click();
    });
    // An exception that does not come from the database is shown unchanged, and the same words
    // serve as the technical text.
    orvex::ui::RunGuarded(nullptr, [] { throw std::runtime_error("Falha ao gravar o borderô."); });
    EXPECT_EQ(memo, "Falha ao gravar o borderô.");
    EXPECT_EQ(F_Erro->sMensagemTecnica, "Falha ao gravar o borderô.");

    // The server's own words never reach the user, even without the package.
    FalhaNoServidor("SELECT 1/0");
    // For a database error the fallback is a fixed sentence: "division by zero" is found only in
    // sMensagemTecnica, from where the menu can copy it.
    EXPECT_EQ(memo,
              "O banco de dados não concluiu a operação. Use \"Copiar informações técnicas\" "
              "para ver o motivo.");
    EXPECT_EQ(F_Erro->sMensagemTecnica, "division by zero");
}

TEST_F(ErroTest, ALostConnectionSaysSoInPortugueseAndKeepsTheServersText) {
    QString memo;
    orvex::ui::TScopedModalHandler modal([&](TForm& f) {
        memo = static_cast<TF_Erro&>(f).Memo1->toPlainText();
        static_cast<TF_Erro&>(f).Copiarinformaestcnicas1->trigger();
        static_cast<TF_Erro&>(f).SpeedButton1->click();
    });
    // The server ends the session in the middle of the user's work.
    FalhaNoServidor("SELECT pg_terminate_backend(pg_backend_pid())");
    const QString perdida =
        "A conexão com o banco de dados foi perdida. Nada foi gravado: a operação em andamento "
        "foi desfeita pelo servidor. Feche a tela, entre novamente no sistema e repita a "
        "operação.";
    EXPECT_EQ(memo, perdida);
    // The server's or driver's wording is not fixed here: it must only exist, differ from the
    // Portuguese sentence and be part of what was copied.
    EXPECT_FALSE(F_Erro->sMensagemTecnica.isEmpty());
    EXPECT_NE(F_Erro->sMensagemTecnica, perdida);
    EXPECT_TRUE(clipboard_.text.contains(F_Erro->sMensagemTecnica));

    // The next statement finds no connection at all: the same text.
    memo.clear();
    // memo was emptied first, so this passes only if a second dialog really appeared, and not on
    // the text left by the first.
    FalhaNoServidor("SELECT 1");
    EXPECT_EQ(memo, perdida);
}

TEST_F(ErroTest, AnAccountingErrorListsItsInconsistenciesPrintsThemAndClearsThem) {
    TImpressoraDeTeste impressora;
    orvex::report::TScopedReportOutputService saida(impressora);
    // A marker value: if the error dialog handled this failure it would overwrite it, so finding
    // "anterior" at the end shows that the accounting path went round it.
    F_Erro->sMensagemTecnica = "anterior";
    const QString hoje = QDate::currentDate().toString("dd/MM/yyyy");
    QStringList vistas;
    QString rodape, periodo, empresa;
    int linhas = 0;
    orvex::ui::TScopedModalHandler modal([&](TForm& f) {
        vistas << f.objectName();
        auto* w = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia*>(&f);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->Caption(), "Inconsistências Contábeis");
        auto* v = w->cxGrid1DBTableView1;
        linhas = v->RowCount();
        // The footer under the first column counts the rows, so two inconsistencies give
        // "Total:2".
        rodape = v->FooterText(v->Columns(0));
        QStringList titulos;
        for (auto* c : v->ColumnList()) titulos << c->Caption();
        EXPECT_EQ(titulos,
                  (QStringList{"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"}));
        // Ordered by date.
        EXPECT_EQ(v->DisplayText(0, v->Columns(2)), "TITULO 55");
        // Copied to locals while the window is known to be open, as the checks on them run after
        // it has closed.
        periodo = w->sPeriodoContabil;
        empresa = w->sEmpresaContabil;
        // Printing comes before Escape because the report needs the recorded rows, and the table
        // is empty by the time the failing call returns.
        w->B_Imprime->click();
        QTest::keyClick(w, Qt::Key_Escape);
    });
    FalhaNoServidor(kInconsistencias);
    // Exactly one window: the inconsistency list takes the place of the error dialog and is not
    // shown in addition to it.
    EXPECT_EQ(vistas, QStringList{"F_ProcessarContabilizacaoInconsistencia"});
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(rodape, "Total:2");
    EXPECT_EQ(periodo, hoje + " a " + hoje);
    EXPECT_EQ(empresa, "<Todas>");  // the host's session has no current company here
    ASSERT_EQ(impressora.impressos.size(), 1);
    const QStringList& textos = impressora.impressos[0];
    for (const char* t : {"Relação Inconsistências Contabilização", "Empresa:", "<Todas>",
                          "Período:", "Descrição", "BORDERO 7", "55/1",
                          "Conta do cliente "
                          "inexistente.",
                          "ORVEX"})
        EXPECT_TRUE(textos.contains(QString::fromUtf8(t))) << t;
    // contains() on a string list needs a whole text to be equal, which suits short captions and
    // values. The long description is looked for with filter(), which accepts a part of a text,
    // and the size of 1 shows it was printed once.
    EXPECT_TRUE(textos.contains(hoje + " a " + hoje));
    EXPECT_TRUE(textos.filter("Conta contábil do histórico 12").size() == 1);
    // The accounting path leaves the error dialog alone and the table empty.
    EXPECT_EQ(F_Erro->sMensagemTecnica, "anterior");
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.inconsistencia_contabilizacao_dados"), "0");
}

TEST_F(ErroTest, AnAccountingErrorWithNothingRecordedShowsNoWindowAndStillClears) {
    // Writes the state row beforehand, so the count of 0 further down proves that it was removed
    // and not that it never existed.
    Raw("CALL pkg_orvex.grava_estado('INCONSISTENCIA_CONTABIL', '[]')");
    QStringList vistas;
    orvex::ui::TScopedModalHandler modal([&](TForm& f) { vistas << f.objectName(); });
    FalhaNoServidor("CALL pkg_inconsistencia_contabil.erro_contabilizacao('[]')");
    EXPECT_TRUE(vistas.isEmpty());
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex.sessao_estado WHERE nome = "
                       "'INCONSISTENCIA_CONTABIL'"),
              "0");
    // The dialog recorder is checked as well as the modal handler, since a plain message would not
    // appear in vistas.
    EXPECT_TRUE(dlg_.messages.empty());

    // The marker in lower case is an ordinary error.
    orvex::ui::TScopedModalHandler modal2([&](TForm& f) {
        vistas << f.objectName();
        f.close();
    });
    orvex::ui::RunGuarded(nullptr, [] { throw std::runtime_error("erro ctb_online qualquer"); });
    // vistas was empty until now, so the single name shows that one dialog opened and that only
    // the newer handler answered it.
    EXPECT_EQ(vistas, QStringList{"F_Erro"});
    EXPECT_EQ(F_Erro->sMensagemTecnica, "erro ctb_online qualquer");
}

TEST_F(ErroTest, WhenTheAccountingPackageFailsTheUserReadsTheErrorItself) {
    // The call that raises the error still works without this procedure; what fails is the
    // recording of the inconsistencies. The handler must then fall back to the error dialog
    // instead of losing the message or opening an empty list.
    Raw("DROP PROCEDURE pkg_inconsistencia_contabil.grava_inconsistencia(text)");
    QString memo;
    orvex::ui::TScopedModalHandler modal([&](TForm& f) {
        memo = static_cast<TF_Erro&>(f).Memo1->toPlainText();
        f.close();
    });
    FalhaNoServidor(kInconsistencias);
    EXPECT_EQ(memo, "CTB_ONLINE - Existem inconsistências na contabilização on-line.");
    EXPECT_EQ(F_Erro->sMensagemTecnica, memo);
}

TEST_F(ErroTest, TheInconsistencyTableIsPrivateToEachSession) {
    // Another session records its own inconsistencies and keeps them.
    PGconn* outra = tdb_->connect();
    // Both statements go in one PQexec, which returns the result of the last one, so the status
    // checked is that of the CALL. The role set here stays in force for the later SELECT on this
    // connection.
    PGresult* r = PQexec(outra,
                         "SET ROLE orvex_user; CALL pkg_inconsistencia_contabil."
                         "grava_inconsistencia('[{\"chave\": \"DA OUTRA\"}]')");
    ASSERT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
    PQclear(r);
    orvex::ui::TScopedModalHandler modal([&](TForm& f) {
        auto* w = dynamic_cast<TF_ProcessarContabilizacaoInconsistencia*>(&f);
        ASSERT_NE(w, nullptr);
        // Two rows and not three: the module's session sees what it recorded itself, and the other
        // session's row cannot be located.
        EXPECT_EQ(w->Q_Inconsistencia->RecordCount(), 2);
        EXPECT_FALSE(w->Q_Inconsistencia->Locate("CHAVE", "DA OUTRA"));
        f.close();
    });
    FalhaNoServidor(kInconsistencias);
    // Read after the module has cleared its own rows, so the surviving row shows that the clearing
    // does not reach another session either.
    r = PQexec(outra, "SELECT chave FROM orvex_fis.inconsistencia_contabilizacao");
    ASSERT_EQ(PQntuples(r), 1);
    EXPECT_STREQ(PQgetvalue(r, 0, 0), "DA OUTRA");
    PQclear(r);
    PQfinish(outra);
}

TEST_F(ErroTest, WithNobodyToAnswerTheDialogDoesNotWait) {
    // Offscreen without a handler (a run without a screen): the message goes to stderr.
    orvex::ui::RunGuarded(nullptr, [] { throw std::runtime_error("sem tela"); });
    // The dialog object is filled in as usual but never made visible, and RunGuarded returns
    // instead of waiting for an answer.
    EXPECT_EQ(F_Erro->sMensagemTecnica, "sem tela");
    EXPECT_EQ(F_Erro->Memo1->toPlainText(), "sem tela");
    EXPECT_FALSE(F_Erro->isVisible());
}

}  // namespace
}  // namespace orvex::module::test
