#pragma once
// Benchmarks that set a figure beside a reference measured in the same run. The reporter keeps
// the time per iteration of every repetition and prints, after the usual table, each pair's
// ratio: the best of one against the best of the other, and the medians. On a loaded machine
// run with repetitions interleaved:
//   --benchmark_repetitions=7 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct TPar {
    std::string Medido;
    std::string Referencia;
};

class TRelatorioRazao : public benchmark::ConsoleReporter {
public:
    explicit TRelatorioRazao(std::vector<TPar> APares) : fPares(std::move(APares)) {}

    void ReportRuns(const std::vector<Run>& AExecucoes) override {
        for (const Run& r : AExecucoes)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0) {
                auto& t = fTempos[r.run_name.function_name];
                t.Cpu.push_back(r.cpu_accumulated_time / double(r.iterations));
                t.Real.push_back(r.real_accumulated_time / double(r.iterations));
            }
        ConsoleReporter::ReportRuns(AExecucoes);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const TPar& p : fPares) {
            const auto m = fTempos.find(p.Medido);
            const auto r = fTempos.find(p.Referencia);
            if (m == fTempos.end() || r == fTempos.end()) continue;
            std::printf(
                "razão %s / %s (%zu e %zu medidas): CPU melhor %.2f, mediana %.2f; "
                "real melhor %.2f, mediana %.2f\n",
                p.Medido.c_str(), p.Referencia.c_str(), m->second.Cpu.size(), r->second.Cpu.size(),
                Menor(m->second.Cpu) / Menor(r->second.Cpu),
                Mediana(m->second.Cpu) / Mediana(r->second.Cpu),
                Menor(m->second.Real) / Menor(r->second.Real),
                Mediana(m->second.Real) / Mediana(r->second.Real));
        }
        std::fflush(stdout);
    }

private:
    struct TTempos {
        std::vector<double> Cpu, Real;
    };
    static double Menor(const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    }
    static double Mediana(std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }

    std::vector<TPar> fPares;
    std::map<std::string, TTempos> fTempos;
};

// Runs the benchmarks the command line selects and prints the ratios of the pairs.
inline int RodarComRazoes(int argc, char** argv, std::vector<TPar> APares) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TRelatorioRazao relatorio(std::move(APares));
    benchmark::RunSpecifiedBenchmarks(&relatorio);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
