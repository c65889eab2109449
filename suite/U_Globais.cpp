#include "suite/U_Globais.h"

namespace orvex::module {

orvex::framework::TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;
orvex::framework::TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;
orvex::framework::TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;
orvex::framework::TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;
TF_Erro* F_Erro = nullptr;
TDataModule_Library* DataModule_Library = nullptr;

}  // namespace orvex::module
