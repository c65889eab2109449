/*
 * Turns a filter condition typed by the user in Oracle's style into a PostgreSQL condition plus a
 * list of named parameters, and turns a list of sort items into an ORDER BY list. Tokens splits
 * the text into words, Leitor reads them by recursive descent, and the table from Funcoes says how
 * an allowed function is written for the server. The reading methods hand Expr values upward,
 * carrying the SQL so far with the type and literal that decide which conversions are added. Field
 * names come from the caller's list and quoted, and text and number literals leave as parameters.
 * Input that cannot be accepted ends in ECriterioInvalido.
 */
#include "framework/C_CriterioFiltro.h"

#include <QDateTime>
#include <functional>
#include <map>

#include "platform/ui/format.h"

namespace orvex::framework {

using orvex::db::QuoteIdent;
using orvex::db::TFieldType;

namespace {

// ---------------------------------------------------------------------------------------------
// Words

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

// Does not throw on bad input: it adds a Recusado token holding the reason, stops, and still ends
// the list with Fim. The reader can then choose a more telling message from the words that came
// before. "A = 1" gives Nome, Operador, Numero and a Fim at position 6.
std::vector<Token> Tokens(const QString& s) {
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    // Setting i to n marks the text as consumed, but the caller must still break: otherwise the
    // half-built token t would be pushed after the refusal.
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
                // A doubled quote stands for one and does not close the literal: 'D''Oeste' yields
                // D'Oeste. The test looks at the same quote character that opened it, so an
                // apostrophe inside a quoted field name is an ordinary character.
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
            // Accepts "10", "10.", ".5" and "1.5". A sign is not part of the number; Fator reads
            // it as an operator.
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            // The exponent is taken only when a digit follows it, with or without a sign. "1e5" is
            // one number, while "1e" is the number 1 followed by the name e, which the reader then
            // refuses as a syntax error.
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
            // Two-character operators are tried first, or "<=" would be split into "<" and "=".
            // "!=" is stored as "<>", so Predicado has a single spelling of inequality to look
            // for.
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
    // The closing Fim is what lets Leitor look at the current token without testing for the end of
    // the list. Its position is one past the last character.
    Token fim;
    fim.pos = n + 1;
    out.push_back(fim);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Expressions

// What an expression holds, as far as the reader can tell: Oracle converts between these
// implicitly, PostgreSQL does not, so the reader writes the conversions out.
enum class TTipo { Indefinido, Texto, Numero, Data, Logico };

// A piece of SQL on its way up through the reader. A method that joins pieces with an operator
// must mark the result as not simples, or the next operator could bind into the middle of it.
// booleano says that the piece can stand as a condition by itself, as a comparison or a boolean
// field can.
struct Expr {
    QString sql;
    bool booleano = false;
    bool simples = true;  // needs no parentheses as an operand
    TTipo tipo = TTipo::Indefinido;
    QVariant literal;  // the value of a literal written by the user
};

// A type outside these cases becomes Indefinido, for which the reader adds few conversions and
// mostly passes the SQL through as it stands.
TTipo TipoDoCampo(TFieldType t) {
    switch (t) {
        case TFieldType::ftString:
        case TFieldType::ftMemo:
            return TTipo::Texto;
        case TFieldType::ftInteger:
        case TFieldType::ftFloat:
            return TTipo::Numero;
        case TFieldType::ftDate:
        case TFieldType::ftDateTime:
            return TTipo::Data;
        case TFieldType::ftBoolean:
            return TTipo::Logico;
        default:
            return TTipo::Indefinido;
    }
}

QString Operando(const Expr& e) { return e.simples ? e.sql : "(" + e.sql + ")"; }

// An argument read as text, as Oracle converts numbers and dates (dates in the short format).
QString ComoTexto(const Expr& e) {
    // Text, undefined and boolean pieces pass unchanged. With a numeric field N, LENGTH(N) becomes
    // LENGTH(CAST("N" AS text)), since PostgreSQL has no LENGTH of a number.
    switch (e.tipo) {
        case TTipo::Numero:
            return "CAST(" + e.sql + " AS text)";
        case TTipo::Data:
            return "TO_CHAR(" + e.sql + ", 'DD/MM/YYYY')";
        default:
            return e.sql;
    }
}

// An argument read as a whole number (positions and lengths).
QString ComoInteiro(const Expr& e) {
    // Only a literal read as a whole number goes in without a cast. A signed number such as -3 has
    // lost its literal in Fator, and 2.5 is held as a double, so both are cast.
    if (e.literal.typeId() == QMetaType::LongLong) return e.sql;
    return "CAST(" + e.sql + " AS integer)";
}

QString ComoNumero(const Expr& e) {
    // The cast matters for ROUND and TRUNC: PostgreSQL offers their form with a number of decimal
    // places for numeric only, not for double precision. A numeric literal goes in as its bare
    // parameter.
    if (e.tipo == TTipo::Numero && e.literal.isValid()) return e.sql;
    return "CAST(" + e.sql + " AS numeric)";
}

// Tells whether a date format asks for hours, minutes or seconds: 'DD/MM/YYYY HH24:MI' does and
// 'DD/MM/YYYY' does not, as MM is not MI.
bool TemHora(const QString& formato) {
    const QString f = formato.toUpper();
    return f.contains(QLatin1String("HH")) || f.contains(QLatin1String("MI")) ||
           f.contains(QLatin1String("SS"));
}

// The units of TRUNC over a date, by Oracle's format.
QString UnidadeTrunc(const QString& formato) {
    static const std::map<QString, QString> u = {
        {"DD", "day"},       {"DDD", "day"},   {"J", "day"},         {"MM", "month"},
        {"MON", "month"},    {"MONTH", "month"}, {"RM", "month"},    {"YYYY", "year"},
        {"YYY", "year"},     {"YY", "year"},   {"Y", "year"},        {"YEAR", "year"},
        {"SYYYY", "year"},   {"Q", "quarter"}, {"HH", "hour"},       {"HH24", "hour"},
        {"HH12", "hour"},    {"MI", "minute"}, {"IW", "week"},       {"DAY", "week"},
        {"DY", "week"},      {"D", "week"},
    };
    // The lookup ignores case and outer spaces, so ' mm ' gives "month". An unknown format gives
    // an empty string, which TRUNC turns into a refusal.
    const auto it = u.find(formato.trimmed().toUpper());
    return it == u.end() ? QString() : it->second;
}

// One allowed function. Primario checks the number of arguments against min and max before calling
// escreve, so a writer may index its first min arguments freely but must test the size before
// touching an optional one. The arguments arrive already in parentheses where they need them.
struct Funcao {
    int min;
    int max;  // -1: any number
    std::function<Expr(const std::vector<Expr>&)> escreve;
};

// Writes a plain call, passing each argument through conv when one is given. The result counts as
// simples, because a call needs no parentheses beside an operator.
Expr Chamada(const QString& nome, const std::vector<Expr>& a, TTipo tipo,
             const std::function<QString(const Expr&)>& conv = {}) {
    QStringList s;
    for (const Expr& e : a) s << (conv ? conv(e) : e.sql);
    return {nome + "(" + s.join(", ") + ")", false, true, tipo, {}};
}

// Skips undefined arguments such as NULL, so NVL(NULL, 5) is still known to be a number. With no
// typed argument the result stays undefined.
TTipo PrimeiroTipo(const std::vector<Expr>& a) {
    for (const Expr& e : a)
        if (e.tipo != TTipo::Indefinido) return e.tipo;
    return TTipo::Indefinido;
}

// Being noreturn, it lets methods such as Primario end on a refusal without a return value after
// it.
[[noreturn]] void Recusa(const QString& motivo) { throw ECriterioInvalido(motivo); }

// Text functions: case, trimming, lengths, parts, positions and pads.
void FuncoesTexto(std::map<QString, Funcao>& m) {
    // Registers a function that keeps its name on the server, reads its arguments as text and
    // gives text. The name is copied into the inner lambda, which outlives this call inside the
    // table.
    auto texto = [&m](const char* nome, int min, int max) {
        m[nome] = {min, max, [nome = QString::fromLatin1(nome)](const std::vector<Expr>& a) {
                       return Chamada(nome, a, TTipo::Texto, ComoTexto);
                   }};
    };
    texto("UPPER", 1, 1);
    texto("LOWER", 1, 1);
    texto("INITCAP", 1, 1);
    texto("TRIM", 1, 1);
    texto("LTRIM", 1, 2);
    texto("RTRIM", 1, 2);
    texto("CONCAT", 1, -1);
    m["LENGTH"] = {1, 1, [](const std::vector<Expr>& a) {
                       return Chamada("LENGTH", a, TTipo::Numero, ComoTexto);
                   }};
    m["REPLACE"] = {2, 3, [](const std::vector<Expr>& a) {
                        // Oracle's two-argument form removes the text.
                        Expr r = Chamada("REPLACE", a, TTipo::Texto, ComoTexto);
                        // The text goes in just before the closing parenthesis: REPLACE(a, b)
                        // becomes REPLACE(a, b, ''). PostgreSQL has only the three-argument form.
                        if (a.size() == 2) r.sql.insert(r.sql.size() - 1, ", ''");
                        return r;
                    }};
    m["SUBSTR"] = {2, 3, [](const std::vector<Expr>& a) {
                       // Oracle counts a position of 0 as 1 and a negative one from the end.
                       const QString s = ComoTexto(a[0]);
                       // A literal position above 0 is used directly; anything else needs the
                       // CASE, because its sign is known only when the query runs. For position -3
                       // on a text of 10 characters the start is 10 + -3 + 1 = 8, the last three
                       // characters. The position is repeated in the CASE, so its parameter name
                       // may appear several times in the SQL while params_ lists it once.
                       QString p;
                       if (a[1].literal.typeId() == QMetaType::LongLong &&
                           a[1].literal.toLongLong() > 0)
                           p = a[1].sql;
                       else
                           p = "CASE WHEN " + ComoInteiro(a[1]) + " > 0 THEN " +
                               ComoInteiro(a[1]) + " WHEN " + ComoInteiro(a[1]) +
                               " = 0 THEN 1 ELSE LENGTH(" + s + ") + " + ComoInteiro(a[1]) +
                               " + 1 END";
                       QString sql = "SUBSTR(" + s + ", " + p;
                       if (a.size() == 3) sql += ", " + ComoInteiro(a[2]);
                       return Expr{sql + ")", false, true, TTipo::Texto, {}};
                   }};
    m["INSTR"] = {2, 3, [](const std::vector<Expr>& a) {
                      const QString s = ComoTexto(a[0]);
                      const QString sub = ComoTexto(a[1]);
                      if (a.size() == 2)
                          return Expr{"STRPOS(" + s + ", " + sub + ")", false, true,
                                      TTipo::Numero, {}};
                      const QString p = ComoInteiro(a[2]);
                      // STRPOS counts from the start of the cut text, so the offset is added back.
                      // For INSTR('ABCABC', 'A', 2) the search runs over 'BCABC' and finds 3, and
                      // 3 + 2 - 1 = 4. A 0 must stay 0 to mean not found, hence the CASE.
                      const QString achado =
                          "STRPOS(SUBSTR(" + s + ", " + p + "), " + sub + ")";
                      return Expr{"CASE WHEN " + achado + " = 0 THEN 0 ELSE " + achado +
                                      " + " + p + " - 1 END",
                                  false, true, TTipo::Numero, {}};
                  }};
    auto pad = [](const char* nome) {
        return Funcao{2, 3, [nome = QString::fromLatin1(nome)](const std::vector<Expr>& a) {
                          // A literal length above the limit is refused here with a message. A
                          // computed length cannot be judged while reading, so the LEAST written
                          // below holds it to the same limit when the query runs.
                          if (a[1].literal.isValid() &&
                              a[1].literal.toDouble() > kMaxTextoFuncao)
                              Recusa(QStringLiteral("%1 pode montar no máximo %2 caracteres.")
                                         .arg(nome)
                                         .arg(kMaxTextoFuncao));
                          QString sql = nome + "(" + ComoTexto(a[0]) + ", LEAST(" +
                                        ComoInteiro(a[1]) + ", " +
                                        QString::number(kMaxTextoFuncao) + ")";
                          if (a.size() == 3) sql += ", " + ComoTexto(a[2]);
                          return Expr{sql + ")", false, true, TTipo::Texto, {}};
                      }};
    };
    m["LPAD"] = pad("LPAD");
    m["RPAD"] = pad("RPAD");
}

// Functions over nulls and choices: the first non-null, NVL2, DECODE, the greatest and least.
void FuncoesNulos(std::map<QString, Funcao>& m) {
    // Builds a writer for functions whose result has the type of their arguments. The arguments
    // are not converted; the first one with a known type decides the result's type.
    auto mesmo = [](const char* nome) {
        return [nome = QString::fromLatin1(nome)](const std::vector<Expr>& a) {
            return Chamada(nome, a, PrimeiroTipo(a));
        };
    };
    m["COALESCE"] = {1, -1, mesmo("COALESCE")};
    // NVL is written as COALESCE, which PostgreSQL has and which does the same with two arguments:
    // NVL(A, 0) gives COALESCE("A", :f_1) with the prefix f.
    m["NVL"] = {2, 2, mesmo("COALESCE")};
    m["NULLIF"] = {2, 2, mesmo("NULLIF")};
    m["GREATEST"] = {1, -1, mesmo("GREATEST")};
    m["LEAST"] = {1, -1, mesmo("LEAST")};
    // The first argument is only tested for null, so it has no say in the type of the result.
    m["NVL2"] = {3, 3, [](const std::vector<Expr>& a) {
                     return Expr{"CASE WHEN " + Operando(a[0]) + " IS NOT NULL THEN " +
                                     a[1].sql + " ELSE " + a[2].sql + " END",
                                 false, true, PrimeiroTipo({a[1], a[2]}), {}};
                 }};
    m["DECODE"] = {3, -1, [](const std::vector<Expr>& a) {
                       // Oracle's DECODE takes two nulls as equal.
                       QString sql = "CASE";
                       size_t i = 1;
                       std::vector<Expr> resultados;
                       // Takes the arguments after the first in pairs of value and result; one
                       // left over is the default. DECODE(A, 1, 'x', 2, 'y', 'z') has six
                       // arguments: pairs start at 1 and 3, i stops at 5, and argument 5 becomes
                       // the ELSE. With five arguments nothing is left and an unmatched value
                       // gives null.
                       for (; i + 1 < a.size(); i += 2) {
                           sql += " WHEN " + Operando(a[0]) + " IS NOT DISTINCT FROM " +
                                  Operando(a[i]) + " THEN " + a[i + 1].sql;
                           resultados.push_back(a[i + 1]);
                       }
                       if (i < a.size()) {
                           sql += " ELSE " + a[i].sql;
                           resultados.push_back(a[i]);
                       }
                       return Expr{sql + " END", false, true, PrimeiroTipo(resultados), {}};
                   }};
}

// Conversions between text, dates and numbers.
void FuncoesConversao(std::map<QString, Funcao>& m) {
    m["TO_DATE"] = {1, 2, [](const std::vector<Expr>& a) {
                        const QString s = ComoTexto(a[0]);
                        if (a.size() == 1)
                            return Expr{"TO_DATE(" + s + ", 'DD/MM/YYYY')", false, true,
                                        TTipo::Data, {}};
                        // Oracle's date keeps the time; PostgreSQL's TO_DATE drops it.
                        if (a[1].literal.isValid() && !TemHora(a[1].literal.toString()))
                            return Expr{"TO_DATE(" + s + ", " + a[1].sql + ")", false, true,
                                        TTipo::Data, {}};
                        // Also taken when the format is not a literal, since it cannot be examined
                        // for a time. TO_TIMESTAMP gives a value with a time zone in PostgreSQL,
                        // and the cast brings it back to a plain timestamp in whole seconds.
                        return Expr{"CAST(TO_TIMESTAMP(" + s + ", " + a[1].sql +
                                        ") AS timestamp(0))",
                                    false, true, TTipo::Data, {}};
                    }};
    m["TO_CHAR"] = {1, 2, [](const std::vector<Expr>& a) {
                        if (a.size() == 1) {
                            // ComoTexto leaves an undefined piece as it is, so here the cast has
                            // to be written out for the result to be text.
                            if (a[0].tipo == TTipo::Indefinido)
                                return Expr{"CAST(" + a[0].sql + " AS text)", false, true,
                                            TTipo::Texto, {}};
                            return Expr{ComoTexto(a[0]), false, true, TTipo::Texto, {}};
                        }
                        // PostgreSQL's TO_CHAR with a format takes numbers and dates but not text,
                        // so a text argument is read as a number first.
                        const QString v = a[0].tipo == TTipo::Texto
                                              ? "CAST(" + a[0].sql + " AS numeric)"
                                              : a[0].sql;
                        return Expr{"TO_CHAR(" + v + ", " + a[1].sql + ")", false, true,
                                    TTipo::Texto, {}};
                    }};
    m["TO_NUMBER"] = {1, 2, [](const std::vector<Expr>& a) {
                          // PostgreSQL's TO_NUMBER requires a format, so the one-argument form is
                          // written as a cast.
                          if (a.size() == 1)
                              return Expr{"CAST(" + ComoTexto(a[0]) + " AS numeric)", false,
                                          true, TTipo::Numero, {}};
                          return Chamada("TO_NUMBER", a, TTipo::Numero, ComoTexto);
                      }};
}

// Rounding and the arithmetic of numbers and dates.
void FuncoesNumeroData(std::map<QString, Funcao>& m) {
    m["TRUNC"] = {1, 2, [](const std::vector<Expr>& a) {
                      // Only a value known to be a date takes this path; an undefined type falls
                      // through and is read as a number. With one argument the cast to date drops
                      // the time.
                      if (a[0].tipo == TTipo::Data) {
                          if (a.size() == 1)
                              return Expr{"CAST(" + a[0].sql + " AS date)", false, true,
                                          TTipo::Data, {}};
                          // The unit becomes part of the SQL text, so it is taken from
                          // UnidadeTrunc's fixed values and never copied from what the user wrote.
                          // A computed format gives an empty unit and is refused.
                          const QString unidade =
                              a[1].literal.isValid() ? UnidadeTrunc(a[1].literal.toString())
                                                     : QString();
                          if (unidade.isEmpty())
                              Recusa(QStringLiteral(
                                  "TRUNC de uma data aceita um formato escrito entre "
                                  "apóstrofos, como 'MM' ou 'YYYY'."));
                          return Expr{"CAST(DATE_TRUNC('" + unidade + "', " + a[0].sql +
                                          ") AS timestamp(0))",
                                      false, true, TTipo::Data, {}};
                      }
                      QString sql = "TRUNC(" + ComoNumero(a[0]);
                      if (a.size() == 2) sql += ", " + ComoInteiro(a[1]);
                      return Expr{sql + ")", false, true, TTipo::Numero, {}};
                  }};
    m["ROUND"] = {1, 2, [](const std::vector<Expr>& a) {
                      QString sql = "ROUND(" + ComoNumero(a[0]);
                      if (a.size() == 2) sql += ", " + ComoInteiro(a[1]);
                      return Expr{sql + ")", false, true, TTipo::Numero, {}};
                  }};
    auto numero = [](const char* nome) {
        return [nome = QString::fromLatin1(nome)](const std::vector<Expr>& a) {
            return Chamada(nome, a, TTipo::Numero);
        };
    };
    m["ABS"] = {1, 1, numero("ABS")};
    m["SIGN"] = {1, 1, numero("SIGN")};
    m["FLOOR"] = {1, 1, numero("FLOOR")};
    m["CEIL"] = {1, 1, numero("CEIL")};
    m["MOD"] = {2, 2, numero("MOD")};
    // Adding a month interval keeps to the end of a shorter month: 31/01/2024 plus 1 month is
    // 29/02/2024.
    m["ADD_MONTHS"] = {2, 2, [](const std::vector<Expr>& a) {
                           return Expr{"CAST(" + Operando(a[0]) + " + " + ComoInteiro(a[1]) +
                                           " * INTERVAL '1 month' AS timestamp(0))",
                                       false, true, TTipo::Data, {}};
                       }};
    // Goes to the first day of the month, one month on and one day back: 15/02/2024 becomes 01/02,
    // then 01/03, then 29/02/2024. This works whatever the length of the month.
    m["LAST_DAY"] = {1, 1, [](const std::vector<Expr>& a) {
                         return Expr{"CAST(DATE_TRUNC('month', " + a[0].sql +
                                         ") + INTERVAL '1 month' - INTERVAL '1 day' AS date)",
                                     false, true, TTipo::Data, {}};
                     }};
}

// The functions a condition may use, as the user writes them (Oracle's), and how each is
// written for the server. None has side effects; the pads are capped.
const std::map<QString, Funcao>& Funcoes() {
    // Built on the first call and then shared. The keys are in capitals because Primario looks up
    // the word in capitals; a name absent from the table is refused, so adding an entry here is
    // what allows a function.
    static const std::map<QString, Funcao> f = [] {
        std::map<QString, Funcao> m;
        FuncoesTexto(m);
        FuncoesNulos(m);
        FuncoesConversao(m);
        FuncoesNumeroData(m);
        return m;
    }();
    return f;
}

// How deep parentheses, functions and CASE may nest: the reader recurses, and no real
// criterion comes near this.
constexpr int kMaxProfundidade = 100;

// Reads the condition with one method per level of precedence, from loosest to tightest: Ou, E,
// Nao, Predicado, Soma, Termo, Fator, Primario. Each method calls the next and returns with i_ on
// the first token it did not use. An object serves for one reading, as Le moves the parameters
// out.
class Leitor {
public:
    Leitor(const QString& texto, const std::vector<TCampoFiltro>& campos, const QString& prefixo)
        : campos_(campos), prefixo_(prefixo) {
        if (texto.size() > kMaxCriterio)
            Recusa(QStringLiteral("O critério é longo demais (no máximo %1 caracteres).")
                       .arg(kMaxCriterio));
        toks_ = Tokens(texto);
    }

    TCondicaoFiltro Le() {
        if (Atual().tipo == TTok::Fim) Recusa(QStringLiteral("O critério está vazio."));
        Expr e = Ou();
        // Anything left after a complete expression is an error: in "A = 1 B = 2" reading stops at
        // B. Without this test the rest would be silently dropped.
        if (Atual().tipo != TTok::Fim) Inesperado();
        ExigeCondicao(e);
        return {e.sql, std::move(params_)};
    }

private:
    std::vector<Token> toks_;
    // Index of the current token. It must not pass the final Fim, so it is moved by hand only
    // after the token there has been checked to be something else.
    size_t i_ = 0;
    std::vector<TCampoFiltro> campos_;
    QString prefixo_;
    // In order of creation: the parameter at index 0 has the suffix _1. DataDoTexto may later
    // replace a value here, but the names stay.
    std::vector<TParametroFiltro> params_;
    int profundidade_ = 0;

    // Counts one level for as long as it lives. Primario, Nao and Fator each open one, so repeated
    // NOT and signs count as well as parentheses. A field inside 99 parentheses reaches 100 and
    // passes; one more pair is refused. If the constructor throws, the destructor does not run,
    // but the refusal ends the reading anyway.
    struct Nivel {
        Leitor& l;
        explicit Nivel(Leitor& leitor) : l(leitor) {
            if (++l.profundidade_ > kMaxProfundidade)
                Recusa(QStringLiteral("O critério tem parênteses ou funções demais, um dentro "
                                      "do outro."));
        }
        ~Nivel() { --l.profundidade_; }
    };

    const Token& Atual() const { return toks_[i_]; }
    // Looking beyond the end gives the final Fim, so callers need no bounds test.
    const Token& Proximo(size_t k = 1) const { return toks_[std::min(i_ + k, toks_.size() - 1)]; }
    // Matches bare words only. A field called SELECT can still be used when written in double
    // quotes.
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
        // The searches go from the most telling cause to the least. "A = 1 UNION SELECT B" gets
        // the message about UNION although it holds a SELECT too. Fim is tested only after the
        // search for a Recusado, and the plain syntax error is what remains.
        for (size_t k = i_; k < toks_.size(); ++k)
            if (toks_[k].tipo == TTok::Nome && uniao.contains(toks_[k].texto.toUpper()))
                Recusa(QStringLiteral("O critério não pode ter UNION, INTERSECT, EXCEPT ou MINUS."));
        for (size_t k = i_; k < toks_.size(); ++k)
            if (Consulta(toks_[k]))
                Recusa(QStringLiteral("O critério não pode ter subconsultas (SELECT)."));
        for (size_t k = i_; k < toks_.size(); ++k)
            if (toks_[k].tipo == TTok::Recusado) Recusa(toks_[k].texto);
        if (t.tipo == TTok::Fim) Recusa(QStringLiteral("O critério está incompleto."));
        Recusa(QStringLiteral("Erro de sintaxe no critério perto de \"%1\" (posição %2).")
                   .arg(t.tipo == TTok::Texto ? "'" + t.texto + "'" : t.texto)
                   .arg(t.pos));
    }

    void Espera(TTok tipo) {
        if (Atual().tipo != tipo) Inesperado();
        ++i_;
    }
    void EsperaPalavra(const char* p) {
        if (!Aceita(p)) Inesperado();
    }

    // Keeps plain values from standing as conditions: "A AND 1" is refused. Function calls and
    // CASE are never marked booleano, so they must be compared with something.
    static void ExigeCondicao(const Expr& e) {
        if (!e.booleano)
            Recusa(QStringLiteral(
                "O critério deve ser uma condição, como \"CAMPO\" = 'valor' ou \"CAMPO\" > 10."));
    }

    Expr Parametro(const QVariant& valor, TFieldType tipo) {
        TParametroFiltro p;
        p.Valor = valor;
        p.Tipo = tipo;
        // Named before it is added, so numbering starts at 1: with the prefix f the first literal
        // is :f_1 and the second :f_2. The value is also kept in the Expr, where later steps can
        // inspect it.
        p.Nome = prefixo_ + QStringLiteral("_%1").arg(params_.size() + 1);
        params_.push_back(p);
        return {QLatin1Char(':') + p.Nome, false, true,
                tipo == TFieldType::ftString ? TTipo::Texto : TTipo::Numero, valor};
    }

    Expr Ou() {
        Expr e = E();
        // With no OR the expression goes back untouched, even if it is not a condition: Ou also
        // reads the inside of parentheses, as in (A + 1) * 2. The check is made only once an OR is
        // there. Earlier pairs get parentheses, so the grouping read here is the one the server
        // uses.
        while (Aceita("OR")) {
            Expr d = E();
            ExigeCondicao(e);
            ExigeCondicao(d);
            e = {Operando(e) + " OR " + Operando(d), true, false, TTipo::Logico, {}};
        }
        return e;
    }

    Expr E() {
        Expr e = Nao();
        while (Aceita("AND")) {
            Expr d = Nao();
            ExigeCondicao(e);
            ExigeCondicao(d);
            e = {Operando(e) + " AND " + Operando(d), true, false, TTipo::Logico, {}};
        }
        return e;
    }

    Expr Nao() {
        // NOT covers a whole comparison: NOT A = 1 becomes NOT ("A" = :f_1). The recursion accepts
        // a repeated NOT.
        if (Aceita("NOT")) {
            Nivel n(*this);
            Expr e = Nao();
            ExigeCondicao(e);
            return {"NOT " + Operando(e), true, false, TTipo::Logico, {}};
        }
        return Predicado();
    }

    // A text literal compared with a date: read as a date edit reads what is typed
    // ("05/08/2024", "05082024", "5/8/24"...), with a time when it has one; the parameter
    // carries it in the short format. An empty literal is null, as Oracle reads it.
    Expr DataDoTexto(const Expr& e) {
        // Only a literal still carrying its value is read as a date. Fields, function results and
        // text in parentheses come back unchanged.
        if (e.tipo != TTipo::Texto || !e.literal.isValid()) return e;
        const QString v = e.literal.toString();
        TParametroFiltro* p = nullptr;
        // The Expr holds only the parameter's name, so the parameter is found again by it in order
        // to replace its value.
        for (TParametroFiltro& q : params_)
            if (QLatin1Char(':') + q.Nome == e.sql) p = &q;
        if (!p) return e;
        Expr d = e;
        // Marking the result as a date without a literal makes a second call leave it alone.
        // BETWEEN and IN call Ajusta repeatedly with the same left side, and its value must not be
        // read and rewritten again.
        d.tipo = TTipo::Data;
        d.simples = true;
        d.literal = {};
        // The cast gives the null a date type for the server to work with. A comparison with null
        // is not true, so it selects no row.
        if (v.isEmpty()) {
            d.sql = "CAST(" + e.sql + " AS date)";
            p->Valor = QVariant();
            return d;
        }
        QDateTime lida;
        if (!orvex::ui::TryStrToDateTime(v, lida)) Recusa(orvex::ui::InvalidDateMessage(v));
        // A colon in the typed text decides whether the time counts: "05/08/2024 14:30" is sent as
        // "05/08/2024 14:30:00". The parameter keeps its text type, and the SQL around it makes
        // the conversion.
        if (v.contains(u':')) {
            p->Valor = lida.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
            d.sql = "CAST(TO_TIMESTAMP(" + e.sql + ", 'DD/MM/YYYY HH24:MI:SS') AS timestamp(0))";
        } else {
            p->Valor = lida.date().toString(QStringLiteral("dd/MM/yyyy"));
            d.sql = "TO_DATE(" + e.sql + ", 'DD/MM/YYYY')";
        }
        return d;
    }

    // Two sides of a comparison, a text written against a date read as a date.
    void Ajusta(Expr& a, Expr& b) {
        // Works in both directions, so '05/08/2024' < D is handled like D > '05/08/2024'. Two
        // dates, or two sides with no date, stay as they are.
        if (a.tipo == TTipo::Data) b = DataDoTexto(b);
        if (b.tipo == TTipo::Data) a = DataDoTexto(a);
    }

    static Expr Condicao(const QString& sql) { return {sql, true, false, TTipo::Logico, {}}; }

    Expr Predicado() {
        Expr e = Soma();
        static const QStringList comparacoes = {"=", "<>", "<", "<=", ">", ">="};
        // Takes one comparison at most. In "A = B = C" the second "=" is left unread and is
        // refused by the caller.
        if (Atual().tipo == TTok::Operador && comparacoes.contains(Atual().texto)) {
            const QString op = Avanca().texto;
            Expr d = Soma();
            Ajusta(e, d);
            return Condicao(Operando(e) + " " + op + " " + Operando(d));
        }
        if (Aceita("IS")) {
            const bool nao = Aceita("NOT");
            if (!Aceita("NULL")) Inesperado();
            return Condicao(Operando(e) + (nao ? " IS NOT NULL" : " IS NULL"));
        }
        // This NOT belongs to the operator after it, as in A NOT IN (1, 2); a leading NOT has
        // already been taken by Nao. If no LIKE, BETWEEN or IN follows, it is refused at the end
        // of this method.
        const bool nao = Aceita("NOT");
        if (Aceita("LIKE")) {
            Expr p = Soma();
            QString sql = Operando(e) + (nao ? " NOT LIKE " : " LIKE ") + Operando(p);
            if (Aceita("ESCAPE")) sql += " ESCAPE " + Operando(Soma());
            return Condicao(sql);
        }
        if (Aceita("BETWEEN")) {
            Expr a = Soma();
            // The AND of a BETWEEN must be consumed here, before E can see it. In A BETWEEN 1 AND
            // 5 AND B = 2, Soma stops at each AND: the first separates the limits and the second
            // goes back to E.
            if (!Aceita("AND")) Inesperado();
            Expr b = Soma();
            Ajusta(e, a);
            Ajusta(e, b);
            return Condicao(Operando(e) + (nao ? " NOT BETWEEN " : " BETWEEN ") + Operando(a) +
                            " AND " + Operando(b));
        }
        if (Aceita("IN")) {
            Espera(TTok::AbreP);
            RecusaSubconsulta();
            QStringList itens;
            // Reads at least one item, so IN () is refused when Soma meets the closing
            // parenthesis. Each item is matched to the left side, so text literals in a list
            // compared with a date field all become dates.
            for (;;) {
                Expr item = Soma();
                Ajusta(e, item);
                itens << Operando(item);
                if (Atual().tipo != TTok::Virgula) break;
                ++i_;
            }
            Espera(TTok::FechaP);
            return Condicao(Operando(e) + (nao ? " NOT IN (" : " IN (") + itens.join(", ") + ")");
        }
        if (nao) Inesperado();
        return e;
    }

    Expr Soma() {
        Expr e = Termo();
        // The three operators share one level and group from the left. A date plus 7 becomes "D" +
        // :f_1 * INTERVAL '1 day'. A date minus a date is cast to date on both sides, because
        // PostgreSQL gives a whole number of days for dates but an interval for timestamps.
        while (Op("+") || Op("-") || Op("||")) {
            const QString op = Avanca().texto;
            Expr d = Termo();
            if (op == u"||") {
                e = {ComoTexto(e) + " || " + ComoTexto(d), false, false, TTipo::Texto, {}};
            } else if (e.tipo == TTipo::Data && d.tipo == TTipo::Data && op == u"-") {
                // Oracle: the days between two dates.
                e = {"(CAST(" + e.sql + " AS date) - CAST(" + d.sql + " AS date))", false, true,
                     TTipo::Numero, {}};
            } else if (e.tipo == TTipo::Data && d.tipo != TTipo::Data) {
                // Oracle: a date plus or minus a number of days.
                e = {Operando(e) + " " + op + " " + Operando(d) + " * INTERVAL '1 day'", false,
                     false, TTipo::Data, {}};
            } else {
                // The left type wins unless it is unknown, so NULL + 1 is still a number.
                e = {Operando(e) + " " + op + " " + Operando(d), false, false,
                     e.tipo == TTipo::Indefinido ? d.tipo : e.tipo, {}};
            }
        }
        return e;
    }

    Expr Termo() {
        Expr e = Fator();
        while (Op("*") || Op("/")) {
            const QString op = Avanca().texto;
            Expr d = Fator();
            // A chain groups from the left with explicit parentheses: A * B / C becomes ("A" *
            // "B") / "C".
            e = {Operando(e) + " " + op + " " + Operando(d), false, false, TTipo::Numero, {}};
        }
        return e;
    }

    Expr Fator() {
        if (Op("-") || Op("+")) {
            Nivel n(*this);
            const QString op = Avanca().texto;
            Expr f = Fator();
            // Not being simples matters here: "- -5" becomes -(-:f_1). Without the parentheses the
            // two signs would meet as "--" and open an SQL comment. The literal is dropped because
            // its stored value lacks the sign.
            return {op + Operando(f), false, false, f.tipo, {}};
        }
        return Primario();
    }

    // Called where a subquery could begin, just after an opening parenthesis or WHEN. It runs
    // before any field lookup, so a field called VALUES or TABLE must be quoted if it comes first
    // there.
    void RecusaSubconsulta() const {
        if (Consulta(Atual()) || Palavra("VALUES") || Palavra("TABLE"))
            Recusa(QStringLiteral("O critério não pode ter subconsultas (SELECT)."));
    }

    // Reads the rest of a CASE after its first word, requiring at least one WHEN and the closing
    // END. The type comes from the first result whose type is known, with ELSE counted among the
    // results.
    Expr Caso() {
        QString sql = "CASE";
        std::vector<Expr> resultados;
        if (!Palavra("WHEN")) sql += " " + Operando(Soma());
        if (!Palavra("WHEN")) Inesperado();
        while (Aceita("WHEN")) {
            RecusaSubconsulta();
            const QString quando = sql == u"CASE" ? Ou().sql : Operando(Soma());
            EsperaPalavra("THEN");
            Expr r = Soma();
            sql += " WHEN " + quando + " THEN " + r.sql;
            resultados.push_back(r);
        }
        if (Aceita("ELSE")) {
            Expr r = Soma();
            sql += " ELSE " + r.sql;
            resultados.push_back(r);
        }
        EsperaPalavra("END");
        return {sql + " END", false, true, PrimeiroTipo(resultados), {}};
    }

    Expr Primario() {
        Nivel n(*this);
        const Token t = Atual();
        switch (t.tipo) {
            case TTok::Texto:
                ++i_;
                return Parametro(t.texto, TFieldType::ftString);
            case TTok::Numero: {
                ++i_;
                bool inteiro = false;
                // Tried as a whole number first; "10.5", "1e3" and values beyond 64 bits, such as
                // 9223372036854775808, fall through to a double.
                const qlonglong v = t.texto.toLongLong(&inteiro);
                if (inteiro) return Parametro(v, TFieldType::ftInteger);
                bool ok = false;
                const double d = t.texto.toDouble(&ok);
                if (!ok) Inesperado();
                return Parametro(d, TFieldType::ftFloat);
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
                // Parentheses keep the type and whether this is a condition, but not the literal:
                // later steps treat the content as a computed value.
                return {"(" + e.sql + ")", e.booleano, true, e.tipo, {}};
            }
            case TTok::Nome:
                break;
            default:
                Inesperado();
        }
        const QString palavra = t.texto.toUpper();
        // Looks inside the parenthesis too, so EXISTS (SELECT ...) is reported as a subquery and
        // not as a function that is not allowed.
        if (Consulta(t) || (Proximo().tipo == TTok::AbreP && Consulta(Proximo(2))))
            Recusa(QStringLiteral("O critério não pode ter subconsultas (SELECT)."));
        // A field of the query wins over any word of the language.
        if (Proximo().tipo != TTok::AbreP && IndiceCampo(t.texto) >= 0) {
            ++i_;
            return Campo(t.texto, false, t);
        }
        if (palavra == u"NULL") {
            ++i_;
            return {"NULL", false, true, TTipo::Indefinido, {}};
        }
        if (palavra == u"TRUE" || palavra == u"FALSE") {
            ++i_;
            return {palavra, true, true, TTipo::Logico, {}};
        }
        // Oracle's SYSDATE has a time in whole seconds and no time zone, which is what
        // LOCALTIMESTAMP(0) gives.
        if (palavra == u"SYSDATE") {
            ++i_;
            return {"LOCALTIMESTAMP(0)", false, true, TTipo::Data, {}};
        }
        if (palavra == u"CURRENT_DATE") {
            ++i_;
            return {"CURRENT_DATE", false, true, TTipo::Data, {}};
        }
        if (palavra == u"CASE") {
            ++i_;
            return Caso();
        }
        if (Proximo().tipo == TTok::AbreP) {
            const auto& f = Funcoes();
            const auto it = f.find(palavra);
            if (it == f.end())
                Recusa(QStringLiteral("Função não permitida no critério: %1.").arg(t.texto));
            i_ += 2;
            RecusaSubconsulta();
            std::vector<Expr> args;
            if (Atual().tipo != TTok::FechaP) {
                for (;;) {
                    args.push_back(Soma());
                    if (Atual().tipo != TTok::Virgula) break;
                    ++i_;
                }
            }
            Espera(TTok::FechaP);
            const Funcao& fn = it->second;
            const int n = int(args.size());
            // Must precede the call to escreve, which indexes the arguments without testing them.
            // An empty list such as UPPER() is read without error above and refused here.
            if (n < fn.min || (fn.max >= 0 && n > fn.max))
                Recusa(
                    QStringLiteral("Número de argumentos inválido para a função %1.").arg(palavra));
            // Lets the writers paste a.sql next to their own operators and casts: A + B arrives as
            // ("A" + "B").
            for (Expr& a : args)
                if (!a.simples) a.sql = "(" + a.sql + ")", a.simples = true;
            return fn.escreve(args);
        }
        static const QStringList uniao = {"UNION", "INTERSECT", "EXCEPT", "MINUS"};
        if (uniao.contains(palavra)) Inesperado();
        static const QStringList reservadas = {"AND", "OR",     "NOT",  "LIKE", "BETWEEN", "IN",
                                               "IS",  "ESCAPE", "WHEN", "THEN", "ELSE",    "END"};
        // A keyword out of place is reported as a syntax error at its position; otherwise it would
        // be called an unknown field.
        if (reservadas.contains(palavra)) Inesperado();
        Recusa(QStringLiteral("Campo desconhecido no critério: %1.").arg(t.texto));
    }

    int IndiceCampo(const QString& nome) const {
        // An exact match is sought through the whole list first, so with both Nome and NOME
        // present each can be reached. Only then is case ignored, and the first match in the list
        // wins.
        for (size_t k = 0; k < campos_.size(); ++k)
            if (campos_[k].Nome == nome) return int(k);
        for (size_t k = 0; k < campos_.size(); ++k)
            if (campos_[k].Nome.compare(nome, Qt::CaseInsensitive) == 0) return int(k);
        return -1;
    }

    Expr Campo(const QString& nome, bool aspas, const Token& t) {
        const int k = IndiceCampo(nome);
        if (k < 0)
            Recusa(QStringLiteral("Campo desconhecido no critério: %1.")
                       .arg(aspas ? QuoteIdent(nome) : t.texto));
        const TCampoFiltro& c = campos_[size_t(k)];
        const TTipo tipo = TipoDoCampo(c.Tipo);
        // The SQL takes Origem, or Nome when that is empty, from the caller's list and not the
        // user's spelling: nome may come out as "NOME". A boolean field counts as a condition, so
        // ATIVO alone is accepted.
        return {QuoteIdent(c.Origem.isEmpty() ? c.Nome : c.Origem),
                tipo == TTipo::Logico,
                true,
                tipo,
                {}};
    }
};

// Without types the reader cannot add conversions that depend on the field: a text compared with
// such a field stays text, even if the column holds dates.
std::vector<TCampoFiltro> SoNomes(const QStringList& campos) {
    std::vector<TCampoFiltro> out;
    for (const QString& c : campos) out.push_back({c, {}, TFieldType::ftUnknown});
    return out;
}

}  // namespace

TCondicaoFiltro CompilaCondicao(const QString& condicao, const std::vector<TCampoFiltro>& campos,
                                const QString& prefixo) {
    return Leitor(condicao, campos, prefixo).Le();
}

TCondicaoFiltro CompilaCondicao(const QString& condicao, const QStringList& campos,
                                const QString& prefixo) {
    return CompilaCondicao(condicao, SoNomes(campos), prefixo);
}

// Writes the sort fields in the given order, separated by commas; "Nome DESC" becomes "Nome" desc.
// An empty list gives an empty string, and an unknown field throws ECriterioInvalido.
QString CompilaOrdem(const QStringList& itens, const std::vector<TCampoFiltro>& campos) {
    QStringList out;
    for (const QString& item : itens) {
        QString nome = item.trimmed();
        bool desc = false;
        // The space is part of the test, so a field whose name merely ends in "desc" is not cut.
        // No other suffix is recognised: "Nome asc" is looked up as a field name.
        if (nome.right(5).compare(QLatin1String(" desc"), Qt::CaseInsensitive) == 0) {
            desc = true;
            nome = nome.left(nome.size() - 5).trimmed();
        }
        int k = -1;
        // Same rule as in Leitor: an exact name first, then one that differs only in case. The
        // test of k in the loop condition stops at the first match and skips the second loop when
        // the first succeeded.
        for (size_t j = 0; k < 0 && j < campos.size(); ++j)
            if (campos[j].Nome == nome) k = int(j);
        for (size_t j = 0; k < 0 && j < campos.size(); ++j)
            if (campos[j].Nome.compare(nome, Qt::CaseInsensitive) == 0) k = int(j);
        if (k < 0)
            throw ECriterioInvalido(
                QStringLiteral("Campo de classificação desconhecido: %1.").arg(nome));
        const TCampoFiltro& c = campos[size_t(k)];
        out << QuoteIdent(c.Origem.isEmpty() ? c.Nome : c.Origem) +
                   (desc ? QStringLiteral(" desc") : QString());
    }
    return out.join(QStringLiteral(", "));
}

QString CompilaOrdem(const QStringList& itens, const QStringList& campos) {
    return CompilaOrdem(itens, SoNomes(campos));
}

}  // namespace orvex::framework
