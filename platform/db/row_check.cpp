// What an update object's statement writes, read from its text: the main statement's kind, its
// table and its condition, from which the layer builds the row check that runs before a modify
// and the RETURNING that brings back what the server stored.

#include <cmath>

#include "platform/db/db_internal.h"

namespace orvex::db::detail {

namespace {

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }

// A piece of SQL text: words, quoted names, literals, parameters and symbols, at their
// parenthesis depth (a parenthesis itself has the depth outside it). Comments are left out.
struct Token {
    enum class Kind { Word, Quoted, String, Param, Number, Symbol } kind;
    int start = 0, end = 0;
    int depth = 0;
    QString upper;  // a word in capitals, a symbol's characters
};

// Reads the text in one pass. Start and end are offsets into s, so callers can cut the original
// spelling out of it. In "f(a)" the tokens f, ( and ) have depth 0 and a has depth 1. A quoted
// name or dollar literal left open runs to the end of the text.
std::vector<Token> Tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = s.size();
    int depth = 0;
    int i = 0;
    auto add = [&](Token::Kind k, int start, int end) {
        Token t{k, start, end, depth, {}};
        // Quoted names and literals keep an empty upper, so a column named "set" is not taken for
        // the keyword SET.
        if (k == Token::Kind::Word || k == Token::Kind::Symbol)
            t.upper = s.mid(start, end - start).toUpper();
        out.push_back(std::move(t));
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
            const int j = s.indexOf(u'\n', i);
            i = j < 0 ? n : j;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            i = EndOfBlockComment(s, i);
        } else if (c == u'\'') {
            const int j = EndOfString(s, i, false);
            add(Token::Kind::String, i, j);
            i = j;
        } else if (c == u'"') {
            int j = i + 1;
            while (j < n) {
                // A doubled quote is part of the name: "a""b" is one token.
                if (s[j] == u'"' && j + 1 < n && s[j + 1] == u'"') {
                    j += 2;
                } else if (s[j] == u'"') {
                    ++j;
                    break;
                } else {
                    ++j;
                }
            }
            add(Token::Kind::Quoted, i, std::min(j, n));
            i = std::min(j, n);
        } else if (c == u'$' && DollarTagLength(s, i) > 0) {
            // A dollar literal ends at the next copy of its own opening tag, so quotes and
            // semicolons inside it produce no tokens.
            const int len = DollarTagLength(s, i);
            const int fim = s.indexOf(s.mid(i, len), i + len);
            const int j = fim < 0 ? n : fim + len;
            add(Token::Kind::String, i, j);
            i = j;
        } else if (c == u':' && i + 1 < n && s[i + 1] == u':') {
            // The cast must be tested before the parameter: otherwise the second colon of x::int
            // would start a parameter named int.
            add(Token::Kind::Symbol, i, i + 2);
            i += 2;
        } else if (c == u':' && i + 1 < n && (IsIdentChar(s[i + 1]) || s[i + 1] == u'"')) {
            int j = i + 1;
            if (s[j] == u'"') {
                const int k = s.indexOf(u'"', j + 1);
                j = k < 0 ? n : k + 1;
            } else {
                while (j < n && IsIdentChar(s[j])) ++j;
            }
            add(Token::Kind::Param, i, j);
            i = j;
        } else if (IsIdentStart(c)) {
            int j = i;
            while (j < n && IsIdentChar(s[j])) ++j;
            // E'...', B'...', X'...', N'...': a literal with a one-letter prefix.
            if (j - i == 1 && j < n && s[j] == u'\'') {
                // Only E literals take backslash escapes in PostgreSQL, so the flag is set for
                // that prefix alone.
                const int k = EndOfString(s, j, c == u'E' || c == u'e');
                add(Token::Kind::String, i, k);
                i = k;
                continue;
            }
            add(Token::Kind::Word, i, j);
            i = j;
        } else if (c.isDigit()) {
            int j = i;
            while (j < n && (IsIdentChar(s[j]) || s[j] == u'.')) ++j;
            add(Token::Kind::Number, i, j);
            i = j;
        } else {
            // The depth drops before a closing parenthesis is added and rises after an opening
            // one, which gives both the depth outside them.
            if (c == u')') --depth;
            add(Token::Kind::Symbol, i, i + 1);
            if (c == u'(') ++depth;
            ++i;
        }
    }
    return out;
}

bool IsWord(const std::vector<Token>& t, size_t i, const char* upper) {
    // An index past the end simply fails to match, so callers can look ahead without checking the
    // size.
    return i < t.size() && t[i].kind == Token::Kind::Word && t[i].upper == QLatin1String(upper);
}
bool IsSymbol(const std::vector<Token>& t, size_t i, const char* symbol) {
    return i < t.size() && t[i].kind == Token::Kind::Symbol && t[i].upper == QLatin1String(symbol);
}
bool IsName(const std::vector<Token>& t, size_t i) {
    return i < t.size() && (t[i].kind == Token::Kind::Word || t[i].kind == Token::Kind::Quoted);
}

}  // namespace

