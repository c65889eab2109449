/*
 * Keeps what contract units declare about port types and XML types, and answers lookups on it.
 * Port types and types are identified by the address of their description object, so these objects
 * must outlive the registries. Entries live in vectors that only grow, with maps holding indexes
 * into them. Public operations work under the registry's own lock and return entries as copies,
 * usable after the lock is gone. Units queue their registration functions with RegisterOnFirstUse,
 * and the two accessors at the end run that queue before handing out a registry.
 */
#include "platform/soap/registry.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/soap/remotable.h"

namespace soap {

namespace {
bool SameText(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}
}  // namespace

// Names are compared with letter case. An attribute that is absent and a text that breaks off both
// give an empty string. For ArrayItemName in [Namespace="u", ArrayItemName="x"], the first pass
// reads Namespace and steps past its value, the second skips the comma and space, matches and
// returns x.
QString AttributeValue(const QString& text, const QString& name) {
    // [Name1="v1", Name2="v2"]; values hold no quotes.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n &&
               (text[i] == QLatin1Char('[') || text[i] == QLatin1Char(',') || text[i].isSpace()))
            ++i;
        const qsizetype eq = text.indexOf(QLatin1Char('='), i);
        if (eq < 0) break;
        const QString key = text.mid(i, eq - i).trimmed();
        const qsizetype open = text.indexOf(QLatin1Char('"'), eq);
        if (open < 0) break;
        const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0) break;
        if (key == name) return text.mid(open + 1, close - open - 1);
        // Moving past the closing quote guarantees progress, so the loop ends.
        i = close + 1;
    }
    return {};
}

// ---- invokable registry

TInvokableClassRegistry::TIntfRec& TInvokableClassRegistry::Rec(const TIntfInfo& Info) {
    // Creates the record when there is none, so options, methods or parameters may be registered
    // before their interface; Registered stays false until RegisterInterface runs. Records are
    // held by unique_ptr, so a reference to one survives growth of the vector.
    for (auto& r : FIntfs)
        if (r->Entry.Info == &Info) return *r;
    auto& r = FIntfs.emplace_back(std::make_unique<TIntfRec>());
    r->Entry.Info = &Info;
    return *r;
}

const TInvokableClassRegistry::TIntfRec* TInvokableClassRegistry::FindRec(
    const TIntfInfo& Info) const {
    // Unlike Rec, a lookup never adds a record. The caller must hold the lock here as well.
    for (const auto& r : FIntfs)
        if (r->Entry.Info == &Info) return r.get();
    return nullptr;
}

void TInvokableClassRegistry::RegisterInterface(const TIntfInfo& Info, const QString& Namespace,
                                                const QString& WSDLEncoding, const QString& Doc,
                                                const QString& ExtName) {
    std::lock_guard lock(FLock);
    // Counts calls, not distinct port types: a repeat that is ignored below still adds one.
    ++FStats.Interfaces;
    TIntfRec& r = Rec(Info);
    if (r.Registered) return;  // the first registration stands
    r.Registered = true;
    r.Entry.Namespace = Namespace;
    r.Entry.WSDLEncoding = WSDLEncoding;
    r.Entry.Documentation = Doc;
    r.Entry.ExtName = ExtName;
}

void TInvokableClassRegistry::RegisterDefaultSOAPAction(const TIntfInfo& Info,
                                                        const QString& DefSOAPAction) {
    std::lock_guard lock(FLock);
    ++FStats.SOAPActions;
    // The last action registered stands, unlike the interface data, where the first does.
    Rec(Info).Entry.SOAPAction = DefSOAPAction;
}

void TInvokableClassRegistry::RegisterInvokeOptions(const TIntfInfo& Info,
                                                    TInvokeOptions InvokeOption) {
    std::lock_guard lock(FLock);
    ++FStats.InvokeOptions;
    // Options accumulate over calls: ioDocument (0x01) and then ioLiteral (0x02) leave 0x03. No
    // call clears a bit.
    Rec(Info).Entry.InvokeOptions |= InvokeOption;
}

