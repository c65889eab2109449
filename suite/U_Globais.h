#pragma once
// The module's global dialogs and data module, set by start-up and cleared by LibExit. They
// sit beneath the windows that use them, so that the bordereau windows reach them without
// depending on the module's start-up and exports.

namespace orvex::framework {
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;
}  // namespace orvex::framework

namespace orvex::module {

class TF_Erro;
class TDataModule_Library;

// Owned by the module's application object; null before start-up and after LibExit.
extern orvex::framework::TF_PesquisaGlobal* F_PesquisaGlobal;
extern orvex::framework::TF_PesquisaGlobal2* F_PesquisaGlobal2;
extern orvex::framework::TF_PesquisaGlobal5* F_PesquisaGlobal5;
extern orvex::framework::TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;
extern TF_Erro* F_Erro;
extern TDataModule_Library* DataModule_Library;

}  // namespace orvex::module
