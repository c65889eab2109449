/*
 * Defines the shared dialog holders and the data module pointer; each starts out empty, until
 * start-up arms or sets it.
 */
#include "suite/U_Globais.h"

namespace orvex::module {

TFormGlobal<orvex::framework::TF_PesquisaGlobal> F_PesquisaGlobal;
TFormGlobal<orvex::framework::TF_PesquisaGlobal2> F_PesquisaGlobal2;
TFormGlobal<orvex::framework::TF_PesquisaGlobal5> F_PesquisaGlobal5;
TFormGlobal<orvex::framework::TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;
TFormGlobal<TF_Erro> F_Erro;
TDataModule_Library* DataModule_Library = nullptr;

}  // namespace orvex::module
