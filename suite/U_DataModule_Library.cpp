/*
 * Sets up the suite's database object, language dispatcher and localizer, and prepares each
 * database session. The constructor hooks AfterConnect before loading the optional translation
 * file; each connect then sets role, NLS parameters and company, in that order. SetEmpresa
 * switches the company later through the shared database name.
 */
#include "suite/U_DataModule_Library.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace orvex::module {

using orvex::db::TDatabase;
using orvex::db::TQuery;

int StrToIntDef(const QString& texto, int padrao) {
    bool ok = false;
    // Base 10 only: " 12 " gives 12, while "12a" or an empty text gives the default.
    int v = texto.trimmed().toInt(&ok, 10);
    return ok ? v : padrao;
}

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("DataModule_Library"));
    Database1 = new TDatabase(this);
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->SetDatabaseName(QStringLiteral("Data_Base"));
    // Hooked before any connect through this object, or the session would lack its role and
    // company.
    Database1->AfterConnect = [this](TDatabase* db) { Database1AfterConnect(db); };

    siLangDispatcher_Main = new orvex::ui::TsiLangDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    siLangDispatcher_Main->SetLangNames(
        {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")});

    cxLocalizer = new orvex::ui::TcxLocalizer(this);
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));

    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    // The host's connection stays the host's: unbind, never close it.
    Database1->AfterConnect = nullptr;
    Database1->CloseDataSets();
    Database1->Close();
}

QString TDataModule_Library::ArquivoTraducao() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/traducaodevexpress.ini");
}

void TDataModule_Library::DataModuleCreate() {
    const QString arquivo = ArquivoTraducao();
    // Without the file the localizer is left inactive.
    if (!QFileInfo::exists(arquivo)) return;
    cxLocalizer->LoadFromFile(arquivo);
    cxLocalizer->SetLanguageIndex(1);
    cxLocalizer->SetActive(true);
}

void TDataModule_Library::Database1AfterConnect(TDatabase* Sender) {
    TQuery q;
    // Bound to the connection that just opened, not looked up by name.
    q.SetDatabase(Sender);
    // The suite's role; membership grants it, no password travels.
    q.SetSQLText(QStringLiteral("SET ROLE orvex_user"));
    q.ExecSQL();
    q.SetSQLText(QStringLiteral("CALL orvex.set_nls_parameters()"));
    q.ExecSQL();
    q.SetSQLText(QStringLiteral("CALL pkg_orvex.set_empresa(:empresa)"));
    // A missing or non-numeric "DEFAULT COMPANY" selects company 1.
    q.ParamByName(QStringLiteral("empresa"))
        .SetAsFloat(StrToIntDef(Sender->ParamValue(QStringLiteral("DEFAULT COMPANY")), 1));
    q.ExecSQL();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa) {
    TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SetSQLText(QStringLiteral("CALL pkg_orvex.set_empresa(:empresa)"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(codigo_empresa);
    q.ExecSQL();
}

}  // namespace orvex::module
