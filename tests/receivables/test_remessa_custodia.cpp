// The Bradesco cheque-custody remittance file, compared byte for byte with files worked out by
// hand from the layout, and its refusals (nothing written, nothing changed).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "platform/core/abort.h"
#include "platform/db/db.h"
#include "platform/ui/dialog_recorder.h"
#include "receivables/U_RemessaCustodiaBradesco.h"
#include "support/pg_fixture.h"

using namespace orvex::receivables;
using orvex::db::TQuery;

namespace {

// One cheque of the items query, as the host's query delivers it.
struct Cheque {
    // The strings are pasted into the SQL text that Abre builds, so each must suit its place
    // there. An empty `cliente` becomes a NULL customer code, which marks an issuer who is no
    // customer.
    QString barra, valor, data, vencimento, cliente, cgc, tipo, item;
    // Number of the cheque's record in the file. The header is record 1, so the first cheque has
    // 2.
    int linha;
};

QByteArray B(int n) { return QByteArray(n, ' '); }

class Remessa : public orvex::test::DataBaseTest {
protected:
    // A skip or fatal failure in the base SetUp only returns from that function, so it is checked
    // again here before the test's own setup goes on.
    void SetUp() override {
        DataBaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(dir_.isValid());
    }
    // The queries point at the base fixture's database, so they are destroyed before the base
    // TearDown runs.
    void TearDown() override {
        cab_.reset();
        itens_.reset();
        DataBaseTest::TearDown();
    }

    // The three hand-worked cheques: an individual (CPF), a company (CNPJ) and a cheque whose
    // issuer is no customer.
    std::vector<Cheque> TresCheques() {
        // The amounts are whole cents and add up to Abre's default total: 150050 + 250000 + 50975
        // = 451025. The first text of each cheque is its 30-character magnetic-ink line: bank (3),
        // agency (4), C2, clearing office (3), cheque number (6), cheque type, C1, account (10)
        // and C3.
        return {
            {"341098750180001235700012345679", "0000000150050", "2024-03-01", "2024-04-10", "101",
             "12345678909", "F", "1001", 2},
            {"237123420010045678100009876541", "0000000250000", "2024-03-02", "2024-05-20", "202",
             "11222333000181", "J", "1002", 3},
            {"001432100419999995300000543216", "0000000050975", "2024-03-03", "2024-06-30", "",
             "98765432100", "F", "1003", 4},
        };
    }

    // Builds and opens the two queries the generator reads, and may be called again in one test
    // because the old queries are replaced. `envio` is an SQL expression with its own quotes, so a
    // test can pass NULL; the other values go in without quotes and are quoted here.
    void Abre(const std::vector<Cheque>& cheques, const QString& envio = "'2024-03-15 14:30:05'",
              const QString& conta = "98765", const QString& total = "0000000451025",
              const QString& digito = "3") {
        cab_ = std::make_unique<TQuery>();
        cab_->SetDatabase(db_.get());
        cab_->SetSQLText("SELECT CAST(" + envio + " AS timestamp) DATA_ENVIO");
        cab_->Open();
        QStringList linhas;
        // The call with nine strings fills %1 to %9, and the integer call after it fills %10. The
        // customer code goes in unquoted so that it can be either a number or a typed NULL.
        for (const Cheque& c : cheques)
            linhas << QString("('%1', '%2', %3, DATE '%4', DATE '%5', %6, '%7', '%8', %9, %10)")
                          .arg(c.barra, c.valor, "'" + digito + "'", c.data, c.vencimento,
                               c.cliente.isEmpty() ? "CAST(NULL AS numeric)" : c.cliente, c.cgc,
                               c.tipo, c.item)
                          .arg(c.linha);
        itens_ = std::make_unique<TQuery>();
        itens_->SetDatabase(db_.get());
        // These names label the tuple's columns by position, so their order must match both the
        // VALUES row above and the NULL list below.
        const QString colunas =
            "CODIGO_BARRA, VALOR_CHEQUE, DIGITO, DATA, VENCIMENTO, CODIGO_CLIENTE_EMITENTE, CGC, "
            "TIPO_PESSOA, ID_CUSTODIA_CHEQUE_ITEM, SEQUENCIAL_LINHA";
        // VALUES needs at least one row, so an empty batch uses a SELECT of ten typed NULLs that
        // returns none. The casts keep the column types that the file writer would otherwise read.
        const QString valores = linhas.isEmpty()
                                    ? "SELECT CAST(NULL AS text), CAST(NULL AS text), CAST(NULL AS "
                                      "text), CAST(NULL AS date), CAST(NULL AS date), CAST(NULL AS "
                                      "numeric), CAST(NULL AS text), CAST(NULL AS text), CAST(NULL "
                                      "AS numeric), CAST(NULL AS int) WHERE false"
                                    : "VALUES " + linhas.join(",\n");
        // Batch data such as the account, count and total is repeated on each item row, so with no
        // cheques it is not delivered at all. TOTAL_LINHAS adds the header and trailer: 3 cheques
        // give 5 lines.
        itens_->SetSQLText(
            QString("SELECT '4521' CODIGO_EMPRESA_CUSTODIA, '1234' CODIGO_AGENCIA, '%1' "
                    "NUMERO_CONTA, T.DIGITO, '12' CODIGO_FILIAL_CUSTODIA, T.CODIGO_BARRA, "
                    "T.VALOR_CHEQUE, T.DATA, T.VENCIMENTO, T.CODIGO_CLIENTE_EMITENTE, T.CGC, "
                    "T.TIPO_PESSOA, CAST(77 AS numeric) ID_CUSTODIA_CHEQUE, "
                    "T.ID_CUSTODIA_CHEQUE_ITEM, T.SEQUENCIAL_LINHA, %2 QTDE_REGISTROS, '%3' "
                    "VALOR_TOTAL, %4 TOTAL_LINHAS\n"
                    "FROM (%5) AS T(%6) ORDER BY T.SEQUENCIAL_LINHA")
                .arg(conta)
                .arg(cheques.size())
                .arg(total)
                .arg(cheques.size() + 2)
                .arg(valores, colunas));
        itens_->Open();
    }

