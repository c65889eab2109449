// The collection's return reading from a file: decoding, line ends, the layout chosen by the
// first line and the bank class found by the code the file names.
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "fuzz_comum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static QTemporaryDir pasta;
    static const QString caminho = pasta.filePath("RETORNO.RET");
    {
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        f.write(reinterpret_cast<const char*>(dados), qint64(tamanho));
    }
    fuzz::Ler(fuzz::Linhas(dados, tamanho), [](boleto::TblCobranca& c, const QStringList&) {
        c.SetNomeArquivo(caminho);
        c.LerRetorno();
    });
    return 0;
}
