#include "framework/C_FiltroGlobal.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDate>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <map>

#include "platform/core/abort.h"
#include "platform/ui/application.h"
#include "platform/ui/dialogs.h"
#include "ui_C_FiltroGlobal.h"

namespace orvex::framework {

using orvex::db::TFieldType;
using orvex::ui::MessageDlg;
using orvex::ui::TMsgDlgBtn;
using orvex::ui::TMsgDlgType;

namespace {

const QString kErroFiltro =
    QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r");

QString Aspas(const QString& nome) {
    return QLatin1Char('"') + QString(nome).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

// ---------------------------------------------------------------------------------------------
// Reading a condition

enum class TTok {
    Fim,
    Nome,
    NomeAspas,
    Texto,
    Numero,
    Operador,
    AbreP,
    FechaP,
    Virgula,
    // What the criterion may not hold: read on, refused when the reader reaches it.
    Recusado
};

struct Token {
    TTok tipo = TTok::Fim;
    QString texto;  // for Recusado, the reason
    int pos = 0;    // 1-based
};

std::vector<Token> Tokens(const QString& s) {
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    auto recusa = [&](int pos, const QString& motivo) {
        Token t;
        t.tipo = TTok::Recusado;
        t.texto = motivo;
        t.pos = pos;
        out.push_back(t);
        i = n;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i + 1;
        if (c == u';') {
            recusa(t.pos,
                   QStringLiteral(
                       "O critério não pode ter ponto e vírgula: o filtro é uma única condição."));
            break;
        }
        if ((c == u'-' && i + 1 < n && s[i + 1] == u'-') ||
            (c == u'/' && i + 1 < n && s[i + 1] == u'*')) {
            recusa(t.pos,
                   QStringLiteral("O critério não pode ter comentários (\"--\" ou \"/* */\")."));
            break;
        }
        if (c == u'\'' || c == u'"') {
            // Text literal or quoted field name; the quote inside is doubled.
            QString v;
            int j = i + 1;
            bool fechado = false;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        v += c;
                        j += 2;
                        continue;
                    }
                    fechado = true;
                    ++j;
                    break;
                }
                v += s[j++];
            }
            if (!fechado) {
                recusa(t.pos, c == u'\''
                                  ? QStringLiteral(
                                        "Falta fechar o apóstrofo do texto iniciado na posição %1.")
                                        .arg(t.pos)
                                  : QStringLiteral(
                                        "Falta fechar as aspas do campo iniciado na posição %1.")
                                        .arg(t.pos));
                break;
            }
            t.tipo = c == u'\'' ? TTok::Texto : TTok::NomeAspas;
            t.texto = v;
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit()) ++k;
                    j = k;
                }
            }
            t.tipo = TTok::Numero;
            t.texto = s.mid(i, j - i);
            i = j;
        } else if (c.isLetter() || c == u'_') {
            int j = i;
            while (j < n &&
                   (s[j].isLetterOrNumber() || s[j] == u'_' || s[j] == u'$' || s[j] == u'#'))
                ++j;
            t.tipo = TTok::Nome;
            t.texto = s.mid(i, j - i);
            i = j;
        } else if (c == u'(' || c == u')' || c == u',') {
            t.tipo = c == u'(' ? TTok::AbreP : c == u')' ? TTok::FechaP : TTok::Virgula;
            t.texto = c;
            ++i;
        } else {
            static const QStringList dois = {"<>", "!=", "<=", ">=", "||"};
            const QString par = s.mid(i, 2);
            if (dois.contains(par)) {
                t.texto = par == u"!=" ? QStringLiteral("<>") : par;
                i += 2;
            } else if (QStringLiteral("=<>+-*/").contains(c)) {
                t.texto = c;
                ++i;
            } else {
                recusa(t.pos,
                       QStringLiteral("Caractere não permitido no critério: \"%1\" (posição %2).")
                           .arg(c)
                           .arg(t.pos));
                break;
            }
            t.tipo = TTok::Operador;
        }
        out.push_back(t);
    }
    Token fim;
    fim.pos = n + 1;
    out.push_back(fim);
    return out;
}

struct Funcao {
    int min;
    int max;  // -1: any number
    const char* sql;
};

