#pragma once
// The Bradesco (237) cheque-custody remittance file: a header record, one detail record per
// cheque and a trailer record, 250 characters each, in code page 1252, each followed by CRLF.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace orvex::db {
class TDataSet;
}
namespace orvex::host {
class IRemessaCustodiaCheque;
}

namespace orvex::receivables {

// A remittance that cannot be written as asked; no file was written or changed.
class ERemessaCustodia : public std::runtime_error {
public:
    explicit ERemessaCustodia(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// True when the name (without folder) is not blank and shorter than 22 characters.
bool ValidaNomeArquivo(const QString& nomeArquivo);

// Trims, then pads: kind "A" with blanks on the right, kind "N" with zeros on the left, then
// (when `trunca`) keeps the first `tamanho` characters.
QString PreencheCampo(const QString& valor, const QString& tipo, int tamanho, bool trunca);

// Writes the file of the host's remittance window.
void GeraRemessaCustodiaBradesco(const orvex::host::IRemessaCustodiaCheque& form);

// Writes the file from the batch query (current row), the cheques query and the path.
void GeraRemessaCustodiaBradesco(orvex::db::TDataSet& cabecalho, orvex::db::TDataSet& itens,
                                 const QString& caminhoArquivo);

// The records of the file, each checked to be 250 characters (no line ends).
QStringList MontaRegistrosCustodiaBradesco(orvex::db::TDataSet& cabecalho,
                                           orvex::db::TDataSet& itens);

// Writes the bytes under a temporary name in the same folder (created exclusively, mode 0600)
// and renames it over the path when complete; on failure nothing is left behind.
void GravaArquivoCompleto(const QString& caminhoArquivo, const QByteArray& conteudo);

}  // namespace orvex::receivables
