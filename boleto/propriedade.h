#pragma once
// A property of the model: a getter Nome(), a setter SetNome() and its field.

#define BL_PROPRIEDADE(Tipo, Nome)                           \
public:                                                      \
    const Tipo& Nome() const { return f##Nome; }             \
    void Set##Nome(const Tipo& AValor) { f##Nome = AValor; } \
                                                             \
private:                                                     \
    Tipo f##Nome{};                                          \
                                                             \
public:

#define BL_PROPRIEDADE_INICIAL(Tipo, Nome, Inicial)          \
public:                                                      \
    const Tipo& Nome() const { return f##Nome; }             \
    void Set##Nome(const Tipo& AValor) { f##Nome = AValor; } \
                                                             \
private:                                                     \
    Tipo f##Nome = Inicial;                                  \
                                                             \
public:

#include <memory>

namespace boleto {

// An owned part that most objects never use: made on the first access that may change it.
// Read through a const object, an absent part is a shared one that stays as made.
template <class T>
class TParte {
public:
    T& Obter() {
        if (!fParte) fParte = std::make_unique<T>();
        return *fParte;
    }
    const T& Ler() const { return fParte ? *fParte : Vazio(); }
    bool Existe() const { return fParte != nullptr; }

    // The part's own Assign from AOrigem's, made only when either side has one: assigning an
    // untouched part to an untouched part changes nothing.
    void Assign(const TParte& AOrigem) {
        if (AOrigem.Existe() || Existe()) Obter().Assign(AOrigem.Ler());
    }

private:
    static const T& Vazio() {
        static const T vazio;
        return vazio;
    }

    std::unique_ptr<T> fParte;
};

}  // namespace boleto
