#pragma once
// The contract base class, the XML Schema wrappers and the helpers that generated contract
// classes use to describe themselves.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <memory>
#include <optional>
#include <vector>

#include "platform/soap/soap_types.h"
#include "platform/soap/xml_tree.h"

namespace soap {

class TRemotable {
public:
    TRemotable() = default;
    TRemotable(const TRemotable&) = delete;
    TRemotable& operator=(const TRemotable&) = delete;
    virtual ~TRemotable();

    virtual const TTypeInfo& TypeInfo() const = 0;

    // Called at the end of every contract object's destruction (diagnostics and tests).
    using TDestroyObserver = void (*)(const TRemotable*);
    static void SetDestroyObserver(TDestroyObserver observer);
};

// xs:dateTime. Holds date, time (milliseconds) and, when the text carried one, the offset.
class TXSDateTime : public TRemotable {
public:
    TXSDateTime();  // 0001-01-01T00:00:00, no offset
    explicit TXSDateTime(const QDateTime& value);
    static std::unique_ptr<TXSDateTime> FromXS(const QString& text);

    const TTypeInfo& TypeInfo() const override;

    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime& value);
    QString NativeToXS() const;
    void XSToNative(const QString& text);  // raises ESOAPError on a text that is no xs:dateTime

    QDate Date() const { return FDate; }
    QTime Time() const { return FTime; }
    bool HasOffset() const { return FHasOffset; }
    int OffsetSeconds() const { return FOffset; }

private:
    QDate FDate;
    QTime FTime;
    bool FHasOffset = false;
    int FOffset = 0;
};

// xs:decimal, kept as its lexical text so no digit is lost.
class TXSDecimal : public TRemotable {
public:
    TXSDecimal();  // 0
    explicit TXSDecimal(const QString& text);
    explicit TXSDecimal(qint64 value);

    const TTypeInfo& TypeInfo() const override;

    QString DecimalString() const { return FText; }
    void SetDecimalString(const QString& text);  // raises ESOAPError on a text that is no decimal
    double AsDouble() const;

private:
    QString FText;
};

// An XML fragment held by a contract (an element reference). Shared: the contract drops its
// reference when destroyed, the document lives while anyone holds it.
class TXMLDocument {
public:
    explicit TXMLDocument(TXmlNode root) : FRoot(std::move(root)) {}
    static std::shared_ptr<TXMLDocument> Parse(const QByteArray& xml);
    const TXmlNode& DocumentElement() const { return FRoot; }
    QString XML() const;

private:
    TXmlNode FRoot;
};

// Helpers for generated classes.

template <class T>
TClassOps ClassOpsFor() {
    TClassOps ops;
    // Owned at once; see StorageOpsFor.
    ops.Create = []() -> std::unique_ptr<TRemotable> { return std::unique_ptr<TRemotable>(new T()); };
    ops.Get = [](const void* s) -> TRemotable* {
        return static_cast<const std::unique_ptr<T>*>(s)->get();
    };
    ops.Assign = [](void* s, std::unique_ptr<TRemotable> v) {
        T* typed = nullptr;
        if (v) {
            if (!InheritsFrom(v->TypeInfo(), T::StaticTypeInfo()))
                return;  // never stored under a foreign class; v is freed here
            typed = static_cast<T*>(v.release());
        }
        *static_cast<std::unique_ptr<T>*>(s) = std::unique_ptr<T>(typed);
    };
    return ops;
}

// std::optional<std::vector<S>>, S the storage of one item (std::unique_ptr<T> for contract
// objects); arrays given as input arguments are the std::vector itself.
template <class S>
TArrayOps ArrayOpsFor() {
    using A = std::vector<S>;
    using O = std::optional<A>;
    TArrayOps ops;
    ops.Vector = [](const void* s) -> const void* {
        const O& o = *static_cast<const O*>(s);
        return o ? &*o : nullptr;
    };
    ops.Length = [](const void* a) { return static_cast<const A*>(a)->size(); };
    ops.Item = [](const void* a, std::size_t i) -> const void* {
        return &(*static_cast<const A*>(a))[i];
    };
    ops.MakeEmpty = [](void* s) { static_cast<O*>(s)->emplace(); };
    ops.AppendSlot = [](void* s) -> void* {
        O& o = *static_cast<O*>(s);
        if (!o) o.emplace();
        return &o->emplace_back();
    };
    return ops;
}

template <class E>
TEnumOps EnumOpsFor() {
    TEnumOps ops;
    ops.Get = [](const void* s) { return static_cast<int>(*static_cast<const E*>(s)); };
    ops.Set = [](void* s, int v) { *static_cast<E*>(s) = static_cast<E>(v); };
    return ops;
}

// The XML Schema value types.
namespace xs {
const TTypeInfo& String();
const TTypeInfo& Integer();
const TTypeInfo& Int64();
const TTypeInfo& SmallInt();
const TTypeInfo& Byte();
const TTypeInfo& Double();
const TTypeInfo& Boolean();
const TTypeInfo& DateTime();
const TTypeInfo& Decimal();
const TTypeInfo& Variant();
const TTypeInfo& Base64Binary();
const TTypeInfo& XmlDocument();
}  // namespace xs

}  // namespace soap
