// The Bradesco cheque-custody return file read into the host's return window, with files worked
// out by hand from the layout and the demo batch: the rows it appends, every refusal with its
// message, and what a failed import leaves (only its own rows go).

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "framework/tinta.h"
#include "host/U_CustodiaCheque.h"
#include "module/U_Erro.h"
#include "module/module_fixture.h"
#include "platform/core/abort.h"
#include "platform/db/db.h"
#include "receivables/U_RetornoCustodiaBradesco.h"

namespace orvex::receivables::test {
namespace {

using orvex::db::TDataSetState;
using orvex::host::TF_RetornoCustodiaCheque;
using orvex::ui::TMsgDlgType;

// A line with texts at positions counted from 1, blanks elsewhere, `tamanho` long.
QByteArray Registro(std::initializer_list<std::pair<int, QByteArray>> campos, int tamanho = 250) {
    QByteArray l(tamanho, ' ');
    for (const auto& [pos, texto] : campos) l.replace(pos - 1, texto.size(), texto);
    return l;
}

// The header: "COMPE" at 78, the agency at 48, the account at 56.
QByteArray Cabecalho(const QByteArray& agencia = "1234", const QByteArray& conta = "0000012345",
                     const QByteArray& compe = "COMPE") {
    return Registro({{1, "0"}, {48, agencia}, {56, conta}, {78, compe}});
}

// A cheque line that names its custody item (positions 132-144).
QByteArray PorItem(const QByteArray& item13) {
    return Registro({{1, "2371234000012345678901"}, {132, item13}});
}

// A cheque line without an item number: the magnetic-ink text of the demo's second cheque
// (stored as 237 4567 1 237 002233 5 9 0007654321 2), its pieces where the reader takes them.
QByteArray PorCmc7(const QByteArray& conta = "0007654321") {
    QByteArray cmc7(53, '0');
    cmc7.replace(0, 3, "237");      // clearing office
    cmc7.replace(3, 3, "237");      // bank
    cmc7.replace(6, 4, "4567");     // agency
    cmc7.replace(10, 1, "1");       // C2
    cmc7.replace(13, 10, conta);    // account
    cmc7.replace(23, 1, "9");       // C1
    cmc7.replace(24, 6, "002233");  // cheque number
    cmc7.replace(30, 1, "2");       // C3
    cmc7.replace(50, 1, "5");       // cheque type
    return Registro({{1, cmc7}, {132, "0000000000000"}});
}

const QByteArray kTrailer = QByteArray(250, '9');

// The host's return window as a clerk of company 1 with every right uses it (a login made as
// the README says); what the tests start from is the owner's.
class Retorno : public orvex::module::test::ModuloTest {
protected:
    PGconn* Conecta() override {
        escriturario_ = Login("escriturario", {1}, "0, 0, 0");
        return escriturario_->connect();
    }
    // Another session of the same clerk, started as the host starts one.
    PGconn* OutraSessao() {
        PGconn* c = escriturario_->connect();
        for (const char* sql : {"SET ROLE orvex_user", "CALL orvex.set_nls_parameters()",
                                "CALL pkg_orvex.set_empresa(1)",
                                "CALL pkg_orvex.set_programa('TF_RETORNOCUSTODIACHEQUE')"})
            PQclear(PQexec(c, sql));
        return c;
    }
    void SetUp() override {
        ModuloTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        IniciaSessao(1, "TF_RETORNOCUSTODIACHEQUE");
        orvex::module::DBSync(nullptr, conn_, nullptr);
        ASSERT_TRUE(dir_.isValid());
        banco_ = std::make_unique<orvex::db::TDatabase>();
        banco_->SetDatabaseName("Host_Base");
        banco_->SetHandle(conn_);
        form_ = std::make_unique<TF_RetornoCustodiaCheque>();
        form_->AfterConstruction();
        form_->AbreRetorno(banco_.get(), 1);
        form_->Importador = [](TF_RetornoCustodiaCheque* f) { LeRetornoCustodiaBradesco(*f); };
    }
    void TearDown() override {
        if (banco_ && banco_->InTransaction()) banco_->Rollback();
        form_.reset();
        banco_.reset();
        ModuloTest::TearDown();
    }

    QString Arquivo(const QList<QByteArray>& linhas, const QString& nome = "RET0513.RET") {
        const QString caminho = dir_.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QByteArray& l : linhas) f.write(l + "\r\n");
        return caminho;
    }