void TInvokableClassRegistry::RegisterMethodInfo(const TIntfInfo& Info, const QString& InternalName,
                                                 const QString& ExternalName,
                                                 const QString& ReturnName, int XMLOptions) {
    std::lock_guard lock(FLock);
    ++FStats.Methods;
    TIntfRec& r = Rec(Info);
    // The index stored is the current size, which is the position the push_back below fills; the
    // two must stay in step. If the folded name is already known, try_emplace leaves the map alone
    // and novo is false.
    const auto [it, novo] =
        r.MethodIndex.try_emplace(InternalName.toCaseFolded(), r.Methods.size());
    if (!novo) {
        // A repeat replaces the names and options in place; InternalName keeps its first spelling.
        TMethodEntry& m = r.Methods[it->second];
        m.ExternalName = ExternalName;
        m.ReturnNameText = ReturnName;
        m.Options = XMLOptions;
        return;
    }
    r.Methods.push_back({InternalName, ExternalName, ReturnName, XMLOptions});
}

void TInvokableClassRegistry::RegisterParamInfo(const TIntfInfo& Info, const QString& MethodName,
                                                const QString& InternalParamName,
                                                const QString& ExternalParamName,
                                                const QString& Namespace, int XMLOptions) {
    std::lock_guard lock(FLock);
    ++FStats.Params;
    TIntfRec& r = Rec(Info);
    // The list is created on demand, so parameters may arrive before their method or without it.
    // It holds positions in Params, which keeps the parameters of all methods in order of
    // registration.
    std::vector<std::size_t>& doMetodo = r.ParamsOf[MethodName.toCaseFolded()];
    for (std::size_t i : doMetodo) {
        TParamEntry& p = r.Params[i];
        if (SameText(p.InternalName, InternalParamName)) {
            p.ExternalName = ExternalParamName;
            p.NamespaceText = Namespace;
            // Options are added to the earlier ones here, whereas RegisterMethodInfo replaces
            // them.
            p.Options |= XMLOptions;
            return;
        }
    }
    // The position must be taken before the push_back, while the size still equals the new entry's
    // index.
    doMetodo.push_back(r.Params.size());
    r.Params.push_back({MethodName, InternalParamName, ExternalParamName, Namespace, XMLOptions});
}

std::optional<TIntfEntry> TInvokableClassRegistry::GetInterface(const TIntfInfo& Info) const {
    std::lock_guard lock(FLock);
    const TIntfRec* r = FindRec(Info);
    // A record made only by other registrations does not count as a registered interface.
    if (!r || !r->Registered) return std::nullopt;
    return r->Entry;
}

const TIntfInfo* TInvokableClassRegistry::FindInterface(const QString& nameOrGuid) const {
    std::lock_guard lock(FLock);
    QString guid = nameOrGuid;
    // Braces are dropped on both sides, so a GUID matches with or without them.
    guid.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    for (const auto& r : FIntfs) {
        if (!r->Registered) continue;
        QString own = r->Entry.Info->Guid;
        own.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        // A port type without a GUID is kept out of the GUID comparison, otherwise "{}" would
        // match it. When several match, the record created first wins.
        if (SameText(r->Entry.Info->Name, nameOrGuid) || (!own.isEmpty() && SameText(own, guid)))
            return r->Entry.Info;
    }
    return nullptr;
}

std::optional<TMethodEntry> TInvokableClassRegistry::GetMethodInfo(
    const TIntfInfo& Info, const QString& MethodName) const {
    // The name is folded before the lock is taken, which keeps the locked part short.
    const QString chave = MethodName.toCaseFolded();
    std::lock_guard lock(FLock);
    if (const TIntfRec* r = FindRec(Info)) {
        const auto it = r->MethodIndex.find(chave);
        if (it != r->MethodIndex.end()) return r->Methods[it->second];
    }
    return std::nullopt;
}

