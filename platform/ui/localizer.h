#pragma once
// The grid library's translator: resource texts of the grids and editors by language, loaded
// from an INI file whose sections are the languages (section name: the language's id; the
// optional key "Language" its name) and whose other keys are resource names.

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace orvex::ui {

class TcxLocalizer : public QObject {
    Q_OBJECT
public:
    explicit TcxLocalizer(QObject* owner = nullptr);
    ~TcxLocalizer() override;

    // The active localizer that the grids ask, or nullptr.
    static TcxLocalizer* Current();

    // Loads the file; a file that cannot be read raises std::runtime_error.
    void LoadFromFile(const QString& fileName);
    const QString& FileName() const { return fileName_; }

    int LanguageCount() const { return static_cast<int>(languages_.size()); }
    QStringList LanguageNames() const;
    // Selected language, counted from 0; -1 for none. Setting clamps to -1..LanguageCount()-1.
    int LanguageIndex() const { return languageIndex_; }
    void SetLanguageIndex(int index);

    bool Active() const { return active_; }
    void SetActive(bool active);

    // The translated text of a resource, or `builtIn` when inactive or not translated.
    QString Text(const QString& resource, const QString& builtIn) const;

private:
    struct Language {
        QString id;
        QString name;
        std::map<QString, QString> texts;
    };
    QString fileName_;
    std::vector<Language> languages_;
    int languageIndex_ = -1;
    bool active_ = false;
};

}  // namespace orvex::ui