    // The user names the file and presses "&Importa"; true when it went through.
    bool Importa(const QString& caminho) {
        auto* h = form_->Q_CustodiaChequeRetorno;
        if (h->State() == TDataSetState::dsBrowse) h->Edit();
        h->FieldByName("NOME_ARQUIVO").SetAsString(caminho);
        try {
            form_->Importa();
            return true;
        } catch (const orvex::EAbort&) {
            return false;
        }
    }

    QStringList ItensNoCache() {
        QStringList out;
        auto* q = form_->Q_CustodiaChequeRetornoItem;
        for (int r = 1; r <= q->RecordCount(); ++r)
            out << orvex::db::VarToStr(
                q->FieldValueAt(r, q->FieldByName("ID_CUSTODIA_CHEQUE_ITEM").Index()));
        return out;
    }

    // The clerk shows the window, types the file's name and presses "&Importa".
    void ImportaPeloTeclado(const QString& ACaminho) {
        form_->show();
        form_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        form_->edtArquivo->setFocus();
        form_->edtArquivo->selectAll();
        QTest::keyClicks(form_->edtArquivo, ACaminho);
        QTest::mouseClick(form_->B_Importa, Qt::LeftButton);
    }

    // Where the keyboard's keys go: the focused control, else the window.
    QWidget* Foco() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w : form_.get();
    }

    QTemporaryDir dir_;
    std::unique_ptr<orvex::db::TDatabase> banco_;
    std::unique_ptr<TF_RetornoCustodiaCheque> form_;
    std::unique_ptr<orvex::test::ScopedTestLogin> escriturario_;
};

TEST_F(Retorno, AppendsOneRowPerChequeByItemNumberOrMagneticTextAndTheSaveCommitsThem) {
    const QString arq =
        Arquivo({Cabecalho(), PorItem("0000000000001"), PorCmc7(), QByteArray(), kTrailer});
    ASSERT_TRUE(Importa(arq));
    EXPECT_TRUE(dlg_.messages.empty());
    EXPECT_EQ(ItensNoCache(), (QStringList{"1", "2"}));
    auto* itens = form_->Q_CustodiaChequeRetornoItem;
    EXPECT_TRUE(itens->UpdatesPending());  // applied, not yet marked done
    ASSERT_TRUE(itens->Locate("ID_CUSTODIA_CHEQUE_ITEM", "2"));
    EXPECT_EQ(itens->FieldByName("ID_CUSTODIA_CHEQUE_RETORNO").AsInteger(), 1);
    EXPECT_EQ(itens->FieldByName("ID_CUSTODIA_RETORNO_ITEM").AsInteger(), 2);  // the sequence
    // Applied inside the host's session, invisible to others until the save.
    EXPECT_EQ(RawValue("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item"), "2");
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item"), "0");

    EXPECT_FALSE(form_->Gravado());
    form_->Salva();
    EXPECT_TRUE(form_->Gravado());
    EXPECT_FALSE(itens->UpdatesPending());
    EXPECT_FALSE(banco_->InTransaction());
    EXPECT_EQ(
        Comitado("SELECT string_agg(id_custodia_cheque_item::text, ',' ORDER BY 1) FROM "
                 "orvex_fin.custodia_cheque_retorno_item WHERE id_custodia_cheque_retorno = 1"),
        "1,2");
    EXPECT_EQ(Comitado("SELECT nome_arquivo FROM orvex_fin.custodia_cheque_retorno"),
              arq.toStdString());

    // The same file again: its items were returned before.
    EXPECT_FALSE(Importa(arq));
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text,
              "Não foi possível importar os dados do arquivo selecionado! Existem registros que já "
              "foram importados anteriormente. Linha: 2");
    EXPECT_EQ(dlg_.messages[0].type, TMsgDlgType::mtError);
    EXPECT_FALSE(form_->Gravado());
    EXPECT_EQ(ItensNoCache(), (QStringList{"1", "2"}));
}

