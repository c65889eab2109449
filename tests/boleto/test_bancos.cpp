/*
 * Checks the bank classes against known answers, finding them by bank code in the registry and
 * calling their methods by published name. A table row becomes a title through Titulo, an optional
 * function then sets further properties, and the check digit, free field, barcode, typed line or
 * printed texts are compared as whole strings. Rules that read the year run under a fixed clock,
 * so the results do not depend on the day of the run. The last test covers names, registration
 * order and how the banks answer the file operations.
 */
#include <gtest/gtest.h>

#include "boleto/codigo_barra.h"
#include "boleto/despacho.h"
#include "boleto/erros.h"
#include "boleto/relogio.h"
#include "titulos.h"

using namespace boleto;
using boleto::teste::Com;
using boleto::teste::TCampos;
using boleto::teste::Titulo;

namespace {

// Returns the 25 digits a bank supplies for the end of its barcode, straight from the bank class,
// so that a wrong free field shows apart from the barcode built on it. The title must carry the
// code of a registered bank: ClasseBanco gives nullptr for a code without a class, and the pointer
// is used at once.
QString CampoLivre(TblTitulo& t) {
    const orvex::registry::TClass* classe =
        ClasseBanco(t.Cedente().ContaBancaria().Banco().Codigo());
    auto banco = classe->Create();
    return classe->MethodAddress("GetCampoLivreCodigoBarra")->Invoke<TSigCampoLivre>(*banco, t);
}

// The method fills the texts through its arguments, so the list is built after the call. Its order
// is that of the expected lists: agency and account, title number, portfolio, species and bank
// use.
QStringList TextosBoleto(TblTitulo& t) {
    const orvex::registry::TClass* classe =
        ClasseBanco(t.Cedente().ContaBancaria().Banco().Codigo());
    auto banco = classe->Create();
    // Distinct starting values tell a text the bank left alone from one it cleared. For an
    // unregistered title of bank 399 the species comes back empty, while the others still read
    // in0, in1, in2 and in4.
    QString ag = "in0", nn = "in1", cart = "in2", esp = "in3", uso = "in4";
    classe->MethodAddress("FormatarBoleto")
        ->Invoke<TSigFormatarBoleto>(*banco, t, ag, nn, cart, esp, uso);
    return {ag, nn, cart, esp, uso};
}

// The middle of June is far from both ends of the year, so no time zone shift can move the date
// into another year.
QDateTime NoAno(int ano) { return QDateTime(QDate(ano, 6, 15), QTime(10, 0)); }

}  // namespace

