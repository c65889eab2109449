// Printed boletos of 1,000 titles of eight banks: one PDF of 1,000 pages, 1,000 separate PDFs
// (GerarPDF) and 1,000 page images (ImagemBoleto). Each case reports milliseconds of CPU per
// boleto, and the one PDF its size and the ratio to the npm boleto printer measured beside an
// earlier build on this kind of machine (4.6 to 5.7 ms per boleto, 2.6 MB for 1,000 pages).
// Peak memory is the process's high-water mark: run one case per process (--benchmark_filter)
// to read it per case. BOLETOS_PDF=file keeps the one PDF.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "boleto/boleto_form.h"
#include "boleto/boleto_init.h"
#include "boleto/titulo_arquivo.h"

namespace {

// Fills 1,000 titles from lines of key=value text, a common text joined to one of eight bank texts
// in turn, and prints them as one document, as separate files or as images. Each case builds its
// own titles before its loop, so loading them is in none of the times. Inside the loop it reads
// the process's CPU clock, prints the titles and turns the difference into a figure per boleto;
// the memory peak is read after the loop. main prepares Qt before the cases run, as rendering
// needs the application object.
constexpr int kTitulos = 1000;
// The npm printer's figures (ms per boleto, bytes for 1,000 pages).
constexpr double kParMsMin = 4.6, kParMsMax = 5.7, kParBytes = 2.6e6;

// The clock adds up the CPU time of the process's threads and leaves out waiting, on the disk for
// example. With work on several threads the result can exceed the elapsed time.
double CpuSegundos() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// CPU milliseconds per boleto of what ran since `inicio`.
double PorBoleto(benchmark::State& state, double inicio) {
    // The divisor is the whole set, so `inicio` has to be read just before one complete pass: 3 s
    // of CPU over 1,000 titles gives 3 ms.
    const double ms = (CpuSegundos() - inicio) * 1000.0 / kTitulos;
    // Assigned, not added up: with more than one iteration the last pass would be the one
    // reported.
    state.counters["ms_por_boleto"] = ms;
    return ms;
}

// The entries end without a line break, so they must come last in the joined text. Only the first
// carries a QR code, whose value runs over three literals with no break between them; with eight
// entries in turn, 125 of the 1,000 boletos have one.
const char* const kBancos[] = {
    "Cedente.ContaBancaria.Banco.Codigo=341\nCedente.ContaBancaria.CodigoAgencia=0057\n"
    "Cedente.ContaBancaria.NumeroConta=12345\nCarteira=109\nCedente.CodigoCedente=12345\n"
    "Cedente.DigitoCodigoCedente=7\nEmissaoQrCode.Gerar=1\nQRCodePix.QrCode=00020101021226840014"
    "br.gov.bcb.pix2562pix.exemplo.com.br/qr/v2/cobv/9d36b84fc70b478fb95c12729b90ca25520400005303"
    "9865802BR5922COMERCIAL EXEMPLO LTDA6009SAO PAULO62070503***63048C27",
    "Cedente.ContaBancaria.Banco.Codigo=033\nCedente.ContaBancaria.CodigoAgencia=4321\n"
    "Cedente.CodigoCedente=1234567\nCarteira=101",
    "Cedente.ContaBancaria.Banco.Codigo=237\nCedente.ContaBancaria.CodigoAgencia=1234\n"
    "Cedente.ContaBancaria.DigitoAgencia=5\nCedente.ContaBancaria.NumeroConta=76543\n"
    "Cedente.ContaBancaria.DigitoConta=1\nCedente.CodigoCedente=1112223\nCarteira=09",
    "Cedente.ContaBancaria.Banco.Codigo=748\nCedente.ContaBancaria.CodigoAgencia=0710\n"
    "Cedente.ContaBancaria.PostoAgencia=05\nCarteira=1\nCedente.CodigoCedente=12345",
    "Cedente.ContaBancaria.Banco.Codigo=021\nCedente.ContaBancaria.CodigoAgencia=0102\n"
    "Cedente.ContaBancaria.NumeroConta=1234567\nCedente.ContaBancaria.DigitoConta=8\n"
    "Cedente.CodigoCedente=12345678901\nCedente.DigitoCodigoCedente=2\nCarteira=11",
    "Cedente.ContaBancaria.Banco.Codigo=104\nCedente.ContaBancaria.CodigoAgencia=0123\n"
    "Carteira=1\nCedente.CodigoCedente=123456\nCedente.DigitoCodigoCedente=7",
    "Cedente.ContaBancaria.Banco.Codigo=399\nCedente.ContaBancaria.CodigoAgencia=1234\n"
    "Cedente.ContaBancaria.NumeroConta=12345\nCedente.ContaBancaria.DigitoConta=67",
    "Cedente.ContaBancaria.Banco.Codigo=001\nCedente.ContaBancaria.CodigoAgencia=1234\n"
    "Cedente.ContaBancaria.NumeroConta=12345\nCedente.CodigoCedente=87654321\n"
    "Cedente.CodigoConvenio=1234567\nCarteira=17",
};

// The final line break is needed, as the bank's first key follows it directly. %1 stands in three
// places and one arg() call fills them together.
const char* const kComum =
    "Cedente.Nome=Comercial Exemplo Ltda\nNumeroDocumento=NF-%1\nDataDocumento=10/02/2025\n"
    "DataVencimento=01/03/2025\nValorDocumento=%2\nLocalPagamento=Pagável em qualquer banco\n"
    "GeraObsevacaoPadraoVariaveis=1\nValorDesconto=10.00\nInstrucoes=Não receber após 30 dias.\n"
    "Sacado.Nome=Pagador %1\nSacado.NumeroCPFCGC=12345678909\nSacado.Endereco.Rua=Rua das Flores\n"
    "Sacado.Endereco.Numero=%1\nSacado.Endereco.Cidade=Campinas\nSacado.Endereco.Estado=SP\n"
    "Sacado.Endereco.CEP=13010050\nNossoNumero=%3\n";

std::vector<std::unique_ptr<boleto::TblTitulo>> Titulos() {
    boleto::InicializaUnidades();
    std::vector<std::unique_ptr<boleto::TblTitulo>> titulos;
    for (int i = 0; i < kTitulos; ++i) {
        auto t = std::make_unique<boleto::TblTitulo>();
        // For i = 9 the text gets NF-10, a value of 109.50 and NossoNumero 10009, then bank entry
        // 9 % 8 = 1, code 033. The arg() calls act on the common text alone, before the bank text
        // is joined, so a percent sign in a bank text would stay as it is.
        boleto::CarregarTituloTexto(*t,
                                    QString::fromUtf8(kComum)
                                            .arg(i + 1)
                                            .arg(QString::number(100 + i) + QStringLiteral(".50"))
                                            .arg(10000 + i) +
                                        QString::fromUtf8(kBancos[i % std::size(kBancos)]),
                                    QStringLiteral("bench"));
        titulos.push_back(std::move(t));
    }
    return titulos;
}

void PicoDeMemoria(benchmark::State& state) {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    // Linux gives ru_maxrss in kB, so 262,144 becomes 256. The loaded titles are part of the peak.
    state.counters["pico_MB"] = double(uso.ru_maxrss) / 1024.0;
}

void BM_UmPdfDeMilBoletos(benchmark::State& state) {
    const auto titulos = Titulos();
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("boletos.pdf"));
    for (auto _ : state) {
        const double inicio = CpuSegundos();
        orvex::report::TQRPdfDocument pdf(QStringLiteral("Boletos"));
        for (const auto& t : titulos) pdf.AddPages(*boleto::CriarBoletoPreenchido(*t));
        pdf.Save(arquivo);
        // Read after Save, so writing the file counts, but before `pdf` leaves its scope, so
        // freeing the document does not.
        const double ms = PorBoleto(state, inicio);
        // Above 1 the npm printer is faster (or its file smaller).
        state.counters["x_par_min"] = ms / kParMsMin;
        // The slower reference gives the lower ratio: 2.3 ms is 0.5 of 4.6 and about 0.4 of 5.7.
        state.counters["x_par_max"] = ms / kParMsMax;
        const double bytes = double(QFileInfo(arquivo).size());
        state.counters["MB"] = bytes / 1e6;
        state.counters["x_par_arquivo"] = bytes / kParBytes;
        state.counters["paginas"] = pdf.PageCount();
    }
    // BOLETOS_PDF=file keeps the document to look at.
    if (const QString copia = qEnvironmentVariable("BOLETOS_PDF"); !copia.isEmpty()) {
        // QFile::copy does not overwrite, so a former copy has to go first. The copying must also
        // come before `dir` is destroyed, which deletes the original.
        QFile::remove(copia);
        QFile::copy(arquivo, copia);
    }
    PicoDeMemoria(state);
}
BENCHMARK(BM_UmPdfDeMilBoletos)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MilPdfsSeparados(benchmark::State& state) {
    const auto titulos = Titulos();
    for (auto _ : state) {
        const double inicio = CpuSegundos();
        QStringList mensagens;
        for (const auto& t : titulos) {
            const QString pdf = t->GerarPDF(QString(), QStringLiteral("A"), mensagens);
            state.PauseTiming();
            QFile::remove(pdf);
            // rmdir removes only an empty folder, hence the PDF is deleted before it.
            QDir().rmdir(QFileInfo(pdf).absolutePath());
            state.ResumeTiming();
        }
        PorBoleto(state, inicio);
    }
    PicoDeMemoria(state);
}
BENCHMARK(BM_MilPdfsSeparados)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MilImagensDePagina(benchmark::State& state) {
    const auto titulos = Titulos();
    for (auto _ : state) {
        const double inicio = CpuSegundos();
        qint64 pixels = 0;
        // The sum is in bytes, not pixels, and needs 64 bits: 1,000 images of 3 MB already pass
        // the 32-bit limit. Handing it to DoNotOptimize keeps the result in use.
        for (const auto& t : titulos) pixels += t->ImagemBoleto().sizeInBytes();
        benchmark::DoNotOptimize(pixels);
        PorBoleto(state, inicio);
    }
    PicoDeMemoria(state);
}
BENCHMARK(BM_MilImagensDePagina)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while the application object is constructed, so it must be set
    // earlier. A platform already chosen in the environment is kept; offscreen needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Constructed before Initialize, it takes Qt's own options out of argv and leaves the others
    // for the benchmark library.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
