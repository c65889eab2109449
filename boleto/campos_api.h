#pragma once
// The correspondence between the columns of the suite's boleto data and the field names of the
// outside boleto-registration API, with the kind of JSON value each field takes. Five lists,
// built when the module loads and freed when it unloads; nothing in the module reads them.

#include <QString>
#include <memory>
#include <vector>

namespace boleto {

// Ordinals from 0.
enum TJSONTipoCampo : int {
    tpString,
    tpNumeric,
    tpInteger,
    tpBoolean,
    tpDate,
    tpDateTime,
    tpMoney
};

// One entry of a map: the dataset column (may be empty), the API field name (may be empty) and
// the kind of its JSON value.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString& ANomeColunaDataSet, const QString& ANomeColunaAPI,
                     TJSONTipoCampo ATipoDoCampoJSon)
        : fNomeColunaDataSet(ANomeColunaDataSet),
          fNomeColunaAPI(ANomeColunaAPI),
          fTipoDoCampoJSON(ATipoDoCampoJSon) {}

    const QString& NomeColunaDataSet() const { return fNomeColunaDataSet; }
    void SetNomeColunaDataSet(const QString& AValor) { fNomeColunaDataSet = AValor; }
    const QString& NomeColunaAPI() const { return fNomeColunaAPI; }
    void SetNomeColunaAPI(const QString& AValor) { fNomeColunaAPI = AValor; }
    TJSONTipoCampo TipoDoCampoJSON() const { return fTipoDoCampoJSON; }
    void SetTipoDoCampoJSON(TJSONTipoCampo AValor) { fTipoDoCampoJSON = AValor; }

private:
    QString fNomeColunaDataSet;
    QString fNomeColunaAPI;
    TJSONTipoCampo fTipoDoCampoJSON;
};

// A list of named entries in insertion order; names may repeat (or be empty).
class TListaCampos {
public:
    struct TItem {
        QString Nome;
        std::unique_ptr<TDeDadosParaJSON> Objeto;
    };

    void Adicionar(const QString& ANome, std::unique_ptr<TDeDadosParaJSON> AObjeto) {
        fItens.push_back({ANome, std::move(AObjeto)});
    }
    int Count() const { return int(fItens.size()); }
    const QString& Nome(int AIndice) const { return fItens.at(std::size_t(AIndice)).Nome; }
    TDeDadosParaJSON& Objeto(int AIndice) const { return *fItens.at(std::size_t(AIndice)).Objeto; }
    // The index of the first entry of that name, or -1.
    int IndexOf(const QString& ANome) const;
    // Frees the entries' objects in list order and empties the list.
    void LiberarObjetos();

private:
    std::vector<TItem> fItens;
};

using TListaCamposPtr = std::unique_ptr<TListaCampos>;

// Filled when the module loads (InicializaCamposAPI); empty before and after.
extern TListaCamposPtr ListaCamposTitulo;         // 59 entries, named by dataset column
extern TListaCamposPtr ListaCamposTipoImpressao;  // 1 entry, named by dataset column
extern TListaCamposPtr ListaCamposCedente;        // 11 entries, named by API field, kind only
extern TListaCamposPtr ListaCamposConta;          // 10 entries, named by API field, kind only
extern TListaCamposPtr ListaCamposConvenio;       // 15 entries, named by API field, kind only

// Frees the entries' objects in list order, empties the variable and frees the list; an empty
// variable is left alone.
void LiberarListaCampos(TListaCamposPtr& ALista);

// Builds the five lists (once; the module's load step calls it).
void InicializaCamposAPI();
// Frees the five lists in their order (the module's unload step).
void FinalizaCamposAPI();

}  // namespace boleto
