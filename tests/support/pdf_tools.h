#pragma once
// Running the poppler tools on a PDF a test printed, and reading what they say.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace orvex::test {

// Standard output of a program that must finish and succeed.
inline QString Executa(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": "
                               << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The page count pdfinfo reports; -1 when it reports none.
inline int PaginasPdf(const QString& pdf) {
    for (const QString& line : Executa(QStringLiteral("pdfinfo"), {pdf}).split('\n'))
        if (line.startsWith(QLatin1String("Pages:"))) return line.mid(6).trimmed().toInt();
    return -1;
}

// The objects whose cross-reference entry does not point at "N G obj" in the file, and what is
// wrong with the table itself; empty for an exact table. Readers rebuild a broken table
// silently, so their output alone does not show one.
inline QStringList ErrosDeReferenciasCruzadas(const QString& pdf) {
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("ilegível")};
    const QByteArray d = f.readAll();
    const auto fim = QRegularExpression(QStringLiteral("startxref\\n(\\d+)\\n%%EOF\\n$"))
                         .match(QString::fromLatin1(d.right(64)));
    if (!fim.hasMatch()) return {QStringLiteral("sem startxref no fim")};
    const qsizetype xref = fim.captured(1).toLongLong();
    const auto cabeca = QRegularExpression(QStringLiteral("^xref\\n0 (\\d+)\\n"))
                            .match(QString::fromLatin1(d.mid(xref, 32)));
    if (!cabeca.hasMatch()) return {QStringLiteral("startxref não aponta a tabela")};
    const int n = cabeca.captured(1).toInt();
    const qsizetype inicio = xref + cabeca.capturedLength(0);
    QStringList erros;
    if (d.mid(inicio, 20) != "0000000000 65535 f\r\n") erros << QStringLiteral("entrada 0");
    for (int i = 1; i < n; ++i) {
        const QByteArray e = d.mid(inicio + 20 * qsizetype(i), 20);
        const qsizetype em = e.left(10).toLongLong();
        const QByteArray obj =
            QByteArray::number(i) + ' ' + QByteArray::number(e.mid(11, 5).toInt()) + " obj";
        if (e.size() != 20 || e[17] != 'n' || !e.endsWith("\r\n") || d.mid(em, obj.size()) != obj)
            erros << QStringLiteral("objeto %1").arg(i);
    }
    if (!d.mid(inicio + 20 * qsizetype(n)).startsWith("trailer\n"))
        erros << QStringLiteral("sem trailer após a tabela");
    return erros;
}

}  // namespace orvex::test
