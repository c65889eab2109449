#pragma once
// The invokable registry (port types, operations, parameters) and the remotable-type registry
// (contract types by XML identity). Each operation takes the registry's own lock, so lookups may
// come from any thread once the contract units have registered.

#include <QHashFunctions>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/soap/soap_types.h"

namespace soap {

using TInvokeOptions = unsigned;
inline constexpr TInvokeOptions ioDocument = 0x01;
inline constexpr TInvokeOptions ioLiteral = 0x02;
inline constexpr TInvokeOptions ioSOAP12 = 0x40;

enum TObjectMultiRefOption { ocDefault, ocMultiRef, ocNoMultiRef };

// The value of one attribute of a registration text such as [Namespace="u", ArrayItemName="x"].
QString AttributeValue(const QString& text, const QString& name);

struct TIntfEntry {
    const TIntfInfo* Info = nullptr;
    QString Namespace, WSDLEncoding, Documentation, ExtName, SOAPAction;
    TInvokeOptions InvokeOptions = 0;
};

struct TMethodEntry {
    QString InternalName, ExternalName, ReturnNameText;
    int Options = 0;
    QString ReturnName() const {
        return AttributeValue(ReturnNameText, QStringLiteral("ReturnName"));
    }
};

struct TParamEntry {
    QString MethodName, InternalName, ExternalName, NamespaceText;
    int Options = 0;
    QString Namespace() const { return AttributeValue(NamespaceText, QStringLiteral("Namespace")); }
    QString ArrayItemName() const {
        return AttributeValue(NamespaceText, QStringLiteral("ArrayItemName"));
    }
};

// How many calls of each registration operation a registry has taken.
struct TInvokableStats {
    int Interfaces = 0, SOAPActions = 0, InvokeOptions = 0, Methods = 0, Params = 0;
};
struct TRemotableStats {
    int Classes = 0, Infos = 0, PropNames = 0;
};

class TInvokableClassRegistry {
public:
    void RegisterInterface(const TIntfInfo& Info, const QString& Namespace = {},
                           const QString& WSDLEncoding = {}, const QString& Doc = {},
                           const QString& ExtName = {});
    void RegisterDefaultSOAPAction(const TIntfInfo& Info, const QString& DefSOAPAction);
    void RegisterInvokeOptions(const TIntfInfo& Info, TInvokeOptions InvokeOption);
    void RegisterMethodInfo(const TIntfInfo& Info, const QString& InternalName,
                            const QString& ExternalName, const QString& ReturnName,
                            int XMLOptions = 0);
    void RegisterParamInfo(const TIntfInfo& Info, const QString& MethodName,
                           const QString& InternalParamName, const QString& ExternalParamName,
                           const QString& Namespace, int XMLOptions = 0);

    std::optional<TIntfEntry> GetInterface(const TIntfInfo& Info) const;
    // By interface name (any letter case) or by GUID.
    const TIntfInfo* FindInterface(const QString& nameOrGuid) const;
    // Methods and parameters are found without regard to letter case.
    std::optional<TMethodEntry> GetMethodInfo(const TIntfInfo& Info,
                                              const QString& MethodName) const;
    std::optional<TParamEntry> GetParamInfo(const TIntfInfo& Info, const QString& MethodName,
                                            const QString& ParamName) const;
    // The SOAPAction of a call: the pattern with %operationName% replaced.
    QString GetActionURIOfInfo(const TIntfInfo& Info, const QString& MethodName) const;
    std::vector<TMethodEntry> MethodInfos(const TIntfInfo& Info) const;
    std::vector<TParamEntry> ParamInfos(const TIntfInfo& Info) const;
    std::vector<const TIntfInfo*> Interfaces() const;
    TInvokableStats Stats() const;

private:
    struct TIntfRec {
        TIntfEntry Entry;
        bool Registered = false;
        std::vector<TMethodEntry> Methods;
        std::vector<TParamEntry> Params;
        // Every call looks its method and parameters up: by name folded to one case, not by a
        // walk over all the port type's parameters.
        std::unordered_map<QString, std::size_t> MethodIndex;
        std::unordered_map<QString, std::vector<std::size_t>> ParamsOf;
    };
    TIntfRec& Rec(const TIntfInfo& Info);  // caller holds the lock
    const TIntfRec* FindRec(const TIntfInfo& Info) const;

    mutable std::mutex FLock;
    std::vector<std::unique_ptr<TIntfRec>> FIntfs;
    TInvokableStats FStats;
};

struct TRemRegEntry {
    const TTypeInfo* Info = nullptr;
    QString URI, Name, ExtName;
    bool IsClass = false;
    bool IsScalar = false;
    TObjectMultiRefOption MultiRefOpt = ocDefault;
    QString XMLName() const { return ExtName.isEmpty() ? Name : ExtName; }
};

class TRemotableTypeRegistry {
public:
    TRemotableTypeRegistry();  // the XML Schema value types come registered

    void RegisterXSClass(const TTypeInfo& AClass, const QString& URI = {}, const QString& Name = {},
                         const QString& ExtName = {}, bool IsScalar = false,
                         TObjectMultiRefOption MultiRefOpt = ocDefault);
    void RegisterXSInfo(const TTypeInfo& Info, const QString& URI = {}, const QString& Name = {},
                        const QString& ExtName = {});
    // Takes effect only for a type already registered.
    void RegisterExternalPropName(const TTypeInfo& Info, const QString& InternalName,
                                  const QString& ExternalName);

    // The XML identity of a type (its first registration).
    bool GetXSDInfo(const TTypeInfo& Info, QString& URI, QString& TypeName) const;
    // The first class, or the first type of any kind, registered under an identity.
    const TTypeInfo* URIToClass(const QString& URI, const QString& Name) const;
    const TTypeInfo* URIToInfo(const QString& URI, const QString& Name) const;
    // Falls back from a class to its ancestors.
    QString GetExternalPropName(const TTypeInfo& Info, const QString& InternalName) const;
    QString ArrayItemName(const TTypeInfo& Info, const QString& InternalName) const;
    std::vector<TRemRegEntry> Entries() const;
    TRemotableStats Stats() const;

private:
    void Add(TRemRegEntry entry);  // caller holds the lock

    mutable std::mutex FLock;
    std::vector<TRemRegEntry> FEntries;
    std::map<std::pair<QString, QString>, std::vector<std::size_t>> FByIdentity;
    std::unordered_map<const TTypeInfo*, std::size_t> FByType;
    std::map<std::pair<const TTypeInfo*, QString>, QString> FPropNames;
    TRemotableStats FStats;
};

// The run time's two registries, created together on first use.
TInvokableClassRegistry& InvRegistry();
TRemotableTypeRegistry& RemClassRegistry();

// A registration left by a unit that loads for the first use of the registries: the pending
// ones run, in the order given, before either registry is first handed out, so every lookup
// finds them as if they had run at load. Loading stays short when no contract is ever called.
void RegisterOnFirstUse(void (*registration)());

}  // namespace soap