TEST_F(Retorno, AFileOfAnotherLayoutAgencyOrAccountIsRefusedBeforeAnyRow) {
    const QString layout =
        "O Arquivo que está sendo importado não satisfaz o layout de retorno. Por favor verifique!";
    const QString agencia =
        "O Arquivo que está sendo importado pertence a outra Agência. Por favor verifique!";
    const QString conta =
        "O Arquivo que está sendo importado não pertence a Conta Corrente "
        "informada. Por favor verifique a Conta!";
    const struct {
        QByteArray cabecalho;
        QString mensagem;
    } casos[] = {
        {Cabecalho("1234", "0000012345", "CNAB4"), layout},
        {Registro({{1, "0"}, {48, "1234"}, {56, "0000012345"}}, 80), layout},  // short header
        {QByteArray(), layout},                                                // empty first line
        {Cabecalho("4321"), agencia},
        {Cabecalho("12 4"), agencia},
        {Cabecalho("1234", "0000054321"), conta},
        {Cabecalho("1234", "12345"), conta},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cabecalho.toStdString());
        dlg_.messages.clear();
        form_->Q_CustodiaChequeRetorno->Cancel();
        EXPECT_FALSE(Importa(Arquivo({c.cabecalho, PorItem("0000000000001")})));
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text, c.mensagem);
        EXPECT_EQ(dlg_.messages[0].type, TMsgDlgType::mtWarning);
        EXPECT_EQ(form_->Q_CustodiaChequeRetorno->State(), TDataSetState::dsEdit);
        EXPECT_TRUE(ItensNoCache().isEmpty());
    }
    // An empty file is no return file either.
    dlg_.messages.clear();
    EXPECT_FALSE(Importa(Arquivo({})));
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, layout);
}

TEST_F(Retorno, TheAgencyAndAccountAreComparedWithTheirZeros) {
    Dono("UPDATE orvex_fin.custodia_cheque_retorno SET codigo_agencia = 12, numero_conta = 7");
    form_->AbreRetorno(banco_.get(), 1);
    EXPECT_TRUE(Importa(Arquivo({Cabecalho("0012", "0000000007"), kTrailer})));
    EXPECT_TRUE(dlg_.messages.empty());
    EXPECT_TRUE(ItensNoCache().isEmpty());  // header and trailer only: nothing to append
}

TEST_F(Retorno, AFailedImportTakesAwayOnlyItsOwnRows) {
    // A first import, not saved yet, and what the user typed in the header.
    ASSERT_TRUE(Importa(Arquivo({Cabecalho(), PorItem("0000000000001")}, "A.RET")));
    const QString segundo = Arquivo(
        {Cabecalho(), PorCmc7(), PorItem("0000000000999"), PorItem("0000000000003")}, "B.RET");
    EXPECT_FALSE(Importa(segundo));
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text,
              "Não foi possível importar os dados do arquivo selecionado! Item da custódia não "
              "encontrado: 999. Linha: 3");
    EXPECT_EQ(ItensNoCache(), QStringList{"1"});
    EXPECT_TRUE(form_->Q_CustodiaChequeRetornoItem->UpdatesPending());
    EXPECT_EQ(form_->Q_CustodiaChequeRetorno->State(), TDataSetState::dsEdit);
    EXPECT_EQ(form_->Q_CustodiaChequeRetorno->FieldByName("NOME_ARQUIVO").AsString(), segundo);
    // The first import still saves.
    form_->Salva();
    EXPECT_EQ(Comitado("SELECT string_agg(id_custodia_cheque_item::text, ',') FROM "
                       "orvex_fin.custodia_cheque_retorno_item"),
              "1");
}

TEST_F(Retorno, ChequeLinesThatNameNothingGetTheirLineInTheMessage) {
    const struct {
        QByteArray linha;
        QString detalhe;
    } casos[] = {
        {PorCmc7("0001111111"),
         "Cheque não encontrado: 23723745671000001111111900223320000000000000000000500. Linha: 2"},
        {Registro({{1, "12345"}}, 20), "Cheque não encontrado: 12345. Linha: 2"},  // a short line
        {PorItem("0000000000123"), "Item da custódia não encontrado: 123. Linha: 2"},
        {PorItem("00000000000AB"), "Item da custódia não encontrado: AB. Linha: 2"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linha.toStdString());
        dlg_.messages.clear();
        EXPECT_FALSE(Importa(Arquivo({Cabecalho(), c.linha})));
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text,
                  "Não foi possível importar os dados do arquivo selecionado! " + c.detalhe);
        EXPECT_TRUE(ItensNoCache().isEmpty());
    }
}

