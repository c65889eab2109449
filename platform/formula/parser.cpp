// Reading formulas into trees, and writing trees back as formula text.

#include <charconv>
#include <string>

#include "platform/formula/formula_internal.h"

namespace orvex::formula {

namespace {

// Turns formula text into a TNode tree and back into text. ParseFormula checks the length, has
// TLexer cut the whole text into tokens ending in End, and hands them to TParser, whose methods
// each read one level of precedence and call the next tighter one for their operands. Parentheses
// and signs stay in the tree as nodes, so FormulaText can print it without working out where
// brackets belong. Errors leave as EFormulaError; ParseCellReference catches it and answers
// nullopt. QuoteSheetName uses the parser itself to find names that would read as cells.
constexpr int kMaxLength = 8192;  // the spreadsheet's own limit for a formula
// Each level costs several nested calls in the parser, so this bounds its use of the stack.
// Operator chains such as 1+1+1 are read by loops and don't count.
constexpr int kMaxDepth = 100;    // nesting of parentheses, calls and signs

// One row of the function table. The limits are inclusive, and an argument left empty counts as
// one, so ROUND(2.5,) has two.
struct TFunctionInfo {
    // Must be in capitals: the lookup compares it with an upper-cased name, and FormulaText prints
    // it.
    const char* name;
    TFunction fn;
    int minArgs;
    // Call treats 255 as open-ended when it words the message for a wrong count ("pelo menos"),
    // though the limit itself still holds.
    int maxArgs;
};

constexpr TFunctionInfo kFunctions[] = {
    {"ROUND", TFunction::Round, 2, 2},
    {"ROUNDUP", TFunction::RoundUp, 2, 2},
    {"ROUNDDOWN", TFunction::RoundDown, 2, 2},
    {"TRUNC", TFunction::Trunc, 1, 2},
    {"INT", TFunction::Int, 1, 1},
    {"ABS", TFunction::Abs, 1, 1},
    {"MIN", TFunction::Min, 1, 255},
    {"MAX", TFunction::Max, 1, 255},
    {"SUM", TFunction::Sum, 1, 255},
    {"IF", TFunction::If, 2, 3},
    {"AND", TFunction::And, 1, 255},
    {"OR", TFunction::Or, 1, 255},
    {"NOT", TFunction::Not, 1, 1},
    {"POWER", TFunction::Power, 2, 2},
};

// Compares exactly, so the caller upper-cases first. The pointer leads into the static table and
// stays valid; null means the name is not a known function.
const TFunctionInfo* FindFunction(const QString& upperName) {
    for (const auto& f : kFunctions)
        if (upperName == QLatin1String(f.name)) return &f;
    return nullptr;
}

struct TErrorLiteral {
    const char* text;
    TErrorCode code;
};

// The first literal that matches wins. None of them is the beginning of another, so their order
// doesn't matter.
constexpr TErrorLiteral kErrorLiterals[] = {
    {"#DIV/0!", TErrorCode::Div0}, {"#NAME?", TErrorCode::Name}, {"#VALUE!", TErrorCode::Value},
    {"#REF!", TErrorCode::Ref},    {"#NUM!", TErrorCode::Num},   {"#N/A", TErrorCode::NA},
    {"#NULL!", TErrorCode::Null},
};

// TRUE and FALSE have no kind of their own: they arrive as Ident and the parser tells them apart.
// A Ref token already includes its sheet and its '$' marks.
enum class TTok { Number, Text, ErrorLiteral, Ident, Ref, Op, LParen, RParen, Comma, Colon, End };

struct TToken {
    TTok kind = TTok::End;
    int pos = 0;    // from 0
    // The parser tells operators apart by this text, so for an Op token it must be exactly the
    // operator, without spaces.
    QString text;   // as written
    QString value;  // a text literal's value
    double number = 0;
    TErrorCode error = TErrorCode::Value;
    TCellRef ref;
};

// Column letters are limited to A-Z in either case; names use QChar::isLetter and so may hold
// accented letters too.
bool IsAsciiLetter(QChar c) {
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
bool IsNameStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('\\');
}
// Wider than IsNameStart: digits, '.' and '?' may follow but not begin a name. ReadCell also uses
// it to see that an address isn't just the start of a longer name.
bool IsNameChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') ||
           c == QLatin1Char('\\') || c == QLatin1Char('?');
}

// Column letters ("A".."XFD") to an index from 0, -1 when out of range.
int ColumnIndex(const QString& letters) {
    // Three letters are enough for XFD, and stopping there keeps the sum below from overflowing on
    // a long word.
    if (letters.isEmpty() || letters.size() > 3) return -1;
    int col = 0;
    // Base 26 with digits from 1 to 26, as there is no zero letter: "AB" gives 1*26+2 = 28, so
    // index 27. "XFD" gives 24*676+6*26+4 = 16384, the last column.
    for (QChar c : letters) col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
    return col <= kMaxCols ? col - 1 : -1;
}

QString ColumnLetters(int col) {
    QString s;
    // The reverse of ColumnIndex, last letter first. For 27, n is 28: 27 % 26 gives 'B', then n
    // becomes 27 / 26 = 1 and gives 'A', so "AB". The n - 1 is there because the letters count
    // from 1.
    for (int n = col + 1; n > 0; n = (n - 1) / 26) s.prepend(QChar(u'A' + (n - 1) % 26));
    return s;
}

// Cuts the formula into tokens. i_ is the next character to read; each Read method starts at the
// token's first character and leaves i_ just past its last.
class TLexer {
public:
    explicit TLexer(const QString& text) : s_(text) {}