std::optional<TParamEntry> TInvokableClassRegistry::GetParamInfo(const TIntfInfo& Info,
                                                                 const QString& MethodName,
                                                                 const QString& ParamName) const {
    const QString chave = MethodName.toCaseFolded();
    std::lock_guard lock(FLock);
    if (const TIntfRec* r = FindRec(Info)) {
        // Only the parameters of this method are compared, so equal parameter names in other
        // methods do not interfere.
        const auto it = r->ParamsOf.find(chave);
        if (it != r->ParamsOf.end())
            for (std::size_t i : it->second)
                if (SameText(r->Params[i].InternalName, ParamName)) return r->Params[i];
    }
    return std::nullopt;
}

QString TInvokableClassRegistry::GetActionURIOfInfo(const TIntfInfo& Info,
                                                    const QString& MethodName) const {
    std::lock_guard lock(FLock);
    const TIntfRec* r = FindRec(Info);
    if (!r) return {};
    // The record need not be marked Registered. MethodName goes in exactly as passed, letter case
    // included: urn:s#%operationName% with Get gives urn:s#Get. A pattern without the marker is
    // returned unchanged.
    QString action = r->Entry.SOAPAction;
    action.replace(QLatin1String("%operationName%"), MethodName);
    return action;
}

std::vector<TMethodEntry> TInvokableClassRegistry::MethodInfos(const TIntfInfo& Info) const {
    std::lock_guard lock(FLock);
    const TIntfRec* r = FindRec(Info);
    return r ? r->Methods : std::vector<TMethodEntry>{};
}

std::vector<TParamEntry> TInvokableClassRegistry::ParamInfos(const TIntfInfo& Info) const {
    std::lock_guard lock(FLock);
    const TIntfRec* r = FindRec(Info);
    return r ? r->Params : std::vector<TParamEntry>{};
}

// The order is that in which the records were created, which may differ from the order of the
// RegisterInterface calls.
std::vector<const TIntfInfo*> TInvokableClassRegistry::Interfaces() const {
    std::lock_guard lock(FLock);
    std::vector<const TIntfInfo*> out;
    for (const auto& r : FIntfs)
        if (r->Registered) out.push_back(r->Entry.Info);
    return out;
}

TInvokableStats TInvokableClassRegistry::Stats() const {
    std::lock_guard lock(FLock);
    return FStats;
}

// ---- remotable-type registry

TRemotableTypeRegistry::TRemotableTypeRegistry() {
    // No lock is needed, as no other thread can reach the object during construction. These
    // entries go through Add directly, so Stats() does not count them.
    for (const TTypeInfo* t :
         {&xs::String(), &xs::Integer(), &xs::Int64(), &xs::SmallInt(), &xs::Byte(), &xs::Double(),
          &xs::Boolean(), &xs::DateTime(), &xs::Decimal(), &xs::Variant(), &xs::Base64Binary()}) {
        // DateTime and Decimal are entered as classes, so URIToClass finds them; for the other
        // value types only URIToInfo does.
        const bool wrapper = t->Kind == TTypeKind::DateTime || t->Kind == TTypeKind::Decimal;
        Add({t, kXsdNs, t->Name, {}, wrapper, true});
    }
}

void TRemotableTypeRegistry::Add(TRemRegEntry entry) {
    // Must come before XMLName() is read below, or a type registered without a name would be filed
    // under an empty one.
    if (entry.Name.isEmpty()) entry.Name = entry.Info->Name;  // registered under its own name
    const std::size_t index = FEntries.size();
    // One type may have several identities. Registered as A in urn:u and then as B in urn:v, it is
    // found under both, but GetXSDInfo reports urn:u and A, because emplace does not overwrite.
    FByIdentity[{entry.URI, entry.XMLName()}].push_back(index);
    FByType.emplace(entry.Info, index);  // keeps the first
    // The entry is moved last, since the lines above still read it; it lands at the index they
    // stored.
    FEntries.push_back(std::move(entry));
}

void TRemotableTypeRegistry::RegisterXSClass(const TTypeInfo& AClass, const QString& URI,
                                             const QString& Name, const QString& ExtName,
                                             bool IsScalar, TObjectMultiRefOption MultiRefOpt) {
    std::lock_guard lock(FLock);
    ++FStats.Classes;
    Add({&AClass, URI, Name, ExtName, true, IsScalar, MultiRefOpt});
}

