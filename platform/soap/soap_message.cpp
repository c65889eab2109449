/*
 * Turns a call's arguments into a SOAP 1.1 request and a reply back into C++ values, guided by
 * type descriptions at run time. MakeRequest writes the operation element through TWriter and then
 * puts the envelope around it. ProcessResponse parses the reply, lets BodyOf raise any fault, and
 * has TReader fill temporary storage that is moved to the caller at the very end. The interface's
 * ioDocument option chooses between document style and RPC style; RPC adds type attributes,
 * encoded arrays and references between elements. Writer and reader each serve one message and
 * cache the class layouts they work out for it.
 */
#include "platform/soap/soap_message.h"

#include <QDateTime>
#include <QLocale>
#include <QVariant>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>

#include "platform/soap/remotable.h"
#include "platform/soap/soap_errors.h"
#include "platform/soap/xml_tree.h"

namespace soap {

namespace {

// Nesting limit for both TWriter and TReader, which recurse per level. An object graph that
// contains itself, or a reply whose reference leads back to an enclosing element, would otherwise
// run through the stack. Depth 500 still passes and 501 raises.
constexpr int kMaxDepth = 500;

// Builds the error without throwing it; callers write "throw Shape(...)", which lets the compiler
// see that the path ends there.
ESOAPReplyError Shape(const QString& what) {
    return ESOAPReplyError(QStringLiteral("Resposta SOAP inválida: %1").arg(what));
}

// The value of a storage, by the value convention of the writer.
const void* ValueOf(const TTypeInfo& type, const void* storage) {
    // Kinds kept behind a smart pointer or an optional give null when empty, while the others give
    // the storage itself. An empty decimal pointer yields null, but a null QString yields its own
    // address and is tested for null later, in Element. The casts here and in Element must agree
    // on the pointed-to type, because the compiler cannot check them through void.
    switch (type.Kind) {
        case TTypeKind::Class:
            return type.ClassOps.Get(storage);
        case TTypeKind::DateTime:
            return static_cast<const std::unique_ptr<TXSDateTime>*>(storage)->get();
        case TTypeKind::Decimal:
            return static_cast<const std::unique_ptr<TXSDecimal>*>(storage)->get();
        case TTypeKind::XmlDocument:
            return static_cast<const std::shared_ptr<TXMLDocument>*>(storage)->get();
        case TTypeKind::DynArray:
            return type.ArrayOps.Vector(storage);
        default:
            return storage;
    }
}

// XML Schema spells the special values INF, -INF and NaN, which is not how Qt prints them. Other
// values take the fewest digits that read back as the same double, so 0.1 is written as "0.1".
QString DoubleText(double d) {
    if (std::isnan(d)) return QStringLiteral("NaN");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// The type argument must be the exact storage type of the field. An 8-bit value is promoted to int
// by the call, so 65 is written as "65" and not as a letter.
template <class I>
QString IntegerText(const void* value) {
    return QString::number(*static_cast<const I*>(value));
}

bool IsLatin1Name(const QString& encoding) {
    const QString e = encoding.trimmed().toLower();
    return e == QLatin1String("iso-8859-1") || e == QLatin1String("latin1") ||
           e == QLatin1String("iso_8859-1") || e == QLatin1String("latin-1");
}

// ---- writing

class TWriter {
public:
    // Registry and XML writer are held by reference and must outlive this object. The style is
    // fixed here because the cached layouts depend on it.
    TWriter(const TRemotableTypeRegistry& rem, TXmlWriter& w, bool rpc)
        : FRem(rem), FW(w), FRpc(rpc) {}

    // A type has to be registered before it can be written wherever its schema name is needed.
    // Raising here stops the message before it is sent with a nameless element or type.
    void Identity(const TTypeInfo& type, QString& uri, QString& name) const {
        if (!FRem.GetXSDInfo(type, uri, name))
            throw ESOAPError(QStringLiteral("Tipo %1 não registrado").arg(type.Name));
    }

    QString DefaultItemName(const TTypeInfo& itemType) const {
        QString uri, name;
        Identity(itemType, uri, name);
        return name;
    }

    void Nil(const QString& ns, const QString& name) {
        FW.StartElement(ns, name);
        FW.Attribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        FW.EndElement();
    }

    // The value is itself a qualified name, so it is handed over as namespace and local name and
    // not as ready text, whose prefix might be undeclared.
    void XsiType(const TTypeInfo& type) {
        QString uri, name;
        Identity(type, uri, name);
        FW.QNameAttribute(kXsiNs, QStringLiteral("type"), uri, name);
    }

    // RPC style labels each simple value with its schema type; document style leaves that to the
    // service's schema.
    void Simple(const QString& ns, const QString& name, const TTypeInfo& type,
                const QString& text) {
        FW.StartElement(ns, name);
        if (FRpc) XsiType(type);
        FW.Text(text);
        FW.EndElement();
    }

    // One element holding a value (see soap_message.h for what value points at).
    void Element(const QString& ns, const QString& name, const TTypeInfo& type, const void* value,
                 int opts, const QString& itemName, int depth) {
        if (depth > kMaxDepth)
            throw ESOAPError(QStringLiteral("Estrutura profunda demais no elemento %1").arg(name));
        const bool nillable = opts & xoNillable;
        switch (type.Kind) {
            case TTypeKind::String: {
                const QString& s = *static_cast<const QString*>(value);
                // Three cases are kept apart: a null string with xoNillable becomes nil, a null
                // string without it becomes an empty element, and an empty but non-null string is
                // an empty element in both cases. Bytes follow the same rule.
                if (s.isNull() && nillable) return Nil(ns, name);
                return Simple(ns, name, type, s);
            }
            case TTypeKind::Integer:
                return Simple(ns, name, type, IntegerText<std::int32_t>(value));
            case TTypeKind::Int64:
                return Simple(ns, name, type, IntegerText<std::int64_t>(value));
            case TTypeKind::SmallInt:
                return Simple(ns, name, type, IntegerText<std::int16_t>(value));
            case TTypeKind::Byte:
                return Simple(ns, name, type, IntegerText<std::uint8_t>(value));
            case TTypeKind::Double:
                return Simple(ns, name, type, DoubleText(*static_cast<const double*>(value)));
            case TTypeKind::Boolean:
                return Simple(ns, name, type,
                              *static_cast<const bool*>(value) ? QStringLiteral("true")
                                                               : QStringLiteral("false"));
            case TTypeKind::DateTime: {
                const auto* dt = static_cast<const TXSDateTime*>(value);
                if (!dt && nillable) return Nil(ns, name);
                // Where nil is not allowed, a missing date-time is written with the same text as a
                // default TXSDateTime, so the element still holds a valid value. A missing decimal
                // gets "0" for the same reason.
                return Simple(ns, name, type,
                              dt ? dt->NativeToXS() : QStringLiteral("0001-01-01T00:00:00"));
            }
            case TTypeKind::Decimal: {
                const auto* dec = static_cast<const TXSDecimal*>(value);
                if (!dec && nillable) return Nil(ns, name);
                return Simple(ns, name, type, dec ? dec->DecimalString() : QStringLiteral("0"));
            }
            case TTypeKind::Bytes: {
                const QByteArray& b = *static_cast<const QByteArray*>(value);
                if (b.isNull() && nillable) return Nil(ns, name);
                return Simple(ns, name, type, QString::fromLatin1(b.toBase64()));
            }
            case TTypeKind::Enumeration: {
                const int ord = type.EnumOps.Get(value);
                // The ordinal is the index into the member names, so with three names only 0 to 2
                // are valid. The check also catches a value cast into the enumeration from an
                // arbitrary integer, before it is used as an index.
                if (ord < 0 || ord >= static_cast<int>(type.Members.size()))
                    throw ESOAPError(QStringLiteral("Valor %1 fora da enumeração %2 no elemento %3")
                                         .arg(ord)
                                         .arg(type.Name, name));
                return Simple(ns, name, type, type.Members[ord]);
            }
            case TTypeKind::Variant:
                return Variant(ns, name, *static_cast<const QVariant*>(value), depth);
            case TTypeKind::XmlDocument:
                // A fragment brings its own root element, so the name and namespace passed in are
                // not used. A missing fragment writes nothing, even when the element is nillable.
                if (value) FW.WriteNode(static_cast<const TXMLDocument*>(value)->DocumentElement());
                return;
            case TTypeKind::Class: {
                const auto* obj = static_cast<const TRemotable*>(value);
                // A missing object that may not be nil becomes an empty element, which tells the
                // service that the element is there but carries no properties.
                if (!obj) {
                    if (nillable) return Nil(ns, name);
                    FW.StartElement(ns, name);
                    FW.EndElement();
                    return;
                }
                FW.StartElement(ns, name);
                const TTypeInfo& actual = obj->TypeInfo();
                if (FRpc) {
                    XsiType(actual);
                } else if (&actual != &type) {
                    // When a field declared as a base class holds a derived object, xsi:type tells
                    // the receiver which class to build. The names are compared as well as the
                    // addresses, since two descriptions may be registered under one schema name
                    // and then need no label.
                    QString u1, n1, u2, n2;
                    Identity(actual, u1, n1);
                    Identity(type, u2, n2);
                    if (u1 != u2 || n1 != n2) XsiType(actual);
                }
                Content(*obj, depth + 1);
                FW.EndElement();
                return;
            }
            case TTypeKind::DynArray:
                return Array(ns, name, type, value, opts, itemName, depth);
        }
    }

    void Array(const QString& ns, const QString& name, const TTypeInfo& type, const void* arr,
               int opts, const QString& itemName, int depth) {
        const TTypeInfo& itemType = type.ItemType();
        const std::size_t n = arr ? type.ArrayOps.Length(arr) : 0;
        // Without a wrapper a null array and an empty one look alike: neither writes anything. Two
        // items named "linha" simply become two sibling "linha" elements in the owner.
        if (opts & xoUnbounded) {
            // the items stand in the owner, named by the item name, without a wrapper
            const QString item = itemName.isEmpty() ? DefaultItemName(itemType) : itemName;
            // Masking the options drops xoUnbounded, so an item that is itself an array gets a
            // wrapper of its own. The nillable option is passed on and decides whether a missing
            // item may be written as nil.
            for (std::size_t i = 0; i < n; ++i)
                Element(ns, item, itemType, ValueOf(itemType, type.ArrayOps.Item(arr, i)),
                        opts & (xoNillable | xoUnqualified), {}, depth + 1);
            return;
        }
        // A null array that may not be nil falls through and gets an empty wrapper, just like an
        // array of length zero.
        if (!arr && (opts & xoNillable)) return Nil(ns, name);
        FW.StartElement(ns, name);
        QString itemNs;
        QString item = itemName;
        if (FRpc) {
            QString uri, iname;
            Identity(itemType, uri, iname);
            FW.QNameAttribute(kXsiNs, QStringLiteral("type"), kSoapEncNs, QStringLiteral("Array"));
            // SOAP encoding states the item type together with the length, so three integers are
            // announced as the integer type followed by "[3]". The items themselves stand in no
            // namespace.
            FW.QNameAttribute(kSoapEncNs, QStringLiteral("arrayType"), uri, iname,
                              QStringLiteral("[%1]").arg(n));
            item = QStringLiteral("item");
        } else {
            // In document style the items belong to the namespace of the array type, which can
            // differ from that of the property that holds the array.
            QString arrName;
            Identity(type, itemNs, arrName);
            if (item.isEmpty()) item = DefaultItemName(itemType);
        }
        // Items are written as nillable whatever the property says, so a null string or object
        // inside the list keeps its position instead of turning into an empty value.
        for (std::size_t i = 0; i < n; ++i)
            Element(itemNs, item, itemType, ValueOf(itemType, type.ArrayOps.Item(arr, i)),
                    xoNillable, {}, depth + 1);
        FW.EndElement();
    }

    // A variant's type is known only at run time, so simple values carry xsi:type in both styles,
    // and ReadVariant uses that label to restore the type. An invalid or null variant becomes nil.
    void Variant(const QString& ns, const QString& name, const QVariant& v, int depth) {
        if (!v.isValid() || v.isNull()) return Nil(ns, name);
        const auto simple = [&](const QString& xsName, const QString& text) {
            FW.StartElement(ns, name);
            FW.QNameAttribute(kXsiNs, QStringLiteral("type"), kXsdNs, xsName);
            FW.Text(text);
            FW.EndElement();
        };
        switch (v.typeId()) {
            case QMetaType::Bool:
                return simple(QStringLiteral("boolean"),
                              v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            // Each integer kind goes to a schema type wide enough for its range: 16-bit and 8-bit
            // values fit "int", while an unsigned 32-bit value can reach 4294967295 and therefore
            // travels as "long".
            case QMetaType::Int:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                return simple(QStringLiteral("int"), QString::number(v.toInt()));
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long:
                return simple(QStringLiteral("long"), QString::number(v.toLongLong()));
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                return simple(QStringLiteral("unsignedLong"), QString::number(v.toULongLong()));
            case QMetaType::Double:
            case QMetaType::Float:
                return simple(QStringLiteral("double"), DoubleText(v.toDouble()));
            case QMetaType::QDateTime:
                // Passing through TXSDateTime adds the UTC offset, so a local date-time keeps its
                // instant on the way.
                return simple(QStringLiteral("dateTime"), TXSDateTime(v.toDateTime()).NativeToXS());
            case QMetaType::QDate:
                return simple(QStringLiteral("date"), v.toDate().toString(Qt::ISODate));
            case QMetaType::QByteArray:
                return simple(QStringLiteral("base64Binary"),
                              QString::fromLatin1(v.toByteArray().toBase64()));
            case QMetaType::QVariantList:
            case QMetaType::QStringList: {
                // The items are variants again, so lists can be mixed and nested. In document
                // style the wrapper has no list label; ReadVariant recognises it by its child
                // elements.
                const QVariantList list = v.toList();
                FW.StartElement(ns, name);
                QString itemNs;
                if (FRpc) {
                    FW.QNameAttribute(kXsiNs, QStringLiteral("type"), kSoapEncNs,
                                      QStringLiteral("Array"));
                    FW.QNameAttribute(kSoapEncNs, QStringLiteral("arrayType"), kXsdNs,
                                      QStringLiteral("anyType"),
                                      QStringLiteral("[%1]").arg(list.size()));
                }
                for (const QVariant& item : list)
                    Variant(itemNs, FRpc ? QStringLiteral("item") : QStringLiteral("anyType"), item,
                            depth + 1);
                FW.EndElement();
                return;
            }
            // Any other type is sent as its string form. One that QVariant cannot turn into text
            // arrives as an empty string.
            default:
                return simple(QStringLiteral("string"), v.toString());
        }
    }

    // The properties of an object, from the root of its class chain down to its own class.
    void Content(const TRemotable& obj, int depth) {
        auto* self = const_cast<TRemotable*>(&obj);  // the accessors serve reading and writing
        for (const TPropOut& o : Layout(obj.TypeInfo())) {
            const TPropInfo& p = *o.Prop;
            // An optional property is left out only if it has a flag and the flag is false. An
            // optional property without a flag is written each time, with whatever value it holds.
            if ((p.Options & xoOptional) && p.Flag && !*p.Flag(self)) continue;
            const TTypeInfo& pt = p.Type();
            Element(o.Ns, p.Name, pt, ValueOf(pt, p.Field(self)), p.Options, o.ItemName, depth);
        }
    }

private:
    struct TPropOut {
        const TPropInfo* Prop;
        QString Ns, ItemName;
    };

    // How the properties of a class are written, worked out once per class and message: the
    // namespace of each (its owning level's) and the item name of each array.
    const std::vector<TPropOut>& Layout(const TTypeInfo& actual) {
        // Layouts are found by the address of the type description. Each one lives in its own
        // allocation, so the returned reference stays valid when the list grows during nested
        // writing.
        for (const auto& [type, layout] : FLayouts)
            if (type == &actual) return *layout;
        // Inserting at the front turns the walk from child to parent around: for C derived from B
        // derived from A the chain is A, B, C. Schema extension expects the base elements first,
        // so this order must be kept.
        std::vector<const TTypeInfo*> chain;
        for (const TTypeInfo* t = &actual; t; t = t->Parent ? &t->Parent() : nullptr)
            chain.insert(chain.begin(), t);
        std::vector<TPropOut> layout;
        for (const TTypeInfo* level : chain) {
            // A level without properties is skipped before its name is looked up, so a purely
            // structural base class need not be registered.
            if (level->Props.empty()) continue;
            QString levelNs, levelName;
            if (!FRpc) Identity(*level, levelNs, levelName);
            for (const TPropInfo& p : level->Props) {
                TPropOut& o = layout.emplace_back(TPropOut{&p, {}, {}});
                // The namespace is that of the class that declares the property, not of the
                // object's own class. RPC properties and those marked xoUnqualified keep an empty
                // namespace.
                if (!FRpc && !(p.Options & xoUnqualified)) o.Ns = levelNs;
                // The item name is looked up under the object's actual class even for an inherited
                // array. Names does the same when reading, and the two must stay in step.
                if (p.Type().Kind == TTypeKind::DynArray)
                    o.ItemName = FRem.ArrayItemName(actual, p.Name);
            }
        }
        // held apart: a nested object adds its class while this one is being written
        return *FLayouts
                    .emplace_back(&actual,
                                  std::make_unique<std::vector<TPropOut>>(std::move(layout)))
                    .second;
    }

    const TRemotableTypeRegistry& FRem;
    TXmlWriter& FW;
    bool FRpc;
    std::vector<std::pair<const TTypeInfo*, std::unique_ptr<std::vector<TPropOut>>>> FLayouts;
};

// ---- reading

using TIdMap = std::unordered_map<QString, const TXmlNode*>;

// The multi-reference targets of a body; returns how many elements it holds.
qint64 CollectIds(const TXmlNode& node, TIdMap& ids) {
    // Counts the node itself plus everything below it, so an element with two leaf children gives
    // 3. The map stores pointers into the parsed tree, which must stay alive and unchanged while
    // the map is used. With a duplicate id the first element in document order is kept.
    qint64 count = 1;
    for (const auto& a : node.Attrs)
        if (a.Ns.isEmpty() && a.Name == QLatin1String("id")) ids.emplace(a.Value, &node);
    for (const auto& c : node.Children) count += CollectIds(c, ids);
    return count;
}

// Cuts the quoted text at 60 characters, so a huge value in a reply cannot fill the error message.
QString QuotedText(const QString& s) { return QLatin1Char('"') + s.left(60) + QLatin1Char('"'); }

class TReader {
public:
    // budget: how many values the reply may yield. References may point at one element from
    // several places; a few reads per element are allowed, not an expansion without end.
    // deadline: when the call's time runs out, looked at every few thousand values.
    TReader(const TRemotableTypeRegistry& rem, const TIdMap& ids, qint64 budget,
            const QDeadlineTimer& deadline)
        : FRem(rem), FIds(ids), FBudget(budget), FDeadline(deadline) {}

    // Called once for each value read. References can make a small reply expand enormously, and a
    // limit on nesting alone would not stop that. With a budget of 104 the 105th value raises.
    void Spend() {
        if (--FBudget < 0)
            throw Shape(QStringLiteral("referências multiplicam a resposta além do seu tamanho"));
        // The clock is looked at only when the remaining budget is a multiple of 4096, which keeps
        // its cost out of the ordinary path while a long read still ends after the deadline.
        if (FBudget % 4096 == 0 && FDeadline.hasExpired()) throw ReplyTimeout();
    }

    // Follows href attributes until it reaches an element without one, so "#id1" leads to the
    // element whose id is "id1". Chains are allowed, but two elements that point at each other
    // would loop for ever, so 64 hops end in an error. A node without href is returned as it is.
    const TXmlNode& Deref(const TXmlNode& node) const {
        const TXmlNode* n = &node;
        for (int hops = 0; hops < 64; ++hops) {
            const TXmlAttr* href = n->Attr({}, QStringLiteral("href"));
            if (!href) return *n;
            if (!href->Value.startsWith(QLatin1Char('#')))
                throw Shape(
                    QStringLiteral("referência %1 não suportada").arg(QuotedText(href->Value)));
            auto it = FIds.find(href->Value.mid(1));
            if (it == FIds.end())
                throw Shape(
                    QStringLiteral("referência %1 sem destino").arg(QuotedText(href->Value)));
            n = it->second;
        }
        throw Shape(QStringLiteral("referências em ciclo"));
    }

    // Child elements where a plain value is expected are refused; reading just the text would
    // silently lose their content.
    static QString SimpleText(const TXmlNode& node) {
        if (node.HasElementChildren())
            throw Shape(
                QStringLiteral("o elemento %1 deveria conter um valor simples").arg(node.Name));
        return node.Text;
    }

    // Names the element and the expected type but leaves out the received value. As it never
    // returns, callers need no fallback after it.
    [[noreturn]] static void BadValue(const TXmlNode& node, const char* xsType) {
        throw Shape(QStringLiteral("valor inválido para xs:%1 no elemento %2")
                        .arg(QLatin1String(xsType), node.Name));
    }

    // The bytes of a base64 text (line breaks and blanks allowed), or nothing when it is no
    // base64; never a null array.
    static std::optional<QByteArray> FromBase64(const QString& text) {
        QByteArray b = text.toLatin1();
        // Blanks and line breaks have to go first, because strict decoding treats them as errors.
        b.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
        auto decoded = QByteArray::fromBase64Encoding(
            b, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return std::nullopt;
        // A null array means nil to the writer, so empty content is turned into an array that is
        // empty but not null.
        return decoded.decoded.isNull() ? QByteArray("") : decoded.decoded;
    }

    // A date-time or decimal wrapper read from its XML Schema text into its owning storage.
    template <class W>
    static void Wrapper(const TXmlNode& node, void (W::*parse)(const QString&), const char* xsType,
                        void* storage) {
        auto wrapper = std::make_unique<W>();
        try {
            (wrapper.get()->*parse)(SimpleText(node));
        } catch (const ESOAPReplyError&) {
            // ESOAPReplyError derives from ESOAPError, so this handler must stand first. Otherwise
            // the precise message of SimpleText would be replaced by the general one below.
            throw;
        } catch (const ESOAPError&) {
            // The parsers raise a plain ESOAPError, since they also serve texts set by the
            // program. Here the text came from the service, so it is reported as a reply error
            // that names the element.
            BadValue(node, xsType);
        }
        *static_cast<std::unique_ptr<W>*>(storage) = std::move(wrapper);
    }

    // Parses as 64 bits and then checks the range of the target type, so "300" for an unsigned
    // byte raises instead of wrapping round to 44. Blanks around the number are accepted.
    template <class I>
    static I Integral(const TXmlNode& node, const char* xsType) {
        bool ok = false;
        const qlonglong v = SimpleText(node).trimmed().toLongLong(&ok);
        if (!ok || v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max())
            BadValue(node, xsType);
        return static_cast<I>(v);
    }

    // Reads one element into raw storage, which must have the C++ type that belongs to the kind.
    // Classes and arrays come back here for each child with a greater depth. The caller should
    // pass fresh storage, since most nil cases leave it untouched.
    void Value(const TXmlNode& in, const TTypeInfo& type, int opts, void* storage, int depth) {
        if (depth > kMaxDepth) throw Shape(QStringLiteral("estrutura profunda demais"));
        Spend();
        // The reference is resolved before the nil test, so a reference to a nil element also
        // reads as nil. The untouched input node should not be used past this line.
        const TXmlNode& node = Deref(in);
        if (node.IsNil()) {
            switch (type.Kind) {
                case TTypeKind::String:
                    *static_cast<QString*>(storage) = QString();
                    return;
                case TTypeKind::Variant:
                    *static_cast<QVariant*>(storage) = QVariant();
                    return;
                case TTypeKind::Class:
                case TTypeKind::DynArray:
                case TTypeKind::DateTime:
                case TTypeKind::Decimal:
                case TTypeKind::Bytes:
                case TTypeKind::XmlDocument:
                    return;  // stays without value
                default:
                    // A scalar cannot express nil, so it keeps what the storage already held if
                    // nil is allowed, and raises otherwise. That way a forbidden nil is not
                    // mistaken for a real zero.
                    if (opts & xoNillable) return;
                    throw Shape(QStringLiteral("valor nulo no elemento %1, que exige um valor")
                                    .arg(node.Name));
            }
        }
        switch (type.Kind) {
            case TTypeKind::String: {
                // An element that is present but empty must give a non-null string, as a null one
                // is kept for nil and would be written back as such.
                const QString text = SimpleText(node);
                *static_cast<QString*>(storage) = text.isNull() ? QStringLiteral("") : text;
                return;
            }
            case TTypeKind::Integer:
                *static_cast<std::int32_t*>(storage) = Integral<std::int32_t>(node, "int");
                return;
            case TTypeKind::Int64:
                *static_cast<std::int64_t*>(storage) = Integral<std::int64_t>(node, "long");
                return;
            case TTypeKind::SmallInt:
                *static_cast<std::int16_t*>(storage) = Integral<std::int16_t>(node, "short");
                return;
            case TTypeKind::Byte:
                *static_cast<std::uint8_t*>(storage) = Integral<std::uint8_t>(node, "unsignedByte");
                return;
            case TTypeKind::Double: {
                const QString t = SimpleText(node).trimmed();
                double d;
                // These are the spellings that DoubleText writes, so special values survive a
                // round trip.
                if (t == QLatin1String("INF"))
                    d = std::numeric_limits<double>::infinity();
                else if (t == QLatin1String("-INF"))
                    d = -std::numeric_limits<double>::infinity();
                else if (t == QLatin1String("NaN"))
                    d = std::numeric_limits<double>::quiet_NaN();
                else {
                    bool ok = false;
                    d = t.toDouble(&ok);
                    if (!ok) BadValue(node, "double");
                }
                *static_cast<double*>(storage) = d;
                return;
            }
            case TTypeKind::Boolean: {
                const QString t = SimpleText(node).trimmed();
                if (t == QLatin1String("true") || t == QLatin1String("1"))
                    *static_cast<bool*>(storage) = true;
                else if (t == QLatin1String("false") || t == QLatin1String("0"))
                    *static_cast<bool*>(storage) = false;
                else
                    BadValue(node, "boolean");
                return;
            }
            case TTypeKind::DateTime:
                return Wrapper(node, &TXSDateTime::XSToNative, "dateTime", storage);
            case TTypeKind::Decimal:
                return Wrapper(node, &TXSDecimal::SetDecimalString, "decimal", storage);
            case TTypeKind::Bytes: {
                const auto bytes = FromBase64(SimpleText(node));
                if (!bytes) BadValue(node, "base64Binary");
                *static_cast<QByteArray*>(storage) = *bytes;
                return;
            }
            case TTypeKind::Enumeration: {
                const QString t = SimpleText(node).trimmed();
                // The text must match a member name exactly, including case; its index becomes the
                // ordinal, the reverse of what the writer does. An unknown text raises, so no
                // default member is chosen silently.
                for (std::size_t i = 0; i < type.Members.size(); ++i)
                    if (type.Members[i] == t) {
                        type.EnumOps.Set(storage, static_cast<int>(i));
                        return;
                    }
                throw Shape(QStringLiteral("valor %1 desconhecido na enumeração %2 (elemento %3)")
                                .arg(QuotedText(t), type.Name, node.Name));
            }
            case TTypeKind::Variant:
                *static_cast<QVariant*>(storage) = ReadVariant(node, depth);
                return;
            // The constructor takes the node by value, so the document owns a copy of the subtree
            // and stays valid after the parsed reply is gone.
            case TTypeKind::XmlDocument:
                *static_cast<std::shared_ptr<TXMLDocument>*>(storage) =
                    std::make_shared<TXMLDocument>(node);
                return;
            case TTypeKind::Class:
                return Object(node, type, storage, depth);
            case TTypeKind::DynArray: {
                // Bare text where a list belongs is refused; it would otherwise read as an empty
                // array and hide the mistake. White space alone is accepted.
                if (!node.Text.trimmed().isEmpty() && !node.HasElementChildren())
                    throw Shape(
                        QStringLiteral("o elemento %1 deveria conter uma lista").arg(node.Name));
                const TTypeInfo& itemType = type.ItemType();
                type.ArrayOps.MakeEmpty(storage);  // an empty wrapper is an empty array
                // Every child counts as an item, whatever its name. The slot is appended before
                // the child is read, so a nil item keeps its place. The slot's address is valid
                // only until the next append, which may move the array, and it is not kept longer
                // than that.
                for (const TXmlNode& child : node.Children)
                    Value(child, itemType, xoNillable, type.ArrayOps.AppendSlot(storage),
                          depth + 1);
                return;
            }
        }
    }

    QVariant ReadVariant(const TXmlNode& node, int depth) {
        if (depth > kMaxDepth) throw Shape(QStringLiteral("estrutura profunda demais"));
        // A list is recognised by its Array type, by an arrayType attribute, or simply by having
        // child elements. The last test covers services that send untyped lists; the names of the
        // children are not kept.
        const bool isArray = (node.HasXsiType() && node.XsiTypeNs() == kSoapEncNs &&
                              node.XsiTypeName() == QLatin1String("Array")) ||
                             node.HasArrayType() || node.HasElementChildren();
        if (isArray) {
            QVariantList list;
            for (const TXmlNode& child : node.Children) {
                // List items do not pass through Value, so they have to be charged to the budget
                // and dereferenced here.
                Spend();
                const TXmlNode& item = Deref(child);
                list.append(item.IsNil() ? QVariant() : ReadVariant(item, depth + 1));
            }
            return list;
        }
        const QString text = node.Text.isNull() ? QStringLiteral("") : node.Text;
        // Without a type from the XML Schema namespace there is nothing to convert by, so the text
        // is returned as a string with its blanks intact.
        if (!node.HasXsiType() || node.XsiTypeNs() != kXsdNs) return text;
        const QString& t = node.XsiTypeName();
        const QString trimmed = text.trimmed();
        bool ok = true;
        QVariant v;
        if (t == QLatin1String("int") || t == QLatin1String("short") ||
            t == QLatin1String("byte") || t == QLatin1String("unsignedByte") ||
            t == QLatin1String("unsignedShort"))
            v = trimmed.toInt(&ok);
        else if (t == QLatin1String("long") || t == QLatin1String("integer") ||
                 t == QLatin1String("unsignedInt"))
            v = trimmed.toLongLong(&ok);
        else if (t == QLatin1String("unsignedLong"))
            v = trimmed.toULongLong(&ok);
        else if (t == QLatin1String("double") || t == QLatin1String("float") ||
                 t == QLatin1String("decimal"))
            v = trimmed.toDouble(&ok);
        else if (t == QLatin1String("boolean")) {
            ok = trimmed == QLatin1String("true") || trimmed == QLatin1String("false") ||
                 trimmed == QLatin1String("1") || trimmed == QLatin1String("0");
            v = trimmed == QLatin1String("true") || trimmed == QLatin1String("1");
        } else if (t == QLatin1String("dateTime")) {
            // A failed parse leaves the default date-time in dt, which is discarded because the
            // check after the branches raises.
            TXSDateTime dt;
            try {
                dt.XSToNative(trimmed);
            } catch (const ESOAPError&) {
                ok = false;
            }
            v = dt.AsDateTime();
        } else if (t == QLatin1String("base64Binary")) {
            const auto bytes = FromBase64(trimmed);
            ok = bytes.has_value();
            if (ok) v = *bytes;
        } else {
            // "string" and schema types without a branch of their own, such as "date", keep the
            // untrimmed text.
            v = text;
        }
        if (!ok) BadValue(node, t.toLatin1().constData());
        return v;
    }

    struct TPropRef {
        const TPropInfo* Prop;
        bool Item;  // an item of an unbounded array
    };

    void Object(const TXmlNode& node, const TTypeInfo& declared, void* storage, int depth) {
        const TTypeInfo* actual = &declared;
        // The announced class is used only if it is registered and derives from the declared one;
        // otherwise the object is built as the declared class. An unrelated class would not fit
        // the field's typed pointer.
        if (node.HasXsiType())
            if (const TTypeInfo* t = FRem.URIToClass(node.XsiTypeNs(), node.XsiTypeName()))
                if (InheritsFrom(*t, declared)) actual = t;
        if (!node.Text.trimmed().isEmpty() && !node.HasElementChildren())
            throw Shape(QStringLiteral("o elemento %1 deveria conter um objeto").arg(node.Name));
        // The object belongs to this function until the last child has been read, so an error on
        // the way frees it and leaves the storage alone.
        std::unique_ptr<TRemotable> obj = actual->ClassOps.Create();
        const auto& names = Names(*actual);
        for (const TXmlNode& child : node.Children) {
            const TPropRef* ref = nullptr;
            // Only local names are compared, so a service that qualifies its elements differently
            // is still understood. The first match wins, and Names lists the object's own class
            // first, so a redeclared property hides the inherited one.
            for (const auto& [n, r] : names)
                if (n == child.Name) {
                    ref = &r;
                    break;
                }
            if (!ref) continue;  // elements the contract does not know are skipped
            const TPropInfo& p = *ref->Prop;
            const TTypeInfo& pt = p.Type();
            void* field = p.Field(obj.get());
            // Each occurrence of an unbounded element adds one item, even if other elements stand
            // between them. A plain array instead has one wrapper element and is read as a whole.
            if (ref->Item)
                Value(child, pt.ItemType(), p.Options, pt.ArrayOps.AppendSlot(field), depth + 1);
            else
                Value(child, pt, p.Options, field, depth + 1);
            // The flag records that the element was present, even when it was nil. Content tests
            // the same flag, so an optional property that was received is also written again.
            if (p.Flag) *p.Flag(obj.get()) = true;
        }
        declared.ClassOps.Assign(storage, std::move(obj));
    }

private:
    using TNames = std::vector<std::pair<QString, TPropRef>>;

    // The element each property of a class is read from, its own class first, worked out once
    // per class and reply.
    const TNames& Names(const TTypeInfo& actual) {
        for (const auto& [type, names] : FNames)
            if (type == &actual) return *names;
        auto names = std::make_unique<TNames>();
        for (const TTypeInfo* t = &actual; t; t = t->Parent ? &t->Parent() : nullptr)
            for (const TPropInfo& p : t->Props) {
                const TTypeInfo& pt = p.Type();
                // An unbounded array has no element of its own name, so it is looked up by its
                // item name. The order of choice follows the writer: the name registered for the
                // property first, then the schema name of the item type.
                if ((p.Options & xoUnbounded) && pt.Kind == TTypeKind::DynArray) {
                    QString item = FRem.ArrayItemName(actual, p.Name);
                    if (item.isEmpty()) {
                        QString uri;
                        FRem.GetXSDInfo(pt.ItemType(), uri, item);
                    }
                    names->push_back({item, {&p, true}});
                } else {
                    names->push_back({p.Name, {&p, false}});
                }
            }
        // held apart: a nested object adds its class while this one is being read
        return *FNames.emplace_back(&actual, std::move(names)).second;
    }

    const TRemotableTypeRegistry& FRem;
    const TIdMap& FIds;
    qint64 FBudget;
    QDeadlineTimer FDeadline;
    std::vector<std::pair<const TTypeInfo*, std::unique_ptr<TNames>>> FNames;
};

// Returns the first child with this local name, whatever its namespace, or null if there is none.
// The pointer refers into the parsed tree.
const TXmlNode* Child(const TXmlNode& parent, const QString& name,
                      Qt::CaseSensitivity cs = Qt::CaseSensitive) {
    for (const auto& c : parent.Children)
        if (QString::compare(c.Name, name, cs) == 0) return &c;
    return nullptr;
}

// Gathers text from all levels, the node's own first, so a fault message wrapped in further
// elements is still found.
QString TextOf(const TXmlNode& node) {
    QString text = node.Text;
    for (const auto& c : node.Children) text += TextOf(c);
    return text;
}

// The Body of a SOAP 1.1 envelope; raises the fault it holds.
const TXmlNode& BodyOf(const TXmlNode& root) {
    // SOAP 1.2 is tested first so that it gets its own message instead of the general one about a
    // missing envelope.
    if (root.Name == QLatin1String("Envelope") && root.Ns == kSoap12EnvNs)
        throw Shape(QStringLiteral("SOAP 1.2 não é suportado"));
    if (root.Name != QLatin1String("Envelope") || root.Ns != kSoapEnvNs)
        throw Shape(QStringLiteral("não é um envelope SOAP 1.1"));
    const TXmlNode* body = nullptr;
    for (const auto& c : root.Children)
        if (c.Name == QLatin1String("Body") && c.Ns == kSoapEnvNs) body = &c;
    if (!body) throw Shape(QStringLiteral("envelope sem Body"));
    // A fault is raised here whatever the HTTP status was, so a service that sends one with status
    // 200 is handled too. Missing parts become null strings.
    for (const auto& c : body->Children) {
        if (c.Name == QLatin1String("Fault") && c.Ns == kSoapEnvNs) {
            const auto part = [&](const char* name) {
                const TXmlNode* n = Child(c, QLatin1String(name));
                return n ? TextOf(*n).trimmed() : QString();
            };
            QString detail;
            // Structured detail is kept as XML text, without its outer detail element; detail
            // without child elements gives just its trimmed text.
            if (const TXmlNode* d = Child(c, QStringLiteral("detail"))) {
                TXmlWriter w;
                for (const auto& dc : d->Children) w.WriteNode(dc);
                detail = d->Children.empty() ? d->Text.trimmed() : w.Result();
            }
            throw ESOAPFault(part("faultcode"), part("faultstring"), part("faultactor"), detail);
        }
    }
    return *body;
}

}  // namespace

namespace {
// Maps an empty optional to null and a filled one to the address of its content, the form Element
// expects.
template <class T>
const void* Contained(const std::optional<T>* o) {
    return o->has_value() ? &**o : nullptr;
}
}  // namespace

// Finds the charset parameter in any letter case and strips quotes: text/xml; charset="utf-8"
// gives utf-8. The name takes 8 characters including the equals sign, hence the cut at 8. Without
// the parameter the result is empty.
QByteArray CharsetOf(const QByteArray& contentType) {
    for (QByteArray part : contentType.split(';')) {
        part = part.trimmed();
        if (part.toLower().startsWith("charset=")) {
            QByteArray v = part.mid(8).trimmed();
            if (v.startsWith('"') && v.endsWith('"') && v.size() >= 2) v = v.mid(1, v.size() - 2);
            return v;
        }
    }
    return {};
}

// Both registries are kept by reference and must outlive the converter.
TSOAPConverter::TSOAPConverter(const TInvokableClassRegistry& inv,
                               const TRemotableTypeRegistry& rem)
    : FInv(inv), FRem(rem) {}

TSOAPRequest TSOAPConverter::MakeRequest(const TIntfInfo& intf, int method,
                                         std::span<const TCallArg> args) const {
    const auto entry = FInv.GetInterface(intf);
    if (!entry) throw ESOAPError(QStringLiteral("Interface %1 não registrada").arg(intf.Name));
    if (entry->InvokeOptions & ioSOAP12)
        throw ESOAPError(QStringLiteral("SOAP 1.2 não é suportado (%1)").arg(intf.Name));
    const TMethodDesc& m = intf.Methods.at(method);
    // Arguments are paired with the parameter descriptions by position alone, so a wrong count
    // would read past the end or into the wrong type.
    if (args.size() != m.Params.size())
        throw ESOAPError(
            QStringLiteral("Chamada de %1 com número errado de argumentos").arg(m.Name));
    const bool rpc = !(entry->InvokeOptions & ioDocument);
    const QString encoding =
        entry->WSDLEncoding.isEmpty() ? QStringLiteral("utf-8") : entry->WSDLEncoding;
    // The writer produces either Latin-1 or UTF-8. Any other name is refused, because the header
    // would announce an encoding that the bytes do not have.
    const bool latin1 = IsLatin1Name(encoding);
    if (!latin1 && encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0)
        throw ESOAPError(QStringLiteral("Codificação %1 não suportada").arg(encoding));

    TXmlWriter w(latin1);
    // The envelope is added below as literal text using the prefix SOAP-ENV, so that prefix must
    // be declared under exactly this name.
    w.DeclarePrefix(QStringLiteral("SOAP-ENV"), kSoapEnvNs);
    w.DeclarePrefix(QStringLiteral("xsd"), kXsdNs);
    w.DeclarePrefix(QStringLiteral("xsi"), kXsiNs);
    if (rpc) w.DeclarePrefix(QStringLiteral("SOAP-ENC"), kSoapEncNs);
    TWriter writer(FRem, w, rpc);

    w.StartElement(entry->Namespace, m.Name);
    for (std::size_t i = 0; i < m.Params.size(); ++i) {
        const TParamDesc& p = m.Params[i];
        // Pure outputs carry no value yet and are not sent; parameters that go both ways are.
        if (p.Dir == TParamDir::Out) continue;
        const TTypeInfo& type = p.Type();
        const auto pe = FInv.GetParamInfo(intf, m.Name, p.Name);
        const int opts = pe ? pe->Options : 0;
        const QString name = pe && !pe->ExternalName.isEmpty() ? pe->ExternalName : p.Name;
        // RPC parameters stand in no namespace. Document parameters take the interface's namespace
        // unless they are marked xoUnqualified.
        const QString ns = (rpc || (opts & xoUnqualified)) ? QString() : entry->Namespace;
        // An input argument already points at the value, for example at the object itself. A
        // parameter that goes both ways points at its storage, for example at the owning pointer,
        // and needs ValueOf to reach the value.
        const void* value = p.Dir == TParamDir::In ? args[i].In : ValueOf(type, args[i].Out);
        if (p.Nullable) {
            // std::optional<T> of a scalar: empty travels as nil
            value = [&]() -> const void* {
                // The pointer leads to an optional whose exact type must be named to open it, so
                // each supported kind has its own cast. Any other kind raises rather than being
                // cast wrongly.
                switch (type.Kind) {
                    case TTypeKind::Boolean:
                        return Contained(static_cast<const std::optional<bool>*>(value));
                    case TTypeKind::Integer:
                        return Contained(static_cast<const std::optional<std::int32_t>*>(value));
                    case TTypeKind::Int64:
                        return Contained(static_cast<const std::optional<std::int64_t>*>(value));
                    case TTypeKind::Double:
                        return Contained(static_cast<const std::optional<double>*>(value));
                    default:
                        throw ESOAPError(
                            QStringLiteral("Parâmetro anulável %1 de tipo não suportado")
                                .arg(p.Name));
                }
            }();
            // An empty optional is sent as nil even if the parameter is not registered as
            // nillable, so it stays distinct from zero or false.
            if (!value) {
                writer.Nil(ns, name);
                continue;
            }
        }
        writer.Element(ns, name, type, value, opts, pe ? pe->ArrayItemName() : QString(), 0);
    }
    w.EndElement();

    // The envelope around what was written, in one buffer and in the message's encoding.
    const QByteArrayView corpo = w.Bytes();
    TSOAPRequest req;
    QByteArray& out = req.Body;
    // The extra 512 bytes leave room for the envelope text and avoid regrowing the buffer; a
    // longer envelope still works.
    out.reserve(corpo.size() + 512);
    out += "<?xml version=\"1.0\" encoding=\"";
    out += latin1 ? encoding.toLatin1() : encoding.toUtf8();
    out += "\"?><SOAP-ENV:Envelope ";
    // Taken after the operation has been written, so the declarations can cover prefixes that its
    // content needed.
    w.AppendDeclarations(out);
    // The encodingStyle attribute tells the service to read the body by the rules of SOAP
    // encoding, which the type labels, arrays and references depend on.
    if (rpc) {
        out += "><SOAP-ENV:Body SOAP-ENV:encodingStyle=\"";
        out += kSoapEncNs.toLatin1();
        out += "\">";
    } else {
        out += "><SOAP-ENV:Body>";
    }
    out.append(corpo);
    out += "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    req.SOAPAction = FInv.GetActionURIOfInfo(intf, m.Name);
    // The HTTP header repeats the encoding of the XML declaration; both must agree with the bytes
    // in the body.
    req.ContentType = "text/xml; charset=" + encoding.toLatin1();
    return req;
}

// Serves replies with an error status. It returns quietly if the body is not XML or holds no
// fault, such as an HTML error page, and the caller then reports the HTTP status.
void TSOAPConverter::RaiseFaultIfAny(const QByteArray& body, const QByteArray& contentType,
                                     const TXmlLimits& limits) const {
    TXmlNode root;
    try {
        root = ParseXml(body, CharsetOf(contentType), limits);
    } catch (const ESOAPTimeout&) {
        // A time-out is also an ESOAPError, so it has to be passed on before the next handler
        // swallows it.
        throw;
    } catch (const ESOAPError&) {
        return;
    }
    if (root.Name == QLatin1String("Envelope") && root.Ns == kSoapEnvNs) {
        try {
            BodyOf(root);
        } catch (const ESOAPFault&) {
            // Only the fault leaves this function; complaints about the envelope's shape are
            // dropped, as the HTTP status says more about the failure.
            throw;
        } catch (const ESOAPError&) {
        }
    }
}

void TSOAPConverter::ProcessResponse(const TIntfInfo& intf, int method, const QByteArray& body,
                                     const QByteArray& contentType, std::span<const TCallArg> args,
                                     void* result, const TXmlLimits& limits) const {
    const auto entry = FInv.GetInterface(intf);
    if (!entry) throw ESOAPError(QStringLiteral("Interface %1 não registrada").arg(intf.Name));
    const TMethodDesc& m = intf.Methods.at(method);
    if (args.size() != m.Params.size())
        throw ESOAPError(
            QStringLiteral("Chamada de %1 com número errado de argumentos").arg(m.Name));
    const bool rpc = !(entry->InvokeOptions & ioDocument);

    // The body, the id map and the reader all point into this tree, so it must live until the last
    // value has been read.
    const TXmlNode root = ParseXml(body, CharsetOf(contentType), limits);
    const TXmlNode& soapBody = BodyOf(root);

    // Checked only after BodyOf has run, so an operation without outputs still reports a fault.
    bool hasOutputs = m.Result != nullptr;
    for (const auto& p : m.Params)
        if (p.Dir != TParamDir::In) hasOutputs = true;
    if (!hasOutputs) return;

    // In RPC replies shared objects may stand beside the response element, each with an id. The
    // first child without one is therefore the response itself.
    const TXmlNode* wrapper = nullptr;
    for (const auto& c : soapBody.Children)
        if (!c.Attr({}, QStringLiteral("id"))) {
            wrapper = &c;
            break;
        }
    if (!wrapper) throw Shape(QStringLiteral("corpo da resposta vazio"));

    TIdMap ids;
    const qint64 elements = CollectIds(soapBody, ids);
    if (!rpc) ids.clear();  // references belong to SOAP encoding
    // Allows about four reads per element plus a fixed margin, so small replies are not refused:
    // 10 elements give 104 values.
    TReader reader(FRem, ids, 4 * elements + 64, limits.Deadline);

    const auto me = FInv.GetMethodInfo(intf, m.Name);
    const int methodOpts = me ? me->Options : 0;
    const QString returnName = me ? me->ReturnName() : QString();

    // Read everything into storage of our own first; the caller's storage changes only after
    // the whole reply was read.
    TStorageHolder resultTemp;
    if (m.Result) {
        const TTypeInfo& rt = m.Result();
        const TXmlNode* node = nullptr;
        if (rpc) {
            // Looks for the registered name or "return" first. Services name this element freely,
            // so otherwise the first child that is not an output parameter is taken.
            node = Child(*wrapper, returnName.isEmpty() ? QStringLiteral("return") : returnName);
            if (!node)
                for (const auto& c : wrapper->Children) {
                    bool isParam = false;
                    for (const auto& p : m.Params)
                        if (p.Dir != TParamDir::In &&
                            QString::compare(p.Name, c.Name, Qt::CaseInsensitive) == 0)
                            isParam = true;
                    if (!isParam) {
                        node = &c;
                        break;
                    }
                }
        } else {
            // For an operation Consultar the element is ConsultarResult unless another name is
            // registered. A lone child under a different name is accepted only without a
            // registered name, since with one the absence is meaningful.
            const QString name =
                returnName.isEmpty() ? m.Name + QStringLiteral("Result") : returnName;
            node = Child(*wrapper, name);
            if (!node && returnName.isEmpty() && wrapper->Children.size() == 1)
                node = &wrapper->Children.front();
        }
        // The storage is created even if no element is found, so the final move has an empty value
        // to hand over.
        resultTemp = rt.Storage.New();
        // .NET and Java services send a null result by leaving its element out: an absent
        // result reads as null (no object, no array, a null text, zero).
        if (node) {
            const auto re =
                FInv.GetParamInfo(intf, m.Name, returnName.isEmpty() ? node->Name : returnName);
            // Options registered for the method and for its result element are combined, so either
            // place can allow nil.
            reader.Value(*node, rt, methodOpts | (re ? re->Options : 0), resultTemp->Ptr(), 0);
        }
    }
    std::vector<std::pair<std::size_t, TStorageHolder>> outs;
    for (std::size_t i = 0; i < m.Params.size(); ++i) {
        const TParamDesc& p = m.Params[i];
        if (p.Dir == TParamDir::In) continue;
        // Output names are matched without regard to case, unlike the result's name, because
        // services often change the case of the first letter.
        const TXmlNode* node = Child(*wrapper, p.Name, Qt::CaseInsensitive);
        if (!node) continue;  // not sent back: the caller's value stays
        const TTypeInfo& pt = p.Type();
        TStorageHolder temp = pt.Storage.New();
        const auto pe = FInv.GetParamInfo(intf, m.Name, p.Name);
        reader.Value(*node, pt, pe ? pe->Options : 0, temp->Ptr(), 0);
        outs.emplace_back(i, std::move(temp));
    }
    // Nothing below parses any more, so a reply that fails halfway has left the caller's result
    // and arguments as they were. A null result pointer means that the caller does not want the
    // value; the reply was still checked.
    if (m.Result && result) m.Result().Storage.Move(result, resultTemp->Ptr());
    for (auto& [i, temp] : outs) m.Params[i].Type().Storage.Move(args[i].Out, temp->Ptr());
}

}  // namespace soap