    std::vector<TToken> Run() {
        std::vector<TToken> out;
        for (;;) {
            while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
            TToken t;
            t.pos = int(i_);
            if (i_ >= s_.size()) {
                // The default kind is End, so the list is never empty and the parser can look at
                // the current token without a bounds check.
                out.push_back(t);
                return out;
            }
            const QChar c = s_[i_];
            // A '.' begins a number only when a digit follows, so ".5" is a number and a lone "."
            // fails in ReadPunctuation.
            if (IsDigit(c) ||
                (c == QLatin1Char('.') && i_ + 1 < s_.size() && IsDigit(s_[i_ + 1]))) {
                ReadNumber(t);
            } else if (c == QLatin1Char('"')) {
                ReadString(t);
            } else if (c == QLatin1Char('#')) {
                ReadErrorLiteral(t);
            } else if (c == QLatin1Char('\'')) {
                const QString sheet = ReadQuotedSheet();
                ReadSheetReference(t, sheet);
            } else if (c == QLatin1Char('$')) {
                // Only a cell can begin with '$'. ReadCell leaves i_ where it was when it fails,
                // so the error points at the '$' itself.
                if (!ReadCell(t.ref)) Fail(t.pos, QStringLiteral("$"));
                t.kind = TTok::Ref;
            } else if (IsNameStart(c)) {
                ReadIdentifier(t);
            } else {
                ReadPunctuation(t);
            }
            // Taken from the span that was read, so it depends on the reader having moved i_ past
            // the token.
            t.text = s_.mid(t.pos, i_ - t.pos);
            out.push_back(t);
        }
    }

    // Positions are kept from 0 and shown from 1. The parser calls this too, so that both stages
    // word the error alike.
    [[noreturn]] void Fail(int pos, const QString& what) const {
        // One pass: a '%2' inside the formula's text must stay as it is.
        throw EFormulaError(QStringLiteral("'%1' inesperado na posição %2 da fórmula: %3")
                                .arg(what, QString::number(pos + 1), s_));
    }

private:
    void ReadNumber(TToken& t) {
        while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
        if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {
            ++i_;
            while (i_ < s_.size() && IsDigit(s_[i_])) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == QLatin1Char('e') || s_[i_] == QLatin1Char('E'))) {
            // The exponent is looked at through j, and i_ moves only once a digit is found. In
            // "2E" the number is 2 and the E becomes a name, which the parser then rejects.
            qsizetype j = i_ + 1;
            if (j < s_.size() && (s_[j] == QLatin1Char('+') || s_[j] == QLatin1Char('-'))) ++j;
            if (j < s_.size() && IsDigit(s_[j])) {
                while (j < s_.size() && IsDigit(s_[j])) ++j;
                i_ = j;
            }
        }
        const std::string text = s_.mid(t.pos, i_ - t.pos).toStdString();
        double v = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // from_chars reports a value outside a double's range, such as 1E999, and the formula is
        // refused rather than given an infinity.
        if (r.ec != std::errc()) Fail(t.pos, QString::fromStdString(text));
        t.kind = TTok::Number;
        t.number = v;
    }

