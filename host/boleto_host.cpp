#include "host/boleto_host.h"

#include <QImage>
#include <QSaveFile>
#include <cstdio>

#include "boleto/boleto_form.h"
#include "boleto/boleto_init.h"
#include "boleto/titulo_arquivo.h"

namespace orvex::host {

bool GravaPng(const QImage& AImagem, const QString& AArquivo) {
    QSaveFile arquivo(AArquivo);
    if (!arquivo.open(QIODevice::WriteOnly)) return false;
    if (!AImagem.save(&arquivo, "PNG")) {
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
