#pragma once
// Run-time descriptions of contract types and port types. The generated contract units fill
// them in; the registries, the message writer and the reader read nothing else.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace soap {

class TRemotable;

enum class TTypeKind : std::uint8_t {
    String,       // QString
    Integer,      // std::int32_t
    Int64,        // std::int64_t
    SmallInt,     // std::int16_t
    Byte,         // std::uint8_t
    Double,       // double
    Boolean,      // bool
    DateTime,     // std::unique_ptr<TXSDateTime>
    Decimal,      // std::unique_ptr<TXSDecimal>
    Variant,      // QVariant
    Bytes,        // QByteArray, travels as base64
    Enumeration,  // a C++ enum, reached through TEnumOps
    Class,        // std::unique_ptr<T>, T derived from TRemotable
    DynArray,     // std::optional of a std::vector of the item's storage: no value is nil
    XmlDocument,  // std::shared_ptr<TXMLDocument>
};

// Option bits of properties, parameters and methods.
enum TXMLOption : int {
    xoOptional = 1,     // may be absent; written only when specified
    xoUnbounded = 2,    // array items stand in the owner, without wrapper
    xoNillable = 4,     // a missing value is written with xsi:nil
    xoUnqualified = 8,  // element name written without namespace
    xoElementRef = 128  // reference to a global element of another schema
};

struct TTypeInfo;
// Types refer to one another in cycles; a reference is resolved only when it is used.
using TTypeRef = const TTypeInfo& (*)();

// Type-erased storage of one value of a type (a property field, a parameter, a result).
struct TStorageBase {
    virtual ~TStorageBase() = default;
    virtual void* Ptr() = 0;
};
using TStorageHolder = std::unique_ptr<TStorageBase>;

template <class S>
struct TStorageOf final : TStorageBase {
    S Value{};
    void* Ptr() override { return &Value; }
};

struct TStorageOps {
    TStorageHolder (*New)() = nullptr;
    void (*Move)(void* dst, void* src) = nullptr;  // move-assigns src into dst
};

// The holder takes the new storage at once. std::make_unique and the derived-to-base conversion
// of its result would cost two more instantiations for each of the thousands of contract types.
template <class S>
TStorageOps StorageOpsFor() {
    return {[]() -> TStorageHolder { return TStorageHolder(new TStorageOf<S>()); },
            [](void* dst, void* src) { *static_cast<S*>(dst) = std::move(*static_cast<S*>(src)); }};
}

struct TPropInfo {
    QString Name;  // element name, exactly as on the wire
    TTypeRef Type = nullptr;
    int Options = 0;
    void* (*Field)(TRemotable*) = nullptr;  // the property's storage
    bool* (*Flag)(TRemotable*) = nullptr;   // its specified flag; null when not optional
};

struct TClassOps {
    std::unique_ptr<TRemotable> (*Create)() = nullptr;
    TRemotable* (*Get)(const void* storage) = nullptr;
    // Stores the object in the slot; the object must be of the slot's class or derived from it.
    void (*Assign)(void* storage, std::unique_ptr<TRemotable> value) = nullptr;
};

// An array never assigned and an array assigned empty are told apart: a service may read an
// empty list as "remove all".
struct TArrayOps {
    // The std::vector held by an array's storage; null when the array holds no value.
    const void* (*Vector)(const void* storage) = nullptr;
    std::size_t (*Length)(const void* vec) = nullptr;
    // The storage of item i.
    const void* (*Item)(const void* vec, std::size_t i) = nullptr;
    void (*MakeEmpty)(void* storage) = nullptr;  // an empty array, no longer nil
    void* (*AppendSlot)(void* storage) = nullptr;  // storage of a new item (value and class items)
};

struct TEnumOps {
    int (*Get)(const void* storage) = nullptr;
    void (*Set)(void* storage, int ordinal) = nullptr;
};

struct TTypeInfo {
    TTypeKind Kind = TTypeKind::String;
    QString Name;  // declared name (class name, array or enumeration name)
    TStorageOps Storage;
    // Class
    TTypeRef Parent = nullptr;  // base contract class; null for a direct TRemotable descendant
    std::vector<TPropInfo> Props;
    TClassOps ClassOps;
    // DynArray
    TTypeRef ItemType = nullptr;
    TArrayOps ArrayOps;
    // Enumeration: member names in declaration order, as they travel
    std::vector<QString> Members;
    TEnumOps EnumOps;
};

// True when type is base or derives from it.
bool InheritsFrom(const TTypeInfo& type, const TTypeInfo& base);

// Port types.
enum class TParamDir : std::uint8_t { In, InOut, Out };

struct TParamDesc {
    QString Name;
    TTypeRef Type = nullptr;
    TParamDir Dir = TParamDir::In;
    bool Nullable = false;  // a scalar input held as std::optional
};

struct TMethodDesc {
    QString Name;
    std::vector<TParamDesc> Params;
    TTypeRef Result = nullptr;  // null: no result
};

struct TIntfInfo {
    QString Name;
    QString Guid;
    std::vector<TMethodDesc> Methods;  // declaration order
};

// The interface every port type derives from.
class IInvokable {
public:
    IInvokable() = default;
    IInvokable(const IInvokable&) = delete;
    IInvokable& operator=(const IInvokable&) = delete;
    virtual ~IInvokable() = default;
};

}  // namespace soap