    void ReadString(TToken& t) {
        QString v;
        ++i_;
        for (;;) {
            if (i_ >= s_.size())
                throw EFormulaError(
                    QStringLiteral(
                        "Faltam as aspas que fecham o texto aberto na posição %1 da fórmula: %2")
                        .arg(t.pos + 1)
                        .arg(s_));
            if (s_[i_] == QLatin1Char('"')) {
                // A doubled quote stands for one quote inside the text: "a""b" has the value a"b.
                // This must be tested before the closing quote, or the text would end at the first
                // of the pair.
                if (i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('"')) {
                    v += QLatin1Char('"');
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            v += s_[i_++];
        }
        t.kind = TTok::Text;
        t.value = v;
    }

    void ReadErrorLiteral(TToken& t) {
        for (const auto& e : kErrorLiterals) {
            const QLatin1String lit(e.text);
            // Compares without regard to case, so #n/a is accepted. Near the end mid() returns a
            // shorter piece, which simply doesn't match.
            if (s_.mid(i_, lit.size()).compare(lit, Qt::CaseInsensitive) == 0) {
                i_ += lit.size();
                t.kind = TTok::ErrorLiteral;
                t.error = e.code;
                return;
            }
        }
        // No literal matched; the rest only gathers the unknown word, with its closing '!' or '?',
        // for the message.
        qsizetype j = i_ + 1;
        while (j < s_.size() && (IsNameChar(s_[j]) || s_[j] == QLatin1Char('/'))) ++j;
        if (j < s_.size() && (s_[j] == QLatin1Char('!') || s_[j] == QLatin1Char('?'))) ++j;
        Fail(t.pos, s_.mid(i_, j - i_));
    }

    QString ReadQuotedSheet() {
        const qsizetype start = i_;
        QString name;
        ++i_;
        for (;;) {
            if (i_ >= s_.size()) Fail(int(start), s_.mid(start));
            if (s_[i_] == QLatin1Char('\'')) {
                // As in texts, a doubled apostrophe is one apostrophe of the name: 'Jan''s'!A1
                // refers to the sheet Jan's.
                if (i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('\'')) {
                    name += QLatin1Char('\'');
                    i_ += 2;
                    continue;
                }
                ++i_;
                break;
            }
            name += s_[i_++];
        }
        // A quoted name is valid only in front of a cell, so '!' must follow at once, with no
        // space. i_ stays on the '!', where ReadSheetReference expects it.
        if (i_ >= s_.size() || s_[i_] != QLatin1Char('!'))
            Fail(int(start), s_.mid(start, i_ - start));
        return name;
    }

    // After a sheet's name, at its '!': the cell that follows.
    void ReadSheetReference(TToken& t, const QString& sheet) {
        ++i_;  // '!'
        const qsizetype cellStart = i_;
        if (!ReadCell(t.ref)) {
            // ReadCell left i_ after the '!'; the name characters that follow are collected so
            // that the message shows the whole reference, as in Sheet1!foo.
            qsizetype j = cellStart;
            while (j < s_.size() && IsNameChar(s_[j])) ++j;
            throw EFormulaError(QStringLiteral("Referência inválida '%1' na fórmula: %2")
                                    .arg(s_.mid(t.pos, j - t.pos), s_));
        }
        // Set after ReadCell, which fills in the address and leaves the sheet alone.
        t.ref.sheet = sheet;
        t.kind = TTok::Ref;
    }

    // [$]letters[$]digits, not followed by a name character.
    bool ReadCell(TCellRef& ref) {
        // Works on a copy of the position: i_ moves only on success, so a caller can try another
        // reading from the same place. On failure the '$' flags in ref may already have changed.
        qsizetype j = i_;
        ref.absCol = j < s_.size() && s_[j] == QLatin1Char('$');
        if (ref.absCol) ++j;
        const qsizetype lettersStart = j;
        while (j < s_.size() && IsAsciiLetter(s_[j])) ++j;
        const QString letters = s_.mid(lettersStart, j - lettersStart);
        ref.absRow = j < s_.size() && s_[j] == QLatin1Char('$');
        if (ref.absRow) ++j;
        const qsizetype digitsStart = j;
        while (j < s_.size() && IsDigit(s_[j])) ++j;
        const QString digits = s_.mid(digitsStart, j - digitsStart);
        // Keeps names that merely begin like an address whole: "A1_total" and "B2B" are not cells.
        if (j < s_.size() && IsNameChar(s_[j])) return false;
        const int col = ColumnIndex(letters);
        bool ok = false;
        // The last row, 1048576, has seven digits, so longer runs are refused before conversion.
        // With no digits toInt leaves ok false, which turns plain words away.
        const int row = digits.size() <= 7 ? digits.toInt(&ok) : 0;
        if (col < 0 || !ok || row < 1 || row > kMaxRows) return false;
        ref.col = col;
        // Rows are written from 1 and stored from 0, so "B2" becomes row 1, column 1.
        ref.row = row - 1;
        i_ = j;
        return true;
    }

    void ReadIdentifier(TToken& t) {
        const qsizetype start = i_;
        // A cell address ("B2", "B$2"; "$B2" begins with '$' and is read elsewhere), unless a
        // '(' makes it a function's name (LOG10).
        {
            // A local ref, so that a failed or undone attempt leaves the token's own one
            // untouched.
            TCellRef ref;
            if (ReadCell(ref)) {
                // Spaces may stand between a function's name and its '(', so they are skipped
                // before deciding. i_ itself isn't moved over them.
                qsizetype j = i_;
                while (j < s_.size() && s_[j].isSpace()) ++j;
                if (j >= s_.size() || s_[j] != QLatin1Char('(')) {
                    t.kind = TTok::Ref;
                    t.ref = ref;
                    return;
                }
                // LOG10 is also a valid address, column LOG and row 10, so ReadCell accepted it.
                // Going back lets the loop below read it as a name.
                i_ = start;
            }
        }
        while (i_ < s_.size() && IsNameChar(s_[i_])) ++i_;
        // A name right before '!' is an unquoted sheet name, and the token becomes a Ref to a cell
        // on that sheet.
        if (i_ < s_.size() && s_[i_] == QLatin1Char('!')) {
            ReadSheetReference(t, s_.mid(start, i_ - start));
            return;
        }
        t.kind = TTok::Ident;
    }

    void ReadPunctuation(TToken& t) {
        const QChar c = s_[i_];
        // A null character at the end of the text, which matches none of the second characters
        // tested below.
        const QChar next = i_ + 1 < s_.size() ? s_[i_ + 1] : QChar();
        t.kind = TTok::Op;
        switch (c.unicode()) {
            case '(':
                t.kind = TTok::LParen;
                break;
            case ')':
                t.kind = TTok::RParen;
                break;
            case ',':
                t.kind = TTok::Comma;
                break;
            case ':':
                t.kind = TTok::Colon;
                break;
            case '<':
                // Takes the second character of "<>" or "<="; the increment after the switch takes
                // the first. Reading them together keeps "<=" from becoming two operators.
                if (next == QLatin1Char('>') || next == QLatin1Char('=')) ++i_;
                break;
            case '>':
                if (next == QLatin1Char('=')) ++i_;
                break;
            case '=':
            case '+':
            case '-':
            case '*':
            case '/':
            case '^':
            case '&':
            case '%':
                break;
            default:
                // Any other character ends the parse, including ';', which is not accepted between
                // arguments.
                Fail(t.pos, QString(c));
        }
        ++i_;
    }

    // A reference, not a copy: the formula's text must outlive the lexer, and also the parser that
    // holds one.
    const QString& s_;
    qsizetype i_ = 0;
};

std::unique_ptr<TNode> MakeNode(TNodeKind kind) {
    auto n = std::make_unique<TNode>();
    n->kind = kind;
    return n;
}

// A recursive descent parser over the finished token list. p_ is the current token and never
// passes End, since it advances only after another kind has been seen there. From loosest to
// tightest: comparisons, '&', '+' and '-', '*' and '/', '^', '%', signs, then references and
// primaries.
class TParser {
public:
    TParser(const QString& text, std::vector<TToken> tokens)
        : text_(text), lexer_(text), tokens_(std::move(tokens)) {}

    std::unique_ptr<TNode> Run() {
        // Only one leading '=' is skipped. A second one is an operator with no left operand and is
        // reported as unexpected.
        if (Peek().kind == TTok::Op && Peek().text == QLatin1String("=")) ++p_;
        if (Peek().kind == TTok::End) throw EFormulaError(QStringLiteral("A fórmula está vazia"));
        auto n = Comparison();
        // Comparison stops at the first token it can't use. Without this test "1 2" would be read
        // as 1 and the rest dropped.
        if (Peek().kind != TTok::End) Unexpected();
        return n;
    }

private:
    const TToken& Peek() const { return tokens_[p_]; }
    bool PeekOp(const char* op) const {
        return Peek().kind == TTok::Op && Peek().text == QLatin1String(op);
    }

    [[noreturn]] void Unexpected() const {
        const TToken& t = Peek();
        if (t.kind == TTok::End)
            throw EFormulaError(
                QStringLiteral("A fórmula termina antes do esperado: %1").arg(text_));
        lexer_.Fail(t.pos, t.text);
    }

    // Called before going one level deeper, and matched by --depth_ on the way out. Level 100 is
    // accepted and 101 throws; the count isn't restored then, as the whole parse is abandoned.
    void Enter() {
        if (++depth_ > kMaxDepth)
            throw EFormulaError(
                QStringLiteral("A fórmula tem níveis demais de parênteses ou funções: %1")
                    .arg(text_));
    }

    std::unique_ptr<TNode> Binary(TOperator op, std::unique_ptr<TNode> l,
                                  std::unique_ptr<TNode> r) {
        auto n = MakeNode(TNodeKind::Binary);
        n->op = op;
        n->children.push_back(std::move(l));
        n->children.push_back(std::move(r));
        return n;
    }

    // Comparisons share one level and group from the left: 1<2=TRUE is read as (1<2)=TRUE. Each
    // pass makes the tree so far the left child of a new node.
    std::unique_ptr<TNode> Comparison() {
        auto l = Concat();
        for (;;) {
            TOperator op;
            if (PeekOp("="))
                op = TOperator::Eq;
            else if (PeekOp("<>"))
                op = TOperator::Ne;
            else if (PeekOp("<"))
                op = TOperator::Lt;
            else if (PeekOp("<="))
                op = TOperator::Le;
            else if (PeekOp(">"))
                op = TOperator::Gt;
            else if (PeekOp(">="))
                op = TOperator::Ge;
            else
                return l;
            ++p_;
            l = Binary(op, std::move(l), Concat());
        }
    }

    std::unique_ptr<TNode> Concat() {
        auto l = Additive();
        while (PeekOp("&")) {
            ++p_;
            l = Binary(TOperator::Concat, std::move(l), Additive());
        }
        return l;
    }

    // Grouping from the left matters for '-': 10-4-3 becomes (10-4)-3 = 3, not 10-(4-3) = 9.
    std::unique_ptr<TNode> Additive() {
        auto l = Multiplicative();
        for (;;) {
            TOperator op;
            if (PeekOp("+"))
                op = TOperator::Add;
            else if (PeekOp("-"))
                op = TOperator::Sub;
            else
                return l;
            ++p_;
            l = Binary(op, std::move(l), Multiplicative());
        }
    }

    std::unique_ptr<TNode> Multiplicative() {
        auto l = Power();
        for (;;) {
            TOperator op;
            if (PeekOp("*"))
                op = TOperator::Mul;
            else if (PeekOp("/"))
                op = TOperator::Div;
            else
                return l;
            ++p_;
            l = Binary(op, std::move(l), Power());
        }
    }

    // '^' groups from the left, as in the spreadsheet: 2^3^2 = (2^3)^2.
    std::unique_ptr<TNode> Power() {
        auto l = Percent();
        while (PeekOp("^")) {
            ++p_;
            l = Binary(TOperator::Pow, std::move(l), Percent());
        }
        return l;
    }

    // The sign is read first and '%' wraps the result, so -5% is Percent over Negate over 5.
    // Repeated signs nest: 5%% gives two Percent nodes.
    std::unique_ptr<TNode> Percent() {
        auto n = Unary();
        while (PeekOp("%")) {
            ++p_;
            auto p = MakeNode(TNodeKind::Percent);
            p->children.push_back(std::move(n));
            n = std::move(p);
        }
        return n;
    }

    // Negation binds tighter than '^': -2^2 = (-2)^2.
    std::unique_ptr<TNode> Unary() {
        if (PeekOp("-") || PeekOp("+")) {
            const bool minus = PeekOp("-");
            ++p_;
            // Signs recurse, unlike binary operators, so a long run such as ----1 must count
            // towards the depth limit.
            Enter();
            auto n = MakeNode(minus ? TNodeKind::Negate : TNodeKind::UnaryPlus);
            n->children.push_back(Unary());
            --depth_;
            return n;
        }
        return RangeOrPrimary();
    }

    std::unique_ptr<TNode> RangeOrPrimary() {
        if (Peek().kind == TTok::Ref) {
            const TCellRef a = Peek().ref;
            ++p_;
            if (Peek().kind != TTok::Colon) {
                auto n = MakeNode(TNodeKind::Cell);
                n->a = a;
                return n;
            }
            ++p_;
            // After ':' only another cell will do; names, numbers and calls can't end a range.
            if (Peek().kind != TTok::Ref) Unexpected();
            TCellRef b = Peek().ref;
            // The second corner may repeat the first one's sheet in any case, so S!A1:s!B2 passes.
            // A1:S!B2 doesn't: a sheet given only on the second corner differs from the empty one
            // on the first.
            if (!b.sheet.isEmpty() && b.sheet.compare(a.sheet, Qt::CaseInsensitive) != 0)
                throw EFormulaError(
                    QStringLiteral("Um intervalo que passa por várias planilhas não é aceito: %1")
                        .arg(text_));
            ++p_;
            // Both corners carry the same sheet in the tree, so b can be used without looking at
            // a.
            b.sheet = a.sheet;
            // The corners stay in the order written: B2:A1 has a below and to the right of b, and
            // code that walks the range must allow for that.
            auto n = MakeNode(TNodeKind::Range);
            n->a = a;
            n->b = b;
            return n;
        }
        return Primary();
    }

    // Ref tokens don't get here, as RangeOrPrimary takes them. An operator, a comma, ')', ':' or
    // End means an operand is missing, and Unexpected throws.
    std::unique_ptr<TNode> Primary() {
        const TToken& t = Peek();
        switch (t.kind) {
            case TTok::Number: {
                auto n = MakeNode(TNodeKind::Constant);
                n->constant = TValue::Number(t.number);
                ++p_;
                return n;
            }
            case TTok::Text: {
                auto n = MakeNode(TNodeKind::Constant);
                n->constant = TValue::Text(t.value);
                ++p_;
                return n;
            }
            case TTok::ErrorLiteral: {
                auto n = MakeNode(TNodeKind::Constant);
                n->constant = TValue::Error(t.error, QStringLiteral("escrito na fórmula"));
                ++p_;
                return n;
            }
            case TTok::LParen: {
                ++p_;
                Enter();
                // The parentheses get a node of their own even where they change nothing, so
                // (1+2)*3 and ((A1)) print back as they were written.
                auto n = MakeNode(TNodeKind::Paren);
                n->children.push_back(Comparison());
                --depth_;
                if (Peek().kind != TTok::RParen) Unexpected();
                ++p_;
                return n;
            }
            case TTok::Ident:
                return Identifier();
            default:
                Unexpected();
        }
    }

    std::unique_ptr<TNode> Identifier() {
        const TToken& t = Peek();
        const QString upper = t.text.toUpper();
        ++p_;
        // The '(' decides first, so a name before it is always looked up as a function, never as a
        // defined name.
        if (Peek().kind == TTok::LParen) return Call(t, upper);
        if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
            auto n = MakeNode(TNodeKind::Constant);
            n->constant = TValue::Boolean(upper == QLatin1String("TRUE"));
            return n;
        }
        // Whether the name is defined isn't checked here. The spelling is kept for printing, and
        // the upper-case key makes the lookup ignore case.
        auto n = MakeNode(TNodeKind::Name);
        n->name = t.text;
        n->nameKey = upper;
        return n;
    }

    std::unique_ptr<TNode> Call(const TToken& nameToken, const QString& upper) {
        const TFunctionInfo* info = FindFunction(upper);
        if (!info)
            throw EFormulaError(QStringLiteral("Função desconhecida '%1' na fórmula: %2")
                                    .arg(nameToken.text, text_));
        ++p_;  // '('
        Enter();
        auto n = MakeNode(TNodeKind::Call);
        n->fn = info->fn;
        // The table's spelling replaces the user's, so round(1,0) prints as ROUND(1,0).
        n->name = QLatin1String(info->name);
        // "()" means no arguments at all. Without this case the loop would add one Missing and the
        // count would be 1.
        if (Peek().kind == TTok::RParen) {
            ++p_;
        } else {
            for (;;) {
                // A comma or ')' where an argument should start marks an empty one: IF(A1,,2) gets
                // three children, the second Missing. The token isn't consumed here, as the tests
                // below still need it.
                if (Peek().kind == TTok::Comma || Peek().kind == TTok::RParen)
                    n->children.push_back(MakeNode(TNodeKind::Missing));
                else
                    n->children.push_back(Comparison());
                if (Peek().kind == TTok::Comma) {
                    ++p_;
                    continue;
                }
                if (Peek().kind != TTok::RParen) Unexpected();
                ++p_;
                break;
            }
        }
        --depth_;
        // Checked only after the ')' so that the message can give the full count.
        const int count = int(n->children.size());
        if (count < info->minArgs || count > info->maxArgs) {
            const QString wanted =
                info->minArgs == info->maxArgs ? QString::number(info->minArgs)
                : info->maxArgs == 255
                    ? QStringLiteral("pelo menos %1").arg(info->minArgs)
                    : QStringLiteral("de %1 a %2").arg(info->minArgs).arg(info->maxArgs);
            throw EFormulaError(
                QStringLiteral("A função %1 recebe %2 argumento(s), não %3, na fórmula: %4")
                    .arg(n->name, wanted)
                    .arg(count)
                    .arg(text_));
        }
        return n;
    }

    const QString& text_;
    TLexer lexer_;
    std::vector<TToken> tokens_;
    std::size_t p_ = 0;
    int depth_ = 0;
};

// Uses the shortest digits rather than the 15 of NumberToText, so a literal keeps its exact value
// through printing and reading. toUpper turns "1e+20" into "1E+20".
QString NumberLiteral(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);  // shortest text that reads back
    return QString::fromLatin1(buf, int(r.ptr - buf)).toUpper();
}

