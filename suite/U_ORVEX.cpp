/*
 * Runs small lookups on the shared database alias and switches form controls between editable and
 * read-only. A lookup checks the names it will join to the SQL, prepares a local query, binds its
 * values, opens it and copies the result out before the query is destroyed. On the control side
 * HabilitaControles walks a container and passes the edits to HabilitaCampo, which sets an edit's
 * read-only flag, focus and colour. The two halves share no state; what remains are text and path
 * helpers.
 */
#include "suite/U_ORVEX.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QRegularExpression>
#include <stdexcept>

#include "platform/db/db.h"
#include "platform/ui/controls.h"
#include "suite/Rotinas.h"

namespace orvex::module {

using orvex::db::TDatabase;
using orvex::db::TDataSet;
using orvex::db::TDataSetState;
using orvex::db::TQuery;
using orvex::ui::TControlKind;

namespace {

const QString kAlias = QStringLiteral("Data_Base");

// Leaves the query closed: a caller binds the parameters named in the SQL after this, and then
// opens or executes it.
void PrepareQuery(TQuery& q, const QString& sql) {
    q.SetDatabaseName(kAlias);
    q.SetSQLText(sql);
}

// Must run before the name is joined to SQL, since an identifier cannot be sent as a bound
// parameter. It throws, so a refused name never gets as far as a statement.
void ExigeIdentificador(const QString& nome, bool qualificado) {
    if (!IdentificadorSQL(nome, qualificado))
        throw std::invalid_argument("Identificador SQL inválido: \"" + nome.toStdString() + "\"");
}

}  // namespace

bool IdentificadorSQL(const QString& nome, bool qualificado) {
    // Both patterns want a letter or underscore first, so an empty name or 1ABC is refused.
    // ORVEX.CONFIG passes the second pattern and fails the first; A.B.C fails both, as one dot is
    // the limit. They are static so as to be built once.
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    static const QRegularExpression composto(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*(\\.[A-Za-z_][A-Za-z0-9_$]*)?$"));
    return (qualificado ? composto : simples).match(nome).hasMatch();
}

QDateTime DataHoraServidor() {
    TQuery q;
    PrepareQuery(
        q, QStringLiteral(
               "SELECT CAST(date_trunc('second', statement_timestamp()) AS timestamp) \"Data\""));
    q.Open();
    return q.FieldByName(QStringLiteral("Data")).AsDateTime();
}

QVariant EmpresaAtual() {
    TQuery q;
    PrepareQuery(q, QStringLiteral("select pkg_orvex.get_empresa() EMPRESA"));
    q.Open();
    return QVariant(static_cast<int>(q.FieldByName(QStringLiteral("EMPRESA")).AsInteger()));
}

QString BuscaNomeEmpresa(double codigoEmpresa) {
    // Zero or a negative code stands for all companies and is answered without touching the
    // database.
    if (codigoEmpresa <= 0) return QStringLiteral("<Todas>");
    TQuery q;
    PrepareQuery(
        q, QStringLiteral(
               "select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.ParamByName(QStringLiteral("empresa")).SetAsFloat(codigoEmpresa);
    q.Open();
    return q.FieldByName(QStringLiteral("NOME")).AsString().toUpper();
}

std::optional<QImage> LogotipoEmpresa() {
    // An exception from the query ends like a missing logo, as nullopt, so a picture that cannot
    // be had does not stop the work that asked for it.
    try {
        TQuery q;
        q.SetDatabaseName(kAlias);
        q.SetSQL({QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = pkg_orvex.get_empresa()")});
        q.Open();
        if (q.IsEmpty()) return std::nullopt;
        const auto& campo = q.FieldByName(QStringLiteral("LOGOTIPO"));
        if (campo.IsNull()) return std::nullopt;
        QImage img;
        if (!img.loadFromData(campo.AsBlob())) return std::nullopt;
        return img;
    } catch (...) {
        return std::nullopt;
    }
}

QString UsuarioBanco() {
    // The login user, as the suite's server reports it (not the role the session has taken).
    TQuery q;
    PrepareQuery(q, QStringLiteral("select session_user \"USER\""));
    q.Open();
    return q.FieldByName(QStringLiteral("USER")).AsString();
}

QVariant ValorConfiguracao(const QString& coluna) {
    // The name must be unqualified because it is used twice: in the SELECT and to find the field
    // in the result, where a qualified column would appear under its last part alone.
    ExigeIdentificador(coluna, false);
    TQuery q;
    PrepareQuery(q,
                 QStringLiteral("SELECT ") + coluna + QStringLiteral(" FROM ORVEX.CONFIG_ORVEX"));
    q.Open();
    if (q.IsEmpty()) return {};
    q.First();
    return q.FieldByName(coluna).Value();
}

QVariant BuscaValor(const QString& tabela, const QString& campo, const QString& campoChave,
                    const QString& condicao, const QVariant& valorChave) {
    ExigeIdentificador(tabela, true);
    ExigeIdentificador(campo, true);
    ExigeIdentificador(campoChave, true);
    TQuery q;
    q.SetDatabaseName(kAlias);
    QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela +
                    QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1")};
    // Without the parentheses a condition such as A=1 OR B=2 would be read as (key AND A=1) OR B=2
    // and bring rows of other keys.
    if (!condicao.isEmpty()) sql << QStringLiteral("AND (") + condicao + QStringLiteral(")");
    q.SetSQL(sql);
    // The key travels as text and the server converts it. A null key matches nothing, as the
    // empty text did on the suite's server, where it is null.
    auto& p = q.ParamByName(QStringLiteral("1"));
    if (valorChave.isNull()) {
        p.SetDataType(orvex::db::TFieldType::ftString);
        p.Clear();
    } else {
        p.SetAsString(orvex::db::VarToStr(valorChave));
    }
    q.Open();
    if (q.IsEmpty()) return {};
    q.First();
    // Read by position because campo may be qualified, and the result column then has the bare
    // name. When several rows match, the first one the server returns is used.
    return q.Fields(0).Value();
}

double ProximoSequencial(const QString& nomeSequencia) {
    const QString nome = nomeSequencia.trimmed();
    try {
        ExigeIdentificador(nome, true);
        TQuery q;
        // nextval takes the sequence as a value, so the name can be bound as text and cast to
        // regclass. The number is used up at once: a rollback by the caller does not give it back,
        // so gaps are normal.
        PrepareQuery(q, QStringLiteral("SELECT nextval(CAST(:SEQUENCIA AS regclass)) SEQUENCIAL"));
        q.ParamByName(QStringLiteral("SEQUENCIA")).SetAsString(nome);
        q.Open();
        return q.FieldByName(QStringLiteral("SEQUENCIAL")).AsFloat();
    } catch (const std::exception&) {
        // An invalid name and a failed query reach the caller alike, as this one error with the
        // trimmed name.
        throw std::runtime_error(("Sequence " + nome + " não existe!").toStdString());
    }
}

// Answers by state. In an edit it compares each field's value with its old value as text; in an
// insert one non-null field is enough, even a default; in browse on a row only a blob's Modified
// flag can give true. A null or closed dataset counts as unchanged.
bool RegistroAlterado(TDataSet* query) {
    if (!query || !query->Active()) return false;
    const TDataSetState estado = query->State();
    if (estado == TDataSetState::dsBrowse && query->IsEmpty()) return false;
    for (int i = 0; i < query->FieldCount(); ++i) {
        const auto& f = query->Fields(i);
        if (f.IsBlob()) {
            if (f.Modified()) return true;
            continue;
        }
        if (estado == TDataSetState::dsEdit) {
            if (orvex::db::VarToStr(f.Value()) != orvex::db::VarToStr(f.OldValue())) return true;
        } else if (estado == TDataSetState::dsInsert) {
            if (!f.IsNull()) return true;
        }
    }
    return false;
}

QString ParametrosSessaoBDE() {
    TQuery q;
    PrepareQuery(
        q, QStringLiteral(
               "select * from orvex.orvex_session where name like '*BDE*%' order by n_value"));
    q.Open();
    QString texto;
    // The rows are read out completely before the delete below removes them, so a parameter is
    // handed over once. A row named *BDE*LANG with the value X becomes LANG=X and a line end; the
    // asterisks are plain characters to LIKE, and % is the wildcard here.
    for (q.First(); !q.Eof(); q.Next()) {
        QString nome = q.FieldByName(QStringLiteral("name")).AsString();
        nome.replace(QStringLiteral("*BDE*"), QString(), Qt::CaseSensitive);
        texto += nome + QLatin1Char('=') + q.FieldByName(QStringLiteral("c_value")).AsString() +
                 QStringLiteral("\r\n");
    }
    // The same query object runs the delete, so its result set is closed before the SQL changes.
    q.Close();
    PrepareQuery(q, QStringLiteral("delete from orvex.orvex_session where name like '*BDE*%'"));
    q.ExecSQL();
    return texto;
}

// ---------------------------------------------------------------------------------------------
// Controls

namespace {

const QColor clWhite(Qt::white);
const QColor clMenu(0xF0, 0xF0, 0xF0);

// The kinds HabilitaCampo may change. HabilitaControles uses the list too, so as not to descend
// into them.
bool EhUmDosOnze(TControlKind k) {
    switch (k) {
        case TControlKind::ckEdit:
        case TControlKind::ckDBEdit:
        case TControlKind::ckMemo:
        case TControlKind::ckDBMemo:
        case TControlKind::ckCxDateEdit:
        case TControlKind::ckCxDBDateEdit:
        case TControlKind::ckCxDBCalcEdit:
        case TControlKind::ckCxDBMemo:
        case TControlKind::ckDBLookupComboBox:
        case TControlKind::ckDBComboBox:
        case TControlKind::ckDBDateEdit:
            return true;
        default:
            return false;
    }
}

// StrongFocus accepts Tab and clicks, ClickFocus clicks alone, so a field out of the tab order can
// still be clicked.
void SetTabStop(QWidget* w, bool on) { w->setFocusPolicy(on ? Qt::StrongFocus : Qt::ClickFocus); }

void SetCor(QWidget* w, const QColor& c) {
    // Works on a copy with only Base replaced, so the control's other colours stay.
    QPalette p = w->palette();
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}

// Child controls as the platform counts them (Qt's own inner widgets are not controls).
QList<QWidget*> Filhos(QWidget* w) {
    QList<QWidget*> r;
    for (QObject* o : w->children())
        if (o->isWidgetType() && !o->objectName().startsWith(QLatin1String("qt_")))
            r << static_cast<QWidget*>(o);
    return r;
}

}  // namespace

void HabilitaCampo(QWidget* controle, int modo) {
    if (!controle) return;
    const TControlKind k = orvex::ui::ExactKindOf(controle);
    if (!EhUmDosOnze(k)) return;
    if (controle->property(kSomenteLeitura).toBool()) modo = 0;
    // This memo kind changes only its read-only flag and colour; its enabled state and focus
    // policy stay as the form set them.
    const bool memoCx = k == TControlKind::ckCxDBMemo;
    if (modo != 0) {
        controle->setProperty("readOnly", false);
        if (!memoCx) {
            controle->setEnabled(true);
            SetTabStop(controle, true);
        }
        SetCor(controle, clWhite);
    } else {
        // Read-only is not disabled: setEnabled is not called here, so the control keeps the
        // enabled state it had. Plain memos keep their tab stop in both modes.
        controle->setProperty("readOnly", true);
        if (k == TControlKind::ckMemo || k == TControlKind::ckDBMemo)
            SetTabStop(controle, true);
        else if (!memoCx)
            SetTabStop(controle, false);
        SetCor(controle, clMenu);
    }
}

void HabilitaDBEdit(QWidget* edit, bool modo) { HabilitaCampo(edit, modo ? 1 : 0); }

void AplicaSomenteLeitura(QWidget* form) {
    if (!form) return;
    for (QWidget* w : form->findChildren<QWidget*>())
        if (w->property(kSomenteLeitura).toBool()) HabilitaCampo(w, 0);
}

void HabilitaControles(QWidget* container, int modo) {
    if (!container) return;
    for (QWidget* filho : Filhos(container)) {
        const TControlKind k = orvex::ui::KindOf(filho);
        // Edits hold inner widgets of their own and are never containers.
        if (!EhUmDosOnze(k) && Filhos(filho).size() > 1) {
            HabilitaControles(filho, modo);
            continue;
        }
        switch (k) {
            case TControlKind::ckEdit:
            case TControlKind::ckDBEdit:
            case TControlKind::ckMemo:
            case TControlKind::ckDBMemo:
            case TControlKind::ckDBDateEdit:  // an edit of that family too
                HabilitaCampo(filho, modo);
                break;
            case TControlKind::ckButton:
            case TControlKind::ckSpeedButton:
            case TControlKind::ckRadioGroup:
            case TControlKind::ckCheckBox:
            case TControlKind::ckCxRadioGroup:
                // Stricter than HabilitaCampo, where any non-zero modo means editable: with modo 2
                // the edits open while these buttons and choices are disabled.
                filho->setEnabled(modo == 1);
                break;
            case TControlKind::ckCxDateEdit:
            case TControlKind::ckCxDBDateEdit:
            case TControlKind::ckDBLookupComboBox:
            case TControlKind::ckCxDBCalcEdit:
            case TControlKind::ckDBComboBox:
                HabilitaCampo(filho, modo);
                break;
            // Other kinds keep their state, ckCxDBMemo among them; that memo changes only when
            // HabilitaCampo is called on it directly.
            default:
                break;
        }
    }
}

QString JuntaLinhas(const QString& texto) {
    QString t = texto;
    // The pair goes first, or each CR LF would become two breaks and add an empty line. "Rua A",
    // CR LF, "  Centro ", CR LF gives two lines once the empty last one is dropped, and the result
    // is "Rua A Centro". An empty line in the middle still adds a space.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList linhas = t.split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
    QString r;
    for (const QString& l : linhas) r += Trim(l) + QLatin1Char(' ');
    return Trim(r);
}

QString CaminhoTemporario() {
    QString p = QDir::tempPath();
    // The result ends in a slash, so a caller can append a file name directly.
    if (!p.endsWith(QLatin1Char('/'))) p += QLatin1Char('/');
    return p;
}

}  // namespace orvex::module
