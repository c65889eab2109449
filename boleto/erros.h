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

// Fills a message format: each "%s" or "%d" in turn takes the next argument.
QString Formatar(const QString& formato, const QStringList& argumentos);
inline QString Formatar(const QString& formato, const QString& argumento) {
    return Formatar(formato, QStringList{argumento});
}

}  // namespace boleto