// Returns a default StatementTarget for whatever it cannot place: several statements, an
// unsupported kind, a missing table name. Names and clauses are cut from the text as written, with
// their case, quotes and parameters.
StatementTarget AnalyzeStatement(const QString& sql) {
    StatementTarget r;
    const std::vector<Token> t = Tokenize(sql);
    // One statement: a ';' ends it, and nothing may follow.
    size_t n = t.size();
    r.end = sql.size();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].depth == 0 && IsSymbol(t, i, ";")) {
            // Comments are not tokens, so one after the final semicolon is accepted, while a
            // second statement is refused.
            if (i + 1 < t.size()) return {};
            n = i;
            r.end = t[i].start;
        }
    if (n == 0) return {};

    // The main statement: the first word, or after WITH the word that follows a query of it.
    size_t i = 0;
    if (IsWord(t, 0, "WITH")) {
        // Here i = n means that no main statement was found.
        i = n;
        static const QStringList principais = {"INSERT", "UPDATE", "DELETE", "SELECT",
                                               "VALUES", "MERGE",  "TABLE"};
        // In "WITH a (x) AS (SELECT 1) UPDATE t ..." the inner SELECT is at depth 1, and AS
        // follows a parenthesis but is not in the list, so the search stops at UPDATE.
        for (size_t k = 1; k < n; ++k)
            if (t[k].depth == 0 && t[k].kind == Token::Kind::Word && IsSymbol(t, k - 1, ")") &&
                t[k - 1].depth == 0 && principais.contains(t[k].upper)) {
                i = k;
                break;
            }
        if (i >= n) return {};
    }
    StatementTarget::Kind kind;
    if (IsWord(t, i, "UPDATE")) {
        kind = StatementTarget::Kind::Update;
        ++i;
    } else if (IsWord(t, i, "DELETE") && IsWord(t, i + 1, "FROM")) {
        kind = StatementTarget::Kind::Delete;
        i += 2;
    } else if (IsWord(t, i, "INSERT") && IsWord(t, i + 1, "INTO")) {
        kind = StatementTarget::Kind::Insert;
        i += 2;
    } else {
        return {};
    }

    // The table: [ONLY] name[.name[.name]] [*] [[AS] alias].
    if (kind != StatementTarget::Kind::Insert && IsWord(t, i, "ONLY")) {
        r.only = true;
        ++i;
    }
    if (!IsName(t, i)) return {};
    const int inicio = t[i].start;
    int fim = t[i].end;
    ++i;
    // For a.b.c the loop ends with i just past c: the table is the whole a.b.c and lastName is c.
    while (i + 1 < n && IsSymbol(t, i, ".") && IsName(t, i + 1)) {
        fim = t[i + 1].end;
        i += 2;
    }
    r.table = sql.mid(inicio, fim - inicio);
    r.lastName = sql.mid(t[i - 1].start, t[i - 1].end - t[i - 1].start);
    if (kind != StatementTarget::Kind::Insert && IsSymbol(t, i, "*")) ++i;
    // These words can follow the table without being its alias: in "UPDATE t SET" there is none.
    // An INSERT takes an alias only after AS, since VALUES or SELECT may follow its table
    // directly.
    static const QStringList naoApelido = {"SET", "USING", "WHERE", "RETURNING", "AS"};
    if (IsWord(t, i, "AS") && IsName(t, i + 1)) {
        r.alias = sql.mid(t[i + 1].start, t[i + 1].end - t[i + 1].start);
        i += 2;
    } else if (kind != StatementTarget::Kind::Insert && i < n &&
               (t[i].kind == Token::Kind::Quoted ||
                (t[i].kind == Token::Kind::Word && !naoApelido.contains(t[i].upper)))) {
        r.alias = sql.mid(t[i].start, t[i].end - t[i].start);
        ++i;
    }
    if (kind == StatementTarget::Kind::Update && !IsWord(t, i, "SET")) return {};

    // The clauses at the top level: FROM or USING, WHERE, RETURNING.
    int from = -1, where = -1, returning = -1;
    // Words inside parentheses are skipped, so a subquery's WHERE is not mistaken for the
    // statement's own.
    for (size_t k = i; k < n; ++k) {
        if (t[k].depth != 0 || t[k].kind != Token::Kind::Word) continue;
        const QString& w = t[k].upper;
        // The FROM and WHERE of an INSERT ... SELECT belong to its source query, not to the target
        // table.
        if (kind == StatementTarget::Kind::Insert) {
            if (w == QLatin1String("RETURNING")) returning = int(k);
            continue;
        }
        // The FROM of "a IS DISTINCT FROM b" is part of an operator and starts no clause.
        if ((w == QLatin1String("FROM") && !IsWord(t, k - 1, "DISTINCT")) ||
            (w == QLatin1String("USING") && kind == StatementTarget::Kind::Delete)) {
            if (from < 0 && where < 0 && returning < 0) from = int(k);
        } else if (w == QLatin1String("WHERE") && where < 0 && returning < 0) {
            // A cursor's row is no row the layer can find again.
            if (IsWord(t, k + 1, "CURRENT") && IsWord(t, k + 2, "OF")) return {};
            where = int(k);
        } else if (w == QLatin1String("RETURNING") && returning < 0) {
            returning = int(k);
        }
    }
    // Cuts the text between the keyword at depois and the first clause present in seguintes, or
    // the statement's end. The list must follow the order of the text. For "UPDATE t SET a = 1
    // FROM u WHERE t.id = u.id", from becomes "u" and where "t.id = u.id".
    auto trecho = [&](int depois, std::initializer_list<int> seguintes) {
        int ate = r.end;
        for (int s : seguintes)
            if (s >= 0) {
                ate = t[size_t(s)].start;
                break;
            }
        const int de = t[size_t(depois)].end;
        return sql.mid(de, ate - de).trimmed();
    };
    if (from >= 0) r.from = trecho(from, {where, returning});
    if (where >= 0) r.where = trecho(where, {returning});
    r.returning = returning >= 0;
    r.kind = kind;
    return r;
}

