/*
 * Reads the session's three denial flags with one query and returns them as booleans.
 */
#include "framework/C_Direitos.h"

#include "platform/db/db.h"

namespace orvex::framework {

TDireitos LeDireitos() {
    orvex::db::TQuery q;
    q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SetSQLText(
        QStringLiteral("SELECT COALESCE(pkg_orvex.get_NO_INSERT(),0) NO_INSERT, "
                       "COALESCE(pkg_orvex.get_NO_UPDATE(),0) NO_UPDATE, "
                       "COALESCE(pkg_orvex.get_NO_DELETE(),0) NO_DELETE"));
    q.Open();
    TDireitos d;
    // Only exactly 1 denies: 0, a null turned into 0 by COALESCE, or a 2 leaves the flag false.
    d.NO_Insert = q.FieldByName(QStringLiteral("NO_INSERT")).AsInteger() == 1;
    d.NO_Update = q.FieldByName(QStringLiteral("NO_UPDATE")).AsInteger() == 1;
    d.NO_Delete = q.FieldByName(QStringLiteral("NO_DELETE")).AsInteger() == 1;
    return d;
}

}  // namespace orvex::framework
