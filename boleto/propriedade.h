#pragma once
// A property of the model: a getter Nome(), a setter SetNome() and its field.

#include <cstddef>
#include <memory>
#include <utility>

#define BL_PROPRIEDADE(Tipo, Nome)                                 \
public:                                                            \
    const Tipo& Nome() const { return f##Nome; }                   \
    void Set##Nome(const Tipo& AValor) { f##Nome = AValor; }       \
    void Set##Nome(Tipo&& AValor) { f##Nome = std::move(AValor); } \
                                                                   \
private:                                                           \
    Tipo f##Nome{};                                                \
                                                                   \
public:

#define BL_PROPRIEDADE_INICIAL(Tipo, Nome, Inicial)                \
public:                                                            \
    const Tipo& Nome() const { return f##Nome; }                   \
    void Set##Nome(const Tipo& AValor) { f##Nome = AValor; }       \
    void Set##Nome(Tipo&& AValor) { f##Nome = std::move(AValor); } \
                                                                   \
private:                                                           \
    Tipo f##Nome = Inicial;                                        \
                                                                   \
public:

// A property kept in a part made on first write (a TParte named Parte, whose type has a field
// of the property's name): reading an absent part gives the field's initial value.
#define BL_PROPRIEDADE_PARTE(Tipo, Nome, Parte)                         \
public:                                                                 \
    const Tipo& Nome() const { return Parte.Ler().Nome; }               \
    void Set##Nome(const Tipo& AValor) { Parte.Obter().Nome = AValor; } \
    void Set##Nome(Tipo&& AValor) { Parte.Obter().Nome = std::move(AValor); }

namespace boleto {

// Reads the object's bytes a cache line at a time ahead of its use: a pass over a large
// collection would otherwise wait on memory at every title. Plain reads, not prefetch hints: a
// hint that misses the address cache is dropped, and titles span many pages.
inline void LerAdiante(const void* AInicio, std::size_t ATamanho) {
    const volatile char* p = static_cast<const char*>(AInicio);
    char x = 0;
    for (std::size_t o = 0; o < ATamanho; o += 64) x ^= p[o];
    (void)x;
}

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
    void LerAdiante() const {
        if (fParte) boleto::LerAdiante(fParte.get(), sizeof(T));
    }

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