const char* OperatorText(TOperator op) {
    switch (op) {
        case TOperator::Add:
            return "+";
        case TOperator::Sub:
            return "-";
        case TOperator::Mul:
            return "*";
        case TOperator::Div:
            return "/";
        case TOperator::Pow:
            return "^";
        case TOperator::Concat:
            return "&";
        case TOperator::Eq:
            return "=";
        case TOperator::Ne:
            return "<>";
        case TOperator::Lt:
            return "<";
        case TOperator::Le:
            return "<=";
        case TOperator::Gt:
            return ">";
        case TOperator::Ge:
            return ">=";
    }
    return "?";
}

QString RefText(const TCellRef& r) {
    QString s;
    // An empty sheet stays unwritten, so a reference to the formula's own sheet prints as plain
    // B2.
    if (!r.sheet.isEmpty()) s = QuoteSheetName(r.sheet) + QLatin1Char('!');
    if (r.absCol) s += QLatin1Char('$');
    s += ColumnLetters(r.col);
    if (r.absRow) s += QLatin1Char('$');
    return s + QString::number(r.row + 1);
}

}  // namespace

TNode::~TNode() {
    // A chain of 4,000 operators is a tree 4,000 deep: its nodes are freed from a list.
    std::vector<std::unique_ptr<TNode>> resto = std::move(children);
    while (!resto.empty()) {
        std::unique_ptr<TNode> n = std::move(resto.back());
        resto.pop_back();
        // The children move to the list before n is destroyed at the end of this pass, so its own
        // destructor finds nothing to free and the nesting never goes deeper than one.
        for (auto& c : n->children) resto.push_back(std::move(c));
        n->children.clear();
    }
}