// The functions a condition may use, as the user writes them.
const std::map<QString, Funcao>& Funcoes() {
    static const std::map<QString, Funcao> f = {
        {"UPPER", {1, 1, "UPPER"}},
        {"LOWER", {1, 1, "LOWER"}},
        {"TRIM", {1, 1, "TRIM"}},
        {"LTRIM", {1, 2, "LTRIM"}},
        {"RTRIM", {1, 2, "RTRIM"}},
        {"SUBSTR", {2, 3, "SUBSTR"}},
        {"LENGTH", {1, 1, "LENGTH"}},
        {"REPLACE", {3, 3, "REPLACE"}},
        {"LPAD", {2, 3, "LPAD"}},
        {"RPAD", {2, 3, "RPAD"}},
        {"CONCAT", {1, -1, "CONCAT"}},
        {"COALESCE", {1, -1, "COALESCE"}},
        {"NVL", {2, 2, "COALESCE"}},
        {"NULLIF", {2, 2, "NULLIF"}},
        {"GREATEST", {1, -1, "GREATEST"}},
        {"LEAST", {1, -1, "LEAST"}},
        {"TO_DATE", {2, 2, "TO_DATE"}},
        {"TO_CHAR", {2, 2, "TO_CHAR"}},
        {"TO_NUMBER", {2, 2, "TO_NUMBER"}},
        {"TRUNC", {1, 2, "TRUNC"}},
        {"ROUND", {1, 2, "ROUND"}},
        {"ABS", {1, 1, "ABS"}},
        {"MOD", {2, 2, "MOD"}},
        {"FLOOR", {1, 1, "FLOOR"}},
        {"CEIL", {1, 1, "CEIL"}},
    };
    return f;
}

struct Expr {
    QString sql;
    bool booleano = false;
    bool simples = true;  // needs no parentheses as an operand
};

class Leitor {
public:
    Leitor(const QString& texto, const QStringList& campos, const QStringList& booleanos,
           const QString& prefixo)
        : toks_(Tokens(texto)), campos_(campos), booleanos_(booleanos), prefixo_(prefixo) {}

    TCondicaoFiltro Le() {
        if (Atual().tipo == TTok::Fim)
            throw ECriterioInvalido(QStringLiteral("O critério está vazio."));
        Expr e = Ou();
        if (Atual().tipo != TTok::Fim) Inesperado();
        ExigeCondicao(e);
        return {e.sql, std::move(params_)};
    }

private:
    std::vector<Token> toks_;
    size_t i_ = 0;
    QStringList campos_;
    QStringList booleanos_;  // the boolean fields
    QString prefixo_;
    std::vector<TParametroFiltro> params_;

    const Token& Atual() const { return toks_[i_]; }
    const Token& Proximo(size_t k = 1) const { return toks_[std::min(i_ + k, toks_.size() - 1)]; }
    static bool Consulta(const Token& t) {
        return t.tipo == TTok::Nome &&
               (t.texto.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ||
                t.texto.compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0);
    }
    Token Avanca() { return toks_[i_ < toks_.size() - 1 ? i_++ : i_]; }

    bool Palavra(const char* p) const {
        return Atual().tipo == TTok::Nome &&
               Atual().texto.compare(QLatin1String(p), Qt::CaseInsensitive) == 0;
    }
    bool Aceita(const char* p) {
        if (!Palavra(p)) return false;
        ++i_;
        return true;
    }
    bool Op(const char* op) const {
        return Atual().tipo == TTok::Operador && Atual().texto == QLatin1String(op);
    }

    [[noreturn]] void Inesperado() const {
        const Token& t = Atual();
        // What follows tells more than the token itself: a statement glued on, a union or a
        // subquery.
        static const QStringList uniao = {"UNION", "INTERSECT", "EXCEPT", "MINUS"};
        for (size_t k = i_; k < toks_.size(); ++k)
            if (toks_[k].tipo == TTok::Nome && uniao.contains(toks_[k].texto.toUpper()))
                throw ECriterioInvalido(
                    QStringLiteral("O critério não pode ter UNION, INTERSECT, EXCEPT ou MINUS."));
        for (size_t k = i_; k < toks_.size(); ++k)
            if (Consulta(toks_[k]))
                throw ECriterioInvalido(
                    QStringLiteral("O critério não pode ter subconsultas (SELECT)."));
        for (size_t k = i_; k < toks_.size(); ++k)
            if (toks_[k].tipo == TTok::Recusado) throw ECriterioInvalido(toks_[k].texto);
        if (t.tipo == TTok::Fim)
            throw ECriterioInvalido(QStringLiteral("O critério está incompleto."));
        throw ECriterioInvalido(
            QStringLiteral("Erro de sintaxe no critério perto de \"%1\" (posição %2).")
                .arg(t.tipo == TTok::Texto ? "'" + t.texto + "'" : t.texto)
                .arg(t.pos));
    }

    void Espera(TTok tipo) {
        if (Atual().tipo != tipo) Inesperado();
        ++i_;
    }

    static void ExigeCondicao(const Expr& e) {
        if (!e.booleano)
            throw ECriterioInvalido(QStringLiteral(
                "O critério deve ser uma condição, como \"CAMPO\" = 'valor' ou \"CAMPO\" > 10."));
    }

    static QString Operando(const Expr& e) { return e.simples ? e.sql : "(" + e.sql + ")"; }