    QString Caminho(const QString& nome = "CUST0315.REM") { return dir_.filePath(nome); }

    // Abre must have run first, since both queries are dereferenced here.
    void Gera(const QString& caminho) { GeraRemessaCustodiaBradesco(*cab_, *itens_, caminho); }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. If the file
    // cannot be opened, the result is empty and the caller's comparison fails too.
    QByteArray Le(const QString& caminho) {
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << caminho.toStdString();
        return f.readAll();
    }

    // Hidden files are listed as well, so a leftover temporary file whose name starts with a dot
    // would also be seen.
    QStringList Arquivos() { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden); }

    std::unique_ptr<TQuery> cab_, itens_;
    QTemporaryDir dir_;
    // Declared before `scope_`, which refers to it, so that the recorder is destroyed after the
    // scope.
    orvex::ui::TDialogRecorder dlg_;
    orvex::ui::TScopedDialogService scope_{dlg_};
};

// Worked out by hand, field by field, from the record layouts.
const QByteArray kCabecalho = "0" "20240315" "CUSTODIA" "00000" "004521" "143005" "237" "01234"
                              "0000000098765" "3" " " "00012" + B(118) + "0000000001" + B(60);
// The magnetic-ink pieces are reordered: clearing office 018 comes first, then bank, agency, C1,
// the account widened to 12 digits, C2, cheque number and C3, with the cheque type after the
// amount. CPF 12345678909 splits into 123456789 and 09, with zeros in the branch field between
// them.
const QByteArray kCpf = "1" "018" "341" "0987" "7" "000001234567" "5" "000123" "9"
                        "00000000000150050" "5" "20240301" "20240410" "123456789" "00000" "09"
                        "000" "00000000000000000000" "0000077" "000" "0004" "000000000077"
                        "0000000001001" + B(36) + "0000000002" + B(60);
// CNPJ 11222333000181 splits into root 11222333, branch 0001 and check digits 81. Root and branch
// are each widened by one zero, giving 011222333 and 00001.
const QByteArray kCnpj = "1" "001" "237" "1234" "1" "000000987654" "2" "004567" "1"
                         "00000000000250000" "8" "20240302" "20240520" "011222333" "00001" "81"
                         "000" "00000000000000000000" "0000077" "000" "0004" "000000000077"
                         "0000000001002" + B(36) + "0000000003" + B(60);
// Without a customer code the issuer's document is written as zeros, although the cheque has a
// CPF, and the four-digit field after the batch number is 0006 instead of 0004.
const QByteArray kSemCliente = "1" "041" "001" "4321" "3" "000000054321" "0" "999999" "6"
                               "00000000000050975" "5" "20240303" "20240630" "000000000" "00000"
                               "00" "000" "00000000000000000000" "0000077" "000" "0006"
                               "000000000077" "0000000001003" + B(36) + "0000000004" + B(60);
