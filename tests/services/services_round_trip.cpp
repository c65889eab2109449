/*
 * Walks the method table of a port description, calls what it can through THTTPRIO and collects a
 * text line for each mismatch. For a method, RoundTripEveryOperation builds default arguments from
 * the type info, queues a canned reply, invokes, and compares the request the server recorded with
 * names taken from the same table. RequestOutline reduces that request to qualified element names,
 * and ProbeOf picks one property to plant in a class reply and look for afterwards. The server
 * object is shared by the iterations, so the reply is queued before the call and the recorded
 * request is read before the next one.
 */
#include "services_round_trip.h"

#include <QXmlStreamReader>
#include <functional>
#include <memory>
#include <vector>

#include "platform/soap/registry.h"
#include "platform/soap/remotable.h"
#include "platform/soap/rio.h"
#include "platform/soap/soap_errors.h"

namespace servicestest {

namespace {

// The braces stay even for an empty namespace, as in {}arg0, so an unqualified element never
// compares equal to a qualified one.
QString Clark(const QString& ns, const QString& name) {
    return QLatin1Char('{') + ns + QLatin1Char('}') + name;
}

QString XmlName(const soap::TTypeInfo& type) {
    QString uri, name;
    soap::RemClassRegistry().GetXSDInfo(type, uri, name);
    return name;
}

QString XmlNs(const soap::TTypeInfo& type) {
    QString uri, name;
    soap::RemClassRegistry().GetXSDInfo(type, uri, name);
    return uri;
}

// What the reply carries inside the result element of a contract object, and how to see that
// it was read: the first property that a reply can hold a value for.
struct TProbe {
    QString Xml;
    // Holds a pointer into the Props of the type info, so that type info has to outlive the probe.
    std::function<QString(soap::TRemotable&)> Check;  // empty text when read as sent
};

// Tries the properties in order and stops at the first whose kind it can both write as XML and
// check on the object; later properties are not probed.
TProbe ProbeOf(const soap::TTypeInfo& type) {
    std::vector<const soap::TTypeInfo*> chain;
    // Inserting at the front turns the climb from type to ancestor into root-first order: for C
    // derived from B derived from A the chain is A, B, C, so inherited properties are tried first.
    for (const soap::TTypeInfo* t = &type; t; t = t->Parent ? &t->Parent() : nullptr)
        chain.insert(chain.begin(), t);
    for (const soap::TTypeInfo* level : chain)
        for (const soap::TPropInfo& p : level->Props) {
            const soap::TTypeInfo& pt = p.Type();
            QString inner;
            switch (pt.Kind) {
                case soap::TTypeKind::String:
                case soap::TTypeKind::Integer:
                case soap::TTypeKind::Int64:
                case soap::TTypeKind::SmallInt:
                    // 7 is valid text for a string and for the integer kinds alike, so one literal
                    // serves these four cases; the checks below look for the same 7.
                    inner = QStringLiteral("7");
                    break;
                case soap::TTypeKind::Boolean:
                    inner = QStringLiteral("true");
                    break;
                case soap::TTypeKind::Class:
                    // The property element stays empty, which is enough because the check asks
                    // just for a non-null object.
                    break;
                case soap::TTypeKind::DynArray:
                    // One empty item, matching the length of 1 checked below. The element takes
                    // its name from the item type but its namespace from the array type.
                    inner = QStringLiteral("<i:%1 xmlns:i=\"%2\"/>")
                                .arg(XmlName(pt.ItemType()), XmlNs(pt));
                    break;
                default:
                    // Goes on with the next property, since continue binds to the loop and not to
                    // the switch.
                    continue;
            }
            TProbe probe;
            // The namespace is that of the level that declares the property, which for an
            // inherited one can differ from that of the type asked for.
            probe.Xml =
                QStringLiteral("<n:%1 xmlns:n=\"%2\">%3</n:%1>").arg(p.Name, XmlNs(*level), inner);
            const soap::TPropInfo* prop = &p;
            probe.Check = [prop](soap::TRemotable& obj) -> QString {
                const soap::TTypeInfo& pt = prop->Type();
                void* field = prop->Field(&obj);
                // An optional property has a flag beside its value, and the reader must have set
                // it as well; a right value with the flag unset still counts as a failure.
                if (prop->Flag && !*prop->Flag(&obj))
                    return prop->Name + QStringLiteral(" not specified");
                bool ok = true;
                switch (pt.Kind) {
                    case soap::TTypeKind::String:
                        ok = *static_cast<QString*>(field) == QLatin1String("7");
                        break;
                    case soap::TTypeKind::Integer:
                        ok = *static_cast<std::int32_t*>(field) == 7;
                        break;
                    case soap::TTypeKind::Int64:
                        ok = *static_cast<std::int64_t*>(field) == 7;
                        break;
                    case soap::TTypeKind::SmallInt:
                        ok = *static_cast<std::int16_t*>(field) == 7;
                        break;
                    case soap::TTypeKind::Boolean:
                        ok = *static_cast<bool*>(field);
                        break;
                    case soap::TTypeKind::Class:
                        ok = pt.ClassOps.Get(field) != nullptr;
                        break;
                    case soap::TTypeKind::DynArray:
                        ok = pt.ArrayOps.Length(field) == 1;
                        break;
                    default:
                        break;
                }
                return ok ? QString() : prop->Name + QStringLiteral(" read wrong");
            };
            return probe;
        }
    // Without a usable property the reply element stays empty and the check passes, leaving just
    // the tests on the object's presence and class.
    return {QString(), [](soap::TRemotable&) { return QString(); }};
}

}  // namespace

// Tracks nesting depth: with the envelope at 1 and Body at 2, the operation is found at 3 and its
// parameters at 4. Deeper elements are left out, so the contents of a parameter do not affect the
// outline.
QStringList RequestOutline(const QByteArray& envelope) {
    QXmlStreamReader r(envelope);
    QStringList out;
    int depth = 0, opDepth = -1;
    bool inBody = false;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QString name = Clark(r.namespaceUri().toString(), r.name().toString());
            // Matches the local name alone, whatever the envelope's namespace. Once inBody is set,
            // a parameter that happens to be named Body is listed like the others.
            if (!inBody && r.name() == QLatin1String("Body")) {
                inBody = true;
            } else if (inBody && opDepth < 0) {
                opDepth = depth;
                out << name;
            } else if (opDepth > 0 && depth == opDepth + 1) {
                out << name;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // Tested before the decrement, while depth still counts the element being closed.
            // Stopping here keeps elements that follow the operation in Body out of the outline.
            if (depth == opDepth) break;
            --depth;
        }
    }
    return out;
}