    QString Parametro(const QVariant& valor, TFieldType tipo) {
        TParametroFiltro p;
        p.Valor = valor;
        p.Tipo = tipo;
        p.Nome = prefixo_ + QStringLiteral("_%1").arg(params_.size() + 1);
        params_.push_back(p);
        return QLatin1Char(':') + p.Nome;
    }

    Expr Ou() {
        Expr e = E();
        while (Aceita("OR")) {
            Expr d = E();
            ExigeCondicao(e);
            ExigeCondicao(d);
            e = {Operando(e) + " OR " + Operando(d), true, false};
        }
        return e;
    }

    Expr E() {
        Expr e = Nao();
        while (Aceita("AND")) {
            Expr d = Nao();
            ExigeCondicao(e);
            ExigeCondicao(d);
            e = {Operando(e) + " AND " + Operando(d), true, false};
        }
        return e;
    }

    Expr Nao() {
        if (Aceita("NOT")) {
            Expr e = Nao();
            ExigeCondicao(e);
            return {"NOT " + Operando(e), true, false};
        }
        return Predicado();
    }

    Expr Predicado() {
        Expr e = Soma();
        static const QStringList comparacoes = {"=", "<>", "<", "<=", ">", ">="};
        if (Atual().tipo == TTok::Operador && comparacoes.contains(Atual().texto)) {
            const QString op = Avanca().texto;
            Expr d = Soma();
            return {Operando(e) + " " + op + " " + Operando(d), true, false};
        }
        if (Aceita("IS")) {
            const bool nao = Aceita("NOT");
            if (!Aceita("NULL")) Inesperado();
            return {Operando(e) + (nao ? " IS NOT NULL" : " IS NULL"), true, false};
        }
        const bool nao = Aceita("NOT");
        if (Aceita("LIKE")) {
            Expr p = Soma();
            QString sql = Operando(e) + (nao ? " NOT LIKE " : " LIKE ") + Operando(p);
            if (Aceita("ESCAPE")) sql += " ESCAPE " + Operando(Soma());
            return {sql, true, false};
        }
        if (Aceita("BETWEEN")) {
            Expr a = Soma();
            if (!Aceita("AND")) Inesperado();
            Expr b = Soma();
            return {Operando(e) + (nao ? " NOT BETWEEN " : " BETWEEN ") + Operando(a) + " AND " +
                        Operando(b),
                    true, false};
        }
        if (Aceita("IN")) {
            Espera(TTok::AbreP);
            RecusaSubconsulta();
            QStringList itens;
            for (;;) {
                itens << Operando(Soma());
                if (Atual().tipo != TTok::Virgula) break;
                ++i_;
            }
            Espera(TTok::FechaP);
            return {Operando(e) + (nao ? " NOT IN (" : " IN (") + itens.join(", ") + ")", true,
                    false};
        }
        if (nao) Inesperado();
        return e;
    }

    Expr Soma() {
        Expr e = Termo();
        while (Op("+") || Op("-") || Op("||")) {
            const QString op = Avanca().texto;
            Expr d = Termo();
            e = {Operando(e) + " " + op + " " + Operando(d), false, false};
        }
        return e;
    }

    Expr Termo() {
        Expr e = Fator();
        while (Op("*") || Op("/")) {
            const QString op = Avanca().texto;
            Expr d = Fator();
            e = {Operando(e) + " " + op + " " + Operando(d), false, false};
        }
        return e;
    }

    Expr Fator() {
        if (Op("-") || Op("+")) {
            const QString op = Avanca().texto;
            return {op + Operando(Fator()), false, false};
        }
        return Primario();
    }

    void RecusaSubconsulta() const {
        if (Consulta(Atual()) || Palavra("VALUES") || Palavra("TABLE"))
            throw ECriterioInvalido(
                QStringLiteral("O critério não pode ter subconsultas (SELECT)."));
    }