// Due on 01/03/2025 (factor 1007) for 100.00 (0000010000).
// Due on 01/03/2025 (factor 1007) for 100.00 (0000010000).
TEST(Bancos, KnownAnswersPerBank) {
    // digito is text because it may be a letter (P) or two digits (90). campoLivre has 25 digits,
    // codigo the 44 of the barcode, and linha the same 44 regrouped with three more check digits.
    struct Caso {
        const char* caso;
        TCampos campos;
        // Runs after the fields are loaded, for settings the row does not give as fields; nullptr
        // when there are none.
        void (*extra)(TblTitulo&);
        // The year the clock is fixed to. It matters for correspondent 422 of bank 237: the same
        // title gives 25 and digit 1 in 2025, but 26 and digit 7 in 2026.
        int ano;
        const char* digito;
        const char* campoLivre;
        const char* codigo;
        const char* linha;
    };
    // The length of V picks the layout. With the seven digits 1234567 the free field is six zeros,
    // N filled to 17 digits, and K. With the six digits 123456 it is N in 11 digits, then A, B and
    // K: 00000000123, 1234, 87654321, 17.
    const TCampos k001 = {{"banco", "001"},  {"A", "1234"}, {"a", "5"},  {"C", "12345"}, {"c", "6"},
                          {"B", "87654321"}, {"b", "0"},    {"K", "17"}, {"N", "123"}};
    // The number has two check digits, the second computed over the first. For N 4: 4 x 2 = 8 and
    // 11 - 8 = 3; then over 43, 3 x 2 + 4 x 3 = 18, remainder 7, which gives 4, hence 34. The free
    // field is N in eight digits, C and c in eleven, 4, the code 021 and two more check digits,
    // which differ in the three rows.
    const TCampos k021 = {{"banco", "021"},     {"A", "0102"}, {"C", "1234567"}, {"c", "8"},
                          {"B", "12345678901"}, {"b", "2"},    {"K", "11"}};
    // The free field is 9, B, N filled to twelve digits, its check digit, 0 and K. For 12345678
    // with digit 9 that reads 9, 1234567, 0000123456789, 0, 101; the shorter number just gets one
    // more zero in front.
    const TCampos k033 = {{"banco", "033"}, {"A", "4321"}, {"B", "1234567"}, {"K", "101"}};
    // N does not go into the free field in one piece: 14000000000012346 is spread as 000, 1, 000,
    // 4, 000012346. B and b stand before it as 1234567 and a closing digit follows. With the
    // seven-position code B fills those seven places alone, b drops out, and the closing digit
    // changes from 9 to 8.
    const TCampos k104 = {{"banco", "104"}, {"A", "0123"}, {"K", "1"}, {"N", "14000000000012346"}};
    // The three numbers reach the three outcomes of the digit rule. Weights 2 to 7 from the right
    // over 09 and the eleven-digit number give 67 for N 2, 77 for N 7 and 65 for N 1. The
    // remainders by 11 are 1, 0 and 10, so the digits are P, 0 and 1.
    const TCampos k133 = {{"banco", "133"}, {"A", "0001"}, {"C", "1234567"}, {"K", "09"}};
    // The base free field is A, K, N, C filled to seven digits, and 0: 1234, 09, 12345678901,
    // 0076543, 0. The correspondent in corr alters parts of it: 320 changes only the check digit,
    // 229 puts B where C goes, and 422 replaces the eleven digits of N with the year, eight digits
    // and a digit of their own.
    const TCampos k237 = {{"banco", "237"}, {"A", "1234"}, {"a", "5"},
                          {"C", "76543"},   {"c", "1"},    {"B", "1112223"},
                          {"b", "4"},       {"K", "09"},   {"N", "12345678901"}};
    // One title with two endings: after B, N and K comes 3 when the print type is left alone and 4
    // when it is set to 1. That last figure moves the general digit from 3 to 1.
    const TCampos k336 = {{"banco", "336"},      {"A", "0001"}, {"a", "2"},
                          {"B", "123456789012"}, {"K", "10"},   {"N", "1234567890"}};
    // C and c share seven places. 12345 and 67 fit as they are, and a single 7 becomes 07 after
    // 12345. With correspondent 637 the zero goes in front instead: 012345 and 7.
    const TCampos k399 = {{"banco", "399"}, {"A", "1234"}, {"C", "12345"}, {"N", "1234567890"}};
    // A B of 0 makes C take its place, so the second row carries 54321 where the first has 12345.
    // The second row is also unregistered, which turns the leading 1 of the free field into 3.
    const TCampos k748 = {
        {"banco", "748"}, {"A", "0710"}, {"posto", "05"}, {"K", "1"}, {"N", "24123456"}};
    // A row can be traced by hand. For 341 the free field is K 109, N 12345678, its digit 0, A
    // 0057, C 12345, a computed 7 and three zeros. The barcode sets 341, the currency figure 9,
    // the general digit 3, factor 1007 and amount 0000010000 before it.
    std::vector<Caso> casos = {
        {"341",
         {{"banco", "341"}, {"A", "0057"}, {"C", "12345"}, {"K", "109"}, {"N", "12345678"}},
         nullptr,
         2025,
         "0",
         "1091234567800057123457000",
         "34193100700000100001091234567800057123457000",
         "34191.09123 34567.800056 71234.570001 3 10070000010000"},
        {"001 conv7", Com(k001, {{"V", "1234567"}}), nullptr, 2025, "6",
         "0000000000000000000012317", "00199100700000100000000000000000000000012317",
         "00190.00009 00000.000000 00000.123174 9 10070000010000"},
        {"001 conv6", Com(k001, {{"V", "123456"}}), nullptr, 2025, "6", "0000000012312348765432117",
         "00194100700000100000000000012312348765432117",
         "00190.00009 00012.312344 87654.321170 4 10070000010000"},
        {"004",
         {{"banco", "004"},
          {"A", "0010"},
          {"a", "1"},
          {"C", "12345"},
          {"c", "6"},
          {"B", "1234567"},
          {"b", "8"},
          {"K", "21"},
          {"N", "1234567"}},
         nullptr,
         2025,
         "9",
         "0010001234561234567921000",
         "00497100700000100000010001234561234567921000",
         "00490.01001 01234.561239 45679.210000 7 10070000010000"},
        {"021 12345678", Com(k021, {{"N", "12345678"}}), nullptr, 2025, "90",
         "1234567800012345678402103", "02198100700000100001234567800012345678402103",
         "02191.23452 67800.012345 56784.021034 8 10070000010000"},
        {"021 00000004", Com(k021, {{"N", "4"}}), nullptr, 2025, "34", "0000000400012345678402118",
         "02192100700000100000000000400012345678402118",
         "02190.00007 00400.012340 56784.021182 2 10070000010000"},
        {"021 00000161", Com(k021, {{"N", "161"}}), nullptr, 2025, "95",
         "0000016100012345678402106", "02191100700000100000000016100012345678402106",
         "02190.00007 16100.012349 56784.021067 1 10070000010000"},
        {"033 long", Com(k033, {{"N", "12345678"}}), nullptr, 2025, "9",
         "9123456700001234567890101", "03393100700000100009123456700001234567890101",
         "03399.12347 56700.001235 45678.901013 3 10070000010000"},
        {"033 short", Com(k033, {{"N", "1234567"}}), nullptr, 2025, "9",
         "9123456700000123456790101", "03393100700000100009123456700000123456790101",
         "03399.12347 56700.000120 34567.901011 3 10070000010000"},
        {"094",
         {{"banco", "094"},
          {"A", "1234"},
          {"a", "1"},
          {"B", "7654321"},
          {"b", "2"},
          {"K", "09"},
          {"N", "2"}},
         nullptr,
         2025,
         "8",
         "0000076543210000000002093",
         "09491100700000100000000076543210000000002093",
         "09490.00004 76543.210009 00000.020933 1 10070000010000"},
        {"104", Com(k104, {{"B", "123456"}, {"b", "7"}}), nullptr, 2025, "9",
         "1234567000100040000123469", "10495100700000100001234567000100040000123469",
         "10491.23456 67000.100049 00001.234699 5 10070000010000"},
        {"104 7pos", Com(k104, {{"B", "7654321"}, {"b", "9"}}),
         [](TblTitulo& t) { t.Cedente().SetCedente7posicoes(true); }, 2025, "9",
         "7654321000100040000123468", "10491100700000100007654321000100040000123468",
         "10497.65439 21000.100046 00001.234681 1 10070000010000"},
        {"133 N2", Com(k133, {{"N", "2"}}), nullptr, 2025, "P", "0001090000000000212345670",
         "13396100700000100000001090000000000212345670",
         "13390.00109 90000.000001 02123.456705 6 10070000010000"},
        {"133 N7", Com(k133, {{"N", "7"}}), nullptr, 2025, "0", "0001090000000000712345670",
         "13397100700000100000001090000000000712345670",
         "13390.00109 90000.000001 07123.456704 7 10070000010000"},
        {"133 N1", Com(k133, {{"N", "1"}}), nullptr, 2025, "1", "0001090000000000112345670",
         "13398100700000100000001090000000000112345670",
         "13390.00109 90000.000001 01123.456707 8 10070000010000"},
        {"208",
         {{"banco", "208"},
          {"A", "2222"},
          {"a", "3"},
          {"C", "7654321"},
          {"B", "1234567"},
          {"b", "8"},
          {"K", "09"},
          {"N", "12345678901"}},
         nullptr,
         2025,
         "0",
         "2222091234567890176543210",
         "20892100700000100002222091234567890176543210",
         "20892.22208 91234.567898 01765.432107 2 10070000010000"},
        {"237", k237, nullptr, 2025, "0", "1234091234567890100765430",
         "23793100700000100001234091234567890100765430",
         "23791.23405 91234.567898 01007.654302 3 10070000010000"},
        {"237 c320", Com(k237, {{"corr", "320"}, {"agcorr", "7"}}), nullptr, 2025, "3",
         "1234091234567890100765430", "23793100700000100001234091234567890100765430",
         "23791.23405 91234.567898 01007.654302 3 10070000010000"},
        // The correspondent-422 layout holds eight digits of the number.
        {"237 c422 2025", Com(k237, {{"corr", "422"}, {"N", "45678901"}}), nullptr, 2025, "1",
         "1234092545678901400765430", "23792100700000100001234092545678901400765430",
         "23791.23405 92545.678903 14007.654305 2 10070000010000"},
        {"237 c422 2026", Com(k237, {{"corr", "422"}, {"N", "45678901"}}), nullptr, 2026, "7",
         "1234092645678901400765430", "23791100700000100001234092645678901400765430",
         "23791.23405 92645.678902 14007.654305 1 10070000010000"},
        {"237 c229", Com(k237, {{"corr", "229"}}), nullptr, 2025, "0", "1234091234567890111122230",
         "23799100700000100001234091234567890111122230",
         "23791.23405 91234.567898 01111.222301 9 10070000010000"},
        {"275",
         {{"banco", "275"}, {"A", "1234"}, {"C", "1234567"}, {"c", "8"}, {"N", "1234567890123"}},
         nullptr,
         2025,
         "5",
         "1234123456781234567890123",
         "27594100700000100001234123456781234567890123",
         "27591.23413 23456.781238 45678.901237 4 10070000010000"},
        {"356",
         {{"banco", "356"}, {"A", "1234"}, {"C", "1234567"}, {"c", "8"}, {"N", "1234567890123"}},
         nullptr,
         2025,
         "5",
         "1234123456751234567890123",
         "35693100700000100001234123456751234567890123",
         "35691.23411 23456.751231 45678.901237 3 10070000010000"},
        {"336 t0", k336, nullptr, 2025, "7", "1234567890121234567890103",
         "33693100700000100001234567890121234567890103",
         "33691.23454 67890.121238 45678.901039 3 10070000010000"},
        {"336 t1", k336, [](TblTitulo& t) { t.SetTipoImpressaoBoleto(1); }, 2025, "7",
         "1234567890121234567890104", "33691100700000100001234567890121234567890104",
         "33691.23454 67890.121238 45678.901047 1 10070000010000"},
        {"347",
         {{"banco", "347"}, {"A", "1234"}, {"B", "1234567"}, {"K", "12"}, {"N", "1234567890123"}},
         nullptr,
         2025,
         "3",
         "1234123456751234567890123",
         "34794100700000100001234123456751234567890123",
         "34791.23410 23456.751231 45678.901237 4 10070000010000"},
        {"399 reg", Com(k399, {{"c", "67"}}), nullptr, 2025, "3", "1234567890312341234567001",
         "39991100700000100001234567890312341234567001",
         "39991.23452 67890.312340 12345.670017 1 10070000010000"},
        {"399 reg 637", Com(k399, {{"c", "7"}, {"corr", "637"}}), nullptr, 2025, "3",
         "1234567890312340123457001", "39992100700000100001234567890312340123457001",
         "39991.23452 67890.312340 01234.570016 2 10070000010000"},
        {"399 reg c1", Com(k399, {{"c", "7"}}), nullptr, 2025, "3", "1234567890312341234507001",
         "39993100700000100001234567890312341234507001",
         "39991.23452 67890.312340 12345.070010 3 10070000010000"},
        {"399 sem reg",
         {{"banco", "399"}, {"B", "1234567"}, {"N", "1234567890123456"}},
         [](TblTitulo& t) {
             // An unregistered title carries its due date in Julian form: 0605 is day 60 of a year
             // ending in 5, which is 1 March 2025. The free field is then B, the first 13
             // characters of N, 0605 and 2.
             t.SetCobrancaRegistrada(0);
             t.SetDataJuliana("0605");
         },
         2025,
         "5",
         "1234567123456789012306052",
         "39998100700000100001234567123456789012306052",
         "39991.23452 67123.456781 90123.060528 8 10070000010000"},
        {"409",
         {{"banco", "409"}, {"A", "1234"}, {"a", "5"}, {"N", "1234567890"}},
         nullptr,
         2025,
         "0",
         "0425030112345123456789007",
         "40999100700000100000425030112345123456789007",
         "40990.42501 30112.345126 34567.890073 9 10070000010000"},
        {"422",
         {{"banco", "422"}, {"A", "12345"}, {"C", "12345678"}, {"b", "9"}, {"N", "12345678"}},
         nullptr,
         2025,
         "9",
         "7123451234567891234567892",
         "42296100700000100007123451234567891234567892",
         "42297.12346 51234.567892 12345.678929 6 10070000010000"},
        {"453",
         {{"banco", "453"}, {"A", "0123"}, {"N", "1234567"}},
         [](TblTitulo& t) {
             // This bank's free field holds the contract, not the account: A 0123, type 12, number
             // 3456789, digit 0, then N with its digit 9 and three zeros. Without these settings
             // the row would have no such figures.
             auto& conta = t.Cedente().ContaBancaria();
             conta.SetTipoContrato("12");
             conta.SetNumeroContrato("3456789");
             conta.SetDigitoContrato("0");
         },
         2025,
         "9",
         "0123123456789012345679000",
         "45391100700000100000123123456789012345679000",
         "45390.12312 23456.789017 23456.790007 1 10070000010000"},
        {"479",
         {{"banco", "479"}, {"B", "123456789"}, {"N", "12345678"}},
         nullptr,
         2025,
         "9",
         "1234567890000001234567898",
         "47993100700000100001234567890000001234567898",
         "47991.23452 67890.000002 12345.678986 3 10070000010000"},
        {"653",
         {{"banco", "653"}, {"N", "12345678"}},
         [](TblTitulo& t) { t.Cedente().SetCodigoEmpresaBanco("87654321"); },
         2025,
         "2",
         "3000012345678876543210000",
         "65395100700000100003000012345678876543210000",
         "65393.00001 12345.678879 65432.100009 5 10070000010000"},
        {"745",
         {{"banco", "745"}, {"K", "100"}, {"V", " 123456 "}, {"N", "12345678901"}},
         nullptr,
         2025,
         "0",
         "3100000123456123456789010",
         "74594100700000100003100000123456123456789010",
         "74593.10004 00123.456121 34567.890107 4 10070000010000"},
        {"748", Com(k748, {{"B", "12345"}}), nullptr, 2025, "7", "1124123456707100512345102",
         "74891100700000100001124123456707100512345102",
         "74891.12412 23456.707100 05123.451022 1 10070000010000"},
        {"748 b0", Com(k748, {{"B", "0"}, {"C", "54321"}}),
         [](TblTitulo& t) { t.SetCobrancaRegistrada(0); }, 2025, "9", "3124123456907100554321105",
         "74898100700000100003124123456907100554321105",
         "74893.12418 23456.907106 05543.211055 8 10070000010000"},
        {"756",
         {{"banco", "756"},
          {"A", "4321"},
          {"B", "000123"},
          {"b", "4"},
          {"K", "1"},
          {"N", "1234568"}},
         [](TblTitulo& t) { t.SetParcela("1"); },
         2025,
         "8",
         "1432101000123412345688100",
         "75693100700000100001432101000123412345688100",
         "75691.43212 01000.123412 23456.881004 3 10070000010000"},
    };
    // Banks that share their digit and free field: the bank code, and with it the general
    // check digit, is all that changes.
    struct Grupo {
        // The two strings must agree on the general digit: it is the fifth figure of codigo and
        // stands alone before 1007 in linha. For 212 it is 4 in both.
        const char* banco;
        const char* codigo;
        const char* linha;
    };
    const Grupo agenciaCarteira[] = {
        {"212", "21294100700000100000001112123456700001234568",
         "21290.00119 12123.456704 00012.345682 4 10070000010000"},
        {"224", "22498100700000100000001112123456700001234568",
         "22490.00114 12123.456704 00012.345682 8 10070000010000"},
        {"246", "24699100700000100000001112123456700001234568",
         "24690.00117 12123.456704 00012.345682 9 10070000010000"},
        {"594", "59498100700000100000001112123456700001234568",
         "59490.00110 12123.456704 00012.345682 8 10070000010000"},
        {"604", "60499100700000100000001112123456700001234568",
         "60490.00117 12123.456704 00012.345682 9 10070000010000"},
        {"637", "63795100700000100000001112123456700001234568",
         "63790.00117 12123.456704 00012.345682 5 10070000010000"},
        {"643", "64391100700000100000001112123456700001234568",
         "64390.00115 12123.456704 00012.345682 1 10070000010000"},
        {"707", "70791100700000100000001112123456700001234568",
         "70790.00118 12123.456704 00012.345682 1 10070000010000"},
    };
    // The shared free field is A 0001, K 112, V 1234567 and N 123456 filled to ten digits with its
    // digit 8. The bank code also serves as the row's name, so a failure says which bank it was.
    for (const Grupo& g : agenciaCarteira)
        casos.push_back(
            {g.banco,
             {{"banco", g.banco}, {"A", "0001"}, {"K", "112"}, {"V", "1234567"}, {"N", "123456"}},
             nullptr,
             2025,
             "8",
             "0001112123456700001234568",
             g.codigo,
             g.linha});
    const Grupo carteiraConta[] = {
        {"274", "27492100700000100000001091234567890112345670",
         "27490.00101 91234.567898 01123.456707 2 10070000010000"},
        {"329", "32993100700000100000001091234567890112345670",
         "32990.00103 91234.567898 01123.456707 3 10070000010000"},
        {"457", "45795100700000100000001091234567890112345670",
         "45790.00102 91234.567898 01123.456707 5 10070000010000"},
    };
    // k133 is reused with banco and N replaced, as values given to Com win over the base. Over 09
    // and 12345678901 the weights 2 to 7 from the right add up to 275, a multiple of 11, so the
    // digit is 0 for this whole group.
    for (const Grupo& g : carteiraConta)
        casos.push_back({g.banco, Com(k133, {{"banco", g.banco}, {"N", "12345678901"}}), nullptr,
                         2025, "0", "0001091234567890112345670", g.codigo, g.linha});

    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Created before the title and alive to the end of the pass, so that every calculation
        // below sees the row's own year.
        RelogioFixo relogio(NoAno(c.ano));
        auto t = Titulo(c.campos);
        // Comes after the fields, so a setting made here has the last word.
        if (c.extra) c.extra(*t);
        // The results are checked from the inside out and with EXPECT, so a failing row shows at
        // which stage it first goes wrong. For 341 the digits of 0057, 12345, 109 and 12345678,
        // weighted 2 and 1 from the right with the figures of each product added, sum to 80, so
        // the digit is 0.
        EXPECT_EQ(t->DigitoNossoNumero(), c.digito);
        EXPECT_EQ(CampoLivre(*t), c.campoLivre);
        auto cb = t->CodigoBarra();
        // The general digit covers the other 43 figures with weights 2 to 9 from the right. For
        // 341 the sum is 613, which leaves 8 by 11, and 11 - 8 = 3. A single wrong figure in the
        // free field therefore usually changes this digit too.
        EXPECT_EQ(cb->Codigo(), c.codigo);
        // The line starts with bank, currency and the first five figures of the free field,
        // followed by its other twenty in two groups of ten, each group closed by a modulo 10
        // digit. For 341 the group 341910912 sums to 37, so its digit is 3. The general digit,
        // factor and amount end the line.
        EXPECT_EQ(cb->LinhaDigitavel(), c.linha);
        // In this table bank 021 is the one with such a key, and it equals the whole free field;
        // the other rows expect an empty text.
        EXPECT_EQ(t->ChaveASBACE(),
                  QString(c.caso).startsWith("021") ? QString(c.campoLivre) : QString());
    }
}

