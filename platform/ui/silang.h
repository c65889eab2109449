#pragma once
// The language dispatcher and the forms' translators. Languages are numbered from 1. A form's
// translator attaches to a dispatcher (the main one by default) and, whenever the dispatcher's
// active language changes, puts that language's texts into the form's captions and hints.
// The main dispatcher also puts Qt's own texts in its active language (traducao_qt.h).

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

#include "platform/ui/traducao_qt.h"

namespace orvex::ui {

class TsiLang;

class TsiLangDispatcher : public QObject {
    Q_OBJECT
public:
    explicit TsiLangDispatcher(QObject* owner = nullptr);
    ~TsiLangDispatcher() override;

    // The dispatcher that translators attach to when they name none: the first one created
    // that is still alive.
    static TsiLangDispatcher* Main();

    const QStringList& LangNames() const { return langNames_; }
    void SetLangNames(const QStringList& names);
    int NumOfLanguages() const { return static_cast<int>(langNames_.size()); }

    int ActiveLanguage() const { return activeLanguage_; }
    // A number outside 1..NumOfLanguages is refused (std::out_of_range).
    void SetActiveLanguage(int language);
    // Qt's own texts, loaded when the main dispatcher's active language is set.
    const TTraducaoQt& TraducaoQt() const { return traducaoQt_; }

    void Attach(TsiLang* translator);
    void Detach(TsiLang* translator);
    int TranslatorCount() const { return static_cast<int>(translators_.size()); }

signals:
    void languageChanged(int language);

private:
    QStringList langNames_;
    int activeLanguage_ = 1;
    std::vector<TsiLang*> translators_;
    TTraducaoQt traducaoQt_;
};

class TsiLang : public QObject {
    Q_OBJECT
public:
    // Attaches to `dispatcher`, or to the main dispatcher when none is given.
    explicit TsiLang(QObject* owner = nullptr, TsiLangDispatcher* dispatcher = nullptr);
    ~TsiLang() override;

    TsiLangDispatcher* Dispatcher() const { return dispatcher_; }
    void SetDispatcher(TsiLangDispatcher* dispatcher);

    // A translated property of an object (e.g. "text", "toolTip", "windowTitle"): one text per
    // language, in the dispatcher's order.
    void AddProperty(QObject* object, const char* property, const QStringList& texts);
    // A translated string resource such as "IDS_0".
    void AddString(const QString& id, const QStringList& texts);
    // The string in the active language (the first language's text when that one is empty).
    QString GetText(const QString& id) const;

    int ActiveLanguage() const;
    // Puts the texts of a language into the objects.
    void Translate(int language);

private:
    struct Entry {
        QPointer<QObject> object;
        QByteArray property;
        QStringList texts;
    };
    static QString Pick(const QStringList& texts, int language);

    QPointer<TsiLangDispatcher> dispatcher_;
    std::vector<Entry> entries_;
    std::map<QString, QStringList> strings_;
};

}  // namespace orvex::ui