    Expr Primario() {
        const Token t = Atual();
        switch (t.tipo) {
            case TTok::Texto:
                ++i_;
                return {Parametro(t.texto, TFieldType::ftString), false, true};
            case TTok::Numero: {
                ++i_;
                bool inteiro = false;
                const qlonglong v = t.texto.toLongLong(&inteiro);
                if (inteiro) return {Parametro(v, TFieldType::ftInteger), false, true};
                bool ok = false;
                const double d = t.texto.toDouble(&ok);
                if (!ok) Inesperado();
                return {Parametro(d, TFieldType::ftFloat), false, true};
            }
            case TTok::NomeAspas: {
                ++i_;
                return Campo(t.texto, true, t);
            }
            case TTok::AbreP: {
                ++i_;
                RecusaSubconsulta();
                Expr e = Ou();
                Espera(TTok::FechaP);
                return {"(" + e.sql + ")", e.booleano, true};
            }
            case TTok::Nome:
                break;
            default:
                Inesperado();
        }
        const QString palavra = t.texto.toUpper();
        if (Consulta(t) || (Proximo().tipo == TTok::AbreP && Consulta(Proximo(2))))
            throw ECriterioInvalido(
                QStringLiteral("O critério não pode ter subconsultas (SELECT)."));
        // A field of the query wins over any word of the language.
        if (Proximo().tipo != TTok::AbreP && IndiceCampo(t.texto, false) >= 0) {
            ++i_;
            return Campo(t.texto, false, t);
        }
        if (palavra == u"NULL") {
            ++i_;
            return {"NULL", false, true};
        }
        if (palavra == u"TRUE" || palavra == u"FALSE") {
            ++i_;
            return {palavra, true, true};
        }
        if (palavra == u"SYSDATE") {
            ++i_;
            return {"LOCALTIMESTAMP(0)", false, true};
        }
        if (palavra == u"CURRENT_DATE") {
            ++i_;
            return {"CURRENT_DATE", false, true};
        }
        if (Proximo().tipo == TTok::AbreP) {
            const auto& f = Funcoes();
            const auto it = f.find(palavra);
            if (it == f.end())
                throw ECriterioInvalido(
                    QStringLiteral("Função não permitida no critério: %1.").arg(t.texto));
            i_ += 2;
            RecusaSubconsulta();
            QStringList args;
            if (Atual().tipo != TTok::FechaP) {
                for (;;) {
                    args << Operando(Soma());
                    if (Atual().tipo != TTok::Virgula) break;
                    ++i_;
                }
            }
            Espera(TTok::FechaP);
            const Funcao& fn = it->second;
            if (args.size() < fn.min || (fn.max >= 0 && args.size() > fn.max))
                throw ECriterioInvalido(
                    QStringLiteral("Número de argumentos inválido para a função %1.").arg(palavra));
            return {QLatin1String(fn.sql) + "(" + args.join(", ") + ")", false, true};
        }
        static const QStringList uniao = {"UNION", "INTERSECT", "EXCEPT", "MINUS"};
        if (uniao.contains(palavra)) Inesperado();
        static const QStringList reservadas = {"AND",     "OR", "NOT", "LIKE",
                                               "BETWEEN", "IN", "IS",  "ESCAPE"};
        if (reservadas.contains(palavra)) Inesperado();
        throw ECriterioInvalido(QStringLiteral("Campo desconhecido no critério: %1.").arg(t.texto));
    }

    int IndiceCampo(const QString& nome, bool exato) const {
        const int i = campos_.indexOf(nome);
        if (i >= 0 || exato) return i;
        for (int k = 0; k < campos_.size(); ++k)
            if (campos_[k].compare(nome, Qt::CaseInsensitive) == 0) return k;
        return -1;
    }

    Expr Campo(const QString& nome, bool aspas, const Token& t) {
        const int k = IndiceCampo(nome, false);
        if (k < 0)
            throw ECriterioInvalido(QStringLiteral("Campo desconhecido no critério: %1.")
                                        .arg(aspas ? Aspas(nome) : t.texto));
        const QString campo = campos_[k];
        return {Aspas(campo), booleanos_.contains(campo), true};
    }
};

}  // namespace

TCondicaoFiltro CompilaCondicao(const QString& condicao, const QStringList& campos,
                                const QString& prefixo) {
    return Leitor(condicao, campos, {}, prefixo).Le();
}

namespace {

TCondicaoFiltro CompilaCondicao(const QString& condicao, const QStringList& campos,
                                const std::vector<TFieldType>& tipos, const QString& prefixo) {
    QStringList booleanos;
    for (size_t i = 0; i < tipos.size() && i < size_t(campos.size()); ++i)
        if (tipos[i] == TFieldType::ftBoolean) booleanos << campos[int(i)];
    return Leitor(condicao, campos, booleanos, prefixo).Le();
}

}  // namespace

QString CompilaOrdem(const QStringList& itens, const QStringList& campos) {
    QStringList out;
    for (const QString& item : itens) {
        QString nome = item.trimmed();
        bool desc = false;
        if (nome.right(5).compare(QLatin1String(" desc"), Qt::CaseInsensitive) == 0) {
            desc = true;
            nome = nome.left(nome.size() - 5).trimmed();
        }
        int k = campos.indexOf(nome);
        for (int j = 0; k < 0 && j < campos.size(); ++j)
            if (campos[j].compare(nome, Qt::CaseInsensitive) == 0) k = j;
        if (k < 0)
            throw ECriterioInvalido(
                QStringLiteral("Campo de classificação desconhecido: %1.").arg(nome));
        out << Aspas(campos[k]) + (desc ? QStringLiteral(" desc") : QString());
    }
    return out.join(QStringLiteral(", "));
}

