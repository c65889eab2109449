/*
 * Turns constant rows into type descriptions, port type descriptions and registry calls. TableText
 * wraps each row's text as a QString without copying it, so the tables must stay in memory as long
 * as any string made from them. The description builders copy the rows into vectors of their own,
 * while the two RegisterRows overloads replay rows as calls on a registry, filling in namespace
 * URIs by number.
 */
#include "platform/soap/registration_tables.h"

namespace soap {

// The string has no owner block: nothing is counted or freed, and a write to it detaches to a copy
// first, which is what makes the const_cast acceptable. A view over a temporary buffer would leave
// it dangling. An empty literal has data and gives an empty string that is not null.
QString TableText(std::u16string_view text) {
    if (text.data() == nullptr) return QString();
    // The same static, never freed data a QStringLiteral holds.
    return QString(QStringPrivate(nullptr, const_cast<char16_t*>(text.data()),
                                  static_cast<qsizetype>(text.size())));
}

TTypeInfo ClassTypeInfo(std::u16string_view name, TStorageOps storage, TClassOps ops,
                        TTypeRef parent, std::span<const TPropRow> props) {
    TTypeInfo t;
    t.Kind = TTypeKind::Class;
    t.Name = TableText(name);
    t.Storage = storage;
    t.ClassOps = ops;
    // The parent is kept as a function and not called here, so its description need not exist yet.
    t.Parent = parent;
    t.Props.reserve(props.size());
    for (const TPropRow& p : props)
        t.Props.push_back({TableText(p.Name), p.Type, p.Options, p.Field, p.Flag});
    return t;
}

TTypeInfo EnumTypeInfo(std::u16string_view name, TStorageOps storage, TEnumOps ops,
                       std::span<const std::u16string_view> members) {
    TTypeInfo t;
    t.Kind = TTypeKind::Enumeration;
    t.Name = TableText(name);
    t.Storage = storage;
    t.EnumOps = ops;
    t.Members.reserve(members.size());
    // Members keep the order of the table.
    for (std::u16string_view m : members) t.Members.push_back(TableText(m));
    return t;
}

TIntfInfo MakeIntfInfo(std::u16string_view name, std::u16string_view guid,
                       std::span<const TMethodRow> methods, std::span<const TParamRow> params) {
    TIntfInfo info;
    info.Name = TableText(name);
    info.Guid = TableText(guid);
    info.Methods.reserve(methods.size());
    // One index runs through the parameter table for all methods and is not reset between them.
    // Parameter counts of 2, 0 and 3 take rows 0-1, none and 2-4. A wrong count therefore shifts
    // the parameters of every later method.
    std::size_t next = 0;
    for (const TMethodRow& m : methods) {
        TMethodDesc& d = info.Methods.emplace_back();
        d.Name = TableText(m.Name);
        d.Result = m.Result;
        // ParamCount must not be negative, since the cast would make it a huge size; the counts
        // together must not exceed the parameter table, as the span is indexed without a check.
        d.Params.reserve(static_cast<std::size_t>(m.ParamCount));
        for (int i = 0; i < m.ParamCount; ++i, ++next) {
            const TParamRow& p = params[next];
            d.Params.push_back({TableText(p.Name), p.Type, p.Dir, p.Nullable});
        }
    }
    return info;
}

namespace {

// Joins the parts of a text: prefix [Namespace=" with namespace 0 being urn:a and suffix "] gives
// [Namespace="urn:a"], the form AttributeValue reads.
QString Text(const TRegText& t, std::span<const QString> namespaces) {
    const bool hasNs = t.Ns >= 0;
    // With at most one literal part the table's data is used directly and nothing is allocated. A
    // row without any part comes out here as a null QString through its empty prefix.
    if (!hasNs && t.Suffix.data() == nullptr) return TableText(t.Prefix);
    if (!hasNs && t.Prefix.data() == nullptr) return TableText(t.Suffix);
    QString out = TableText(t.Prefix);
    // Ns must be below the size of namespaces; the index is not checked.
    if (hasNs) out += namespaces[static_cast<std::size_t>(t.Ns)];
    out += TableText(t.Suffix);
    return out;
}

QString Namespace(int ns, std::span<const QString> namespaces) {
    return ns >= 0 ? namespaces[static_cast<std::size_t>(ns)] : QString();
}

}  // namespace

void RegisterRows(TInvokableClassRegistry& inv, std::span<const QString> namespaces,
                  std::span<const TInvRegRow> rows) {
    for (const TInvRegRow& r : rows) {
        // Intf must be set in each row and return the same object every time, because the registry
        // tells port types apart by address.
        const TIntfInfo& info = r.Intf();
        switch (r.Kind) {
        case TInvRegKind::Interface:
            inv.RegisterInterface(info, Text(r.Text, namespaces), TableText(r.Name), QString(),
                                  QString());
            break;
        case TInvRegKind::SOAPAction:
            inv.RegisterDefaultSOAPAction(info, Text(r.Text, namespaces));
            break;
        case TInvRegKind::InvokeOptions:
            inv.RegisterInvokeOptions(info, static_cast<TInvokeOptions>(r.Options));
            break;
        // The external name is left empty; the row's Name carries the text holding the return
        // name.
        case TInvRegKind::Method:
            inv.RegisterMethodInfo(info, TableText(r.Method), QString(), TableText(r.Name),
                                   r.Options);
            break;
        // Here too the external name is empty, and Text becomes the attribute text from which
        // TParamEntry reads Namespace and ArrayItemName.
        case TInvRegKind::Param:
            inv.RegisterParamInfo(info, TableText(r.Method), TableText(r.Name), QString(),
                                  Text(r.Text, namespaces), r.Options);
            break;
        }
    }
}

// Order counts: a PropName row must follow a Class or Info row of its type, or the registry drops
// it. Class rows leave the scalar and multi-reference settings at their defaults.
void RegisterRows(TRemotableTypeRegistry& rem, std::span<const QString> namespaces,
                  std::span<const TRemRegRow> rows) {
    for (const TRemRegRow& r : rows) {
        const TTypeInfo& type = r.Type();
        switch (r.Kind) {
        case TRemRegKind::Class:
            rem.RegisterXSClass(type, Namespace(r.Ns, namespaces), TableText(r.Name),
                                TableText(r.ExtName));
            break;
        case TRemRegKind::Info:
            rem.RegisterXSInfo(type, Namespace(r.Ns, namespaces), TableText(r.Name),
                               TableText(r.ExtName));
            break;
        case TRemRegKind::PropName:
            rem.RegisterExternalPropName(type, TableText(r.Name), TableText(r.ExtName));
            break;
        }
    }
}

}  // namespace soap
