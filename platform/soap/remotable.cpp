/*
 * Gives contract objects their runtime type checks and destruction hook, and converts date-times,
 * decimals and XML fragments between XML text and C++ values. The two text wrappers check a text
 * against a pattern before they store it, so a failed parse raises ESOAPError and leaves the old
 * value in place. The functions in xs hand out one shared description per schema type, made on
 * first use. A description is recognised by its address, which is why InheritsFrom compares
 * pointers and these functions return references to statics.
 */
#include "platform/soap/remotable.h"

#include <QRegularExpression>
#include <QVariant>
#include <atomic>

#include "platform/soap/soap_errors.h"

namespace soap {

namespace {
// Relaxed order is enough because only the pointer itself is exchanged; it publishes no other data
// to the observing thread.
std::atomic<TRemotable::TDestroyObserver> gDestroyObserver{nullptr};
}

// The derived parts are already destroyed when this body runs, so an observer may use the pointer
// as an identity but must not call TypeInfo, which is pure virtual at this point.
TRemotable::~TRemotable() {
    if (auto observer = gDestroyObserver.load(std::memory_order_relaxed)) observer(this);
}

void TRemotable::SetDestroyObserver(TDestroyObserver observer) {
    gDestroyObserver.store(observer, std::memory_order_relaxed);
}

// Walks from the type up through its parents, so a type counts as inheriting from itself. A copied
// TTypeInfo would not match, as equality is by address.
bool InheritsFrom(const TTypeInfo& type, const TTypeInfo& base) {
    for (const TTypeInfo* t = &type; t; t = t->Parent ? &t->Parent() : nullptr)
        if (t == &base) return true;
    return false;
}

// ---- TXSDateTime

TXSDateTime::TXSDateTime() : FDate(1, 1, 1), FTime(0, 0) {}

TXSDateTime::TXSDateTime(const QDateTime& value) : TXSDateTime() { SetAsDateTime(value); }

std::unique_ptr<TXSDateTime> TXSDateTime::FromXS(const QString& text) {
    auto result = std::make_unique<TXSDateTime>();
    result->XSToNative(text);
    return result;
}

const TTypeInfo& TXSDateTime::TypeInfo() const { return xs::DateTime(); }

QDateTime TXSDateTime::AsDateTime() const {
    // Without an offset the value is taken as local time of this machine, so the same text can
    // mean another instant elsewhere.
    if (FHasOffset) return QDateTime(FDate, FTime, Qt::OffsetFromUTC, FOffset);
    return QDateTime(FDate, FTime);
}

// An invalid value resets to the default state instead of raising. A valid one always gains an
// offset, even for local time, so its text names an exact instant.
void TXSDateTime::SetAsDateTime(const QDateTime& value) {
    if (!value.isValid()) {
        FDate = QDate(1, 1, 1);
        FTime = QTime(0, 0);
        FHasOffset = false;
        FOffset = 0;
        return;
    }
    FDate = value.date();
    FTime = value.time();
    FHasOffset = true;
    FOffset = value.offsetFromUtc();
}

QString TXSDateTime::NativeToXS() const {
    QString text = QStringLiteral("%1-%2-%3T%4:%5:%6")
                       .arg(FDate.year(), 4, 10, QLatin1Char('0'))
                       .arg(FDate.month(), 2, 10, QLatin1Char('0'))
                       .arg(FDate.day(), 2, 10, QLatin1Char('0'))
                       .arg(FTime.hour(), 2, 10, QLatin1Char('0'))
                       .arg(FTime.minute(), 2, 10, QLatin1Char('0'))
                       .arg(FTime.second(), 2, 10, QLatin1Char('0'));
    if (FTime.msec() != 0) text += QStringLiteral(".%1").arg(FTime.msec(), 3, 10, QLatin1Char('0'));
    if (FHasOffset) {
        if (FOffset == 0) {
            text += QLatin1Char('Z');
        } else {
            // The sign is written apart, so the split works on the absolute value: -16200 seconds
            // gives 270 minutes and then "-04:30".
            const int minutes = qAbs(FOffset) / 60;
            text += QStringLiteral("%1%2:%3")
                        .arg(FOffset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        }
    }
    return text;
}

void TXSDateTime::XSToNative(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?(Z|[+-]\d{2}:\d{2})?$)"));
    const auto m = re.match(text.trimmed());
    const auto bad = [&] {
        return ESOAPError(QStringLiteral("Data e hora inválida: \"%1\"").arg(text.left(40)));
    };
    if (!m.hasMatch()) throw bad();
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    int msec = 0;
    // The fraction is cut or padded to three digits, without rounding: ".5" becomes 500 ms and
    // ".123987" becomes 123 ms.
    if (m.hasCaptured(7)) msec = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), msec);
    // The pattern checks only the shape; this refuses impossible values such as month 13, 30
    // February or hour 24.
    if (!date.isValid() || !time.isValid() || date.year() < 1) throw bad();
    bool hasOffset = false;
    int offset = 0;
    if (m.hasCaptured(8)) {
        hasOffset = true;
        const QString tz = m.captured(8);
        if (tz != QLatin1String("Z")) {
            const int hh = tz.mid(1, 2).toInt(), mm = tz.mid(4, 2).toInt();
            if (hh > 14 || mm > 59) throw bad();
            offset = (hh * 3600 + mm * 60) * (tz[0] == QLatin1Char('-') ? -1 : 1);
        }
    }
    // The fields change only after every check has passed, so a raised error leaves the previous
    // value whole.
    FDate = date;
    FTime = time;
    FHasOffset = hasOffset;
    FOffset = offset;
}

