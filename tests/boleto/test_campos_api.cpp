// The boleto-API column maps built at load.

#include <gtest/gtest.h>

#include "boleto/boleto_init.h"
#include "boleto/campos_api.h"
#include "titulos.h"

using namespace boleto;

namespace {

// One expected entry of a field list, written as a brace-initialised row in the order name,
// column, API name, kind. Three of the four members are plain strings, so two of them swapped in a
// row would still compile and show up only as a failed comparison.
struct Esperado {
    // Compared with Nome(i), the name held by the list itself. It is empty in the title rows that
    // have only an API name, and several rows may share that empty name.
    const char* nome;
    // Compared with the object's own column name, which is stored apart from the list's name. The
    // two are equal throughout the title and print-type lists, while the cedente, conta and
    // convenio rows have a name and an empty column.
    const char* coluna;
    // Letter case counts here: the protest code is expected as "titulocodprotesto", unlike its
    // neighbours that begin with "Titulo".
    const char* api;
    TJSONTipoCampo tipo;
};

// Compares a whole list with its expected rows, position by position, so a missing, extra, moved
// or altered entry fails. It returns void because the ASSERT macros leave the function with a
// plain return; that ends only this call, and the calling test goes on to its next list.
void Confere(const TListaCamposPtr& lista, std::initializer_list<Esperado> esperados) {
    ASSERT_TRUE(lista);
    // Checked before the loop so that every index used below exists in both sequences; with
    // unequal counts the loop is not entered.
    ASSERT_EQ(lista->Count(), int(esperados.size()));
    int i = 0;
    for (const Esperado& e : esperados) {
        // Failures report the position counted from 1, while the list counts from 0: a mismatch in
        // VALOR is traced as 23, though its index is 22.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(lista->Nome(i), e.nome);
        EXPECT_EQ(lista->Objeto(i).NomeColunaDataSet(), e.coluna);
        EXPECT_EQ(lista->Objeto(i).NomeColunaAPI(), e.api);
        EXPECT_EQ(lista->Objeto(i).TipoDoCampoJSON(), e.tipo);
        ++i;
    }
}

}  // namespace

