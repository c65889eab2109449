/*
 * Replaces a file in one step and reads regular files up to a size limit, reporting failures as
 * errno values or Portuguese text. A write goes from the constructor, which makes the temporary
 * file, through Escreve to Conclui, which renames it into place; the first errno is kept in the
 * object, so later calls do nothing but return it. Both readers pass through AbreRegular, then
 * count the bytes as they arrive, since a file may grow after its size was checked.
 */
#include "platform/core/arquivo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <memory>

namespace orvex {
namespace {

// The process umask can be learnt only by setting a new one, so it is set to zero and put straight
// back.
mode_t MascaraAtual() {
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return mascara;
}

}  // namespace

// Being noexcept, it turns a failed allocation into ENOMEM; fFd then stays -1 and Erro() tells the
// caller.
TGravacaoArquivo::TGravacaoArquivo(const QString& caminho) noexcept {
    try {
        const QFileInfo info(caminho);
        fDestino = QFile::encodeName(info.absoluteFilePath());
        fPasta = QFile::encodeName(info.absolutePath());
        // For "/dados/ret.txt" the template is "/dados/.ret.txt.XXXXXX". It shares the target's
        // folder because rename cannot cross file systems.
        fTemporario = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") +
                                        info.fileName() + QStringLiteral(".XXXXXX"));
    } catch (...) {
        fErro = ENOMEM;
        return;
    }
    // mkostemp writes the name it chose over the X's, so from here fTemporario holds the real
    // name.
    fFd = ::mkostemp(fTemporario.data(), O_CLOEXEC);  // O_EXCL, mode 0600
    if (fFd < 0) fErro = errno;
}

TGravacaoArquivo::~TGravacaoArquivo() {
    if (!fConcluido) Descarta();
}

void TGravacaoArquivo::Descarta() noexcept {
    if (fFd < 0) return;
    ::close(fFd);
    // Makes a second call return at once: after a failed Escreve the destructor still comes here.
    fFd = -1;
    ::unlink(fTemporario.constData());
}

int TGravacaoArquivo::Escreve(const char* dados, qsizetype tamanho) noexcept {
    while (fErro == 0 && tamanho > 0) {
        const ssize_t n = ::write(fFd, dados, static_cast<size_t>(tamanho));
        if (n < 0) {
            // An interrupted write leaves fErro at zero, so the loop tries the same bytes again;
            // any other error ends it.
            if (errno != EINTR) fErro = errno;
            continue;
        }
        // write may take fewer bytes than asked, so the rest goes in the next turn.
        dados += n;
        tamanho -= n;
        fPendentes += n;
    }
    if (fErro != 0) {
        Descarta();
        return fErro;
    }
    // The disk starts on what is written while the rest is still being made, so the final
    // fsync waits for the last part only.
    if (fPendentes >= kLoteGravacao) {
        ::sync_file_range(fFd, fEnviados, fPendentes, SYNC_FILE_RANGE_WRITE);
        // fEnviados is the offset where the next batch starts. Three writes of 400,000 bytes pass
        // the 1,048,576 mark together: the range sent is 0 to 1,200,000, and the next one starts
        // at 1,200,000.
        fEnviados += fPendentes;
        fPendentes = 0;
    }
    return 0;
}

