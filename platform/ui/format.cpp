/*
 * Writes dates in one process-wide short format and reads them back from typed text. That format
 * only steers DateToStr: reading is day first whatever has been set. TryStrToDate cuts the text
 * into day, month and year strings and leaves the ranges to Monta; TryStrToDateTime splits off the
 * time first, and StrToDate turns a refusal into EConvertError.
 */
#include "platform/ui/format.h"

#include <QRegularExpression>

namespace orvex::ui {

namespace {
QString& Current() {
    static QString format = QStringLiteral("dd/mm/yyyy");
    return format;
}

// How far back a two-digit year may fall; the rest of the hundred years lie ahead.
constexpr int kJanelaSeculo = 50;

// With today in 2024 the base is 1974: 74 becomes 1974, while 73 gives 1973, below the base, and
// so moves on to 2073.
int AnoDeDoisDigitos(int ano, const QDate& hoje) {
    const int base = hoje.year() - kJanelaSeculo;
    ano += base / 100 * 100;
    if (ano < base) ano += 100;
    return ano;
}

// Empty text is refused too, which is how "5//24" fails on its middle part.
bool SoDigitos(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Day, month and year as typed (the year's digits count: one or two are windowed).
bool Monta(const QString& dia, const QString& mes, const QString& ano, const QDate& hoje,
           QDate& data) {
    if (dia.size() > 2 || mes.size() > 2) return false;
    int y = hoje.year();
    // A null year means none was typed, so callers pass QString() for it.
    if (!ano.isNull()) {
        if (ano.size() <= 2)
            y = AnoDeDoisDigitos(ano.toInt(), hoje);
        else if (ano.size() == 4 && ano.toInt() >= 1000)
            y = ano.toInt();
        else
            return false;
    }
    // QDate refuses days such as 31/02, and data is written only after that check.
    const QDate d(y, mes.toInt(), dia.toInt());
    if (!d.isValid()) return false;
    data = d;
    return true;
}

}  // namespace

QString ShortDateFormat() { return Current(); }

void SetShortDateFormat(const QString& format) { Current() = format; }

QString DateToStr(const QDate& date) {
    if (!date.isValid()) return {};
    // The platform writes m for months; Qt writes M.
    QString qt = Current();
    // Only dates are formatted here, so no m can mean minutes.
    qt.replace(QLatin1Char('m'), QLatin1Char('M'));
    return date.toString(qt);
}

bool TryStrToDate(const QString& text, QDate& date, const QDate& today) {
    const QDate hoje = today.isValid() ? today : QDate::currentDate();
    const QString s = text.trimmed();
    if (SoDigitos(s)) {
        // Digits alone: two for the day, two for the month, then the year or nothing.
        switch (s.size()) {
            // What follows the fourth digit is the year: "05082024" leaves "2024", "050824" leaves
            // "24" for the two-digit window.
            case 8:
            case 6:
                return Monta(s.left(2), s.mid(2, 2), s.mid(4), hoje, date);
            case 4:
                return Monta(s.left(2), s.mid(2, 2), QString(), hoje, date);
            default:
                return false;
        }
    }
    static const QRegularExpression separador(QStringLiteral("[/.\\-]"));
    const QStringList partes = s.split(separador);
    for (const QString& p : partes)
        if (!SoDigitos(p)) return false;
    if (partes.size() == 2) return Monta(partes[0], partes[1], QString(), hoje, date);
    if (partes.size() == 3) return Monta(partes[0], partes[1], partes[2], hoje, date);
    return false;
}

bool TryStrToDateTime(const QString& text, QDateTime& dateTime, const QDate& today) {
    const QString s = text.trimmed();
    // The first blank ends the date, so "5 / 8" is refused; without a blank the time is midnight.
    const qsizetype espaco = s.indexOf(QRegularExpression(QStringLiteral("\\s")));
    QDate d;
    if (!TryStrToDate(espaco < 0 ? s : s.left(espaco), d, today)) return false;
    QTime t(0, 0);
    if (espaco >= 0) {
        static const QRegularExpression hora(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
        const auto m = hora.match(s.mid(espaco).trimmed());
        if (!m.hasMatch()) return false;
        // Missing seconds are captured as empty text and read as 0; "25:00" fits the pattern but
        // fails isValid.
        t = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!t.isValid()) return false;
    }
    dateTime = QDateTime(d, t);
    return true;
}

QDate StrToDate(const QString& text) {
    QDate d;
    if (!TryStrToDate(text, d)) throw EConvertError(InvalidDateMessage(text));
    return d;
}

QString InvalidDateMessage(const QString& text) {
    return QStringLiteral("\"%1\" não é uma data válida.\nInforme dia, mês e ano, por exemplo "
                          "05/08/2024 ou 05082024.")
        .arg(text.trimmed());
}

QLocale ApplicationLocale() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

}  // namespace orvex::ui
