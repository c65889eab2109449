#pragma once
// Plain-data tables through which generated contract code describes its types and port types and
// makes its registrations: one row per property, parameter or registration call, walked in order.
// Thousands of them compile as constant data rather than as code.

#include <QString>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/soap/registry.h"
#include "platform/soap/soap_types.h"

namespace soap {

// A text of the tables: a literal that stays where it is (as QStringLiteral does). A view with no
// data stands for QString().
QString TableText(std::u16string_view text);

// ---- type descriptions

struct TPropRow {
    std::u16string_view Name;
    TTypeRef Type = nullptr;
    int Options = 0;
    void* (*Field)(TRemotable*) = nullptr;
    bool* (*Flag)(TRemotable*) = nullptr;
};

TTypeInfo ClassTypeInfo(std::u16string_view name, TStorageOps storage, TClassOps ops,
                        TTypeRef parent, std::span<const TPropRow> props);
TTypeInfo EnumTypeInfo(std::u16string_view name, TStorageOps storage, TEnumOps ops,
                       std::span<const std::u16string_view> members);

// ---- port types

struct TParamRow {
    std::u16string_view Name;
    TTypeRef Type = nullptr;
    TParamDir Dir = TParamDir::In;
    bool Nullable = false;
};

struct TMethodRow {
    std::u16string_view Name;
    int ParamCount = 0;  // the next ParamCount rows of the parameter table
    TTypeRef Result = nullptr;
};

TIntfInfo MakeIntfInfo(std::u16string_view name, std::u16string_view guid,
                       std::span<const TMethodRow> methods, std::span<const TParamRow> params);

// ---- registrations

// Prefix + the unit's namespace number Ns (none when negative) + Suffix; QString() when it has
// no part at all.
struct TRegText {
    std::u16string_view Prefix;
    int Ns = -1;
    std::u16string_view Suffix;
};

enum class TInvRegKind : std::uint8_t { Interface, SOAPAction, InvokeOptions, Method, Param };

// Interface: Text the namespace, Name the WSDL encoding. SOAPAction: Text the action.
// InvokeOptions: Options. Method: Method and Name the return-name text, Options. Param: Method,
// Name the parameter, Text the namespace text, Options.
struct TInvRegRow {
    TInvRegKind Kind = TInvRegKind::Interface;
    const TIntfInfo& (*Intf)() = nullptr;
    std::u16string_view Method;
    std::u16string_view Name;
    TRegText Text;
    int Options = 0;
};

enum class TRemRegKind : std::uint8_t { Class, Info, PropName };

// Class and Info: Ns, Name and ExtName. PropName: Name the property, ExtName its external text.
struct TRemRegRow {
    TRemRegKind Kind = TRemRegKind::Class;
    TTypeRef Type = nullptr;
    int Ns = -1;
    std::u16string_view Name;
    std::u16string_view ExtName;
};

// Makes the registrations of the rows in order; namespaces holds the unit's namespace URIs.
void RegisterRows(TInvokableClassRegistry& inv, std::span<const QString> namespaces,
                  std::span<const TInvRegRow> rows);
void RegisterRows(TRemotableTypeRegistry& rem, std::span<const QString> namespaces,
                  std::span<const TRemRegRow> rows);

}  // namespace soap
