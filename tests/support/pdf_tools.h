#pragma once
// Running the poppler tools on a PDF a test printed, and reading what they say.

#include <gtest/gtest.h>

#include <QProcess>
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

}  // namespace orvex::test
