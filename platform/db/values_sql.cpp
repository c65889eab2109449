// SQL parameter parsing of the dataset layer: parameters, quotes and comments of the SQL text.

#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/db/db_internal.h"

namespace orvex::db::detail {

// ---------------------------------------------------------------------------------------------
// SQL text

bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#'; }

// Takes the index of the opening quote and returns the index just past the closing one, or the
// text's length when the literal is never closed. A doubled quote stays inside the literal: for
// 'it''s' starting at 0 the result is 7.
int EndOfString(const QString& s, int i, bool escapes) {
    const int n = s.size();
    int j = i + 1;
    while (j < n) {
        // With escapes on, a backslash takes the next character with it, so \' does not end the
        // literal.
        if (escapes && s[j] == u'\\' && j + 1 < n) {
            j += 2;
            continue;
        }
        if (s[j] == u'\'') {
            if (j + 1 < n && s[j + 1] == u'\'') {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return n;
}

int EndOfBlockComment(const QString& s, int i) {
    const int n = s.size();
    int depth = 0, j = i;
    while (j < n) {
        if (s[j] == u'/' && j + 1 < n && s[j + 1] == u'*') {
            ++depth;
            j += 2;
        } else if (s[j] == u'*' && j + 1 < n && s[j + 1] == u'/') {
            j += 2;
            if (--depth == 0) break;
        } else {
            ++j;
        }
    }
    return j;
}

// Length of a dollar-quote opener, both dollar signs included: 2 for $$, 6 for $body$. A tag
// cannot start with a digit, so $1 gives 0 and is copied as plain text. The index i must lie
// inside the text.
int DollarTagLength(const QString& s, int i) {
    if (s[i] != u'$') return 0;
    int j = i + 1;
    if (j < s.size() && (s[j].isLetter() || s[j] == u'_')) {
        while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_')) ++j;
    }
    if (j < s.size() && s[j] == u'$') return j - i + 1;
    return 0;
}

// Copies the SQL while replacing each :name with $n. Literals, quoted identifiers, comments and
// dollar-quoted bodies are copied whole, so a colon inside them is never read as a parameter.
// Names match without regard to case and keep their first spelling: "a = :x OR b = :X OR c = :y"
// becomes "a = $1 OR b = $1 OR c = $2", with names x and y.
ParsedSql ParseSql(const QString& sql) {
    ParsedSql out;
    out.text.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        // String literal, with E'' escapes.
        if (c == u'\'') {
            // The E counts as a prefix only when it stands alone; as the last letter of a longer
            // word it does not turn escapes on. It was already copied as an ordinary character.
            const bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 (i < 2 || !IsIdentChar(sql[i - 2]));
            const int j = EndOfString(sql, i, escapes);
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Quoted identifier.
        if (c == u'"') {
            // A doubled quote inside the identifier needs no special case: the second quote opens
            // another quoted run at once, and the copied text is the same.
            int j = sql.indexOf(u'"', i + 1);
            j = j < 0 ? n : j + 1;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Line comment.
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            j = j < 0 ? n : j;
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Block comment (nested, as PostgreSQL reads them).
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int j = EndOfBlockComment(sql, i);
            out.text += QStringView(sql).mid(i, j - i);
            i = j;
            continue;
        }
        // Dollar-quoted body.
        if (c == u'$' && (i == 0 || !IsIdentChar(sql[i - 1]))) {
            const int len = DollarTagLength(sql, i);
            if (len > 0) {
                const QString tag = sql.mid(i, len);
                int j = sql.indexOf(tag, i + len);
                j = j < 0 ? n : j + len;
                out.text += QStringView(sql).mid(i, j - i);
                i = j;
                continue;
            }
        }
        if (c == u':') {
            // Both colons are consumed together; otherwise the second would start a parameter, and
            // x::int would lose its type name.
            if (i + 1 < n && sql[i + 1] == u':') {  // a cast
                out.text += u"::";
                i += 2;
                continue;
            }
            QString name;
            int j = i + 1;
            if (j < n && sql[j] == u'"') {
                int k = sql.indexOf(u'"', j + 1);
                // Fails for a missing closing quote (k is -1) and for an empty pair, leaving name
                // empty so that the colon is copied as it stands.
                if (k > j + 1) {
                    name = sql.mid(j + 1, k - j - 1);
                    j = k + 1;
                }
            } else {
                while (j < n && IsIdentChar(sql[j])) ++j;
                name = sql.mid(i + 1, j - i - 1);
            }
            if (!name.isEmpty()) {
                int idx = -1;
                for (int k = 0; k < out.names.size(); ++k)
                    if (out.names[k].compare(name, Qt::CaseInsensitive) == 0) idx = k;
                if (idx < 0) {
                    out.names << name;
                    idx = out.names.size() - 1;
                }
                // Names are indexed from 0 but placeholders count from 1, so a caller must bind
                // values in the order of names.
                out.text += u'$' + QString::number(idx + 1);
                i = j;
                continue;
            }
        }
        out.text += c;
        ++i;
    }
    return out;
}

// Looks only at the first word of the text, in any case; an empty or comment-only text gives
// false.
bool IsTransactionControl(const QString& sql) {
    int i = 0;
    const int n = sql.size();
    // Skip blanks and comments to the first word.
    for (;;) {
        while (i < n && sql[i].isSpace()) ++i;
        if (i + 1 < n && sql[i] == u'-' && sql[i + 1] == u'-') {
            int j = sql.indexOf(u'\n', i);
            i = j < 0 ? n : j;
        } else if (i + 1 < n && sql[i] == u'/' && sql[i + 1] == u'*') {
            int j = sql.indexOf(u"*/", i + 2);
            i = j < 0 ? n : j + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && sql[j].isLetter()) ++j;
    const QString word = sql.mid(i, j - i).toUpper();
    static const QStringList words = {"BEGIN", "START",     "COMMIT",  "END",     "ROLLBACK",
                                      "ABORT", "SAVEPOINT", "RELEASE", "PREPARE", "VACUUM"};
    if (words.contains(word)) return true;
    // SET alone is not enough: "SET TRANSACTION ..." is matched, while "SET search_path ..." is
    // not.
    if (word == u"SET") {
        const QString rest = sql.mid(j).trimmed().toUpper();
        return rest.startsWith(u"TRANSACTION") || rest.startsWith(u"SESSION CHARACTERISTICS");
    }
    return false;
}

// PostgreSQL folds unquoted names to lower case, so an all-lowercase name is shown in capitals
// (cod_item as COD_ITEM), while one with any capital, such as CodItem, is returned unchanged.
QString PresentName(const QString& serverName) {
    return serverName == serverName.toLower() ? serverName.toUpper() : serverName;
}

}  // namespace orvex::db::detail