// The five texts a boleto prints; "inN" is what the caller passed and the bank left alone.
TEST(Bancos, BoletoTexts) {
    struct Caso {
        const char* caso;
        TCampos campos;
        void (*extra)(TblTitulo&);
        QStringList textos;
    };
    // The blanks round uso show how a bank treats the text: trimmed to uso, kept with its blanks,
    // or trimmed, put in capitals and filled with zeros to a width, as in 0000USO.
    const TCampos k001 = {{"banco", "001"}, {"A", "1234"}, {"a", "5"},   {"B", "87654321"},
                          {"b", "0"},       {"K", "17"},   {"N", "123"}, {"U", " uso "}};
    // The length of B decides how the number is printed. With seven digits N is filled to twelve,
    // 000012345678-9; with nine it is printed as given, 1234567-9.
    const TCampos k033 = {{"banco", "033"}, {"A", "4321"}, {"K", "101"}, {"U", " uso "}};
    // N 2 is printed in ten digits, 0000000002-8. A use text of blanks alone counts as absent, so
    // the caller's in4 stays.
    const TCampos k094 = {{"banco", "094"}, {"A", "1234"}, {"a", "1"},
                          {"b", "2"},       {"K", "09"},   {"N", "2"}};
    // The portfolio text is two places wide, so K 1 is expected with a blank after it.
    const TCampos k104 = {{"banco", "104"}, {"A", "0123"}, {"K", "1"}, {"N", "14000000000012346"}};
    // Has no bank code: the rows for 133, 208 and 457 add it with their own A and N. The three
    // print the number in one form, K, a slash, N in eleven digits and the check digit, and keep
    // the blanks of the use text.
    const TCampos k133 = {{"a", "3"}, {"B", "1234567"}, {"b", "8"}, {"K", "09"}, {"U", " uso "}};
    // One title printed several ways. By default the number is 09/12345678901-0. The standard
    // layout widens K to 009 and splits N into 1234 and 5678901. Correspondent 422 prints the year
    // 25, the eight digits, their digit 4 and then 1.
    const TCampos k237 = {{"banco", "237"}, {"A", "1234"}, {"a", "5"},           {"B", "1112223"},
                          {"b", "4"},       {"K", "09"},   {"N", "12345678901"}, {"U", " uso "}};
    // The 5 that ends 1234.1234567.5 is in no field of the row: it is computed, and it is the same
    // figure that follows B in this bank's free field in the test above.
    const TCampos k347 = {
        {"banco", "347"}, {"A", "1234"}, {"B", "1234567"}, {"N", "1234567890123"}};
    // C and c print by the rule of the barcode: 12345-67 on its own, 012345-7 with correspondent
    // 637. The portfolio text stays in2 because the bank does not write it.
    const TCampos k399 = {{"banco", "399"}, {"A", "1234"}, {"C", "12345"}, {"N", "1234567890"}};
    // The printed number is the last ten figures of N, so 12345678901 shows as 2345678901-0.
    const TCampos k745 = {{"banco", "745"}, {"A", "1"}, {"K", "100"}, {"N", "12345678901"}};
    // B and b run together into seven figures, 0001234. The number's own digit is printed only
    // when the account asks for it, as the last row does.
    const TCampos k756 = {{"banco", "756"}, {"A", "4321"}, {"B", "000123"},
                          {"b", "4"},       {"K", "1"},    {"N", "1234568"}};
    // The row with correspondent 320 uses this as well and still expects the ordinary form of the
    // number, so the correspondent takes precedence over the standard layout.
    auto regraPadrao = [](TblTitulo& t) {
        t.Cedente().ContaBancaria().SetNossoNumeroRegraPadrao(1);
    };
    // Used where the number's digit is printed on request: bank 001 with a six-digit V gives
    // 00000000123-6, and 756 gives 1234568-8.
    auto imprimirDigito = [](TblTitulo& t) {
        t.Cedente().ContaBancaria().SetImprimirDigitoBoleto(1);
    };
    // This species prints as DMI at 104 and 745 and as 01 at 347. For the species the other rows
    // keep, the same banks give RC, leave in3 alone, and give 05.
    auto indicacao = [](TblTitulo& t) { t.SetEspecieDocumento(edDuplicataMercantialIndicacao); };
    // Fillers and widths differ from bank to bank, so the texts must match to the blank. Bank 409
    // fills A with blanks but B with zeros: two blanks, then 12-5/000123-4. Bank 336 joins K as
    // 010, N 1234567890 and digit 7 into 01012345678907, and 356 prints only the last seven
    // figures of N.
    std::vector<Caso> casos = {
        {"001 conv7",
         Com(k001, {{"V", "1234567"}}),
         nullptr,
         {"1234-5/87654321-0", "00000000000000123", "17", "DM", "uso"}},
        {"001 conv6 digit",
         Com(k001, {{"banco", "1"}, {"V", "123456"}}),
         imprimirDigito,
         {"1234-5/87654321-0", "00000000123-6", "17", "DM", "uso"}},
        {"004",
         {{"banco", "004"},
          {"A", "0010"},
          {"a", "1"},
          {"B", "1234567"},
          {"b", "8"},
          {"K", "21"},
          {"N", "1234567"},
          {"U", " uso "}},
         nullptr,
         {"0010-1/1234567-8", "1234567-9", "21", "DM", "uso"}},
        {"021",
         {{"banco", "021"},
          {"A", "0102"},
          {"B", "12345678901"},
          {"b", "2"},
          {"K", "11"},
          {"N", "12345678"},
          {"U", " uso "}},
         nullptr,
         {"0102/12345678901-2", "12345678-90", "11", "DM", "uso"}},
        {"033 code of 7",
         Com(k033, {{"B", "1234567"}, {"N", "12345678"}}),
         nullptr,
         {"4321/1234567", "000012345678-9", "101", "DM", "uso"}},
        {"033 code of 9",
         Com(k033, {{"B", "123456789"}, {"N", "1234567"}}),
         nullptr,
         {"4321/123456789", "1234567-9", "101", "DM", "uso"}},
        {"094",
         Com(k094, {{"B", "7654321"}, {"U", " uso "}}),
         nullptr,
         {"1234-1/7654321-2", "0000000002-8", "09", "DM", "0000USO"}},
        {"094 no use",
         Com(k094, {{"B", "123456789"}, {"U", "  "}}),
         nullptr,
         {"1234-1/123456789-2", "0000000002-8", "09", "DM", "in4"}},
        {"104",
         Com(k104, {{"B", "123456"}, {"b", "7"}, {"U", " uso "}}),
         nullptr,
         {"0123/123456-7", "14000000000012346-9", "1 ", "RC", "uso"}},
        {"104 7 positions",
         Com(k104, {{"B", "7654321"}, {"b", "9"}}),
         [](TblTitulo& t) {
             // With seven positions B 7654321 is the whole code and b is printed after it as
             // 7654321-9, although the free field leaves b out.
             t.Cedente().SetCedente7posicoes(true);
             t.SetEspecieDocumento(edDuplicataMercantialIndicacao);
         },
         {"0123/7654321-9", "14000000000012346-9", "1 ", "DMI", ""}},
        {"104 species without code",
         Com(k104, {{"B", "123456"}, {"b", "7"}}),
         [](TblTitulo& t) { t.SetEspecieDocumento(edWarrant); },
         {"0123/123456-7", "14000000000012346-9", "1 ", "", ""}},
        {"133",
         Com(k133, {{"banco", "133"}, {"A", "0001"}, {"N", "2"}}),
         nullptr,
         {"0001-3/1234567-8", "09/00000000002-P", "09", "DM", " uso "}},
        {"208",
         Com(k133, {{"banco", "208"}, {"A", "2222"}, {"N", "12345678901"}}),
         nullptr,
         {"2222-3/1234567-8", "09/12345678901-0", "09", "DM", " uso "}},
        {"457",
         Com(k133, {{"banco", "457"}, {"A", "0001"}, {"N", "12345678901"}}),
         nullptr,
         {"0001-3/1234567-8", "09/12345678901-0", "09", "DM", " uso "}},
        {"237", k237, nullptr, {"1234-5/1112223-4", "09/12345678901-0", "09", "DM", " uso "}},
        {"237 standard layout",
         Com(k237, {{"K", "9"}}),
         regraPadrao,
         {"1234-5/1112223-4", "009/1234/5678901-0", "009", "DM", "0000USO"}},
        {"237 standard layout no use",
         Com(k237, {{"K", "9"}, {"U", ""}}),
         regraPadrao,
         {"1234-5/1112223-4", "009/1234/5678901-0", "009", "DM", "in4"}},
        // Eight digits, the layout's: the Safra digit of the number as is is the barcode's.
        {"237 correspondent 422",
         Com(k237, {{"corr", "422"}, {"N", "45678901"}}),
         nullptr,
         {"1234-5/1112223-4", "09/25456789014-1", "09", "DM", "uso"}},
        {"237 correspondent 422 no use",
         Com(k237, {{"corr", "422"}, {"U", ""}, {"N", "45678901"}}),
         nullptr,
         {"1234-5/1112223-4", "09/25456789014-1", "09", "DM", "CIP130"}},
        {"237 correspondent 320",
         Com(k237, {{"corr", "320"}, {"agcorr", "7"}}),
         regraPadrao,
         {"1234-5/1112223-4", "09/12345678901-3", "09", "DM", " uso "}},
        {"274",
         {{"banco", "274"},
          {"A", "0001"},
          {"a", "3"},
          {"B", "12345678"},
          {"b", "8"},
          {"K", "09"},
          {"N", "12345678901"}},
         nullptr,
         {"0001-3/12345678-8", "09/12345678901-0", "09", "DM", ""}},
        {"275",
         {{"banco", "275"},
          {"A", "1234"},
          {"C", "1234567"},
          {"c", "8"},
          {"K", "2"},
          {"N", "1234567890123"},
          {"U", " uso "}},
         nullptr,
         {"1234/1234567-8", "001234567890123-5", "2", "", "uso"}},
        {"329",
         {{"banco", "329"},
          {"A", "0001"},
          {"B", "1234567"},
          {"b", "8"},
          {"K", "09"},
          {"N", "12345678901"},
          {"U", " uso "}},
         nullptr,
         {"0001/1234567-8", "12345678901-0", "009", "DM", "0000USO"}},
        {"336",
         {{"banco", "336"},
          {"A", "0001"},
          {"a", "2"},
          {"B", "123456789012"},
          {"b", "3"},
          {"K", "10"},
          {"N", "1234567890"},
          {"U", " uso "}},
         nullptr,
         {"0001-2/123456789012-3", "01012345678907", "010", "DM", " uso "}},
        {"341",
         {{"banco", "341"},
          {"A", "0057"},
          {"C", "12345"},
          {"B", "12345"},
          {"b", "6"},
          {"K", "109"},
          {"N", "12345678"},
          {"U", " uso "}},
         nullptr,
         {"0057/12345-6", "109/12345678-0", "109", "DM", "uso"}},
        {"347",
         Com(k347, {{"K", "12"}, {"U", " uso "}}),
         nullptr,
         {"1234.1234567.5", "1234567890123", "12", "05", "uso"}},
        {"347 mercantile",
         Com(k347, {{"K", "1"}}),
         indicacao,
         {"1234.1234567.5", "1234567890123", "1 ", "01", ""}},
        {"356",
         {{"banco", "356"},
          {"A", "1234"},
          {"C", "1234567"},
          {"K", "2"},
          {"N", "1234567890123"},
          {"U", " uso "}},
         nullptr,
         {"1234/1234567-9", "7890123", "02", "DM", "uso"}},
        {"399 registered",
         Com(k399, {{"c", "67"}, {"U", " uso "}}),
         nullptr,
         {"1234/12345-67", "1234567890-3", "in2", "", "uso"}},
        {"399 registered 637",
         Com(k399, {{"c", "7"}, {"corr", "637"}}),
         nullptr,
         {"1234/012345-7", "1234567890-3", "in2", "", ""}},
        {"399 unregistered",
         Com(k399, {{"c", "67"}, {"U", " uso "}}),
         [](TblTitulo& t) { t.SetCobrancaRegistrada(0); },
         {"in0", "in1", "in2", "", "in4"}},
        {"409",
         {{"banco", "409"},
          {"A", "12"},
          {"a", "5"},
          {"B", "123"},
          {"b", "4"},
          {"K", "5"},
          {"N", "1234567890"},
          {"U", " uso "}},
         nullptr,
         {"  12-5/000123-4", "1/12345678900/7", "5  ", "DM", "uso"}},
        {"422",
         {{"banco", "422"},
          {"A", "12345"},
          {"B", "1234567"},
          {"b", "9"},
          {"K", "2"},
          {"N", "12345678"},
          {"U", " uso "}},
         nullptr,
         {"12345/01234567-9", "12345678-9", "02", "DM", "uso"}},
        {"453",
         {{"banco", "453"},
          {"A", "0123"},
          {"C", "12345"},
          {"c", "6"},
          {"N", "1234567"},
          {"U", " uso "}},
         [](TblTitulo& t) {
             // The account prints as its type in two digits and C in seven: 03.0012345-6. The
             // contract does not show in the texts, although this bank's free field is built on
             // it.
             auto& conta = t.Cedente().ContaBancaria();
             conta.SetTipoConta("3");
             conta.SetTipoContrato("12");
             conta.SetNumeroContrato("3456789");
             conta.SetDigitoContrato("0");
         },
         {"0123 03.0012345-6", "1234567-9", "CV", "DM", "0000000USO"}},
        {"479",
         {{"banco", "479"},
          {"A", "12"},
          {"B", "123456789"},
          {"K", "7"},
          {"N", "12345678"},
          {"U", " uso "}},
         nullptr,
         {"12/123456789", "      12345678-9", "7  ", "DM", "uso"}},
        {"653",
         {{"banco", "653"},
          {"A", "1"},
          {"B", "12345"},
          {"b", "6"},
          {"K", "1"},
          {"N", "12345678"},
          {"U", " uso "}},
         nullptr,
         {"0001/000012345-6", "12345678", "001", "DM", "uso"}},
        {"745",
         Com(k745, {{"V", " 123456 "}, {"U", " uso "}}),
         nullptr,
         {"0001/000123456", "2345678901-0", "in2", "in3", "uso"}},
        {"745 mercantile",
         Com(k745, {{"V", "123456"}}),
         indicacao,
         {"0001/000123456", "2345678901-0", "in2", "DMI", ""}},
        {"748",
         {{"banco", "748"},
          {"A", "0710"},
          {"posto", "05"},
          {"B", "12345"},
          {"K", "1"},
          {"N", "24123456"},
          {"U", " uso "}},
         nullptr,
         {"0710.05.12345", "24/123456-7", "001", "DM", "0000USO"}},
        {"756",
         Com(k756, {{"U", " uso "}}),
         nullptr,
         {"4321/0001234", "1234568", "1", "DM", "uso"}},
        {"756 digit", k756, imprimirDigito, {"4321/0001234", "1234568-8", "1", "DM", ""}},
    };
    // The banks of one digit and free field, each with its own texts, for the same title.
    const struct {
        // The same B 1234567 and b 9 print as 1234567-9 at 594, as 012345679 at 212, as 12345679
        // at 637 and without the digit at 643. The texts are therefore given per bank, while the
        // title below is shared.
        const char* banco;
        QStringList textos;
    } agenciaCarteira[] = {
        {"212", {"00001/012345679", "00013/112/0000123456-8", "112", "DM", "uso"}},
        {"224", {"0001/0012345679", "0001/112/0000123456-8", "112", "DM", " uso "}},
        {"246", {"00001/012345679", "00013/112/0000123456-8", "112", "DM", "uso"}},
        {"594", {"0001/1234567-9", "00000123456-8", "112", "DM", "0000USO"}},
        {"604", {"00013/012345679", "00013/112/0000123456-8", "112", "DM", "uso"}},
        {"637", {"0001/12345679", "0001/112/0000123456-8", "112", "DM", "0000USO"}},
        {"643", {"0001/1234567", "0001/112/00001234568", "112", "DM", " uso "}},
        {"707", {"0001-3/1234567-9", "00013/112/0000123456-8", "112", "DM", " uso "}},
    };
    // The row gives A 0001 and a 3 separately because banks 212, 246, 604 and 707 print them
    // joined, as 00013, in front of the number.
    for (const auto& g : agenciaCarteira)
        casos.push_back({g.banco,
                         {{"banco", g.banco},
                          {"A", "0001"},
                          {"a", "3"},
                          {"B", "1234567"},
                          {"b", "9"},
                          {"K", "112"},
                          {"N", "123456"},
                          {"U", " uso "}},
                         nullptr,
                         g.textos});

    // One clock serves the whole test, as no row has a year of its own. The rows with
    // correspondent 422 need 2025 for the 25 at the start of their number.
    RelogioFixo relogio(NoAno(2025));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        auto t = Titulo(c.campos);
        if (c.extra) c.extra(*t);
        // The lists are compared in order and text by text, so two texts in each other's place
        // fail as well.
        EXPECT_EQ(TextosBoleto(*t), c.textos);
    }
}

