/*
 * Builds and frees five global lists that pair field names with the kind of JSON value they take.
 * InicializaCamposAPI passes literal tables to two helpers: Mapa names each entry by its column
 * and stores both names in the object, while Campos names it by the API field and stores the kind
 * alone. Each list owns its entries, and a global pointer owns each list. A flag lets the build
 * run only once, and a static object's destructor releases everything at unload.
 */
#include "boleto/campos_api.h"

namespace boleto {

TListaCamposPtr ListaCamposTitulo;
TListaCamposPtr ListaCamposTipoImpressao;
TListaCamposPtr ListaCamposCedente;
TListaCamposPtr ListaCamposConta;
TListaCamposPtr ListaCamposConvenio;

// Linear search with an exact, case-sensitive comparison. When several entries share a name only
// the first can be found this way, so the API-only rows of the title list have to be reached by
// index.
int TListaCampos::IndexOf(const QString& ANome) const {
    for (std::size_t i = 0; i < fItens.size(); ++i)
        if (fItens[i].Nome == ANome) return int(i);
    return -1;
}

void TListaCampos::LiberarObjetos() {
    // The objects are reset one by one because the vector itself promises no order of destruction;
    // clear() then only removes entries whose pointers are already null.
    for (TItem& item : fItens) item.Objeto.reset();
    fItens.clear();
}

// Safe to repeat: the second call finds the variable null and returns. That lets FinalizaCamposAPI
// be called explicitly and run again from the static destructor.
void LiberarListaCampos(TListaCamposPtr& ALista) {
    if (!ALista) return;
    // Ownership moves to a local, so code running while the objects are destroyed sees a null
    // global instead of a half-emptied list. The list itself is freed when the function returns.
    TListaCamposPtr lista = std::move(ALista);  // the variable is empty from here on
    lista->LiberarObjetos();
}

namespace {

// One row of the literal tables. The pointers refer to string literals and are converted to
// QString while the list is built.
struct TEntrada {
    const char* coluna;  // empty: an API-only field, whose entry name is empty too
    const char* api;
    TJSONTipoCampo tipo;
};

// Entries named by their dataset column.
TListaCamposPtr Mapa(std::initializer_list<TEntrada> AEntradas) {
    auto lista = std::make_unique<TListaCampos>();
    for (const TEntrada& e : AEntradas) {
        // The column serves both as the entry's name and as the object's dataset column: {"VALOR",
        // "TituloValor", tpMoney} becomes an entry "VALOR" whose object holds VALOR, TituloValor
        // and tpMoney.
        const QString coluna = QString::fromUtf8(e.coluna);
        lista->Adicionar(
            coluna, std::make_unique<TDeDadosParaJSON>(coluna, QString::fromUtf8(e.api), e.tipo));
    }
    return lista;
}

// Entries named by their API field, holding only the kind.
TListaCamposPtr Campos(std::initializer_list<std::pair<const char*, TJSONTipoCampo>> ACampos) {
    auto lista = std::make_unique<TListaCampos>();
    // Both names inside the object stay blank here, so the API field must be read from the entry's
    // name and not from NomeColunaAPI.
    for (const auto& [nome, tipo] : ACampos)
        lista->Adicionar(QString::fromUtf8(nome),
                         std::make_unique<TDeDadosParaJSON>(QString(), QString(), tipo));
    return lista;
}

// Set at the start of the build and not reset by FinalizaCamposAPI: once the lists have been
// freed, another InicializaCamposAPI returns at once and they stay null.
bool gIniciado = false;

// The unit's finalization: runs when the module is unloaded.
struct TFinalizacao {
    // Statics of one source file are destroyed in reverse order of definition. gFinalizacao is
    // defined after the five list variables, so they still exist when this runs; moving it above
    // them would break that.
    ~TFinalizacao() { FinalizaCamposAPI(); }
} gFinalizacao;

}  // namespace

void InicializaCamposAPI() {
    if (gIniciado) return;
    gIniciado = true;
    // Only VALOR (money) and hibrido (boolean) are not text; dates, rates and day counts are
    // tpString too. Where no dataset column is named apart, a row either repeats the API name as
    // its column or leaves the column blank. Row order is the index order of the list.
    ListaCamposTitulo = Mapa({
        {"LOCAL_PAGAMENTO", "TituloLocalPagamento", tpString},
        {"CONTA_CORRENTE_DEFAULT", "CedenteContaNumero", tpString},
        {"DIGITO_CONTA_CORRENTE_DEFAULT", "CedenteContaNumeroDV", tpString},
        {"ID_ESPECIE_COBRANCA", "CedenteConvenioNumero", tpString},
        {"CODIGO_BANCO", "CedenteContaCodigoBanco", tpString},
        {"CNPJ_CLIENTE", "SacadoCPFCNPJ", tpString},
        {"EMAIL_FINANCEIRO", "SacadoEmail", tpString},
        {"ENDERECO_NUMERO_PLUGBOLETO", "SacadoEnderecoNumero", tpString},
        {"BAIRRO", "SacadoEnderecoBairro", tpString},
        {"CEP", "SacadoEnderecoCep", tpString},
        {"CIDADE", "SacadoEnderecoCidade", tpString},
        {"COMPLEMENTO_CEDENTE", "SacadoEnderecoComplemento", tpString},
        {"ENDERECO", "SacadoEnderecoLogradouro", tpString},
        {"SacadoEnderecoPais", "SacadoEnderecoPais", tpString},
        {"UF", "SacadoEnderecoUf", tpString},
        {"NOME_CLIENTE", "SacadoNome", tpString},
        {"SacadoTelefone", "SacadoTelefone", tpString},
        {"SacadoCelular", "SacadoCelular", tpString},
        {"DATA_EMISSAO", "TituloDataEmissao", tpString},
        {"DATA_VENCIMENTO", "TituloDataVencimento", tpString},
        {"NUMERO_TITULO_BANCO", "TituloNossoNumero", tpString},
        {"NUMERO_TITULO", "TituloNumeroDocumento", tpString},
        {"VALOR", "TituloValor", tpMoney},
        {"ACEITE_COBRANCA", "TituloAceite", tpString},
        {"TituloDocEspecie", "TituloDocEspecie", tpString},
        {"", "TituloCodDesconto", tpString},
        {"DATA_DESCONTO", "TituloDataDesconto", tpString},
        {"DESCONTO", "TituloValorDescontoTaxa", tpString},
        {"", "TituloCodDesconto2", tpString},
        {"", "TituloDataDesconto2", tpString},
        {"", "TituloValorDescontoTaxa2", tpString},
        {"", "TituloCodigoJuros", tpString},
        {"", "TituloDataJuros", tpString},
        {"", "TituloValorJuros", tpString},
        {"TituloCodigoMulta", "TituloCodigoMulta", tpString},
        {"TituloDataMulta", "TituloDataMulta", tpString},
        {"MULTA", "TituloValorMultaTaxa", tpString},
        {"CODIGO_PROTESTO", "titulocodprotesto", tpString},
        {"DIAS_PROTESTO", "TituloPrazoProtesto", tpString},
        {"", "TituloCodBaixaDevolucao", tpString},
        {"", "TituloPrazoBaixa", tpString},
        {"", "TituloSacadorAvalista", tpString},
        {"", "TituloSacadorAvalistaEndereco", tpString},
        {"", "TituloSacadorAvalistaCidade", tpString},
        {"", "TituloSacadorAvalistaCEP", tpString},
        {"", "TituloSacadorAvalistaUF", tpString},
        {"", "TituloInscricaoSacadorAvalista", tpString},
        {"", "TituloEmissaoBoleto", tpString},
        {"", "TituloCategoria", tpString},
        {"", "TituloPostagemBoleto", tpString},
        {"", "TituloCodEmissaoBloqueto", tpString},
        {"", "TituloOutrosAcrescimos", tpString},
        {"", "TituloInformacoesAdicionais", tpString},
        {"", "TituloInstrucoes", tpString},
        {"", "TituloParcela", tpString},
        {"", "TituloVariacaoCarteira", tpString},
        {"", "TituloCodigoReferencia", tpString},
        {"", "TituloTipoCobranca", tpString},
        {"hibrido", "hibrido", tpBoolean},
    });
    // The outer braces are the list of rows and the inner ones its single row.
    ListaCamposTipoImpressao = Mapa({{"TIPO_IMPRESSAO_PLUGBOLETO", "TipoImpressao", tpInteger}});
    // Every field of the cedente is text, including the numeric-looking document, CEP and IBGE
    // codes, where leading zeros count.
    ListaCamposCedente = Campos({
        {"CedenteRazaoSocial", tpString},
        {"CedenteNomeFantasia", tpString},
        {"CedenteCPFCNPJ", tpString},
        {"CedenteEnderecoLogradouro", tpString},
        {"CedenteEnderecoNumero", tpString},
        {"CedenteEnderecoComplemento", tpString},
        {"CedenteEnderecoBairro", tpString},
        {"CedenteEnderecoCEP", tpString},
        {"CedenteEnderecoCidadeIBGE", tpString},
        {"CedenteTelefone", tpString},
        {"CedenteEmail", tpString},
    });
    // The account numbers and their check digits are text as well; only the last two fields are
    // booleans.
    ListaCamposConta = Campos({
        {"ContaCodigoBanco", tpString},
        {"ContaAgencia", tpString},
        {"ContaAgenciaDV", tpString},
        {"ContaNumero", tpString},
        {"ContaNumeroDV", tpString},
        {"ContaTipo", tpString},
        {"ContaCodigoBeneficiario", tpString},
        {"ContaCodigoEmpresa", tpString},
        {"ContaValidacaoAtiva", tpBoolean},
        {"ContaImpressaoAtualizada", tpBoolean},
    });
    // The kind cannot be told from the name: ConvenioNumeroRemessa is text, while Conta is an
    // integer.
    ListaCamposConvenio = Campos({
        {"ConvenioNumero", tpString},
        {"ConvenioDescricao", tpString},
        {"ConvenioCarteira", tpString},
        {"ConvenioEspecie", tpString},
        {"ConvenioPadraoCNAB", tpString},
        {"ConvenioReiniciarDiariamente", tpBoolean},
        {"ConvenioNumeroRemessa", tpString},
        {"ConvenioUtilizaVan", tpBoolean},
        {"Conta", tpInteger},
        {"ConvenioDensidaDeRemessa", tpInteger},
        {"ConvenioApiId", tpString},
        {"ConvenioApiKey", tpString},
        {"ConvenioApiSecret", tpString},
        {"ConvenioEstacao", tpString},
        {"ConvenioNossoNumeroBanco", tpBoolean},
    });
}

// Releases the lists in the order they were built. Lists never built or already freed are null and
// are skipped.
void FinalizaCamposAPI() {
    LiberarListaCampos(ListaCamposTitulo);
    LiberarListaCampos(ListaCamposTipoImpressao);
    LiberarListaCampos(ListaCamposCedente);
    LiberarListaCampos(ListaCamposConta);
    LiberarListaCampos(ListaCamposConvenio);
}

}  // namespace boleto
