#pragma once
// How long a title's numbers may be for its bank. Each bank gives a number several places: its
// check digit's input, the barcode's free field, the boleto's texts and the bank's files, some
// narrower than others on purpose (bank 104 prints all 17 digits of its title number and writes
// the last 10 of them into its CNAB 400 file). A number is refused only when its significant
// digits (leading zeros aside) pass the widest of them: then no place would carry it whole.
// Within that, each place keeps what its rule cuts. A place that shows the text as it stands
// sets no limit; B7+ counts as 7.

#include <climits>

#include "boleto/cobranca.h"

namespace boleto {

// The widest place of one number. Sem: nothing limits it (no place cuts it, or one shows it
// as it stands). Esquerda: that place keeps the first characters of a text, so a leading zero
// counts there like any digit.
struct TLargura {
    int Posicoes = Sem;
    bool Esquerda = false;
    static constexpr int Sem = INT_MAX;
    constexpr TLargura() = default;
    constexpr TLargura(int APosicoes, bool AEsquerda = false)
        : Posicoes(APosicoes), Esquerda(AEsquerda) {}
    constexpr bool operator==(const TLargura&) const = default;
};

// The widest places a bank gives a title's numbers, for the title as it stands (a bank's rule
// may depend on its other data: bank 001 on the length of the agreement code).
struct TLarguras {
    TLargura A{}, a{}, C{}, c{};  // agency and its digit, account and its digit
    TLargura B{}, b{}, V{};       // beneficiary code and its digit, agreement code
    TLargura K{}, N{}, U{};       // portfolio, title number, the account's bank's-use field
    TLargura PostoAgencia{}, TipoConta{}, TipoContrato{}, NumeroContrato{}, DigitoContrato{};
    TLargura CodigoEmpresaBanco{}, CodigoAgenciaCorrespondente{};
    TLargura Parcela{}, DataJuliana{}, SeuNumero{};
};

using TFuncaoLarguras = TLarguras (*)(const TblTitulo&);

// The table of the bank with this three-digit number (0 to 999), kept at registration.
void RegistrarLarguras(int ABanco, TFuncaoLarguras AFuncao);
// The table of the title's bank, or nullptr when it has none (no class for the code).
TFuncaoLarguras LargurasDoBanco(const TblTitulo& ATitulo);

// While one lives on this thread, the numbers of its title are checked where a place cuts
// them: a cut that loses a digit other than leading zeros is refused (ECampoLongo, its Origem
// the title's text) when the title's bank gives that number no place wide enough. The barcode,
// the check digit, the boleto's texts and each title of a remittance are worked under one; the
// bank classes called on their own cut as their rules say.
class TConferenciaCampos {
public:
    explicit TConferenciaCampos(const TblTitulo& ATitulo);
    ~TConferenciaCampos();
    TConferenciaCampos(const TConferenciaCampos&) = delete;
    TConferenciaCampos& operator=(const TConferenciaCampos&) = delete;

private:
    const TblTitulo* fAnterior;
};

// A place of ALargura characters cuts the title's text ADe: measured while a test measures
// (MedidorCampos), else checked against the widest place of the title under
// TConferenciaCampos.
void CampoCortado(const QString* ADe, int ALargura, bool AEsquerda);

}  // namespace boleto
