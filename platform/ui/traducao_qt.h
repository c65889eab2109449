#pragma once
// Qt's own texts (the edits' context menu, the dialogs' standard buttons, the print preview)
// in the session's language, from the translations of Qt that the distribution installs.
// The main language dispatcher keeps one of these and loads its active language into it.

#include <QString>
#include <memory>

class QTranslator;

namespace orvex::ui {

class TTraducaoQt {
public:
    TTraducaoQt();
    ~TTraducaoQt();
    TTraducaoQt(const TTraducaoQt&) = delete;
    TTraducaoQt& operator=(const TTraducaoQt&) = delete;

    // Puts Qt's texts in the language the dispatcher names ("Portuguese", "Spanish",
    // "English"). English, a language Qt has no file for, or no application object leave Qt
    // in its own English. True when a translation is in force.
    bool Carrega(const QString& idioma);
    // The file in force, or empty.
    QString Arquivo() const;

    // Where the distribution keeps Qt's translations.
    static QString Pasta();

private:
    std::unique_ptr<QTranslator> tradutor_;
};

}  // namespace orvex::ui