// Covers rules that turn on a single value of an otherwise fixed title. The title is made once,
// one setting or the clock is changed, and the result is read again from the same object, so a
// value kept from the first reading would be noticed.
TEST(Bancos, VariantRules) {
    // The year of the correspondent-422 rule is read from the clock at each call.
    auto t208 = Titulo({{"banco", "208"},
                        {"A", "2222"},
                        {"C", "7654321"},
                        {"K", "09"},
                        {"N", "45678901"},
                        {"corr", "422"}});
    QString digito2025, livre2025;
    {
        // The inner scope ends this clock before the next one is created, so the two are not alive
        // together.
        RelogioFixo relogio(NoAno(2025));
        digito2025 = t208->DigitoNossoNumero();
        livre2025 = CampoLivre(*t208);
    }
    RelogioFixo relogio(NoAno(2026));
    EXPECT_NE(t208->DigitoNossoNumero(), digito2025);
    // mid(6, 2) passes over A 2222 and K 09, the first six figures, and reads the two of the year.
    EXPECT_EQ(livre2025.mid(6, 2), "25");
    EXPECT_EQ(CampoLivre(*t208).mid(6, 2), "26");

    // Correspondent 707 puts the beneficiary code where the account goes, as 229 does.
    auto t237 = Titulo({{"banco", "237"},
                        {"A", "1234"},
                        {"C", "76543"},
                        {"B", "1112223"},
                        {"K", "09"},
                        {"N", "12345678901"},
                        {"corr", "707"}});
    // Reads as 1234, 09, 12345678901, 1112223 and 0: B is there, and C 76543 is nowhere in it.
    EXPECT_EQ(CampoLivre(*t237), "1234091234567890111122230");

    // SICOOB: an instalment '001' stays as it is, '1' is filled on the right.
    auto t756 = Titulo({{"banco", "756"},
                        {"A", "4321"},
                        {"B", "000123"},
                        {"b", "4"},
                        {"K", "1"},
                        {"N", "1234568"}});
    t756->SetParcela("001");
    EXPECT_TRUE(CampoLivre(*t756).endsWith("001"));
    // A missing instalment still takes its three places, as 000, so the free field keeps its
    // length.
    t756->SetParcela("");
    EXPECT_TRUE(CampoLivre(*t756).endsWith("000"));

    // HSBC unregistered: a title number of 3 characters or fewer leaves 13 zeros.
    auto t399 = Titulo({{"banco", "399"}, {"B", "1234567"}, {"N", "123"}});
    t399->SetCobrancaRegistrada(0);
    // Three characters are given where the free field has four places; the expected text shows 605
    // filled to 0605, just before the closing 2.
    t399->SetDataJuliana("605");
    EXPECT_EQ(CampoLivre(*t399), "1234567000000000000006052");

    // HSBC publishes the Julian form of a date as well.
    const auto* classe = ClasseBanco("399");
    auto banco = classe->Create();
    // Day 31 + 28 + 1 = 60 followed by the last figure of 2025. The method returns a number, so
    // there is no zero in front as there is in the free field.
    EXPECT_EQ(classe->MethodAddress("DataJuliano")
                  ->Invoke<TSigDataJuliano>(*banco, QDateTime(QDate(2025, 3, 1), QTime(0, 0))),
              605);
}