QStringList RoundTripEveryOperation(soaptest::TSoapTestServer& server, const soap::TIntfInfo& port,
                                    const QString& ns, const QString& actionPrefix) {
    QStringList failures;
    soap::THTTPRIO rio(port, server.Url());
    for (std::size_t i = 0; i < port.Methods.size(); ++i) {
        const soap::TMethodDesc& m = port.Methods[i];
        // Adds a line without ending the iteration, so one method can report both a wrong outline
        // and a wrong SOAPAction.
        const auto fail = [&](const QString& why) {
            failures << m.Name + QStringLiteral(": ") + why;
        };
        // These two vectors own what the raw pointers in args refer to, so they must live until
        // Invoke has returned.
        std::vector<soap::TStorageHolder> storage;
        std::vector<std::unique_ptr<soap::TRemotable>> objects;
        std::vector<soap::TCallArg> args;
        QStringList expected{Clark(ns, m.Name)};
        bool usable = true;
        for (const soap::TParamDesc& p : m.Params) {
            const soap::TTypeInfo& pt = p.Type();
            // The break leaves just the parameter loop, so the flag carries the decision to skip
            // the method, which is then reported as a failure.
            if (p.Nullable || p.Dir != soap::TParamDir::In) {
                usable = false;
                break;
            }
            expected << Clark(ns, p.Name);
            soap::TCallArg arg;
            switch (pt.Kind) {
                case soap::TTypeKind::Class:
                    objects.push_back(pt.ClassOps.Create());
                    arg.In = objects.back().get();
                    break;
                case soap::TTypeKind::DateTime:
                case soap::TTypeKind::Decimal:
                    // No value is built for these kinds, yet the name is already in expected, so
                    // the element must still appear in the request.
                    arg.In = nullptr;
                    break;
                default:
                    storage.push_back(pt.Storage.New());
                    arg.In = storage.back()->Ptr();
            }
            args.push_back(arg);
        }
        if (!usable) {
            fail(QStringLiteral("parameters this check cannot build"));
            continue;
        }

        TProbe probe;
        QString result;
        if (m.Result) {
            const soap::TTypeInfo& rt = m.Result();
            if (rt.Kind == soap::TTypeKind::Class) {
                probe = ProbeOf(rt);
                result = probe.Xml;
            } else if (rt.Kind == soap::TTypeKind::DynArray) {
                // Two items rather than one, so that a reader which stops after the first is
                // noticed by the length check below.
                result = QStringLiteral("<i:%1 xmlns:i=\"%2\"/>")
                             .arg(XmlName(rt.ItemType()), XmlNs(rt))
                             .repeated(2);
            } else if (rt.Kind == soap::TTypeKind::String) {
                result = QStringLiteral("7");
            }
            // For result kinds not handled above the element is sent empty, and after the call no
            // check is made on the value.
            result = QStringLiteral("<r:%1Result>%2</r:%1Result>").arg(m.Name, result);
        }
        server.Reply(
            soaptest::Envelope(QStringLiteral("<r:%1Response xmlns:r=\"%2\">%3</r:%1Response>")
                                   .arg(m.Name, ns, result)
                                   .toUtf8()));
        soap::TStorageHolder read = m.Result ? m.Result().Storage.New() : nullptr;
        try {
            rio.Invoke(static_cast<int>(i), args, read ? read->Ptr() : nullptr);
        } catch (const soap::ESOAPError& e) {
            fail(e.Message());
            // Skips the checks on the request, because a call that failed before sending would
            // leave an earlier method's request in Last().
            continue;
        }
        const QStringList sent = RequestOutline(server.Last().Body);
        // List comparison covers the operation name and the number, order and namespaces of the
        // parameters at once.
        if (sent != expected)
            fail(QStringLiteral("sent %1, expected %2")
                     .arg(sent.join(QLatin1Char(' ')), expected.join(QLatin1Char(' '))));
        const QByteArray action = ('"' + actionPrefix + m.Name + '"').toUtf8();
        if (server.Last().Headers.value("soapaction") != action)
            fail(QStringLiteral("SOAPAction ") +
                 QString::fromUtf8(server.Last().Headers.value("soapaction")));
        if (!m.Result) continue;
        const soap::TTypeInfo& rt = m.Result();
        if (rt.Kind == soap::TTypeKind::Class) {
            soap::TRemotable* obj = rt.ClassOps.Get(read->Ptr());
            if (!obj) {
                fail(QStringLiteral("no result read"));
            } else if (!soap::InheritsFrom(obj->TypeInfo(), rt)) {
                fail(QStringLiteral("result of class ") + obj->TypeInfo().Name);
            } else if (const QString why = probe.Check(*obj); !why.isEmpty()) {
                fail(why);
            }
        } else if (rt.Kind == soap::TTypeKind::DynArray) {
            if (rt.ArrayOps.Length(read->Ptr()) != 2) fail(QStringLiteral("items not read"));
        } else if (rt.Kind == soap::TTypeKind::String) {
            if (*static_cast<QString*>(read->Ptr()) != QLatin1String("7"))
                fail(QStringLiteral("text not read"));
        }
    }
    return failures;
}

}  // namespace servicestest