QString CommaText(const QStringList& itens) {
    if (itens.size() == 1 && itens[0].isEmpty()) return QStringLiteral("\"\"");
    QStringList out;
    for (const QString& s : itens) {
        bool quote = false;
        for (QChar c : s)
            if (c.unicode() <= u' ' || c == u',' || c == u'"') quote = true;
        out << (quote ? Aspas(s) : s);
    }
    return out.join(QLatin1Char(','));
}

QStringList FromCommaText(const QString& texto) {
    QStringList out;
    const int n = texto.size();
    int i = 0;
    auto blank = [&](int k) {
        return k < n && texto[k].unicode() >= 1 && texto[k].unicode() <= u' ';
    };
    while (blank(i)) ++i;
    while (i < n) {
        QString s;
        if (texto[i] == u'"') {
            ++i;
            while (i < n) {
                if (texto[i] == u'"') {
                    if (i + 1 < n && texto[i + 1] == u'"') {
                        s += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                s += texto[i++];
            }
        } else {
            const int start = i;
            while (i < n && texto[i].unicode() > u' ' && texto[i] != u',') ++i;
            s = texto.mid(start, i - start);
        }
        out << s;
        while (blank(i)) ++i;
        if (i < n && texto[i] == u',') {
            if (i + 1 >= n) out << QString();
            do {
                ++i;
            } while (blank(i));
        }
    }
    return out;
}

void AbreSomenteLeitura(orvex::db::TQuery& query) {
    orvex::db::TDatabase* db = query.Database();
    if (!db->Connected()) db->Open();
    if (!db->InTransaction()) {
        db->Execute(QStringLiteral("BEGIN READ ONLY"));
        try {
            query.Open();
        } catch (...) {
            if (db->InTransaction()) db->Execute(QStringLiteral("ROLLBACK"));
            throw;
        }
        db->Execute(QStringLiteral("ROLLBACK"));
        return;
    }
    // Inside the caller's transaction: read-only for as long as the savepoint lives.
    db->Execute(QStringLiteral("SAVEPOINT orvex_somente_leitura"));
    auto volta = [db] {
        db->Execute(QStringLiteral("ROLLBACK TO SAVEPOINT orvex_somente_leitura"));
        db->Execute(QStringLiteral("RELEASE SAVEPOINT orvex_somente_leitura"));
    };
    try {
        db->Execute(QStringLiteral("SET TRANSACTION READ ONLY"));
        query.Open();
    } catch (...) {
        volta();
        throw;
    }
    volta();
}

// ---------------------------------------------------------------------------------------------
// The dialog

TF_FiltroGlobal::TF_FiltroGlobal(QWidget* parent)
    : orvex::ui::TForm(parent),
      Query1(std::make_unique<orvex::db::TQuery>()),
      ui_(std::make_unique<Ui::TF_FiltroGlobal>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    Query1->setObjectName(QStringLiteral("Query1"));
    Query1->SetDatabaseName(QStringLiteral("Data_Base"));
    PageControl1 = ui_->PageControl1;
    TabSheet1 = ui_->TabSheet1;
    TabSheet2 = ui_->TabSheet2;
    ListFieldWhere = ui_->ListFieldWhere;
    MemoWhere = ui_->MemoWhere;
    ListFieldOrder = ui_->ListFieldOrder;
    ListFieldOrderSelect = ui_->ListFieldOrderSelect;
    ckDesc = ui_->ckDesc;
    B_adiciona = ui_->B_adiciona;
    B_Remove = ui_->B_Remove;
    B_OK = ui_->B_OK;
    B_Cancela = ui_->B_Cancela;
    SpeedButton1 = ui_->SpeedButton1;
    SpeedButton2 = ui_->SpeedButton2;
    SpeedButton3 = ui_->SpeedButton3;
    SpeedButton4 = ui_->SpeedButton4;
    SpeedButton5 = ui_->SpeedButton5;
    SpeedButton6 = ui_->SpeedButton6;
    SpeedButton7 = ui_->SpeedButton7;
    SpeedButton8 = ui_->SpeedButton8;
    SpeedButton9 = ui_->SpeedButton9;
    SpeedButton10 = ui_->SpeedButton10;
    SpeedButton11 = ui_->SpeedButton11;
    SpeedButton12 = ui_->SpeedButton12;
    SpeedButton13 = ui_->SpeedButton13;
    SpeedButton14 = ui_->SpeedButton14;
    SpeedButton15 = ui_->SpeedButton15;
    SpeedButton16 = ui_->SpeedButton16;
    ui_->B_OK->setDefault(false);
    ui_->B_OK->setAutoDefault(false);
    ui_->B_Cancela->setAutoDefault(false);

    auto liga = [this](QAbstractButton* b, std::function<void()> f) {
        connect(b, &QAbstractButton::clicked, this,
                [this, f = std::move(f)] { orvex::ui::RunGuarded(this, f); });
    };
    liga(B_OK, [this] { B_OKClick(); });
    liga(B_Cancela, [this] { B_CancelaClick(); });
    liga(B_adiciona, [this] { B_adicionaClick(); });
    liga(B_Remove, [this] { B_RemoveClick(); });
    liga(SpeedButton1, [this] { SpeedButton1Click(); });
    liga(SpeedButton2, [this] { SpeedButton2Click(); });
    liga(SpeedButton12, [this] { SpeedButton12Click(); });
    const std::vector<std::tuple<QAbstractButton*, QString, QString>> comparacoes = {
        {SpeedButton3, QStringLiteral("Valor igual a"), QStringLiteral("=")},
        {SpeedButton6, QStringLiteral("Diferente de"), QStringLiteral("<>")},
        {SpeedButton14, QStringLiteral("Menor que"), QStringLiteral("<")},
        {SpeedButton16, QStringLiteral("Maior que"), QStringLiteral(">")},
        {SpeedButton13, QStringLiteral("Menor ou igual a"), QStringLiteral("<=")},
        {SpeedButton15, QStringLiteral("Maior ou igual a"), QStringLiteral(">=")},
    };
    for (const auto& [b, titulo, op] : comparacoes)
        liga(b, [this, titulo, op] { Acrescenta(Expressao(titulo, op)); });
    liga(SpeedButton7, [this] { Acrescenta(ExpressaoLike(1)); });
    liga(SpeedButton11, [this] { Acrescenta(ExpressaoLike(2)); });
    liga(SpeedButton10, [this] { Acrescenta(ExpressaoLike(3)); });
    liga(SpeedButton9, [this] { Acrescenta(QStringLiteral(" AND ")); });
    liga(SpeedButton8, [this] { Acrescenta(QStringLiteral(" OR ")); });
    liga(SpeedButton4, [this] { Acrescenta(QStringLiteral(" ( ")); });
    liga(SpeedButton5, [this] { Acrescenta(QStringLiteral(" ) ")); });
    connect(ListFieldOrder, &QListWidget::itemDoubleClicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { B_adicionaClick(); }); });
    connect(ListFieldOrderSelect, &QListWidget::itemDoubleClicked, this,
            [this] { orvex::ui::RunGuarded(this, [this] { B_RemoveClick(); }); });
}