int TGravacaoArquivo::Conclui() noexcept {
    if (fErro != 0 || fConcluido) return fErro;
    // Replaces the private 0600 mode: with a umask of 022 the file ends as 0644.
    if (::fchmod(fFd, 0666 & ~MascaraAtual()) != 0) fErro = errno;
    // Must come before the rename, or a crash could leave the final name on content that never
    // reached the disk.
    if (fErro == 0 && ::fsync(fFd) != 0) fErro = errno;
    const int fd = fFd;
    // Cleared before closing, so that Descarta cannot close a number the system may have given to
    // another file.
    fFd = -1;
    if (::close(fd) != 0 && fErro == 0) fErro = errno;
    if (fErro == 0 && ::rename(fTemporario.constData(), fDestino.constData()) != 0) fErro = errno;
    if (fErro != 0) {
        ::unlink(fTemporario.constData());
        return fErro;
    }
    // The target is already replaced, so the folder's sync below has no say in the result.
    fConcluido = true;
    // The new name reaches the disk with its folder.
    const int pasta = ::open(fPasta.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (pasta >= 0) {
        ::fsync(pasta);
        ::close(pasta);
    }
    return 0;
}

int GravaArquivoCompleto(const QString& caminho, const QByteArray& conteudo) noexcept {
    TGravacaoArquivo gravacao(caminho);
    // The result can be ignored: a failure stays in fErro and Conclui returns it.
    gravacao.Escreve(conteudo.constData(), conteudo.size());
    return gravacao.Conclui();
}

namespace {

// An open regular file of at most `limite` bytes, closed with the object.
struct TArquivoAberto {
    int fd = -1;
    qint64 tamanho = 0;
    ~TArquivoAberto() {
        if (fd >= 0) ::close(fd);
    }
};

// Mensagem is left alone, so callers set it first; bytes already read are dropped. The result is
// moved out of `r`, which is why AbreRegular assigns it back.
TLeituraArquivo Falha(TLeituraArquivo& r, TFalhaLeitura tipo, int erro) {
    r.Falha = tipo;
    r.Erro = erro;
    r.Conteudo.clear();
    return std::move(r);
}

TLeituraArquivo Grande(TLeituraArquivo& r, const QString& caminho, qint64 tamanho, qint64 limite) {
    r.Mensagem = QStringLiteral("O arquivo %1 não pode ser lido: tem %2 bytes, mais do que os "
                                "%3 bytes que um arquivo desse tipo pode ter")
                     .arg(caminho)
                     .arg(tamanho)
                     .arg(limite);
    return Falha(r, TFalhaLeitura::Grande, 0);
}

// Opens the file and checks it; false with the failure in `r`.
bool AbreRegular(const QString& caminho, qint64 limite, TArquivoAberto& a, TLeituraArquivo& r) {
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    a.fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (a.fd < 0) {
        r = Falha(r, TFalhaLeitura::Abrir, errno);
        return false;
    }
    struct stat info {};
    // Asks the open descriptor, not the path, so the checks hold for the very file that will be
    // read.
    if (::fstat(a.fd, &info) != 0) {
        r = Falha(r, TFalhaLeitura::Ler, errno);
        return false;
    }
    // Opening a folder for reading succeeds, so it has to be caught here.
    if (S_ISDIR(info.st_mode)) {
        r.Mensagem = QStringLiteral("O arquivo %1 não pode ser lido: é uma pasta, não um arquivo")
                         .arg(caminho);
        r = Falha(r, TFalhaLeitura::NaoRegular, 0);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        r.Mensagem = QStringLiteral("O arquivo %1 não pode ser lido: não é um arquivo comum "
                                    "(é uma pasta, um dispositivo ou um pipe)")
                         .arg(caminho);
        r = Falha(r, TFalhaLeitura::NaoRegular, 0);
        return false;
    }
    if (info.st_size > limite) {
        r = Grande(r, caminho, info.st_size, limite);
        return false;
    }
    a.tamanho = info.st_size;
    return true;
}

}  // namespace

QString DescricaoErro(int erro) {
    switch (erro) {
        case ENOENT:
            return QStringLiteral("o arquivo não existe");
        case EACCES:
        case EPERM:
            return QStringLiteral("não há permissão de acesso");
        case EISDIR:
            return QStringLiteral("é uma pasta, não um arquivo");
        case ENOTDIR:
            return QStringLiteral("uma parte do caminho não é uma pasta");
        case ENAMETOOLONG:
            return QStringLiteral("o nome é longo demais");
        case ELOOP:
            return QStringLiteral("há links simbólicos demais no caminho");
        case ENOSPC:
            return QStringLiteral("não há espaço livre no disco");
        case EDQUOT:
            return QStringLiteral("a cota de disco foi excedida");
        case EFBIG:
            return QStringLiteral("o arquivo ficaria grande demais");
        case EROFS:
            return QStringLiteral("o disco só permite leitura");
        case EIO:
            return QStringLiteral("erro de leitura ou gravação no disco");
        case EMFILE:
        case ENFILE:
            return QStringLiteral("há arquivos abertos demais");
        case ENOMEM:
            return QStringLiteral("não há memória suficiente");
        case EBUSY:
        case ETXTBSY:
            return QStringLiteral("o arquivo está em uso");
        case ENXIO:
        case ENODEV:
            return QStringLiteral("o dispositivo não está disponível");
        default:
            return QStringLiteral("erro %1 do sistema").arg(erro);
    }
}

QString DescricaoErroGravacao(int erro) {
    return erro == ENOENT ? QStringLiteral("a pasta não existe") : DescricaoErro(erro);
}

TLeituraArquivo LeArquivoRegular(const QString& caminho, qint64 limite) {
    TLeituraArquivo r;
    TArquivoAberto a;
    if (!AbreRegular(caminho, limite, a, r)) return r;

    // One byte more than the size found tells whether the file grew meanwhile.
    qint64 capacidade = std::min<qint64>(a.tamanho, limite) + 1;
    // A file found with 100 bytes gets room for 101: if the last byte stays unused, it did not
    // grow.
    r.Conteudo.resize(capacidade);
    qint64 lidos = 0;
    for (;;) {
        // A full buffer must grow before the next read, since asking for zero bytes would return 0
        // and look like the end of the file.
        if (lidos == capacidade) {
            if (capacidade > limite) return Grande(r, caminho, lidos, limite);
            // Doubles up to limite + 1. With a limit of 1000, a buffer of 101 goes to 202, 404,
            // 808 and 1001; filling that last one proves the file too large.
            capacidade = std::min<qint64>(capacidade * 2, limite + 1);
            r.Conteudo.resize(capacidade);
        }
        const ssize_t n = ::read(a.fd, r.Conteudo.data() + lidos, size_t(capacidade - lidos));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Falha(r, TFalhaLeitura::Ler, errno);
        }
        if (n == 0) break;
        lidos += n;
    }
    r.Conteudo.resize(lidos);
    return r;
}

// Pieces handed over before a failure are not taken back, so the caller must check Falha before
// relying on what `bloco` built.
TLeituraArquivo LeArquivoRegularEmBlocos(const QString& caminho, qint64 limite,
                                         const std::function<void(QByteArrayView)>& bloco) {
    TLeituraArquivo r;
    TArquivoAberto a;
    if (!AbreRegular(caminho, limite, a, r)) return r;

    const auto buffer = std::make_unique_for_overwrite<char[]>(kBlocoLeitura);
    qint64 lidos = 0;
    for (;;) {
        const ssize_t n = ::read(a.fd, buffer.get(), size_t(kBlocoLeitura));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Falha(r, TFalhaLeitura::Ler, errno);
        }
        if (n == 0) break;
        lidos += n;
        // As LeArquivoRegular, a file that grew past the limit is refused at one byte more.
        if (lidos > limite) return Grande(r, caminho, limite + 1, limite);
        // The view points into a buffer that the next read overwrites: `bloco` must copy what it
        // wants to keep.
        bloco(QByteArrayView(buffer.get(), n));
    }
    return r;
}

}  // namespace orvex
