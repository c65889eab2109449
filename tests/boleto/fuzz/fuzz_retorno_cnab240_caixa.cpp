// CNAB 240 return reader of bank 104.
#include "boleto/arquivos_banco.h"
#include "fuzz_comum.h"

// The lines go straight to the reader, without a file, so the layout is fixed whatever the first
// line says.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QStringList linhas = fuzz::Linhas(dados, tamanho);
    fuzz::Ler(linhas, [](boleto::TblCobranca& c, const QStringList& l) {
        boleto::cnab::LerRetornoCNAB240Caixa(c, l);
    });
    return 0;
}
