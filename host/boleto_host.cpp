#include "host/boleto_host.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>
#include <cstdio>

#include "boleto/boleto_form.h"
#include "boleto/boleto_init.h"
#include "boleto/titulo_arquivo.h"

namespace orvex::host {

bool GravaPng(const QImage& AImagem, const QString& AArquivo) {
    // Made whole in memory first: Qt's PNG writer leaks its buffers when a write to the file
    // fails half way (a full disk), and a write to memory does not fail.
    QByteArray png;
    QBuffer memoria(&png);
    if (!memoria.open(QIODevice::WriteOnly) || !AImagem.save(&memoria, "PNG")) return false;
    QSaveFile arquivo(AArquivo);
    if (!arquivo.open(QIODevice::WriteOnly)) return false;
    // A short write is no error to the file: the count tells it.
    if (arquivo.write(png) != png.size()) {
        arquivo.cancelWriting();
        return false;
    }
    return arquivo.commit();
}

int ImprimeBoleto(const QString& ATitulo, const QString& APdf, const QString& APng, int ADpi) {
    try {
        boleto::InicializaUnidades();
        boleto::TblTitulo titulo;
        boleto::CarregarTitulo(titulo, ATitulo);
        auto form = boleto::CriarBoletoPreenchido(titulo);
        form->Prepare();
        if (!APdf.isEmpty()) form->ExportToPdf(APdf);
        if (!APng.isEmpty() && !GravaPng(form->PageImage(1, ADpi), APng)) {
            std::fprintf(stderr, "orvex_host: não foi possível gravar %s\n", qPrintable(APng));
            return 1;
        }
        std::printf("Boleto %s: %d página(s)\n", qPrintable(form->ReportTitle.trimmed()),
                    form->PageCount());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvex_host: %s\n", e.what());
        return 1;
    }
}

}  // namespace orvex::host
