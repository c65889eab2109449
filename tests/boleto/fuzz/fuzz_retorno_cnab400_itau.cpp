// CNAB 400 return reader of banks 341 and 653.
#include "boleto/arquivos_banco.h"
#include "fuzz_comum.h"

// The reader takes code and name as arguments because it serves two banks; this target feeds it as
// 341 alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QStringList linhas = fuzz::Linhas(dados, tamanho);
    fuzz::Ler(linhas, [](boleto::TblCobranca& c, const QStringList& l) {
        boleto::cnab::LerRetornoCNAB400Itau("341", "Banco Itaú S.A.", c, l);
    });
    return 0;
}
