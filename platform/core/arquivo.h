#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace orvex {

// Writes the whole content to the path, or nothing at all: the bytes go to a temporary file
// in the same folder (created exclusively, readable by the owner only while it is written),
// reach the disk, take the permissions of a newly created file and are then renamed over the
// path, so a reader never sees half a file and a failure leaves the old file as it was.
// Returns 0, or the errno of the step that failed (the temporary file is removed then), which
// DescricaoErroGravacao tells the user.
int GravaArquivoCompleto(const QString& caminho, const QByteArray& conteudo) noexcept;

// The same, for content written piece by piece: Escreve adds bytes to the temporary file and
// Conclui puts it in place. A writer destroyed before Conclui succeeded removes its temporary
// file, so an exception in the middle leaves the old file as it was. Each call returns 0 or the
// errno of the step that failed; after a failure the later calls return that errno again.
class TGravacaoArquivo {
public:
    explicit TGravacaoArquivo(const QString& caminho) noexcept;
    ~TGravacaoArquivo();
    TGravacaoArquivo(const TGravacaoArquivo&) = delete;
    TGravacaoArquivo& operator=(const TGravacaoArquivo&) = delete;

    int Erro() const { return fErro; }
    // For a writer that fills the temporary file itself, by its descriptor or by its name,
    // instead of through Escreve; Conclui then puts it in place as usual.
    int Descritor() const { return fFd; }
    const QByteArray& Temporario() const { return fTemporario; }
    int Escreve(const char* dados, qsizetype tamanho) noexcept;
    int Conclui() noexcept;

private:
    void Descarta() noexcept;

    QByteArray fDestino;
    QByteArray fPasta;
    QByteArray fTemporario;
    static constexpr qint64 kLoteGravacao = 1 << 20;

    int fFd = -1;
    int fErro = 0;
    bool fConcluido = false;
    qint64 fEnviados = 0;   // bytes handed to the disk already
    qint64 fPendentes = 0;  // bytes written since
};

// The largest return file there can be: 999,999 records (the six-digit sequence numbers) of at
// most 400 characters and a line break, two bytes a character in UTF-16, and the byte-order mark.
inline constexpr qint64 kTamanhoMaximoRetorno = Q_INT64_C(999999) * 402 * 2 + 2;

// Why a file was not read.
enum class TFalhaLeitura { Nenhuma, Abrir, NaoRegular, Grande, Ler };

struct TLeituraArquivo {
    QByteArray Conteudo;
    TFalhaLeitura Falha = TFalhaLeitura::Nenhuma;
    int Erro = 0;  // errno of Abrir and Ler
    // The refusal of NaoRegular and Grande, naming the file; empty otherwise.
    QString Mensagem;
};

// What an errno of opening or reading a file means, in Portuguese, for the user ("o arquivo
// não existe"); the system's own text is English.
QString DescricaoErro(int erro);

// The same for a file or folder being created or written (the writers above, a temporary
// folder): there "no such file" means that the folder it goes into does not exist.
QString DescricaoErroGravacao(int erro);

// Reads the whole of a regular file of at most `limite` bytes. What is not a regular file (a
// folder, a FIFO, a device such as /dev/zero) is refused without reading a byte and without
// waiting for a writer, and a file larger than the limit is refused before it is read (a file
// that grows while it is read, once it passes the limit). A folder is refused in words of its
// own.
TLeituraArquivo LeArquivoRegular(const QString& caminho, qint64 limite);

// The largest piece that LeArquivoRegularEmBlocos hands over at a time.
inline constexpr qint64 kBlocoLeitura = 64 * 1024;

// The same checks and failures, the bytes handed to `bloco` in order, piece by piece, instead of
// kept (Conteudo stays empty): a large file is read without a copy of the whole of it. What
// `bloco` raises passes to the caller.
TLeituraArquivo LeArquivoRegularEmBlocos(const QString& caminho, qint64 limite,
                                         const std::function<void(QByteArrayView)>& bloco);

}  // namespace orvex
