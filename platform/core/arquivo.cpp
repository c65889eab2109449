#include "platform/core/arquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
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

}  // namespace orvex
