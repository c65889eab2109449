#include "platform/core/arquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace orvex {
namespace {

int EscreveTudo(int fd, const QByteArray& conteudo) {
    const char* p = conteudo.constData();
    qsizetype resta = conteudo.size();
    while (resta > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(resta));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        p += n;
        resta -= n;
    }
    return 0;
}

mode_t MascaraAtual() {
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return mascara;
}

}  // namespace

int GravaArquivoCompleto(const QString& caminho, const QByteArray& conteudo) noexcept {
    try {
        const QFileInfo info(caminho);
        const QByteArray destino = QFile::encodeName(info.absoluteFilePath());
        QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                            info.fileName() + QStringLiteral(".XXXXXX"));
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // O_EXCL, mode 0600
        if (fd < 0) return errno;

        int erro = EscreveTudo(fd, conteudo);
        if (erro == 0 && ::fchmod(fd, 0666 & ~MascaraAtual()) != 0) erro = errno;
        if (erro == 0 && ::fsync(fd) != 0) erro = errno;
        if (::close(fd) != 0 && erro == 0) erro = errno;
        if (erro == 0 && ::rename(temp.constData(), destino.constData()) != 0) erro = errno;
        if (erro != 0) {
            ::unlink(temp.constData());
            return erro;
        }
        // The new name reaches the disk with its folder.
        const int pasta = ::open(QFile::encodeName(info.absolutePath()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (pasta >= 0) {
            ::fsync(pasta);
            ::close(pasta);
        }
        return 0;
    } catch (...) {
        return ENOMEM;
    }
}

TLeituraArquivo LeArquivoRegular(const QString& caminho, qint64 limite) {
    TLeituraArquivo r;
    const auto falha = [&](TFalhaLeitura tipo, int erro) {
        r.Falha = tipo;
        r.Erro = erro;
        r.Conteudo.clear();
        return std::move(r);
    };
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return falha(TFalhaLeitura::Abrir, errno);
    struct Fecha {
        int fd;
        ~Fecha() { ::close(fd); }
    } fecha{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return falha(TFalhaLeitura::Ler, errno);
    if (!S_ISREG(info.st_mode)) {
        r.Mensagem = QStringLiteral("O arquivo %1 não pode ser lido: não é um arquivo comum "
                                    "(é uma pasta, um dispositivo ou um pipe)")
                         .arg(caminho);
        return falha(TFalhaLeitura::NaoRegular, 0);
    }
    const auto grande = [&](qint64 tamanho) {
        r.Mensagem = QStringLiteral("O arquivo %1 não pode ser lido: tem %2 bytes, mais do que os "
                                    "%3 bytes que um arquivo desse tipo pode ter")
                         .arg(caminho)
                         .arg(tamanho)
                         .arg(limite);
        return falha(TFalhaLeitura::Grande, 0);
    };
    if (info.st_size > limite) return grande(info.st_size);

    // One byte more than the size found tells whether the file grew meanwhile.
    qint64 capacidade = std::min<qint64>(info.st_size, limite) + 1;
    r.Conteudo.resize(capacidade);
    qint64 lidos = 0;
    for (;;) {
        if (lidos == capacidade) {
            if (capacidade > limite) return grande(lidos);
            capacidade = std::min<qint64>(capacidade * 2, limite + 1);
            r.Conteudo.resize(capacidade);
        }
        const ssize_t n = ::read(fd, r.Conteudo.data() + lidos, size_t(capacidade - lidos));
        if (n < 0) {
            if (errno == EINTR) continue;
            return falha(TFalhaLeitura::Ler, errno);
        }
        if (n == 0) break;
        lidos += n;
    }
    r.Conteudo.resize(lidos);
    return r;
}

}  // namespace orvex