const QByteArray kTrailer = "9" "20240315" "CUSTODIA" "000000003" "00000000000451025" + B(137) +
                            "0000000005" + B(60);

TEST_F(Remessa, WritesHeaderOneDetailPerChequeAndTrailerByteForByte) {
    Abre(TresCheques());
    Gera(Caminho());
    // Checks the expected records themselves first, so a slip in the hand-made text is not taken
    // for an error in the generator.
    for (const QByteArray* r : {&kCabecalho, &kCpf, &kCnpj, &kSemCliente, &kTrailer})
        ASSERT_EQ(r->size(), 250);
    const QByteArray arquivo = Le(Caminho());
    const QList<QByteArray> linhas = arquivo.split('\n');
    // The sixth piece is the empty text after the last line feed.
    ASSERT_EQ(linhas.size(), 6);  // five records, each ended by CRLF
    EXPECT_EQ(linhas[0], kCabecalho + "\r");
    EXPECT_EQ(linhas[1], kCpf + "\r");
    EXPECT_EQ(linhas[2], kCnpj + "\r");
    EXPECT_EQ(linhas[3], kSemCliente + "\r");
    EXPECT_EQ(linhas[4], kTrailer + "\r");
    // Comparing line by line shows which record differs; this comparison also covers the line
    // endings and the end of the file.
    EXPECT_EQ(arquivo, kCabecalho + "\r\n" + kCpf + "\r\n" + kCnpj + "\r\n" + kSemCliente +
                           "\r\n" + kTrailer + "\r\n");
    EXPECT_TRUE(dlg_.messages.empty());
    EXPECT_EQ(Arquivos(), QStringList{"CUST0315.REM"});  // no temporary file left
}

TEST_F(Remessa, AnEmptyBatchWritesZerosAndNoDetail) {
    // The account and total passed here never reach the generator, because the items query returns
    // no row to carry them.
    Abre({}, "'2024-03-15 14:30:05'", "", "");
    Gera(Caminho());
    // Only the send date and time come from the header query, so they are still filled in. Numeric
    // item fields turn into zeros and the check digit into a blank.
    const QByteArray cab = "0" "20240315" "CUSTODIA" "00000" "000000" "143005" "237" "00000"
                           "0000000000000" " " " " "00000" + B(118) + "0000000001" + B(60);
    // Item fields read as empty: zero counts, zero total, zero lines.
    const QByteArray trailer = "9" "20240315" "CUSTODIA" "000000000" "00000000000000000" + B(137) +
                               "0000000000" + B(60);
    EXPECT_EQ(QString::fromLatin1(Le(Caminho())),
              QString::fromLatin1(cab + "\r\n" + trailer + "\r\n"));
}

TEST_F(Remessa, OverwritesAnExistingFileWhole) {
    {
        QFile f(Caminho());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Longer than the 1260 bytes of the new file, so any old content left behind would show in
        // the size.
        f.write(QByteArray(5000, 'x'));
    }
    Abre(TresCheques());
    Gera(Caminho());
    // Each record takes 250 characters plus CR and LF, and there are five of them.
    EXPECT_EQ(Le(Caminho()).size(), 5 * 252);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Caminho()).constData(), &st), 0);
    // The process mask can only be read by setting it, so it is put back at once.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    // The file must get the permissions of any newly created file, for example 0644 under a mask
    // of 022, and not tighter ones.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mascara);
}

TEST_F(Remessa, FileNameOf21CharactersIsAcceptedAnd22OrBlankRefused) {
    EXPECT_TRUE(ValidaNomeArquivo("123456789012345678901"));
    EXPECT_FALSE(ValidaNomeArquivo("1234567890123456789012"));
    EXPECT_FALSE(ValidaNomeArquivo("   "));
    EXPECT_FALSE(ValidaNomeArquivo(""));

    Abre(TresCheques());
    // The folder makes the whole path much longer than 21 characters, so this shows that the limit
    // applies to the file name alone.
    Gera(Caminho("123456789012345678901"));
    EXPECT_TRUE(QFile::exists(Caminho("123456789012345678901")));

    // The last path ends in a slash and so has an empty file name.
    for (const QString& caminho : {Caminho("1234567890123456789012"), Caminho("   "),
                                   dir_.path() + "/"}) {
        dlg_.messages.clear();
        // The user has already been told in the dialog, so the call ends with the silent abort
        // exception; blank names get the same text as long ones.
        EXPECT_THROW(Gera(caminho), orvex::EAbort);
        ASSERT_EQ(dlg_.messages.size(), 1u);
        EXPECT_EQ(dlg_.messages[0].text, "O nome do arquivo não pode exceder 21 caracteres");
        EXPECT_EQ(dlg_.messages[0].type, orvex::ui::TMsgDlgType::mtError);
        EXPECT_EQ(dlg_.messages[0].buttons,
                  orvex::ui::TMsgDlgButtons{orvex::ui::TMsgDlgBtn::mbOK});
    }
    EXPECT_EQ(Arquivos(), QStringList{"123456789012345678901"});
}