std::unique_ptr<TNode> ParseFormula(const QString& text) {
    // Counts the characters as given, including a leading '='.
    if (text.size() > kMaxLength)
        throw EFormulaError(QStringLiteral("A fórmula tem mais de %1 caracteres").arg(kMaxLength));
    TLexer lexer(text);
    // All tokens are read before parsing starts, so a bad character anywhere is reported ahead of
    // a grammar error that comes earlier in the text.
    return TParser(text, lexer.Run()).Run();
}

// Brackets are never added, as the parser's Paren nodes supply them. A tree built by hand must
// include those nodes too: a product over a bare sum would print as A1*B1+1.
QString FormulaText(const TNode& n) {
    switch (n.kind) {
        case TNodeKind::Constant:
            switch (n.constant.Kind()) {
                case TValue::TKind::Number:
                    return NumberLiteral(n.constant.AsNumber());
                case TValue::TKind::Text: {
                    QString t = n.constant.AsText();
                    // Doubles the quotes that ReadString made single, so the printed text reads
                    // back to the same value.
                    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
                    return QLatin1Char('"') + t + QLatin1Char('"');
                }
                default:
                    return n.constant.ToString();
            }
        case TNodeKind::Missing:
            // An empty argument prints as nothing, and the commas from join keep its place:
            // ROUND(2.5,).
            return {};
        case TNodeKind::Name:
            return n.name;
        case TNodeKind::Cell:
            return RefText(n.a);
        case TNodeKind::Range: {
            TCellRef b = n.b;
            // The sheet is written once, on the first corner: Sheet1!A1:B2. The copy leaves the
            // tree unchanged.
            b.sheet.clear();
            return RefText(n.a) + QLatin1Char(':') + RefText(b);
        }
        case TNodeKind::Negate:
            return QLatin1Char('-') + FormulaText(*n.children[0]);
        case TNodeKind::UnaryPlus:
            return QLatin1Char('+') + FormulaText(*n.children[0]);
        case TNodeKind::Percent: {
            // Chains of '%' and of operators are walked, not recursed (see the evaluator).
            const TNode* p = &n;
            int vezes = 0;
            for (; p->kind == TNodeKind::Percent; p = p->children[0].get()) ++vezes;
            return FormulaText(*p) + QString(vezes, QLatin1Char('%'));
        }
        case TNodeKind::Paren:
            return QLatin1Char('(') + FormulaText(*n.children[0]) + QLatin1Char(')');
        case TNodeKind::Binary: {
            std::vector<const TNode*> cadeia;
            const TNode* p = &n;
            // Goes down the left operands to the first one, then prints back up. For 1+2-3 the
            // list holds '-' then '+'; s starts as "1" and the reversed walk adds "+2" and "-3".
            for (; p->kind == TNodeKind::Binary; p = p->children[0].get()) cadeia.push_back(p);
            QString s = FormulaText(*p);
            for (auto it = cadeia.rbegin(); it != cadeia.rend(); ++it)
                s += QLatin1String(OperatorText((*it)->op)) + FormulaText(*(*it)->children[1]);
            return s;
        }
        case TNodeKind::Call: {
            QStringList args;
            for (const auto& c : n.children) args << FormulaText(*c);
            return n.name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        }
    }
    return {};
}