TEST(Bancos, NamesRegistrationOrderAndFileOperations) {
    InicializaUnidades();
    InicializaUnidades();  // runs once
    // The rows stand in registration order, because the same table feeds the order check and the
    // loop over the banks. A new bank goes in at the place where it registers.
    struct Caso {
        const char* codigo;
        const char* nome;
        char arquivos;  // F: return False, I: not available, R: not available, "remessa" on return
    } casos[] = {
        {"707", "DAYCOVAL", 'F'},
        {"237", "BRADESCO S.A.", 'F'},
        {"001", "Banco do Brasil SA", 'I'},
        {"004", "BANCO DO NORDESTE", 'I'},
        {"275", "Banco Real S.A.", 'I'},
        {"356", "Banco Real ABN AMRO", 'I'},
        {"033", "Santander", 'I'},
        {"341", "Banco Itaú S.A.", '-'},
        {"453", "BANCO RURAL", 'I'},
        {"422", "Banco Safra", 'I'},
        {"399", "HSBC", 'I'},
        {"479", "Bank Boston", 'I'},
        {"409", "UNIBANCO", 'I'},
        {"347", "SUDAMERIS", 'R'},
        {"653", "Banco Indusval S. A. - Voiter", '-'},
        {"745", "CITIBANK", 'I'},
        {"748", "SICREDI", 'F'},
        {"756", "SICOOB", 'F'},
        {"104", "Caixa Econ. Federal", '-'},
        {"246", "ABC do Brasil", 'I'},
        {"212", " Banco Original S/A", 'I'},
        {"643", "Banco Pine S/A", 'I'},
        {"224", "BANCO FIBRA", 'F'},
        {"021", "BANESTES", 'I'},
        {"604", "BANCO INDUSTRIAL DO BRASIL", 'R'},
        {"329", "QI SCD", 'F'},
        {"457", "UY3", 'F'},
        {"094", "Banco FINAXIS", 'F'},
        {"274", "Banco BMP", 'F'},
        {"594", "ASA SCD.", 'I'},
        {"133", "CRESOL", 'F'},
        {"336", "C6 BANK", 'F'},
        {"208", "BTG Pactual", 'F'},
        {"637", "Banco Sofisa S.A.", 'I'},
    };
    // The registry holds other classes too, so the names are filtered by prefix; the filter keeps
    // the registry's order.
    QStringList ordem;
    for (const QString& nome : orvex::registry::RegisteredClassNames())
        if (nome.startsWith("TblBanco")) ordem << nome;
    QStringList esperada;
    for (const auto& c : casos) esperada << QString("TblBanco") + c.codigo;
    EXPECT_EQ(ordem.mid(0, esperada.size()), esperada);  // other tests add stand-ins later
    // 229 appears above as a correspondent code only. It has no class of its own, and the lookup
    // must answer nullptr for it.
    EXPECT_EQ(ClasseBanco("229"), nullptr);

    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        // Given nothing but the code, a plain TblBanco must find the bank's name. The comparison
        // is exact, so the blank that begins the name of bank 212 counts.
        TblBanco banco;
        banco.SetCodigo(c.codigo);
        EXPECT_EQ(banco.Nome(), c.nome);

        const auto* classe = ClasseBanco(c.codigo);
        auto instancia = classe->Create();
        // Methods are found by text at run time, so a misspelt or unpublished one would not stop
        // the build; this loop finds it for each bank and prints the method's name.
        for (const char* metodo : {"GetNomeBanco", "CalcularDigitoNossoNumero",
                                   "GetCampoLivreCodigoBarra", "FormatarBoleto"})
            EXPECT_NE(classe->MethodAddress(metodo), nullptr) << metodo;
        if (c.arquivos == '-') continue;  // banks with remittance and return files

        TblCobranca cobranca;
        QStringList linhas;
        const auto* remessa = classe->MethodAddress("GerarRemessa");
        const auto* retorno = classe->MethodAddress("LerRetorno");
        // ASSERT ends the test here, because both pointers are used below and a null one would
        // crash the run instead of reporting.
        ASSERT_TRUE(remessa && retorno);
        // These banks decline with false and without an exception; one thrown here would end the
        // test and leave the remaining banks unchecked.
        if (c.arquivos == 'F') {
            EXPECT_FALSE(remessa->Invoke<TSigGerarRemessa>(*instancia, cobranca, linhas));
            EXPECT_FALSE(retorno->Invoke<TSigLerRetorno>(*instancia, cobranca, linhas));
            continue;
        }
        // ADD_FAILURE is reached only when nothing was thrown. It records the failure and goes on,
        // so the other operation and the banks after this one are still checked.
        try {
            remessa->Invoke<TSigGerarRemessa>(*instancia, cobranca, linhas);
            ADD_FAILURE();
        } catch (const Exception& e) {
            // The message must carry both code and name, which shows that the instance knows its
            // own bank: nothing here sets them on it.
            EXPECT_EQ(e.Message(), QString("Geração de arquivo remessa não está disponível para o "
                                           "banco %1 - %2")
                                       .arg(c.codigo, c.nome));
        }
        try {
            retorno->Invoke<TSigLerRetorno>(*instancia, cobranca, linhas);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(),
                      QString("Processamento de arquivo %1 não está disponível para o "
                              "banco %2 - %3")
                          .arg(c.arquivos == 'R' ? "remessa" : "retorno", c.codigo, c.nome));
        }
    }
}
