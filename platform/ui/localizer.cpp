/*
 * Parses a sectioned key=value text file into one map of texts per language and answers lookups
 * from the selected map. LoadFromFile builds the new list aside and swaps it in at the end, so a
 * file that fails to open leaves the old texts in force. Text falls back to the caller's own
 * wording when nothing matches. One process-wide pointer names the localizer activated last;
 * SetActive and the destructor maintain it.
 */
#include "platform/ui/localizer.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>
#include <stdexcept>

namespace orvex::ui {

namespace {
TcxLocalizer* current = nullptr;

QString DecodeText(const QByteArray& bytes) {
    // Accented Latin-1 text rarely forms valid UTF-8: a byte 0xE3 followed by a plain letter sets
    // the error flag, and the bytes are then read one per character.
    QStringDecoder utf8(QStringConverter::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    // Files written on the platform are in its ANSI code page.
    return QString::fromLatin1(bytes);
}
}  // namespace

TcxLocalizer::TcxLocalizer(QObject* owner) : QObject(owner) {}

TcxLocalizer::~TcxLocalizer() {
    if (current == this) current = nullptr;
}

TcxLocalizer* TcxLocalizer::Current() { return current; }

void TcxLocalizer::LoadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("Não foi possível abrir o arquivo " + fileName.toStdString() +
                                 ": " + f.errorString().toStdString());
    QString text = DecodeText(f.readAll());
    // A byte order mark left in place would keep the first line from starting with '[' and lose
    // its section.
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    std::vector<Language> langs;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            QString id = line.mid(1, line.size() - 2).trimmed();
            // The id serves as the name until a Language key replaces it.
            langs.push_back({id, id, {}});
            continue;
        }
        int eq = line.indexOf(QLatin1Char('='));
        // Drops lines with no '=' or nothing before it, and entries ahead of the first section.
        if (eq <= 0 || langs.empty()) continue;
        QString key = line.left(eq).trimmed();
        // Blanks after '=' stay in the value, while those at the line's end are already trimmed.
        QString value = line.mid(eq + 1);
        if (key.compare(QLatin1String("Language"), Qt::CaseInsensitive) == 0)
            langs.back().name = value.trimmed();
        else
            langs.back().texts[key] = value;
    }
    languages_ = std::move(langs);
    fileName_ = fileName;
    // Clamps the old choice to the new list: index 2 becomes 1 when two languages were loaded.
    SetLanguageIndex(languageIndex_);
}

QStringList TcxLocalizer::LanguageNames() const {
    QStringList names;
    for (const Language& l : languages_) names << l.name;
    return names;
}

void TcxLocalizer::SetLanguageIndex(int index) {
    languageIndex_ = std::clamp(index, -1, LanguageCount() - 1);
}

void TcxLocalizer::SetActive(bool active) {
    active_ = active;
    if (active)
        current = this;
    else if (current == this)
        current = nullptr;
}

QString TcxLocalizer::Text(const QString& resource, const QString& builtIn) const {
    if (!active_ || languageIndex_ < 0) return builtIn;
    const auto& texts = languages_[static_cast<size_t>(languageIndex_)].texts;
    auto it = texts.find(resource);
    return it == texts.end() ? builtIn : it->second;
}

}  // namespace orvex::ui
