#include "host/boleto_host.h"

#include <QBuffer>
#include <QImage>
#include <cstdio>
#include <memory>

#include "boleto/boleto_form.h"
#include "boleto/boleto_init.h"
#include "boleto/erros.h"
#include "boleto/titulo_arquivo.h"
#include "platform/core/arquivo.h"

namespace orvex::host {

QString GravaPng(const QImage& AImagem, const QString& AArquivo) {
    // Made whole in memory first: Qt's PNG writer leaks its buffers when a write to the file
    // fails half way (a full disk), and a write to memory does not fail.
    QByteArray png;
    QBuffer memoria(&png);
    if (!memoria.open(QIODevice::WriteOnly) || !AImagem.save(&memoria, "PNG"))
        return QStringLiteral("Não foi possível gerar a imagem PNG de \"%1\"").arg(AArquivo);
    if (const int erro = orvex::GravaArquivoCompleto(AArquivo, png))
        return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
            .arg(AArquivo, orvex::DescricaoErroGravacao(erro));
    return QString();
}

namespace {

// A message as one line of UTF-8 that a NUL cannot cut short nor a control character garble:
// those (line breaks, escapes, direction marks) are written as \xNN or \uNNNN.
QByteArray LinhaImprimivel(const QString& ATexto) {
    QString linha;
    linha.reserve(ATexto.size());
    for (const char32_t u : ATexto.toUcs4()) {
        const QChar::Category c = QChar::category(u);
        if (c == QChar::Other_Control || c == QChar::Other_Format || c == QChar::Other_Surrogate ||
            c == QChar::Separator_Line || c == QChar::Separator_Paragraph)
            linha += u < 0x100 ? QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'))
                               : QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
        else
            linha += QString::fromUcs4(&u, 1);
    }
    return linha.toUtf8();
}

}  // namespace

void Erro(const QString& AMensagem) {
    const QByteArray linha = "orvex_host: " + LinhaImprimivel(AMensagem) + '\n';
    std::fwrite(linha.constData(), 1, std::size_t(linha.size()), stderr);
}

int ImprimeBoleto(const QString& ATitulo, const QString& APdf, const QString& APng, int ADpi) {
    try {
        boleto::InicializaUnidades();
        boleto::TblTitulo titulo;
        boleto::TLinhasTitulo linhas;
        boleto::CarregarTitulo(titulo, ATitulo, &linhas);
        std::unique_ptr<boleto::TBoleto> form;
        try {
            form = boleto::CriarBoletoPreenchido(titulo);
        } catch (const boleto::ECampoLongo& e) {
            // Named by the line of the file that set the value.
            boleto::FalhaNaLinha(titulo, e, ATitulo, linhas);
        }
        form->Prepare();
        if (!APdf.isEmpty()) form->ExportToPdf(APdf);
        if (!APng.isEmpty()) {
            if (const QString erro = GravaPng(form->PageImage(1, ADpi), APng); !erro.isEmpty()) {
                Erro(erro);
                return 1;
            }
        }
        const QByteArray linha = "Boleto " + LinhaImprimivel(form->ReportTitle.trimmed()) + ": " +
                                 QByteArray::number(form->PageCount()) + " página(s)\n";
        std::fwrite(linha.constData(), 1, std::size_t(linha.size()), stdout);
        return 0;
    } catch (const boleto::Exception& e) {
        // The message as made, not its 8-bit copy: a NUL in it would end that copy.
        Erro(e.Message());
        return 1;
    } catch (const std::exception& e) {
        Erro(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}

}  // namespace orvex::host
