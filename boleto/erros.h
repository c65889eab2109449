#pragma once
// Errors of the boleto library: every failure is an exception carrying the system's text.

#include <QString>
#include <QStringList>
#include <stdexcept>

namespace boleto {

class Exception : public std::runtime_error {
public:
    explicit Exception(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// A text that should hold a number does not ("'%s' is not a valid integer value").
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An index outside a list.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A value longer than its field whose cut would lose a digit that counts: the barcode, a bank
// file or the boleto would carry another number. ACampo names the value (a title's property
// path, "NossoNumero"); AOrigem is the text it was read from, when the caller knows it, so that
// a caller holding the title can name it afterwards.
class ECampoLongo : public Exception {
public:
    ECampoLongo(const QString& AValor, int ALargura, const QString* AOrigem = nullptr,
                const QString& ACampo = QString());

    const QString& Valor() const { return fValor; }
    int Largura() const { return fLargura; }
    const QString* Origem() const { return fOrigem; }
    const QString& Campo() const { return fCampo; }

    // The same error naming ACampo, AOnde in front of its message and ADepois after it.
    ECampoLongo Nomeado(const QString& ACampo, const QString& AOnde = QString(),
                        const QString& ADepois = QString()) const;

private:
    ECampoLongo(const QString& AMensagem, const QString& AValor, int ALargura,
                const QString* AOrigem, const QString& ACampo);

    QString fValor;
    int fLargura;
    const QString* fOrigem;
    QString fCampo;
};

// Fills a message format: each "%s" or "%d" in turn takes the next argument.
QString Formatar(const QString& formato, const QStringList& argumentos);
inline QString Formatar(const QString& formato, const QString& argumento) {
    return Formatar(formato, QStringList{argumento});
}

}  // namespace boleto