void TRemotableTypeRegistry::RegisterXSInfo(const TTypeInfo& Info, const QString& URI,
                                            const QString& Name, const QString& ExtName) {
    std::lock_guard lock(FLock);
    ++FStats.Infos;
    Add({&Info, URI, Name, ExtName});
}

void TRemotableTypeRegistry::RegisterExternalPropName(const TTypeInfo& Info,
                                                      const QString& InternalName,
                                                      const QString& ExternalName) {
    std::lock_guard lock(FLock);
    ++FStats.PropNames;
    // A name for an unknown type is dropped without an error, though the call has been counted.
    // For a known type, a later text replaces the earlier one.
    if (!FByType.count(&Info)) return;
    FPropNames[{&Info, InternalName}] = ExternalName;
}

bool TRemotableTypeRegistry::GetXSDInfo(const TTypeInfo& Info, QString& URI,
                                        QString& TypeName) const {
    std::lock_guard lock(FLock);
    auto it = FByType.find(&Info);
    // On failure URI and TypeName are left untouched.
    if (it == FByType.end()) return false;
    URI = FEntries[it->second].URI;
    TypeName = FEntries[it->second].XMLName();
    return true;
}

const TTypeInfo* TRemotableTypeRegistry::URIToClass(const QString& URI, const QString& Name) const {
    std::lock_guard lock(FLock);
    auto it = FByIdentity.find({URI, Name});
    if (it == FByIdentity.end()) return nullptr;
    // Other kinds may share the identity with a class, so the list is searched in order of
    // registration rather than taking its first entry.
    for (std::size_t i : it->second)
        if (FEntries[i].IsClass) return FEntries[i].Info;
    return nullptr;
}

const TTypeInfo* TRemotableTypeRegistry::URIToInfo(const QString& URI, const QString& Name) const {
    std::lock_guard lock(FLock);
    auto it = FByIdentity.find({URI, Name});
    // front() is valid because Add creates a list only to push an index into it at once.
    return it == FByIdentity.end() ? nullptr : FEntries[it->second.front()].Info;
}

QString TRemotableTypeRegistry::GetExternalPropName(const TTypeInfo& Info,
                                                    const QString& InternalName) const {
    std::lock_guard lock(FLock);
    // The nearest type in the chain that has a text wins, even if that text is empty. InternalName
    // must match in letter case. The Parent functions run while the lock is held, so they must not
    // call back into this registry: the mutex is not recursive.
    for (const TTypeInfo* t = &Info; t; t = t->Parent ? &t->Parent() : nullptr) {
        auto it = FPropNames.find({t, InternalName});
        if (it != FPropNames.end()) return it->second;
    }
    return {};
}

QString TRemotableTypeRegistry::ArrayItemName(const TTypeInfo& Info,
                                              const QString& InternalName) const {
    // Takes no lock itself, because GetExternalPropName does and a second lock on the same thread
    // would deadlock.
    return AttributeValue(GetExternalPropName(Info, InternalName), QStringLiteral("ArrayItemName"));
}

std::vector<TRemRegEntry> TRemotableTypeRegistry::Entries() const {
    std::lock_guard lock(FLock);
    return FEntries;
}

TRemotableStats TRemotableTypeRegistry::Stats() const {
    std::lock_guard lock(FLock);
    return FStats;
}

// ---- the run time's registries

namespace {
struct TRegistries {
    TInvokableClassRegistry Inv;
    TRemotableTypeRegistry Rem;
};
TRegistries& Registries() {
    static TRegistries r;
    return r;
}

// Built on first use, so units can queue registrations during static initialisation, whatever
// order they load in.
orvex::registry::TRegistrosAdiados& Pending() {
    static orvex::registry::TRegistrosAdiados pending;
    return pending;
}
}  // namespace

void RegisterOnFirstUse(void (*registration)()) { Pending().Adia(registration); }

// Both accessors run the one queue, because a queued function may fill either registry.
TInvokableClassRegistry& InvRegistry() {
    Pending().Roda();
    return Registries().Inv;
}
TRemotableTypeRegistry& RemClassRegistry() {
    Pending().Roda();
    return Registries().Rem;
}

}  // namespace soap
