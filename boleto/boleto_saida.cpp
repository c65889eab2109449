// The printed boleto of a title: preview, printing, PDF and page images.

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QPainter>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "boleto/boleto_form.h"
#include "boleto/boleto_preencher.h"
#include "boleto/erros.h"
#include "platform/core/arquivo.h"

namespace boleto {

using namespace orvex::report;

namespace {

// Left out of the parts of a file name that come from the title.
QString SemReservados(const QString& ATexto) {
    QString r;
    for (QChar c : ATexto)
        if (c.unicode() >= 0x20 && !QStringLiteral("\\/:*?\"<>|").contains(c)) r += c;
    return r;
}

// "Tit" + nosso número + document number + the digits of the current date and time + ".pdf".
QString NomeArquivoPDF(const TblTitulo& ATitulo) {
    const QDateTime agora = QDateTime::currentDateTime();
    const QString texto = agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    QString digitos;
    for (QChar c : texto)
        if (c.isDigit()) digitos += c;
    return QStringLiteral("Tit") + SemReservados(ATitulo.NossoNumero()) +
           SemReservados(ATitulo.NumeroDocumento()) + digitos + QStringLiteral(".pdf");
}

// A folder of its own in the temporary folder, readable by the owner only: the PDF holds the
// payer's personal data, and no other user can plant or read a file there.
QString PastaPrivada() {
    // Qt gives an empty path when TMPDIR names no folder: the folder would then be made at the
    // root. The folder named is tried instead, and its error reported.
    QString temporaria = QDir::tempPath();
    if (temporaria.isEmpty()) temporaria = qEnvironmentVariable("TMPDIR");
    QByteArray modelo = QFile::encodeName(temporaria + QStringLiteral("/orvex-boleto-XXXXXX"));
    if (!::mkdtemp(modelo.data()))
        throw Exception(
            QStringLiteral("Não foi possível criar uma pasta em \"%1\": %2")
                .arg(QDir::toNativeSeparators(temporaria), orvex::DescricaoErroGravacao(errno)));
    return QFile::decodeName(modelo);
}

void SalvarPDF(TBoleto& AForm, const QString& ACaminho) {
    AForm.Prepare();
    AForm.ExportToPdf(ACaminho);
    QFile::setPermissions(ACaminho, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// qGray(p) < 128, without the division: Qt's threshold to one bit.
inline uint Escuro(QRgb p) { return qRed(p) * 11 + qGreen(p) * 16 + qBlue(p) * 5 < 128 * 32; }

// A row of RGB32 pixels to one bit each, black where Escuro; eight white pixels (most of a
// page) make their byte at once. Qt sets one bit at a time, the most of a page image's time.
void LinhaMonocromatica(const QRgb* in, int w, uchar* out, qsizetype bytes) {
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        const QRgb* p = in + x;
        if ((p[0] & p[1] & p[2] & p[3] & p[4] & p[5] & p[6] & p[7] & 0xFFFFFF) == 0xFFFFFF) {
            out[x >> 3] = 0;
            continue;
        }
        uint b = 0;
        for (int i = 0; i < 8; ++i) b = (b << 1) | Escuro(p[i]);
        out[x >> 3] = uchar(b);
    }
    std::memset(out + (x >> 3), 0, size_t(bytes - (x >> 3)));
    for (int i = 0; x < w; ++x, ++i) out[x >> 3] |= uchar(Escuro(in[x]) << (7 - i));
}

QImage NovaMonocromatica(QSize ATamanho, int ADpm) {
    QImage mono(ATamanho, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.setDotsPerMeterX(ADpm);
    mono.setDotsPerMeterY(ADpm);
    return mono;
}

QImage Monocromatica(const QImage& AImagem) {
    if (AImagem.format() != QImage::Format_RGB32 && AImagem.format() != QImage::Format_ARGB32)
        return AImagem.convertToFormat(QImage::Format_Mono, Qt::MonoOnly | Qt::ThresholdDither);
    QImage mono = NovaMonocromatica(AImagem.size(), AImagem.dotsPerMeterX());
    if (mono.isNull()) return mono;
    mono.setDotsPerMeterY(AImagem.dotsPerMeterY());
    for (int y = 0; y < AImagem.height(); ++y)
        LinhaMonocromatica(reinterpret_cast<const QRgb*>(AImagem.constScanLine(y)), AImagem.width(),
                           mono.scanLine(y), mono.bytesPerLine());
    return mono;
}

// The first page of the form at the form's resolution, in one bit, drawn in four strips: a
// page in colour would hold three and a half megabytes for a moment, a strip a quarter of it
// (and a strip stays in the cache while it goes to one bit).
QImage PaginaMonocromatica(TQuickRep& AForm) {
    constexpr int kLinhas = 288;
    const QSizeF tamanho = AForm.PreparedPage(1).Size;
    const int w = qRound(tamanho.width()), h = qRound(tamanho.height());
    const int dpm = qRound(kUnitsPerInch / 0.0254);
    QImage mono = NovaMonocromatica(QSize(w, h), dpm);
    QImage faixa(w, std::min(kLinhas, h), QImage::Format_RGB32);
    if (mono.isNull() || faixa.isNull()) return {};
    faixa.setDotsPerMeterX(dpm);
    faixa.setDotsPerMeterY(dpm);
    for (int y0 = 0; y0 < h; y0 += kLinhas) {
        const int linhas = std::min(kLinhas, h - y0);
        faixa.fill(Qt::white);
        QPainter p(&faixa);
        p.translate(0, -y0);
        p.setClipRect(QRect(0, y0, w, linhas));
        AForm.RenderPage(1, p);
        p.end();
        for (int y = 0; y < linhas; ++y)
            LinhaMonocromatica(reinterpret_cast<const QRgb*>(faixa.constScanLine(y)), w,
                               mono.scanLine(y0 + y), mono.bytesPerLine());
    }
    return mono;
}

}  // namespace

std::unique_ptr<TBoleto> CriarBoletoPreenchido(TblTitulo& ATitulo, bool AGeral) {
    const QString banco = impressao::CodigoBanco(ATitulo);
    std::unique_ptr<TBoleto> form;
    if (!AGeral && banco == u"399" && ATitulo.CobrancaRegistrada() == 0) {
        form = std::make_unique<TBoletoSemRegistro>();
        ATitulo.PreencherBoletoSemRegistro(*form);
    } else if (!AGeral && banco == u"104") {
        form = std::make_unique<TBoleto104>();
        ATitulo.PreencherBoleto104(*form);
    } else if (!AGeral && banco == u"021") {
        form = std::make_unique<TBoleto021>();
        ATitulo.PreencherBoleto021(*form);
    } else {
        form = std::make_unique<TBoleto>();
        ATitulo.PreencherBoleto(*form);
    }
    return form;
}

void TblTitulo::Visualizar() { CriarBoletoPreenchido(*this)->Preview(); }

void TblTitulo::Imprimir() { CriarBoletoPreenchido(*this)->Print(); }

QString TblTitulo::GerarPDF(const QString& Operacao, const QString& OrigemGeracao,
                            QStringList& MensagemInstrucao) {
    const QString nome = NomeArquivoPDF(*this);
    auto form = CriarBoletoPreenchido(*this);
    MensagemInstrucao.clear();
    MensagemInstrucao << form->Memo(QStringLiteral("txtInstrucoes")).Lines;
    const QString caminho = QDir(PastaPrivada()).filePath(nome);
    if (OrigemGeracao != u"A") SelecionarImpressoraPDF(*form);
    SalvarPDF(*form, caminho);
    if (Operacao.startsWith(QLatin1Char('I')))
        form->Print();
    else if (Operacao.startsWith(QLatin1Char('V')))
        form->Preview();
    return caminho;
}

// The first installed printer whose name holds "PDF" becomes the form's printer; the
// system's default printer stays as it is.
void TblTitulo::SelecionarImpressoraPDF(TBoleto& ABoleto) {
    const QStringList impressoras = InstalledPrinters();
    for (int i = 0; i < impressoras.size(); ++i)
        if (impressoras[i].toUpper().contains(QLatin1String("PDF"))) {
            ABoleto.PrinterSettings.PrinterIndex = i;
            return;
        }
}

QImage TblTitulo::ImagemBoleto() {
    auto form = CriarBoletoPreenchido(*this, true);
    form->Prepare();
    QImage pagina = PaginaMonocromatica(*form);
    form->ClearPreparedPages();
    return pagina;
}

// The lower part of the page from y 720, x 35 to 762 stretched to the page's width: drawn
// at that size rather than stretched from the page image, so the bars keep their proportions.
QImage TblTitulo::ImagemFichaCompensacao() {
    auto form = CriarBoletoPreenchido(*this, true);
    form->Prepare();
    const QSizeF pagina = form->PreparedPage(1).Size;
    const int w = qRound(pagina.width()), h = qRound(pagina.height());
    if (h <= 720) return {};
    QImage img(w, h - 719, QImage::Format_RGB32);
    const int dpm = qRound(kUnitsPerInch / 0.0254);
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(w / 727.0, (h - 719) / double(h - 720));
    p.translate(-35, -720);
    form->RenderPage(1, p);
    p.end();
    form->ClearPreparedPages();
    return Monocromatica(img);
}

QString TblTitulo::ModuloHsbc(const QString& Valor1, const QString& Valor2,
                              const QString& Valor3) const {
    const QLocale local(QLocale::Portuguese, QLocale::Brazil);
    double soma = 0;
    for (const QString& v : {Valor1, Valor2, Valor3}) {
        bool ok = false;
        const double n = local.toDouble(v.trimmed(), &ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'") + v +
                                QStringLiteral("' is not a valid floating point value"));
        soma += n;
    }
    QString texto = QString::number(soma, 'g', 15);
    texto.replace(QLatin1Char('.'), local.decimalPoint());
    return texto;
}

}  // namespace boleto