TEST_F(Retorno, SkippedLinesCountAndTheSameItemTwiceInOneFileIsRefused) {
    // Blank and all-9 lines are skipped but still counted.
    EXPECT_FALSE(Importa(Arquivo({Cabecalho(), QByteArray(), Registro({{1, "9999"}}, 60),
                                  PorItem("0000000000001"), PorItem("0000000004444")})));
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_TRUE(dlg_.messages[0].text.endsWith("Item da custódia não encontrado: 4444. Linha: 5"));

    // Two return rows for one custody item would be corrupt: the second line is named, whether
    // it gives the item by number or by magnetic-ink text.
    for (const QByteArray& repetida : {PorItem("0000000000002"), PorCmc7()}) {
        dlg_.messages.clear();
        EXPECT_FALSE(Importa(
            Arquivo({Cabecalho(), PorItem("0000000000003"), PorItem("0000000000002"), repetida})));
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text,
                  "Não foi possível importar os dados do arquivo selecionado! Existem registros "
                  "que já foram importados anteriormente. Linha: 4");
        EXPECT_TRUE(ItensNoCache().isEmpty());
    }
}

// Two users importing the same return at once: the second is told at once that another import
// is under way, and once the first is saved its items count as imported.
TEST_F(Retorno, ImportsOfReturnsFromTwoSessionsRunOneAtATime) {
    const QString arq = Arquivo({Cabecalho(), PorItem("0000000000001"), PorCmc7()});
    ASSERT_TRUE(Importa(arq));  // the first user's import waits for the save

    PGconn* outra = OutraSessao();
    ASSERT_EQ(PQstatus(outra), CONNECTION_OK);
    auto bancoOutro = std::make_unique<orvex::db::TDatabase>();
    bancoOutro->SetDatabaseName("Host_Base2");
    bancoOutro->SetHandle(outra);
    auto formOutro = std::make_unique<TF_RetornoCustodiaCheque>();
    formOutro->AfterConstruction();
    formOutro->AbreRetorno(bancoOutro.get(), 1);
    formOutro->Importador = [](TF_RetornoCustodiaCheque* f) { LeRetornoCustodiaBradesco(*f); };
    // The module's own queries run on the second user's session too.
    auto& moduloBanco = *orvex::module::DataModule_Library->Database1;
    moduloBanco.SetHandle(outra);
    auto importaOutro = [&] {
        auto* h = formOutro->Q_CustodiaChequeRetorno;
        if (h->State() == TDataSetState::dsBrowse) h->Edit();
        h->FieldByName("NOME_ARQUIVO").SetAsString(arq);
        try {
            formOutro->Importa();
            return true;
        } catch (const orvex::EAbort&) {
            return false;
        }
    };

    EXPECT_FALSE(importaOutro());
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text,
              "Outro retorno de custódia está sendo importado neste momento. Tente novamente "
              "depois que ele for gravado ou cancelado.");
    EXPECT_EQ(dlg_.messages[0].type, TMsgDlgType::mtWarning);
    EXPECT_EQ(formOutro->Q_CustodiaChequeRetornoItem->RecordCount(), 0);
    if (bancoOutro->InTransaction()) bancoOutro->Rollback();

    form_->Salva();
    dlg_.messages.clear();
    EXPECT_FALSE(importaOutro());
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text,
              "Não foi possível importar os dados do arquivo selecionado! Existem registros que já "
              "foram importados anteriormente. Linha: 2");
    if (bancoOutro->InTransaction()) bancoOutro->Rollback();
    EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item"), "2");

    moduloBanco.SetHandle(conn_);
    formOutro.reset();
    bancoOutro.reset();
    PQfinish(outra);
}