TEST_F(Remessa, PreencheCampoPadsAndCuts) {
    // Numbers are trimmed and filled with zeros on the left, while text is filled with blanks on
    // the right. When too long, a value keeps its first characters if the last argument is true,
    // and is left whole if it is false.
    EXPECT_EQ(PreencheCampo("  12 ", "N", 5, true), "00012");
    EXPECT_EQ(PreencheCampo("ab", "A", 4, true), "ab  ");
    EXPECT_EQ(PreencheCampo("123456", "N", 4, true), "1234");
    EXPECT_EQ(PreencheCampo("123456", "N", 4, false), "123456");
}

// A value longer than its field is refused, naming the field and the cheque; the file that
// was there before stays as it was.
TEST_F(Remessa, ValuesThatDoNotFitTheirFieldsAreRefusedNeverCut) {
    {
        QFile f(Caminho());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("anterior");
    }
    struct Caso {
        const char* campo;
        // Receives the cheques, the account and the total, and spoils one of them. Most cases
        // exceed the width by one character, such as 14 digits for the 13 of the account.
        std::function<void(std::vector<Cheque>&, QString&, QString&)> altera;
    };
    const std::vector<Caso> casos = {
        {"NUMERO_CONTA", [](auto&, QString& conta, auto&) { conta = "12345678901234"; }},
        {"VALOR_CHEQUE", [](auto& c, auto&, auto&) { c[1].valor = "123456789012345678"; }},
        {"ID_CUSTODIA_CHEQUE_ITEM", [](auto& c, auto&, auto&) { c[2].item = "12345678901234"; }},
        // Amounts are whole cents: a separator or a sign is not written as a digit would be.
        {"VALOR_CHEQUE", [](auto& c, auto&, auto&) { c[0].valor = "1500.50"; }},
        {"VALOR_CHEQUE", [](auto& c, auto&, auto&) { c[2].valor = "-0000000050975"; }},
        {"VALOR_TOTAL", [](auto&, auto&, QString& total) { total = "4510,25"; }},
        // A magnetic-ink line longer than its 30 characters would lose its end.
        {"CODIGO_BARRA", [](auto& c, auto&, auto&) { c[1].barra += "7"; }},
    };
    for (const Caso& caso : casos) {
        // Fresh values for each case, so that one case's change does not carry over to the next.
        auto cheques = TresCheques();
        QString conta = "98765", total = "0000000451025";
        caso.altera(cheques, conta, total);
        Abre(cheques, "'2024-03-15 14:30:05'", conta, total);
        try {
            Gera(Caminho());
            // Does not stop the test, so the remaining cases still run.
            ADD_FAILURE() << caso.campo << " was accepted";
        } catch (const ERemessaCustodia& e) {
            EXPECT_TRUE(e.Message().contains(caso.campo)) << e.Message().toStdString();
            // Expected for the account and the total too, since those values arrive on an item
            // row.
            EXPECT_TRUE(e.Message().contains("item de custódia")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains("Nenhum arquivo foi gravado"));
        }
        EXPECT_EQ(Le(Caminho()), "anterior") << caso.campo;
        EXPECT_EQ(Arquivos(), QStringList{"CUST0315.REM"});
    }
    // The account's check digit is one character in the file, two in the table.
    Abre(TresCheques(), "'2024-03-15 14:30:05'", "98765", "0000000451025", "12");
    try {
        Gera(Caminho());
        ADD_FAILURE() << "DIGITO was accepted";
    } catch (const ERemessaCustodia& e) {
        EXPECT_TRUE(e.Message().contains("\"12\" do campo DIGITO")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("Nenhum arquivo foi gravado"));
    }
    EXPECT_EQ(Le(Caminho()), "anterior");
    // The cheque named is the one whose value does not fit.
    auto cheques = TresCheques();
    // Eighteen digits for an amount field of 17, on the cheque whose item is 1002.
    cheques[1].valor = "123456789012345678";
    Abre(cheques);
    try {
        Gera(Caminho());
    } catch (const ERemessaCustodia& e) {
        EXPECT_TRUE(e.Message().contains("item de custódia 1002")) << e.Message().toStdString();
    }
}