// ---- TXSDecimal

TXSDecimal::TXSDecimal() : FText(QStringLiteral("0")) {}

TXSDecimal::TXSDecimal(const QString& text) : TXSDecimal() { SetDecimalString(text); }

TXSDecimal::TXSDecimal(qint64 value) : FText(QString::number(value)) {}

const TTypeInfo& TXSDecimal::TypeInfo() const { return xs::Decimal(); }

void TXSDecimal::SetDecimalString(const QString& text) {
    // Takes "5.", ".5" and "+1.20", but no exponent such as "1e3". The trimmed text is stored as
    // written, trailing zeros included.
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+(\.\d*)?|\.\d+)$)"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        throw ESOAPError(QStringLiteral("Número decimal inválido: \"%1\"").arg(text.left(40)));
    FText = t;
}

double TXSDecimal::AsDouble() const { return FText.toDouble(); }

// ---- TXMLDocument

std::shared_ptr<TXMLDocument> TXMLDocument::Parse(const QByteArray& xml) {
    return std::make_shared<TXMLDocument>(ParseXml(xml));
}

QString TXMLDocument::XML() const {
    TXmlWriter w;
    w.WriteNode(FRoot);
    QString text = w.Result();
    const QString decls = w.Declarations();
    if (!decls.isEmpty()) {
        // Puts the namespace declarations inside the root's start tag, right after its name: "<a>"
        // becomes "<a", a blank, the declarations and ">". The scan starts at 1 to pass the
        // opening bracket.
        int at = 1;
        while (at < text.size() && text[at] != QLatin1Char(' ') && text[at] != QLatin1Char('>') &&
               text[at] != QLatin1Char('/'))
            ++at;
        text.insert(at, QLatin1Char(' ') + decls);
    }
    return text;
}

// ---- XML Schema value types

namespace xs {
namespace {
template <class S>
TTypeInfo Make(TTypeKind kind, const char* name) {
    TTypeInfo t;
    t.Kind = kind;
    t.Name = QString::fromLatin1(name);
    t.Storage = StorageOpsFor<S>();
    return t;
}
}  // namespace

// Storage must be the exact C++ type of the field, since the SOAP reader and writer cast raw
// pointers to it according to Kind.
#define ORVEX_XS_TYPE(Func, Storage, Kind, Name)              \
    const TTypeInfo& Func() {                                 \
        static const TTypeInfo t = Make<Storage>(Kind, Name); \
        return t;                                             \
    }

ORVEX_XS_TYPE(String, QString, TTypeKind::String, "string")
ORVEX_XS_TYPE(Integer, std::int32_t, TTypeKind::Integer, "int")
ORVEX_XS_TYPE(Int64, std::int64_t, TTypeKind::Int64, "long")
ORVEX_XS_TYPE(SmallInt, std::int16_t, TTypeKind::SmallInt, "short")
ORVEX_XS_TYPE(Byte, std::uint8_t, TTypeKind::Byte, "unsignedByte")
ORVEX_XS_TYPE(Double, double, TTypeKind::Double, "double")
ORVEX_XS_TYPE(Boolean, bool, TTypeKind::Boolean, "boolean")
ORVEX_XS_TYPE(DateTime, std::unique_ptr<TXSDateTime>, TTypeKind::DateTime, "dateTime")
ORVEX_XS_TYPE(Decimal, std::unique_ptr<TXSDecimal>, TTypeKind::Decimal, "decimal")
ORVEX_XS_TYPE(Variant, QVariant, TTypeKind::Variant, "anyType")
ORVEX_XS_TYPE(Base64Binary, QByteArray, TTypeKind::Bytes, "base64Binary")
ORVEX_XS_TYPE(XmlDocument, std::shared_ptr<TXMLDocument>, TTypeKind::XmlDocument, "schema")

#undef ORVEX_XS_TYPE
}  // namespace xs

}  // namespace soap