// Another session of the clerk saved the return's date after this window read the header. The
// clerk types the file's name, imports it and saves: refused, with nothing written (the import
// neither) and the other's date kept. Left with "Não" and opened again, the return saves.
TEST_F(Retorno, ASaveOverAReturnAnotherSessionChangedIsRefusedAndAReloadSaves) {
    QString erro;
    orvex::ui::TScopedModalHandler dialogos([&](orvex::ui::TForm& f) {
        auto* e = dynamic_cast<orvex::module::TF_Erro*>(&f);
        ASSERT_NE(e, nullptr) << f.objectName().toStdString();
        erro = e->Memo1->toPlainText();
        if (!qEnvironmentVariableIsEmpty("ORVEX_TESTE_PNG"))
            f.grab().save(qEnvironmentVariable("ORVEX_TESTE_PNG") + "/retorno_desatualizado.png");
        e->SpeedButton1->click();
    });
    const QString arq = Arquivo({Cabecalho(), PorItem("0000000000001")});
    auto abre = [&] {
        ImportaPeloTeclado(arq);
        EXPECT_EQ(ItensNoCache(), QStringList{"1"});
        QTest::keyClick(Foco(), Qt::Key_S, Qt::ControlModifier);
    };
    const char* const retorno =
        "SELECT nome_arquivo || ' ' || data_retorno || ' ' || (SELECT count(*) FROM "
        "orvex_fin.custodia_cheque_retorno_item) FROM orvex_fin.custodia_cheque_retorno "
        "WHERE id_custodia_cheque_retorno = 1";

    PGconn* outra = OutraSessao();
    PGresult* r = PQexec(outra,
                         "UPDATE orvex_fin.custodia_cheque_retorno "
                         "SET data_retorno = '2024-05-14 09:30:00' "
                         "WHERE id_custodia_cheque_retorno = 1");
    EXPECT_EQ(std::string(PQcmdTuples(r)), "1") << PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(outra);
    abre();
    EXPECT_EQ(erro,
              "Outro usuário alterou este registro depois que ele foi lido. Nada foi gravado; "
              "feche e abra o registro de novo para ver os dados atuais.");
    EXPECT_FALSE(form_->Gravado());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_FALSE(banco_->InTransaction());
    EXPECT_EQ(Comitado(retorno), "CUSTODIA_RETORNO.RET 2024-05-14 09:30:00 0");

    dlg_.messages.clear();
    dlg_.QueueAnswer(orvex::ui::mrNo);
    QTest::keyClick(Foco(), Qt::Key_Escape);
    ASSERT_EQ(dlg_.messages.size(), 1u);
    EXPECT_EQ(dlg_.messages[0].text, "Dados alterados. Deseja gravar o registro?");
    EXPECT_FALSE(form_->isVisible());

    erro.clear();
    form_->AbreRetorno(banco_.get(), 1);
    abre();
    EXPECT_EQ(erro, "");
    EXPECT_TRUE(form_->Gravado());
    EXPECT_EQ(Comitado(retorno), arq.toStdString() + " 2024-05-14 09:30:00 1");
    form_->close();
}