TEST_F(Remessa, ARecordThatIsNot250CharactersLongIsRefused) {
    auto cheques = TresCheques();
    // The cut drops characters 18 to 30, and the cheque type is the 18th.
    cheques[2].barra = cheques[2].barra.left(17);  // no cheque type: position 50 would be empty
    Abre(cheques);
    try {
        Gera(Caminho());
        FAIL() << "accepted";
    } catch (const ERemessaCustodia& e) {
        // The third cheque is record 4 because the header is record 1. The message must also give
        // the length found and the custody item.
        EXPECT_TRUE(e.Message().contains("linha 4")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("249")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("1003")) << e.Message().toStdString();
    }
    EXPECT_TRUE(Arquivos().isEmpty());
}

TEST_F(Remessa, AMissingDateIsRefused) {
    // The header query still returns a row, but its date is null; a batch with no row at all is a
    // different refusal.
    Abre(TresCheques(), "NULL");
    try {
        Gera(Caminho());
        FAIL() << "accepted";
    } catch (const ERemessaCustodia& e) {
        EXPECT_TRUE(e.Message().contains("DATA_ENVIO")) << e.Message().toStdString();
    }
    EXPECT_TRUE(Arquivos().isEmpty());
}

TEST_F(Remessa, WritesCodePage1252AndRefusesWhatItCannotHold) {
    // In UTF-8 this letter takes two bytes, but in code page 1252 it takes one, so the records
    // keep their length.
    Abre(TresCheques(), "'2024-03-15 14:30:05'", "98765", "0000000451025", "Ç");
    Gera(Caminho());
    const QByteArray arquivo = Le(Caminho());
    EXPECT_EQ(arquivo.size(), 5 * 252);
    EXPECT_EQ(arquivo.at(55), '\xC7');  // position 56 of the header

    Abre(TresCheques(), "'2024-03-15 14:30:05'", "98765", "0000000451025", "Ω");
    try {
        // A new name, because the file written above still exists and would hide whether this call
        // created one.
        Gera(Caminho("OUTRO.REM"));
        FAIL() << "accepted";
    } catch (const ERemessaCustodia& e) {
        EXPECT_TRUE(e.Message().contains("Ω")) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(Caminho("OUTRO.REM")));
}

TEST_F(Remessa, AnUnwritablePathGivesAClearErrorAndLeavesNothing) {
    Abre(TresCheques());
    ASSERT_TRUE(QDir(dir_.path()).mkdir("PASTA"));
    {
        QFile f(dir_.filePath("ARQUIVO"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Caso {
        QString caminho;
        QString motivo;  // in the user's words, never the system's English
    };
    // The last name in each path is short enough to pass the 21-character check, so the refusal
    // comes from the path itself.
    const Caso casos[] = {
        {dir_.filePath("nao_existe/CUST.REM"), "a pasta não existe"},
        {dir_.filePath("PASTA"), "é uma pasta, não um arquivo"},
        {dir_.filePath("ARQUIVO/CUST.REM"), "uma parte do caminho não é uma pasta"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caminho.toStdString());
        try {
            Gera(c.caminho);
            ADD_FAILURE() << "accepted";
        } catch (const ERemessaCustodia& e) {
            EXPECT_EQ(e.Message(),
                      "Não foi possível gravar o arquivo " + c.caminho + ": " + c.motivo);
        }
    }
    // Neither the existing file nor the folder is removed or replaced, and nothing is added beside
    // them.
    EXPECT_EQ(Arquivos(), QStringList{"ARQUIVO"});
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"PASTA"});
}

TEST_F(Remessa, ABatchThatIsNotThereIsSaidSo) {
    Abre(TresCheques());
    cab_->Close();
    // Only the header query is emptied. The items query still holds three cheques, so the refusal
    // depends on the header row alone.
    cab_->SetSQLText("SELECT CAST(NULL AS timestamp) DATA_ENVIO WHERE false");
    cab_->Open();
    try {
        Gera(Caminho());
        FAIL() << "accepted";
    } catch (const ERemessaCustodia& e) {
        EXPECT_EQ(e.Message(),
                  "O lote de custódia não foi encontrado. Nenhum arquivo foi gravado.");
    }
    EXPECT_TRUE(Arquivos().isEmpty());
}

}  // namespace