// Once a table has an alias, PostgreSQL no longer accepts its own name as a qualifier in that
// statement.
QString StatementTarget::Reference() const { return alias.isEmpty() ? table : alias; }

// Meant for an update or delete: without a condition it selects and locks the whole table. "UPDATE
// t x SET a = 1 FROM u WHERE x.id = u.id" gives SELECT x.* from t x and u under the same
// condition, ending in FOR UPDATE OF x.
QString StatementTarget::LockSql() const {
    // Only the target's rows are locked; a FROM list of the statement joins them as it does.
    QString s = QStringLiteral("SELECT ") + Reference() + QStringLiteral(".*\n  FROM ") +
                (only ? QStringLiteral("ONLY ") : QString()) + table;
    if (!alias.isEmpty()) s += u' ' + alias;
    if (!from.isEmpty()) s += QStringLiteral(",\n") + from;
    // The closing parenthesis goes on its own line because the condition may end in a "--" comment
    // that would swallow it. The parentheses keep an OR in the condition together.
    if (!where.isEmpty()) s += QStringLiteral("\n WHERE (") + where + QStringLiteral("\n)");
    s += QStringLiteral("\n   FOR UPDATE");
    // FOR UPDATE OF takes an alias or an unqualified name, hence lastName: for a.b it writes OF b.
    if (!from.isEmpty()) s += QStringLiteral(" OF ") + (alias.isEmpty() ? lastName : alias);
    return s;
}

// The text must be the one given to AnalyzeStatement, because end is an offset into it. Cutting
// there drops a final semicolon, and a RETURNING already written is kept as it is.
QString StatementTarget::ReturningSql(const QString& sql) const {
    const QString corpo = sql.left(end);
    if (returning) return corpo;
    if (kind == Kind::Insert) return corpo + QStringLiteral("\nRETURNING *");
    // The target's name before the star keeps out columns of tables joined by FROM or USING. The
    // line break keeps RETURNING clear of a trailing "--" comment.
    return corpo + QStringLiteral("\nRETURNING ") + Reference() + QStringLiteral(".*");
}

// Compares two values as the field's type would hold them, so the text "10" equals the number 10
// in an integer field. Null equals only null.
bool SameStoredValue(TFieldType type, const QVariant& a, const QVariant& b) {
    const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
    if (na || nb) return na && nb;
    QVariant x, y;
    try {
        x = ConvertValue(type, a, {});
        y = ConvertValue(type, b, {});
    } catch (const EDatabaseError&) {
        // When either side cannot be converted, both are compared as text instead of failing the
        // check.
        return ValueToString(a) == ValueToString(b);
    }
    // Blank text converts to null for numbers, dates and booleans, so nulls are tested again: in
    // an integer field "" equals " " but not "0".
    if (x.isNull() || y.isNull()) return x.isNull() && y.isNull();
    switch (type) {
        case TFieldType::ftInteger:
            return x.toLongLong() == y.toLongLong();
        case TFieldType::ftFloat: {
            const double p = x.toDouble(), q = y.toDouble();
            // NaN differs from itself under ==, so two NaN values need their own test to count as
            // unchanged.
            return p == q || (std::isnan(p) && std::isnan(q));
        }
        case TFieldType::ftBoolean:
            return x.toBool() == y.toBool();
        case TFieldType::ftDate:
            return x.toDate() == y.toDate();
        case TFieldType::ftDateTime:
            return x.toDateTime() == y.toDateTime();
        case TFieldType::ftBlob:
            return x.toByteArray() == y.toByteArray();
        default:
            return ValueToString(x) == ValueToString(y);
    }
}

}  // namespace orvex::db::detail
