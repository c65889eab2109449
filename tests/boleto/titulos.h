#pragma once
// A title built from the letters the bank rules are written in.

#include <QDateTime>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "boleto/boleto_init.h"
#include "boleto/cobranca.h"
#include "boleto/erros.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& texto, std::ostream* os) {
    *os << '"' << texto.toStdString() << '"';
}

namespace boleto::teste {

// The message of the boleto error an action raises, or "(no error)".
inline QString MensagemDe(const std::function<void()>& acao) {
    try {
        acao();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// Keys: banco, A (agency), a, C (account), c, B (beneficiary code), b, V (agreement), K
// (portfolio), N (title number), U (bank's use), posto, corr (correspondent bank), agcorr.
// Due on 01/03/2025 (factor 1007) for 100.00 unless changed.
using TCampos = std::vector<std::pair<const char*, const char*>>;

// The fields of a base followed by more; a key given again takes the later value.
inline TCampos Com(TCampos base, const TCampos& mais) {
    base.insert(base.end(), mais.begin(), mais.end());
    return base;
}

inline std::unique_ptr<TblTitulo> Titulo(const TCampos& campos) {
    InicializaUnidades();
    auto t = std::make_unique<TblTitulo>();
    t->SetDataVencimento(QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    t->SetValorDocumento(orvex::Currency::Parse("100.00"));
    TblCedente& ced = t->Cedente();
    TblContaBancaria& conta = ced.ContaBancaria();
    for (const auto& [chave, valor] : campos) {
        const QString k = QString::fromLatin1(chave), v = QString::fromUtf8(valor);
        if (k == "banco")
            conta.Banco().SetCodigo(v);
        else if (k == "A")
            conta.SetCodigoAgencia(v);
        else if (k == "a")
            conta.SetDigitoAgencia(v);
        else if (k == "C")
            conta.SetNumeroConta(v);
        else if (k == "c")
            conta.SetDigitoConta(v);
        else if (k == "B")
            ced.SetCodigoCedente(v);
        else if (k == "b")
            ced.SetDigitoCodigoCedente(v);
        else if (k == "V")
            ced.SetCodigoConvenio(v);
        else if (k == "K")
            t->SetCarteira(v);
        else if (k == "N")
            t->SetNossoNumero(v);
        else if (k == "U")
            conta.SetUsoBanco(v);
        else if (k == "posto")
            conta.SetPostoAgencia(v);
        else if (k == "corr")
            conta.SetBancoCorrespondente(v);
        else if (k == "agcorr")
            conta.SetCodigoAgenciaCorrespondente(v);
        else
            throw std::invalid_argument(chave);
    }
    return t;
}

}  // namespace boleto::teste