TEST(CamposAPI, FiveListsInTheirOrderAfterLoad) {
    // Runs before any of the global lists is read, since the checks below expect them already
    // filled.
    InicializaUnidades();
    // The title list has 59 rows. A row with an empty name has an empty column too and carries
    // just the API name, but it still takes up a position. Every kind is tpString except VALOR
    // (tpMoney) and hibrido (tpBoolean).
    Confere(
        ListaCamposTitulo,
        {
            {"LOCAL_PAGAMENTO", "LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
            {"CONTA_CORRENTE_DEFAULT", "CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
            {"DIGITO_CONTA_CORRENTE_DEFAULT", "DIGITO_CONTA_CORRENTE_DEFAULT",
             "CedenteContaNumeroDV", tpString},
            {"ID_ESPECIE_COBRANCA", "ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
            {"CODIGO_BANCO", "CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
            {"CNPJ_CLIENTE", "CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
            {"EMAIL_FINANCEIRO", "EMAIL_FINANCEIRO", "SacadoEmail", tpString},
            {"ENDERECO_NUMERO_PLUGBOLETO", "ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero",
             tpString},
            {"BAIRRO", "BAIRRO", "SacadoEnderecoBairro", tpString},
            {"CEP", "CEP", "SacadoEnderecoCep", tpString},
            {"CIDADE", "CIDADE", "SacadoEnderecoCidade", tpString},
            {"COMPLEMENTO_CEDENTE", "COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
            {"ENDERECO", "ENDERECO", "SacadoEnderecoLogradouro", tpString},
            {"SacadoEnderecoPais", "SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
            {"UF", "UF", "SacadoEnderecoUf", tpString},
            {"NOME_CLIENTE", "NOME_CLIENTE", "SacadoNome", tpString},
            {"SacadoTelefone", "SacadoTelefone", "SacadoTelefone", tpString},
            {"SacadoCelular", "SacadoCelular", "SacadoCelular", tpString},
            {"DATA_EMISSAO", "DATA_EMISSAO", "TituloDataEmissao", tpString},
            {"DATA_VENCIMENTO", "DATA_VENCIMENTO", "TituloDataVencimento", tpString},
            {"NUMERO_TITULO_BANCO", "NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
            {"NUMERO_TITULO", "NUMERO_TITULO", "TituloNumeroDocumento", tpString},
            {"VALOR", "VALOR", "TituloValor", tpMoney},
            {"ACEITE_COBRANCA", "ACEITE_COBRANCA", "TituloAceite", tpString},
            {"TituloDocEspecie", "TituloDocEspecie", "TituloDocEspecie", tpString},
            {"", "", "TituloCodDesconto", tpString},
            {"DATA_DESCONTO", "DATA_DESCONTO", "TituloDataDesconto", tpString},
            {"DESCONTO", "DESCONTO", "TituloValorDescontoTaxa", tpString},
            {"", "", "TituloCodDesconto2", tpString},
            {"", "", "TituloDataDesconto2", tpString},
            {"", "", "TituloValorDescontoTaxa2", tpString},
            {"", "", "TituloCodigoJuros", tpString},
            {"", "", "TituloDataJuros", tpString},
            {"", "", "TituloValorJuros", tpString},
            {"TituloCodigoMulta", "TituloCodigoMulta", "TituloCodigoMulta", tpString},
            {"TituloDataMulta", "TituloDataMulta", "TituloDataMulta", tpString},
            {"MULTA", "MULTA", "TituloValorMultaTaxa", tpString},
            {"CODIGO_PROTESTO", "CODIGO_PROTESTO", "titulocodprotesto", tpString},
            {"DIAS_PROTESTO", "DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
            {"", "", "TituloCodBaixaDevolucao", tpString},
            {"", "", "TituloPrazoBaixa", tpString},
            {"", "", "TituloSacadorAvalista", tpString},
            {"", "", "TituloSacadorAvalistaEndereco", tpString},
            {"", "", "TituloSacadorAvalistaCidade", tpString},
            {"", "", "TituloSacadorAvalistaCEP", tpString},
            {"", "", "TituloSacadorAvalistaUF", tpString},
            {"", "", "TituloInscricaoSacadorAvalista", tpString},
            {"", "", "TituloEmissaoBoleto", tpString},
            {"", "", "TituloCategoria", tpString},
            {"", "", "TituloPostagemBoleto", tpString},
            {"", "", "TituloCodEmissaoBloqueto", tpString},
            {"", "", "TituloOutrosAcrescimos", tpString},
            {"", "", "TituloInformacoesAdicionais", tpString},
            {"", "", "TituloInstrucoes", tpString},
            {"", "", "TituloParcela", tpString},
            {"", "", "TituloVariacaoCarteira", tpString},
            {"", "", "TituloCodigoReferencia", tpString},
            {"", "", "TituloTipoCobranca", tpString},
            {"hibrido", "hibrido", "hibrido", tpBoolean},
        });
    // The outer braces are the list of rows and the inner ones its single row.
    Confere(ListaCamposTipoImpressao, {{"TIPO_IMPRESSAO_PLUGBOLETO", "TIPO_IMPRESSAO_PLUGBOLETO",
                                        "TipoImpressao", tpInteger}});
    // From here on the rows fill only the name and the kind; column and API name must be empty
    // strings, the reverse of the API-only title rows.
    Confere(ListaCamposCedente, {{"CedenteRazaoSocial", "", "", tpString},
                                 {"CedenteNomeFantasia", "", "", tpString},
                                 {"CedenteCPFCNPJ", "", "", tpString},
                                 {"CedenteEnderecoLogradouro", "", "", tpString},
                                 {"CedenteEnderecoNumero", "", "", tpString},
                                 {"CedenteEnderecoComplemento", "", "", tpString},
                                 {"CedenteEnderecoBairro", "", "", tpString},
                                 {"CedenteEnderecoCEP", "", "", tpString},
                                 {"CedenteEnderecoCidadeIBGE", "", "", tpString},
                                 {"CedenteTelefone", "", "", tpString},
                                 {"CedenteEmail", "", "", tpString}});
    // Account number, agency and check digits are expected as text; only the last two entries are
    // tpBoolean.
    Confere(ListaCamposConta, {{"ContaCodigoBanco", "", "", tpString},
                               {"ContaAgencia", "", "", tpString},
                               {"ContaAgenciaDV", "", "", tpString},
                               {"ContaNumero", "", "", tpString},
                               {"ContaNumeroDV", "", "", tpString},
                               {"ContaTipo", "", "", tpString},
                               {"ContaCodigoBeneficiario", "", "", tpString},
                               {"ContaCodigoEmpresa", "", "", tpString},
                               {"ContaValidacaoAtiva", "", "", tpBoolean},
                               {"ContaImpressaoAtualizada", "", "", tpBoolean}});
    // The kinds are mixed here, so each one needs its own look when a row is added:
    // ConvenioNumeroRemessa is text, while Conta and ConvenioDensidaDeRemessa are tpInteger. Names
    // are matched letter by letter, including their unusual capitals.
    Confere(ListaCamposConvenio, {{"ConvenioNumero", "", "", tpString},
                                  {"ConvenioDescricao", "", "", tpString},
                                  {"ConvenioCarteira", "", "", tpString},
                                  {"ConvenioEspecie", "", "", tpString},
                                  {"ConvenioPadraoCNAB", "", "", tpString},
                                  {"ConvenioReiniciarDiariamente", "", "", tpBoolean},
                                  {"ConvenioNumeroRemessa", "", "", tpString},
                                  {"ConvenioUtilizaVan", "", "", tpBoolean},
                                  {"Conta", "", "", tpInteger},
                                  {"ConvenioDensidaDeRemessa", "", "", tpInteger},
                                  {"ConvenioApiId", "", "", tpString},
                                  {"ConvenioApiKey", "", "", tpString},
                                  {"ConvenioApiSecret", "", "", tpString},
                                  {"ConvenioEstacao", "", "", tpString},
                                  {"ConvenioNossoNumeroBanco", "", "", tpBoolean}});

    // A search by column name never finds the API-only entries.
    EXPECT_EQ(ListaCamposTitulo->IndexOf("VALOR"), 22);
    // This entry does exist, at index 40, but under an empty name; its API name is not searched,
    // hence -1.
    EXPECT_EQ(ListaCamposTitulo->IndexOf("TituloPrazoBaixa"), -1);
    // The seven nameless rows before it (25 and 28 to 33) count towards the index; skipping them
    // would give 30.
    EXPECT_EQ(ListaCamposTitulo->IndexOf("CODIGO_PROTESTO"), 37);
    // The ordinals of the kinds.
    EXPECT_EQ(int(tpString), 0);
    // Together with tpString at 0 this pins the numeric values, so reordering the kinds in a way
    // that moves either one fails here.
    EXPECT_EQ(int(tpMoney), 6);
}

// Works on a list of its own, leaving the global ones intact for other tests.
TEST(CamposAPI, FreeingAList) {
    auto lista = std::make_unique<TListaCampos>();
    // The list's name and the object's column are separate arguments, both "A" here. The
    // unique_ptr hands the object over, so the test keeps no pointer to it.
    lista->Adicionar("A", std::make_unique<TDeDadosParaJSON>("A", "ApiA", tpDate));
    lista->Adicionar("A", std::make_unique<TDeDadosParaJSON>("A", "ApiA2", tpDateTime));
    EXPECT_EQ(lista->Count(), 2);  // repeated names are kept
    // Index 1 holding "ApiA2" shows that the second "A" was appended after the first.
    EXPECT_EQ(lista->Objeto(1).NomeColunaAPI(), "ApiA2");
    // Ownership moves to the variable type that the freeing function takes; lista is empty from
    // here on and must not be used.
    TListaCamposPtr variavel = std::move(lista);
    LiberarListaCampos(variavel);
    // The call clears the caller's own variable, so no dangling pointer remains and a second call
    // is possible.
    EXPECT_FALSE(variavel);
    LiberarListaCampos(variavel);  // an empty variable: nothing
    EXPECT_FALSE(variavel);
}
