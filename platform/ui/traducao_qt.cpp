#include "platform/ui/traducao_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvex::ui {

namespace {

// The dispatcher's language names and the locales of Qt's files ("qtbase_pt_BR.qm"...).
bool LocaleDe(const QString& idioma, QLocale& locale) {
    if (idioma.compare(QLatin1String("Portuguese"), Qt::CaseInsensitive) == 0) {
        locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
        return true;
    }
    if (idioma.compare(QLatin1String("Spanish"), Qt::CaseInsensitive) == 0) {
        locale = QLocale(QLocale::Spanish);
        return true;
    }
    return false;
}

}  // namespace

TTraducaoQt::TTraducaoQt() = default;

// The translator leaves the application when it is destroyed, so nothing of an unloaded module
// stays installed.
TTraducaoQt::~TTraducaoQt() = default;

QString TTraducaoQt::Pasta() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

bool TTraducaoQt::Carrega(const QString& idioma) {
    tradutor_.reset();
    QLocale locale;
    if (!QCoreApplication::instance() || !LocaleDe(idioma, locale)) return false;
    auto tradutor = std::make_unique<QTranslator>();
    if (!tradutor->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), Pasta()))
        return false;
    if (!QCoreApplication::installTranslator(tradutor.get())) return false;
    tradutor_ = std::move(tradutor);
    return true;
}

QString TTraducaoQt::Arquivo() const { return tradutor_ ? tradutor_->filePath() : QString(); }

}  // namespace orvex::ui