// A save that fails on the way rolls back the import with it (here the database refuses the
// header's first write, as it may refuse one that a deadlock or a lost lock ends); saved again,
// the return is written with its items, not marked saved without them.
TEST_F(Retorno, ASaveTriedAgainAfterAFailureWritesTheImportedItems) {
    Dono("CREATE SEQUENCE orvex_fin.teste_falha");
    Dono(
        "CREATE FUNCTION orvex_fin.teste_falha_uma_vez() RETURNS trigger LANGUAGE plpgsql "
        "SECURITY DEFINER SET search_path = pg_catalog AS $$ BEGIN "
        "IF nextval('orvex_fin.teste_falha') = 1 THEN "
        "RAISE EXCEPTION 'falha passageira' USING ERRCODE = '40P01'; END IF; "
        "RETURN NEW; END $$");
    Dono(
        "CREATE TRIGGER teste_falha BEFORE UPDATE OF nome_arquivo ON "
        "orvex_fin.custodia_cheque_retorno "
        "FOR EACH ROW EXECUTE FUNCTION orvex_fin.teste_falha_uma_vez()");
    QString erro;
    orvex::ui::TScopedModalHandler dialogos([&](orvex::ui::TForm& f) {
        auto* e = dynamic_cast<orvex::module::TF_Erro*>(&f);
        ASSERT_NE(e, nullptr) << f.objectName().toStdString();
        erro = e->Memo1->toPlainText();
        e->SpeedButton1->click();
    });
    const QString arq = Arquivo({Cabecalho(), PorItem("0000000000001")});
    ImportaPeloTeclado(arq);
    EXPECT_EQ(ItensNoCache(), QStringList{"1"}) << erro.toStdString();
    QTest::keyClick(Foco(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(form_->Gravado());
    EXPECT_FALSE(banco_->InTransaction());

    erro.clear();
    QTest::keyClick(Foco(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(erro, "");
    EXPECT_TRUE(form_->Gravado());
    EXPECT_EQ(Comitado("SELECT nome_arquivo || ' ' || (SELECT string_agg(id_custodia_cheque_item "
                       "::text, ',') FROM orvex_fin.custodia_cheque_retorno_item) FROM "
                       "orvex_fin.custodia_cheque_retorno WHERE id_custodia_cheque_retorno = 1"),
              arq.toStdString() + " 1");
    form_->close();
}

TEST_F(Retorno, AMissingOrUnreadableFileReachesTheErrorDialog) {
    auto* h = form_->Q_CustodiaChequeRetorno;
    h->Edit();
    h->FieldByName("NOME_ARQUIVO").SetAsString(dir_.filePath("NAO_EXISTE.RET"));
    try {
        form_->Importa();
        FAIL() << "no error";
    } catch (const orvex::db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Não foi possível abrir o arquivo de retorno " +
                                   dir_.filePath("NAO_EXISTE.RET") + ": o arquivo não existe");
    }
    h->FieldByName("NOME_ARQUIVO").SetAsString(dir_.path());  // a folder cannot be read
    try {
        form_->Importa();
        ADD_FAILURE() << "no error for a folder";
    } catch (const orvex::db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(),
                  "O arquivo " + dir_.path() + " não pode ser lido: é uma pasta, não um arquivo");
    }
    h->FieldByName("NOME_ARQUIVO").Clear();
    EXPECT_THROW(form_->Importa(), orvex::db::EDatabaseError);
    EXPECT_TRUE(dlg_.messages.empty());
    // Pressed by the user, the error reaches the error dialog.
    h->FieldByName("NOME_ARQUIVO").SetAsString(dir_.filePath("NAO_EXISTE.RET"));
    form_->B_Importa->click();
    EXPECT_TRUE(orvex::module::F_Erro->sMensagemTecnica.contains("NAO_EXISTE.RET"));
    EXPECT_TRUE(orvex::module::F_Erro->Memo1->toPlainText().startsWith(
        "Não foi possível abrir o arquivo de retorno"));
    EXPECT_TRUE(ItensNoCache().isEmpty());
}

// A FIFO would freeze the window waiting for a writer and /dev/zero would be read until the
// memory ran out: both are refused with a message (the alarm ends a test that would hang).
TEST_F(Retorno, AFifoOrADeviceIsRefusedWithoutReading) {
    const QString fifo = dir_.filePath("RETORNO.FIFO");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto* h = form_->Q_CustodiaChequeRetorno;
    h->Edit();
    ::alarm(10);
    for (const QString& caminho : {fifo, QStringLiteral("/dev/zero")}) {
        h->FieldByName("NOME_ARQUIVO").SetAsString(caminho);
        try {
            form_->Importa();
            ADD_FAILURE() << "no error for " << caminho.toStdString();
        } catch (const orvex::db::EDatabaseError& e) {
            EXPECT_EQ(e.Message(), "O arquivo " + caminho +
                                       " não pode ser lido: não é um arquivo comum (é uma pasta, "
                                       "um dispositivo ou um pipe)");
        }
    }
    ::alarm(0);
    EXPECT_TRUE(ItensNoCache().isEmpty());
}

TEST_F(Retorno, LeavingAsksAndOnlyYesSavesTheImport) {
    struct Caso {
        int resposta;
        const char* itens;  // committed afterwards
        bool gravado;
    };
    for (const Caso& c : {Caso{orvex::ui::mrNo, "0", false}, Caso{orvex::ui::mrYes, "1", true}}) {
        SCOPED_TRACE(c.resposta);
        dlg_.messages.clear();
        ASSERT_TRUE(Importa(Arquivo({Cabecalho(), PorItem("0000000000002")})));
        dlg_.QueueAnswer(c.resposta);
        form_->show();
        form_->close();
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text, "Dados alterados. Deseja gravar o registro?");
        EXPECT_FALSE(banco_->InTransaction());
        EXPECT_EQ(Comitado("SELECT count(*) FROM orvex_fin.custodia_cheque_retorno_item"), c.itens);
        EXPECT_EQ(form_->Gravado(), c.gravado);
        EXPECT_EQ(ItensNoCache().size(), c.gravado ? 1 : 0);
    }
}

// "&Importa" is drawn in navy while it can be pressed and in the platform's disabled grey when
// it cannot, as the base forms' own buttons are.
TEST_F(Retorno, ImportaLooksDisabledWhenDisabled) {
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    auto tinta = [this] {
        return orvex::test::TintaMaisEscura(form_->ToolBar1->grab().toImage(),
                                            form_->B_Importa->geometry());
    };
    const QColor ativo = tinta();
    form_->B_Importa->setEnabled(false);
    const QColor inativo = tinta();
    EXPECT_EQ(ativo, QColor("navy"));
    EXPECT_EQ(inativo, form_->palette().color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_GT(inativo.lightness(), ativo.lightness() + 50);
}

TEST(RemoveZeros, LeadingZerosOnly) {
    EXPECT_EQ(RemoveZerosEsquerda("0000000000123"), "123");
    EXPECT_EQ(RemoveZerosEsquerda("0000000000000"), "");
    EXPECT_EQ(RemoveZerosEsquerda(""), "");
    EXPECT_EQ(RemoveZerosEsquerda("1020"), "1020");
}

}  // namespace
}  // namespace orvex::receivables::test
