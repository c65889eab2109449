#include "host/boleto_host.h"

#include <cstdio>

#include "boleto/boleto_form.h"
#include "boleto/boleto_init.h"
#include "boleto/titulo_arquivo.h"

namespace orvex::host {

int ImprimeBoleto(const QString& ATitulo, const QString& APdf, const QString& APng, int ADpi) {
    try {
        boleto::InicializaUnidades();
        boleto::TblTitulo titulo;
        boleto::CarregarTitulo(titulo, ATitulo);
        auto form = boleto::CriarBoletoPreenchido(titulo);
        form->Prepare();
        if (!APdf.isEmpty()) form->ExportToPdf(APdf);
        if (!APng.isEmpty() && !form->PageImage(1, ADpi).save(APng, "PNG")) {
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