TF_FiltroGlobal::~TF_FiltroGlobal() = default;

QString TF_FiltroGlobal::OrdemCommaText() const { return CommaText(ItensOrdem()); }

void TF_FiltroGlobal::SetOrdemCommaText(const QString& texto) {
    ListFieldOrderSelect->clear();
    for (const QString& s : FromCommaText(texto)) ListFieldOrderSelect->addItem(s);
}

QStringList TF_FiltroGlobal::ItensOrdem() const {
    QStringList out;
    for (int i = 0; i < ListFieldOrderSelect->count(); ++i)
        out << ListFieldOrderSelect->item(i)->text();
    return out;
}

void TF_FiltroGlobal::Acrescenta(const QString& texto) {
    if (texto.isEmpty()) return;
    MemoWhere->setPlainText(MemoWhere->toPlainText() + texto);
    MemoWhere->moveCursor(QTextCursor::End);
}

QString TF_FiltroGlobal::CampoSelecionado() const {
    QListWidgetItem* item = ListFieldWhere->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

void TF_FiltroGlobal::LeCampos() {
    campos_.clear();
    tipos_.clear();
    auto le = [this](const orvex::db::TDataSet& ds) {
        for (int i = 0; i < ds.FieldCount(); ++i) {
            campos_ << ds.Fields(i).FieldName();
            tipos_.push_back(ds.Fields(i).DataType());
        }
    };
    if (MTable->Active()) {
        le(*MTable);
        return;
    }
    // A closed query: its base's columns, read without fetching a row.
    orvex::db::TQuery probe;
    probe.SetDatabase(MTable->Database());
    probe.SetSQLText(QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE +
                     QStringLiteral(") X where 1 = 0"));
    for (const auto& p : parametrosBase_)
        if (auto* qp = probe.Params().FindParam(p.Nome)) {
            qp->SetDataType(p.Tipo);
            qp->SetValue(p.Valor);
        }
    AbreSomenteLeitura(probe);
    le(probe);
}

QString TF_FiltroGlobal::Filtro(orvex::db::TQuery*& MainTable, bool Oculto) {
    MTable = MainTable;
    if (SQL_MAINTABLE.isEmpty()) SQL_MAINTABLE = MTable->SQLText();
    Query1->SetDatabase(MTable->Database());

    // The base query's parameters, with the values the filter query holds (parameters of an
    // earlier filter's condition are left behind).
    parametrosBase_.clear();
    orvex::db::TQuery nomes;
    nomes.SetSQLText(SQL_MAINTABLE);
    for (int i = 0; i < nomes.Params().Count(); ++i) {
        const QString nome = nomes.Params()[i].Name();
        if (const auto* p = MTable->Params().FindParam(nome))
            parametrosBase_.push_back({p->Value(), p->Name(), p->DataType()});
        else
            parametrosBase_.push_back({QVariant(), nome, TFieldType::ftUnknown});
    }
    ParametersValues = parametrosBase_;
    ParametersCount = static_cast<int>(ParametersValues.size());

    try {
        LeCampos();
    } catch (const orvex::db::EDatabaseError& e) {
        MessageDlg(kErroFiltro + e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        orvex::Abort();
    }
    ListFieldWhere->clear();
    ListFieldWhere->addItems(campos_);
    ListFieldOrder->clear();
    const QStringList ordem = ItensOrdem();
    for (const QString& c : campos_) {
        const bool usado = ordem.contains(c, Qt::CaseInsensitive) ||
                           ordem.contains(c + QStringLiteral(" desc"), Qt::CaseInsensitive);
        if (!usado) ListFieldOrder->addItem(c);
    }
    StrWhere = MemoWhere->toPlainText();

    if (Oculto) {
        B_OKClick();
        return ResultCommand;
    }
    if (ShowModal() == orvex::ui::mrOk) return ResultCommand;
    return MTable->SQLText();
}

QString TF_FiltroGlobal::FormataValor(const QString& valor) {
    const int k = campos_.indexOf(CampoSelecionado());
    const TFieldType tipo = k >= 0 ? tipos_[k] : TFieldType::ftUnknown;
    switch (tipo) {
        case TFieldType::ftString:
            return QLatin1Char('\'') + QString(valor).replace(u'\'', QStringLiteral("''")) +
                   QLatin1Char('\'');
        case TFieldType::ftDate:
        case TFieldType::ftDateTime: {
            const QString v = valor.trimmed();
            QDate d = QDate::fromString(v, QStringLiteral("d/M/yyyy"));
            if (!d.isValid()) {
                d = QDate::fromString(v, QStringLiteral("d/M/yy"));
                if (d.isValid() && d.year() < 2000) d = d.addYears(100);
            }
            if (!d.isValid()) {
                MessageDlg(QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"),
                           TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
                orvex::Abort();
            }
            return QStringLiteral("TO_DATE('") + d.toString(QStringLiteral("dd/MM/yyyy")) +
                   QStringLiteral("', 'DD-MM-YYYY')");
        }
        default:
            return valor;
    }
}

QString TF_FiltroGlobal::Expressao(const QString& titulo, const QString& operador) {
    QString valor;
    orvex::ui::InputQuery(titulo, QString(), valor);
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) {
        MessageDlg(QStringLiteral("Selecione um campo disponível!"), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        return {};
    }
    if (valor.isEmpty()) return {};
    return QLatin1Char(' ') + Aspas(campo) + QLatin1Char(' ') + operador.trimmed() +
           QLatin1Char(' ') + FormataValor(valor);
}

QString TF_FiltroGlobal::ExpressaoLike(int opcao) {
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) throw std::runtime_error("Nenhum campo foi selecionado !");
    const QString titulo = opcao == 1   ? QStringLiteral("Iniciado por")
                           : opcao == 2 ? QStringLiteral("Contendo")
                                        : QStringLiteral("Finalizado por");
    QString valor;
    orvex::ui::InputQuery(titulo, QString(), valor);
    if (valor.isEmpty()) return {};
    const QString v = valor.trimmed().replace(u'\'', QStringLiteral("''"));
    QString padrao;
    switch (opcao) {
        case 1:
            padrao = "'" + v + "%'";
            break;
        case 2:
            padrao = "'%" + v + "%'";
            break;
        default:
            padrao = "'%" + v + "'";
            break;
    }
    return QLatin1Char(' ') + Aspas(campo) + QStringLiteral(" like ") + padrao;
}

void TF_FiltroGlobal::SpeedButton1Click() { MemoWhere->clear(); }

void TF_FiltroGlobal::SpeedButton2Click() { MemoWhere->setPlainText(StrWhere); }

void TF_FiltroGlobal::SpeedButton12Click() {
    const QString campo = CampoSelecionado();
    if (campo.isEmpty()) {
        MessageDlg(QStringLiteral("Selecione um campo disponível!"), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        return;
    }
    const QString inicial =
        FormataValor(orvex::ui::InputBox(QStringLiteral("Valor Inicial"), QString(), QString()));
    const QString final =
        FormataValor(orvex::ui::InputBox(QStringLiteral("Valor Final"), QString(), QString()));
    Acrescenta(QLatin1Char(' ') + Aspas(campo) + QStringLiteral(" BETWEEN ") + inicial +
               QStringLiteral(" AND ") + final);
}

void TF_FiltroGlobal::B_adicionaClick() {
    QListWidgetItem* item = ListFieldOrder->currentItem();
    if (!item || !item->isSelected()) return;
    const QString nome = item->text();
    ListFieldOrderSelect->addItem(ckDesc->isChecked() ? nome + QStringLiteral(" desc") : nome);
    std::unique_ptr<QListWidgetItem>(ListFieldOrder->takeItem(ListFieldOrder->row(item))).reset();
}

void TF_FiltroGlobal::B_RemoveClick() {
    QListWidgetItem* item = ListFieldOrderSelect->currentItem();
    if (!item || !item->isSelected()) return;
    QString nome = item->text();
    if (nome.right(5) == QLatin1String(" desc")) nome.chop(5);
    std::unique_ptr<QListWidgetItem>(
        ListFieldOrderSelect->takeItem(ListFieldOrderSelect->row(item)))
        .reset();
    ListFieldOrder->addItem(nome);
}

void TF_FiltroGlobal::B_CancelaClick() { SetModalResult(orvex::ui::mrCancel); }

void TF_FiltroGlobal::B_OKClick() {
    const QString memo = MemoWhere->toPlainText();
    const bool temMemo = !memo.trimmed().isEmpty();
    const bool temExtra = !CONDICAO_EXTRA.trimmed().isEmpty();

    // The condition's parameters are named after their values, so that the same filter gives
    // the same text and another value another text.
    auto compila = [&](const QString& prefixo) {
        std::vector<TCondicaoFiltro> r;
        if (temMemo) r.push_back(CompilaCondicao(memo, campos_, tipos_, prefixo + "A"));
        if (temExtra) r.push_back(CompilaCondicao(CONDICAO_EXTRA, campos_, tipos_, prefixo + "B"));
        return r;
    };
    std::vector<TCondicaoFiltro> partes;
    QString ordem;
    try {
        partes = compila(QStringLiteral("F"));
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const auto& c : partes)
            for (const auto& p : c.Parametros)
                hash.addData(QString(QString::number(int(p.Tipo)) + QLatin1Char(':') +
                                     p.Valor.toString() + QLatin1Char('\x1f'))
                                 .toUtf8());
        QString prefixo =
            QStringLiteral("F") + QString::fromLatin1(hash.result().toHex().left(10)).toUpper();
        for (bool livre = false; !livre;) {
            livre = true;
            for (const auto& p : parametrosBase_)
                if (p.Nome.startsWith(prefixo, Qt::CaseInsensitive)) livre = false;
            if (!livre) prefixo += QLatin1Char('X');
        }
        partes = compila(prefixo);
        ordem = CompilaOrdem(ItensOrdem(), campos_);
    } catch (const ECriterioInvalido& e) {
        MessageDlg(kErroFiltro + e.Message(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
        orvex::Abort();
    }

    QString condicao;
    if (temMemo && temExtra)
        condicao = "(" + partes[0].Sql + ") AND (" + partes[1].Sql + ")";
    else if (!partes.empty())
        condicao = "(" + partes[0].Sql + ")";

    QStringList colunas;
    for (const QString& c : campos_) colunas << Aspas(c);
    const QString base = QStringLiteral("SELECT * FROM ( ") + SQL_MAINTABLE +
                         QStringLiteral(") X") +
                         (colunas.isEmpty() ? QString() : " (" + colunas.join(", ") + ")");
    const QString ordenacao = ordem.isEmpty() ? QString()
                                              : QStringLiteral("/* Clausula ORDER BY */") +
                                                    QStringLiteral(" order by ") + ordem;
    const QString teste = base +
                          (condicao.isEmpty() ? QStringLiteral(" where 1 = 0")
                                              : " where " + condicao.trimmed() + " and 1 = 0") +
                          ordenacao;
    const QString resultado =
        base + (condicao.isEmpty() ? QString() : " where " + condicao) + ordenacao;

    std::vector<TParametroFiltro> parametros = parametrosBase_;
    for (const auto& c : partes)
        parametros.insert(parametros.end(), c.Parametros.begin(), c.Parametros.end());

    Query1->Close();
    Query1->SetSQLText(teste);
    for (const auto& p : parametros)
        if (auto* qp = Query1->Params().FindParam(p.Nome)) {
            qp->SetDataType(p.Tipo);
            qp->SetValue(p.Valor);
        }
    try {
        AbreSomenteLeitura(*Query1);
        Query1->Close();
    } catch (const std::exception& e) {
        Query1->Close();
        MessageDlg(kErroFiltro + QString::fromUtf8(e.what()), TMsgDlgType::mtError,
                   {TMsgDlgBtn::mbOK});
        orvex::Abort();
    }

    ParametersValues = std::move(parametros);
    ParametersCount = static_cast<int>(ParametersValues.size());
    ResultCommand = resultado;
    SetModalResult(orvex::ui::mrOk);
}

}  // namespace orvex::framework
