#pragma once
// The module's global dialogs and data module, set by start-up and cleared by LibExit. They
// sit beneath the windows that use them, so that the bordereau windows reach them without
// depending on the module's start-up and exports.

#include <cstddef>
#include <stdexcept>

#include "platform/ui/application.h"

namespace orvex::framework {
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;
}  // namespace orvex::framework

namespace orvex::module {

class TF_Erro;
class TDataModule_Library;

// A global dialog made when first used: building the five dialogs at every load cost more than
// the rest of the start-up. Start-up arms it with how to create it (through the module's
// application object); from then until LibExit it reads as assigned, and `->` (or taking the
// pointer) creates the dialog the first time.
template <class T>
class TFormGlobal {
public:
    using TCriador = T* (*)();

    TFormGlobal() = default;
    TFormGlobal(const TFormGlobal&) = delete;
    TFormGlobal& operator=(const TFormGlobal&) = delete;

    void Arma(TCriador criar) {
        forma_ = nullptr;
        criar_ = criar;
    }
    // The dialog, created now when needed; nullptr when not armed.
    T* get() {
        if (!forma_ && criar_) forma_ = criar_();
        return forma_;
    }
    // The dialog if it was created, without creating it.
    T* Criada() const { return forma_; }
    // Hands over the created dialog (nullptr when never created) and disarms.
    T* Solta() {
        T* f = forma_;
        forma_ = nullptr;
        criar_ = nullptr;
        return f;
    }

    T* operator->() {
        if (T* f = get()) return f;
        throw std::logic_error(
            "Diálogo global do módulo indisponível (módulo não iniciado ou já finalizado).");
    }
    T& operator*() { return *operator->(); }
    operator T*() { return get(); }
    explicit operator bool() const { return forma_ || criar_; }
    TFormGlobal& operator=(std::nullptr_t) {
        Solta();
        return *this;
    }
    friend bool operator==(const TFormGlobal& g, std::nullptr_t) { return !g; }

private:
    T* forma_ = nullptr;
    TCriador criar_ = nullptr;
};

// Owned by the module's application object; null before start-up and after LibExit.
extern TFormGlobal<orvex::framework::TF_PesquisaGlobal> F_PesquisaGlobal;
extern TFormGlobal<orvex::framework::TF_PesquisaGlobal2> F_PesquisaGlobal2;
extern TFormGlobal<orvex::framework::TF_PesquisaGlobal5> F_PesquisaGlobal5;
extern TFormGlobal<orvex::framework::TF_PesquisaGlobal5Report> F_PesquisaGlobal5Report;
extern TFormGlobal<TF_Erro> F_Erro;
extern TDataModule_Library* DataModule_Library;

// Clears the variable first, then frees the dialog if it was ever created.
template <class T>
void FreeAndNil(TFormGlobal<T>& global) {
    T* forma = global.Solta();
    orvex::ui::FreeAndNil(forma);
}

}  // namespace orvex::module
