/*
 * Keeps translators in step with a numbered active language. SetActiveLanguage passes the number
 * to the attached translators, which write the matching texts into their registered object
 * properties; strings are picked later, when GetText asks. SetDispatcher keeps the dispatcher's
 * list and the translator's pointer in agreement, and both destructors undo the link. Dispatchers
 * are listed in order of creation, which is how the oldest living one becomes the main one.
 */
#include "platform/ui/silang.h"

#include <QVariant>
#include <algorithm>
#include <stdexcept>

namespace orvex::ui {

namespace {
std::vector<TsiLangDispatcher*>& Dispatchers() {
    static std::vector<TsiLangDispatcher*> all;
    return all;
}
}  // namespace

TsiLangDispatcher::TsiLangDispatcher(QObject* owner)
    : QObject(owner),
      langNames_{QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                 QStringLiteral("English")} {
    Dispatchers().push_back(this);
}

TsiLangDispatcher::~TsiLangDispatcher() {
    std::erase(Dispatchers(), this);
    // Walks a copy, because SetDispatcher(nullptr) calls Detach, which erases from translators_
    // during the loop.
    for (TsiLang* t : std::vector<TsiLang*>(translators_)) t->SetDispatcher(nullptr);
}

TsiLangDispatcher* TsiLangDispatcher::Main() {
    return Dispatchers().empty() ? nullptr : Dispatchers().front();
}

void TsiLangDispatcher::SetLangNames(const QStringList& names) {
    langNames_ = names;
    // Changes the number alone: the objects' texts are not rewritten until a language is set
    // again.
    if (activeLanguage_ > NumOfLanguages()) activeLanguage_ = 1;
}

void TsiLangDispatcher::SetActiveLanguage(int language) {
    if (language < 1 || language > NumOfLanguages())
        throw std::out_of_range("language " + std::to_string(language) + " does not exist");
    activeLanguage_ = language;
    // One set of Qt's texts for the process: the main dispatcher's.
    if (Main() == this) traducaoQt_.Carrega(langNames_.at(language - 1));
    for (TsiLang* t : std::vector<TsiLang*>(translators_)) t->Translate(language);
    // Emitted last, so listeners find the attached translators' objects already in the new
    // language.
    emit languageChanged(language);
}

void TsiLangDispatcher::Attach(TsiLang* translator) {
    if (std::find(translators_.begin(), translators_.end(), translator) == translators_.end())
        translators_.push_back(translator);
}

void TsiLangDispatcher::Detach(TsiLang* translator) { std::erase(translators_, translator); }

TsiLang::TsiLang(QObject* owner, TsiLangDispatcher* dispatcher) : QObject(owner) {
    // With no dispatcher alive the translator stays unattached and works in language 1.
    SetDispatcher(dispatcher ? dispatcher : TsiLangDispatcher::Main());
}

TsiLang::~TsiLang() {
    if (dispatcher_) dispatcher_->Detach(this);
}

void TsiLang::SetDispatcher(TsiLangDispatcher* dispatcher) {
    if (dispatcher_ == dispatcher) return;
    if (dispatcher_) dispatcher_->Detach(this);
    dispatcher_ = dispatcher;
    if (dispatcher_) {
        dispatcher_->Attach(this);
        Translate(dispatcher_->ActiveLanguage());
    }
}

void TsiLang::AddProperty(QObject* object, const char* property, const QStringList& texts) {
    entries_.push_back({object, QByteArray(property), texts});
    // The object gets its text at once, so adding a property needs no call to Translate.
    if (object) object->setProperty(property, Pick(texts, ActiveLanguage()));
}

void TsiLang::AddString(const QString& id, const QStringList& texts) { strings_[id] = texts; }

// An empty or missing text falls back to the first: with "Sim", "" and "Yes", language 2 gives
// "Sim" and so does language 4.
QString TsiLang::Pick(const QStringList& texts, int language) {
    if (language >= 1 && language <= texts.size() && !texts.at(language - 1).isEmpty())
        return texts.at(language - 1);
    return texts.isEmpty() ? QString() : texts.front();
}

QString TsiLang::GetText(const QString& id) const {
    auto it = strings_.find(id);
    return it == strings_.end() ? QString() : Pick(it->second, ActiveLanguage());
}

int TsiLang::ActiveLanguage() const { return dispatcher_ ? dispatcher_->ActiveLanguage() : 1; }

void TsiLang::Translate(int language) {
    for (const Entry& e : entries_)
        if (e.object) e.object->setProperty(e.property.constData(), Pick(e.texts, language));
}

}  // namespace orvex::ui
