#include "framework/C_Pesquisa.h"

namespace orvex::framework {

namespace {
const QString kMarcaWhere = QStringLiteral("/* Clausula WHERE */");
const QString kMarcaOrdem = QStringLiteral("/* Clausula ORDER BY */");

int UltimaCom(const QStringList& linhas, const QString& marca) {
    for (int i = linhas.size() - 1; i >= 0; --i)
        if (linhas[i].contains(marca)) return i;
    return -1;
}
}  // namespace

QString PredicadoPesquisa(const QString& operador, const QString& valor) {
    QString v = valor.trimmed();
    v.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (operador == QLatin1String("Contendo")) return QStringLiteral("LIKE '%") + v + "%' ";
    if (operador == QLatin1String("Iniciado")) return QStringLiteral("LIKE '") + v + "%' ";
    if (operador == QLatin1String("Finalizado")) return QStringLiteral("LIKE '%") + v + "' ";
    // The operator is written into the statement: only the dialogs' own comparisons pass.
    static const QStringList comparacoes = {"=", "<", "<=", ">", ">=", "<>"};
    if (!comparacoes.contains(operador))
        throw orvex::db::EDatabaseError(
            QStringLiteral("Operador de pesquisa inválido: \"%1\"").arg(operador));
    return operador + QStringLiteral(" '") + v + QStringLiteral("' ");
}

QString CampoSQL(const QString& nome) {
    QString n = nome;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString ColunaPesquisa(const QString& campo, TCaixaPesquisa caixa, const QString& operador) {
    const bool like = operador == QLatin1String("Contendo") ||
                      operador == QLatin1String("Iniciado") ||
                      operador == QLatin1String("Finalizado");
    const QString c = CampoSQL(campo);
    switch (caixa) {
        case TCaixaPesquisa::Maiusculas:
            return QStringLiteral("Upper(") + c + QStringLiteral("::text)");
        case TCaixaPesquisa::Minusculas:
            return QStringLiteral("Lower(") + c + QStringLiteral("::text)");
        case TCaixaPesquisa::Identico:
            break;
    }
    return like ? c + QStringLiteral("::text") : c;
}

QStringList CamposDaConsulta(const QString& sql, orvex::db::TDatabase* banco) {
    orvex::db::TQuery q;
    if (banco)
        q.SetDatabase(banco);
    else
        q.SetDatabaseName(QStringLiteral("Data_Base"));
    q.SetSQL({QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") X WHERE 1 = 0")});
    q.Open();
    QStringList campos;
    for (int i = 0; i < q.FieldCount(); ++i) campos << q.Fields(i).FieldName();
    return campos;
}

QString FechamentoSubconsulta(const QString& alias, const QStringList& campos) {
    QStringList q;
    for (const QString& c : campos) q << CampoSQL(c);
    return QStringLiteral(") ") + alias + QStringLiteral(" (") + q.join(QStringLiteral(", ")) +
           QStringLiteral(") ");
}

int ReescreveWhere(QStringList& linhas, const QString& condicao) {
    const int w = UltimaCom(linhas, kMarcaWhere);
    const int o = UltimaCom(linhas, kMarcaOrdem);
    if (w < 0) {
        linhas << kMarcaWhere << QStringLiteral("WHERE ") + condicao;
        return linhas.size() - 1;
    }
    // The WHERE marker and the WHERE line of an earlier search go.
    if (o > w)
        for (int i = 0; i < o - w; ++i) linhas.removeAt(w);
    linhas.insert(w, kMarcaWhere);
    linhas.insert(w + 1, QStringLiteral("WHERE ") + condicao);
    return w + 1;
}

void ReescreveOrderBy(QStringList& linhas, const QString& campo) {
    const int o = UltimaCom(linhas, kMarcaOrdem);
    if (o >= 0)
        while (linhas.size() > o) linhas.removeLast();
    linhas << kMarcaOrdem << QStringLiteral("ORDER BY ") + CampoSQL(campo);
}

}  // namespace orvex::framework
