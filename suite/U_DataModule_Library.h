#pragma once
// The module's data module: the database on the alias "Data_Base", the language dispatcher and
// the grid library's translator.

#include <QObject>

#include "platform/db/db.h"
#include "platform/ui/localizer.h"
#include "platform/ui/silang.h"

namespace orvex::module {

class TDataModule_Library : public QObject {
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    // Sets the session's current company.
    void SetEmpresa(double codigo_empresa);

    orvex::db::TDatabase* Database1 = nullptr;
    orvex::ui::TsiLangDispatcher* siLangDispatcher_Main = nullptr;
    orvex::ui::TcxLocalizer* cxLocalizer = nullptr;

    // The grid translation file beside the host program.
    static QString ArquivoTraducao();

private:
    void DataModuleCreate();
    void Database1AfterConnect(orvex::db::TDatabase* Sender);
};

// A parameter's text read as an integer, with `padrao` for an absent or non-numeric text.
int StrToIntDef(const QString& texto, int padrao);

}  // namespace orvex::module
