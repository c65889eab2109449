// Plays the module: a shared library that calls the functions of another one, opened on first
// use, and that the test loads and unloads.

#include <stdexcept>

extern "C" {
double alvo_varia(int n, ...);
double alvo_muitos(int a, double b, long c, double d, int e, double f, long g, double h, int i,
                   double j, long k, double l, double m, double n, double o, long p);
int alvo_contador();
int alvo_inexistente();
int ausente_funcao(int);

#define USUARIO __attribute__((visibility("default")))

USUARIO double usa_varia(int caso) {
    switch (caso) {
        case 0:
            return alvo_varia(0);
        case 1:
            return alvo_varia(1, 3, 0.5);
        default:
            return alvo_varia(5, 1, 1.5, 2, 2.25, 3, -0.125, 4, 1e10, 5, 3.0);
    }
}

USUARIO double usa_muitos() {
    return alvo_muitos(1, 0.5, 3, 0.25, 5, 1.5, 7, 2.5, 9, 3.5, 11, 4.5, 5.5, 6.5, 7.5, 17);
}

USUARIO int usa_contador() { return alvo_contador(); }
USUARIO int usa_inexistente() { return alvo_inexistente(); }
USUARIO int usa_ausente() { return ausente_funcao(1); }
}
