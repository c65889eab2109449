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
