/* The library opened on first use in the tests: a variadic function, one with more arguments
   than registers, and a counter that starts again when the library is loaded again. */
#include <stdarg.h>

/* n pairs (int, double): sum of i * d. */
double alvo_varia(int n, ...) {
    va_list ap;
    va_start(ap, n);
    double soma = 0;
    for (int k = 0; k < n; ++k) {
        int i = va_arg(ap, int);
        double d = va_arg(ap, double);
        soma += i * d;
    }
    va_end(ap);
    return soma;
}

double alvo_muitos(int a, double b, long c, double d, int e, double f, long g, double h, int i,
                   double j, long k, double l, double m, double n, double o, long p) {
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k +
           12 * l + 13 * m + 14 * n + 15 * o + 16 * p;
}

static int contador;
int alvo_contador(void) { return ++contador; }
