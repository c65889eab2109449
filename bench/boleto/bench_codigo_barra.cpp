// Barcode and typed line of 100,000 titles already filled, spread over eight banks with
// different rules, set beside a plain reference: the same rules written over fixed character
// arrays (a copy of every field per title), whose outputs are checked equal to ours before
// anything is timed. The titles are filled as a host fills them from its beneficiary's account
// (those texts shared, the title's own made for it), and once more with every text made apart.
// Filling the titles is timed apart, once with their due dates made beforehand: making a local
// date and time is the host's cost, and with TZ unset it is most of the filling.
//
//   bench_boleto --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true
//   bench/boleto/instrucoes_codigo_barra.sh build   (instructions, under callgrind)

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <QDate>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/razao.h"
#include "boleto/boleto_init.h"
#include "boleto/cobranca.h"
#include "boleto/codigo_barra.h"

namespace {

constexpr int kTitulos = 100000;

// ---------------------------------------------------------------------------- the titles' data

struct TTexto {
    char s[24];
    int n;
};

TTexto T(const std::string& s) {
    TTexto t{};
    std::memcpy(t.s, s.data(), s.size());
    t.n = int(s.size());
    return t;
}

struct TPlano {
    TTexto banco, agencia, conta, digitoConta, cedente, digitoCedente, convenio, carteira, nosso,
        posto, parcela;
    int vencimento;  // days since 22/02/2025
    long long centavos;
};

const QDate kBase2025(2025, 2, 22);

std::vector<TPlano> Planos() {
    struct Banco {
        const char *codigo, *agencia, *conta, *cedente, *carteira;
    } bancos[] = {
        {"341", "0057", "12345", "12345", "109"}, {"237", "1234", "76543", "1112223", "09"},
        {"104", "0123", "1234", "123456", "1"},   {"001", "1234", "12345", "87654321", "17"},
        {"756", "4321", "1234", "000123", "1"},   {"033", "4321", "1234", "1234567", "101"},
        {"748", "0710", "54321", "12345", "1"},   {"021", "0102", "1234567", "1234", "11"}};
    std::vector<TPlano> planos;
    planos.reserve(kTitulos);
    for (int i = 0; i < kTitulos; ++i) {
        const Banco& b = bancos[i % std::size(bancos)];
        planos.push_back({T(b.codigo), T(b.agencia), T(b.conta), T("1"), T(b.cedente), T("4"),
                          T("1234567"), T(b.carteira),
                          // seven digits at most: the fewest places a bank of the mix has
                          T(std::to_string(1000 + i * 7919L % 8999989)), T("05"), T("1"),
                          7 + i % 400, 1000 + i * 37LL});
    }
    return planos;
}

QString Q(const TTexto& t) { return QString::fromLatin1(t.s, t.n); }

// The beneficiary's texts of a title, made for it or shared with the other titles of its bank.
struct TBeneficiario {
    QString banco, agencia, conta, digitoConta, posto, cedente, digitoCedente, convenio, carteira;
};

TBeneficiario Beneficiario(const TPlano& p) {
    return {Q(p.banco),   Q(p.agencia),       Q(p.conta),    Q(p.digitoConta), Q(p.posto),
            Q(p.cedente), Q(p.digitoCedente), Q(p.convenio), Q(p.carteira)};
}

// The due dates of the plans made beforehand, one per day: a local date and time costs a
// look at the system's time zone each time it is made (with TZ unset), which is the host's
// cost, not the title's.
const std::vector<QDateTime>& DatasProntas() {
    static const std::vector<QDateTime> datas = [] {
        std::vector<QDateTime> d;
        for (int dia = 0; dia < 407; ++dia) d.emplace_back(kBase2025.addDays(dia), QTime(0, 0));
        return d;
    }();
    return datas;
}

void Preencher(boleto::TblTitulo& t, const TPlano& p, const TBeneficiario& b,
               bool datasProntas = false) {
    auto& conta = t.Cedente().ContaBancaria();
    conta.Banco().SetCodigo(b.banco);
    conta.SetCodigoAgencia(b.agencia);
    conta.SetNumeroConta(b.conta);
    conta.SetDigitoConta(b.digitoConta);
    conta.SetPostoAgencia(b.posto);
    t.Cedente().SetCodigoCedente(b.cedente);
    t.Cedente().SetDigitoCodigoCedente(b.digitoCedente);
    t.Cedente().SetCodigoConvenio(b.convenio);
    t.SetCarteira(b.carteira);
    t.SetNossoNumero(Q(p.nosso));
    if (datasProntas)
        t.SetDataVencimento(DatasProntas()[std::size_t(p.vencimento)]);
    else
        t.SetDataVencimento(QDateTime(kBase2025.addDays(p.vencimento), QTime(0, 0)));
    t.SetValorDocumento(orvex::Currency::FromCents(p.centavos));
    t.SetParcela(Q(p.parcela));
}

// Every text of every title made apart, or the beneficiary's texts shared by the titles of one
// bank, as a host fills titles from one account read once.
std::vector<std::unique_ptr<boleto::TblTitulo>> Titulos(const std::vector<TPlano>& planos,
                                                        bool compartilhado,
                                                        bool datasProntas = false) {
    std::vector<std::unique_ptr<boleto::TblTitulo>> titulos;
    titulos.reserve(planos.size());
    std::vector<TBeneficiario> porBanco;
    for (std::size_t i = 0; i < planos.size(); ++i) {
        titulos.push_back(std::make_unique<boleto::TblTitulo>());
        if (!compartilhado) {
            Preencher(*titulos.back(), planos[i], Beneficiario(planos[i]), datasProntas);
            continue;
        }
        if (i < 8) porBanco.push_back(Beneficiario(planos[i]));  // the mix repeats every 8
        Preencher(*titulos.back(), planos[i], porBanco[i % 8]);
    }
    return titulos;
}

// ---------------------------------------------------------------------------- the reference

// x right-justified to w places with "0" (its last w characters when longer).
char* Z(char* o, const char* s, int n, int w) {
    const int k = n < w ? n : w;
    std::memset(o, '0', w - k);
    std::memcpy(o + w - k, s + n - k, k);
    return o + w;
}
char* Z(char* o, const TTexto& t, int w) { return Z(o, t.s, t.n, w); }
char* L(char* o, const char* s) { return o + (std::memcpy(o, s, std::strlen(s)), std::strlen(s)); }

int M10(const char* d, int n) {
    int soma = 0;
    for (int i = n - 1, peso = 2; i >= 0; --i, peso = 3 - peso) {
        const int p = (d[i] - '0') * peso;
        soma += p > 9 ? p - 9 : p;
    }
    return (10 - soma % 10) % 10;
}
int R11(const char* d, int n, int base) {
    int soma = 0;
    for (int i = n - 1, peso = 2; i >= 0; --i, peso = peso == base ? 2 : peso + 1)
        soma += (d[i] - '0') * peso;
    return soma % 11;
}
char D11(const char* d, int n) {
    return char('0' + (11 - R11(d, n, 9) > 9 ? 0 : 11 - R11(d, n, 9)));
}

// The 25-digit free field of each bank in the mix.
void CampoLivre(const TPlano& t, char* o) {
    char x[32], *p;
    switch (std::atoi(t.banco.s)) {
        case 341:  // K3 N8 D A4 C5 M10(A4 C5) 000, D = M10(A4 C5 K3 N8)
            Z(Z(Z(Z(x, t.agencia, 4), t.conta, 5), t.carteira, 3), t.nosso, 8);
            p = Z(Z(o, t.carteira, 3), t.nosso, 8);
            *p++ = char('0' + M10(x, 20));
            p = Z(Z(p, t.agencia, 4), t.conta, 5);
            *p++ = char('0' + M10(x, 9));
            L(p, "000");
            break;
        case 237:  // A4 K2 N11 C7 0
            *Z(Z(Z(Z(o, t.agencia, 4), t.carteira, 2), t.nosso, 11), t.conta, 7) = '0';
            break;
        case 104: {  // B6 b1, N17 shuffled, M11
            char n[17];
            Z(n, t.nosso, 17);
            p = Z(Z(o, t.cedente, 6), t.digitoCedente, 1);
            p = (std::memcpy(p, n + 2, 3), p + 3);
            *p++ = n[0];
            p = (std::memcpy(p, n + 5, 3), p + 3);
            *p++ = n[1];
            std::memcpy(p, n + 8, 9);
            o[24] = D11(o, 24);
            break;
        }
        case 1:  // 000000 N17 K2 (a 7-digit agreement)
            Z(Z(L(o, "000000"), t.nosso, 17), t.carteira, 2);
            break;
        case 756: {  // K1 A4 K2 B6 b1 N7 D P3, D from A4 B9 b1 N7 weighted 3 1 9 7
            int i = 0;
            while (i < t.cedente.n && t.cedente.s[i] == '0') ++i;
            Z(Z(Z(Z(x, t.agencia, 4), t.cedente, 9), t.digitoCedente, 1), t.nosso, 7);
            int soma = 0;
            for (int k = 0; k < 21; ++k) soma += (x[k] - '0') * ("3197"[k % 4] - '0');
            p = Z(Z(Z(o, t.carteira, 1), t.agencia, 4), t.carteira, 2);
            p = Z(Z(Z(p, t.cedente.s + i, t.cedente.n - i, 6), t.digitoCedente, 1), t.nosso, 7);
            *p++ = char('0' + (soma % 11 <= 1 ? 0 : 11 - soma % 11));
            std::memcpy(p, t.parcela.s, t.parcela.n);
            std::memset(p + t.parcela.n, '0', 3 - t.parcela.n);
            break;
        }
        case 33: {  // 9 B7 N12 D 0 K3, or 9 B7 00000 N7 D 0 K3 for a short number
            const bool longo = t.nosso.n > 7;
            Z(x, t.nosso, longo ? 12 : 7);
            p = Z(L(o, "9"), t.cedente, 7);
            p = longo ? Z(p, t.nosso, 12) : Z(L(p, "00000"), t.nosso, 7);
            *p++ = D11(x, longo ? 12 : 7);
            Z(L(p, "0"), t.carteira, 3);
            break;
        }
        case 748: {  // 1 K1 (N D)9 A4 P2 X5 10 M11, D from A4 P2 X5 N8
            char nd[24];
            Z(Z(x, t.agencia, 4), t.posto, 2);
            Z(x + 6, t.cedente, 5);
            if (std::memcmp(x + 6, "00000", 5) == 0) Z(x + 6, t.conta, 5);
            Z(x + 11, t.nosso, 8);
            std::memcpy(nd, t.nosso.s, t.nosso.n);
            nd[t.nosso.n] = D11(x, 19);
            p = Z(Z(L(o, "1"), t.carteira, 1), nd, t.nosso.n + 1, 9);
            p = (std::memcpy(p, x, 11), p + 11);
            L(p, "10");
            o[24] = D11(o, 24);
            break;
        }
        case 21: {  // N8 (C c)11 4 021, then the two ASBACE digits
            char cc[24];
            std::memcpy(cc, t.conta.s, t.conta.n);
            std::memcpy(cc + t.conta.n, t.digitoConta.s, t.digitoConta.n);
            L(Z(Z(o, t.nosso, 8), cc, std::min(t.conta.n + t.digitoConta.n, 11), 11), "4021");
            int d1 = M10(o, 23), r;
            while (o[23] = char('0' + d1), (r = R11(o, 24, 7)) == 1) d1 = (d1 + 1) % 10;
            o[24] = char('0' + (r == 0 ? 0 : 11 - r));
            break;
        }
    }
}

// The 44-digit code and the 54-character typed line.
void Referencia(const TPlano& t, char* codigo, char* linha) {
    char* p = Z(codigo, t.banco, 3);
    *p++ = '9';
    p++;
    for (int i = 3, f = t.vencimento + 1000; i >= 0; --i, f /= 10) p[i] = char('0' + f % 10);
    long long v = t.centavos;
    for (int i = 13; i >= 4; --i, v /= 10) p[i] = char('0' + v % 10);
    CampoLivre(t, p + 14);
    int soma = 0;
    for (int i = 43, peso = 2; i >= 0; --i)
        if (i != 4) soma += (codigo[i] - '0') * peso, peso = peso == 9 ? 2 : peso + 1;
    codigo[4] = char(11 - soma % 11 > 9 ? '1' : '0' + 11 - soma % 11);
    const auto campo = [](char* o, const char* d, int n) {
        const int dv = M10(d, n);
        std::memcpy(o, d, 5);
        o[5] = '.';
        std::memcpy(o + 6, d + 5, n - 5);
        o[n + 1] = char('0' + dv);
        return o + n + 2;
    };
    char c1[9];
    std::memcpy(c1, codigo, 4);
    std::memcpy(c1 + 4, codigo + 19, 5);
    p = campo(linha, c1, 9);
    *p++ = ' ';
    p = campo(p, codigo + 24, 10);
    *p++ = ' ';
    p = campo(p, codigo + 34, 10);
    *p++ = ' ';
    *p++ = codigo[4];
    *p++ = ' ';
    std::memcpy(p, codigo + 5, 14);
}

// ---------------------------------------------------------------------------- the benchmarks

const std::vector<TPlano>& TodosPlanos() {
    static const std::vector<TPlano> planos = Planos();
    return planos;
}

std::vector<std::unique_ptr<boleto::TblTitulo>>& TodosTitulos(bool compartilhado) {
    static auto separados = Titulos(TodosPlanos(), false);
    static auto juntos = Titulos(TodosPlanos(), true);
    return compartilhado ? juntos : separados;
}

// Ours against the reference, title by title; the first difference, or an empty text.
std::string Diferenca(bool compartilhado) {
    const auto& planos = TodosPlanos();
    auto& titulos = TodosTitulos(compartilhado);
    for (std::size_t i = 0; i < planos.size(); ++i) {
        char codigo[44], linha[54];
        Referencia(planos[i], codigo, linha);
        const auto cb = titulos[i]->CodigoBarra();
        const QString nosso = cb->Codigo() + QLatin1Char('|') + cb->LinhaDigitavel();
        const QString dela =
            QString::fromLatin1(codigo, 44) + QLatin1Char('|') + QString::fromLatin1(linha, 54);
        if (nosso != dela)
            return "título " + std::to_string(i) + " (banco " + std::string(planos[i].banco.s, 3) +
                   "): " + nosso.toStdString() + " em vez de " + dela.toStdString();
    }
    return {};
}

void BM_Referencia(benchmark::State& state) {
    const auto& planos = TodosPlanos();
    for (auto _ : state) {
        for (const TPlano& p : planos) {
            char codigo[44], linha[54];
            Referencia(p, codigo, linha);
            benchmark::DoNotOptimize(codigo);
            benchmark::DoNotOptimize(linha);
        }
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}
BENCHMARK(BM_Referencia)->Unit(benchmark::kMillisecond);

void CodigoBarraELinhaDigitavel(benchmark::State& state, bool compartilhado) {
    auto& titulos = TodosTitulos(compartilhado);
    for (auto _ : state) {
        for (const auto& t : titulos) {
            const auto cb = t->CodigoBarra();
            QString linha = cb->LinhaDigitavel();
            benchmark::DoNotOptimize(cb->Codigo().constData());
            benchmark::DoNotOptimize(linha.constData());
        }
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}
// The titles of a host that fills them from its beneficiary's account, read once.
void BM_CodigoBarraELinhaDigitavel(benchmark::State& state) {
    CodigoBarraELinhaDigitavel(state, true);
}
BENCHMARK(BM_CodigoBarraELinhaDigitavel)->Unit(benchmark::kMillisecond);
// Every text of every title a string of its own.
void BM_CodigoBarraTextosSeparados(benchmark::State& state) {
    CodigoBarraELinhaDigitavel(state, false);
}
BENCHMARK(BM_CodigoBarraTextosSeparados)->Unit(benchmark::kMillisecond);

// Making and filling 100,000 titles, every text made apart (their freeing not timed); with the
// due dates made as they are filled, or made beforehand.
void PreencherTitulos(benchmark::State& state, bool datasProntas) {
    const auto& planos = TodosPlanos();
    if (datasProntas) DatasProntas();
    for (auto _ : state) {
        auto titulos = Titulos(planos, false, datasProntas);
        state.PauseTiming();
        titulos.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTitulos);
}
void BM_PreencherTitulos(benchmark::State& state) { PreencherTitulos(state, false); }
BENCHMARK(BM_PreencherTitulos)->Unit(benchmark::kMillisecond);
void BM_PreencherTitulosDatasProntas(benchmark::State& state) { PreencherTitulos(state, true); }
BENCHMARK(BM_PreencherTitulosDatasProntas)->Unit(benchmark::kMillisecond);

// One pass of each under callgrind, each counted apart (the script reads the two counts).
int ContarInstrucoes() {
    const auto& planos = TodosPlanos();
    auto& titulos = TodosTitulos(false);
    CALLGRIND_ZERO_STATS;
    CALLGRIND_START_INSTRUMENTATION;
    for (const TPlano& p : planos) {
        char codigo[44], linha[54];
        Referencia(p, codigo, linha);
        benchmark::DoNotOptimize(codigo);
        benchmark::DoNotOptimize(linha);
    }
    CALLGRIND_DUMP_STATS_AT("referencia");
    for (const auto& t : titulos) {
        const auto cb = t->CodigoBarra();
        QString linha = cb->LinhaDigitavel();
        benchmark::DoNotOptimize(linha.constData());
    }
    CALLGRIND_DUMP_STATS_AT("orvex");
    CALLGRIND_STOP_INSTRUMENTATION;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    boleto::InicializaUnidades();
    std::string diferenca = Diferenca(false);
    if (diferenca.empty()) diferenca = Diferenca(true);
    if (!diferenca.empty()) {
        std::fprintf(stderr, "a referência e o CodigoBarra diferem: %s\n", diferenca.c_str());
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--instrucoes") == 0) return ContarInstrucoes();
    return bench::RodarComRazoes(argc, argv,
                                 {{"BM_CodigoBarraELinhaDigitavel", "BM_Referencia"},
                                  {"BM_CodigoBarraTextosSeparados", "BM_Referencia"}});
}