std::optional<TCellRef> ParseCellReference(const QString& text) {
    std::unique_ptr<TNode> n;
    try {
        n = ParseFormula(text);
    } catch (const EFormulaError&) {
        return std::nullopt;
    }
    // The full parser is used, so "=A1" and surrounding spaces are accepted, while A1:B2, (A1) and
    // A1+1 parse but aren't a single cell.
    if (n->kind != TNodeKind::Cell) return std::nullopt;
    return n->a;
}

QString CellAddress(int row, int col, bool absolute) {
    TCellRef r;
    r.row = row;
    r.col = col;
    r.absRow = r.absCol = absolute;
    return RefText(r);
}

QString QuoteSheetName(const QString& name) {
    // A name that reads as a cell needs quotes: a sheet called B2 would otherwise give B2!A1,
    // where the lexer takes B2 as a cell and stops at the '!'. A name starting with a digit, such
    // as 2024, is quoted as well.
    bool plain = !name.isEmpty() && IsNameStart(name[0]) && !ParseCellReference(name);
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.')))
            plain = false;
    if (plain) return name;
    QString q = name;
    // The apostrophes are doubled before the outer pair is added, so Jan's becomes 'Jan''s', which
    // ReadQuotedSheet undoes.
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

}  // namespace orvex::formula
