"""The C++ of the contract units: their headers, registrations and the list of units."""

import json
import os
import re

from . import settings
from .names import *  # noqa: F401,F403
from .reading import *  # noqa: F401,F403
from .writing_types import *  # noqa: F401,F403


# ---------------------------------------------------------------------------- emit: units

def param_registrations(port, op):
    """(name, namespace text as text_parts gives it or None, options) per parameter registration."""
    raw = op.raw
    if "paramInfo" in raw:
        regs = []
        for row in raw["paramInfo"]:
            if not isinstance(row, list) or len(row) != 3:
                raise DescriptionError("%s, operation %s: paramInfo rows are [name, text, options]"
                                       % (port.where, op.name))
            regs.append((row[0], text_parts(row[1], port.where) if row[1] else None, row[2]))
        return regs
    regs = []

    def ns_text(t, item=False):
        if item:
            item_name = t.item.xml if isinstance(t.item, Decl) else t.item.name
            return ('[Namespace="', t.ns, '", ArrayItemName="%s"]' % item_name)
        return ('[Namespace="', t.ns, '"]')

    for p in op.params:
        t = p.type
        if isinstance(t, Decl):
            if t.kind == "class":
                regs.append((p.name, ns_text(t), 4))
            elif t.kind == "array":
                regs.append((p.name, ns_text(t, True), 4))
            elif t.kind in ("enum", "bytes"):
                regs.append((p.name, ns_text(t), 0))
            elif t.kind == "string":
                regs.append((p.name, None, 4))
        else:
            if t.name in ("string", "anyType", "base64Binary"):
                regs.append((p.name, None, 4))
            elif p.flag == "nillable":
                regs.append((p.name, None, 4))
    if op.result is not None:
        rt = op.result
        text = ns_text(rt) if isinstance(rt, Decl) and rt.kind != "string" else None
        regs.append((method_return_name(op), text, 4))
    return regs


def method_return_name(op):
    info = op.raw.get("methodInfo", {})
    return info.get("returnName", op.name + "Result")


def reached_types(model, f):
    """The declarations a unit registers, in order."""
    order, seen = [], set()

    def visit(t):
        if isinstance(t, ElementRef):
            t = t.decl
        if not isinstance(t, Decl) or t.cpp in seen:
            return
        seen.add(t.cpp)
        if t.kind == "class" and t.base is not None:
            visit(t.base)
        order.append(t)
        if t.kind == "class":
            for p in t.props:
                visit(p.type)
        elif t.kind == "array":
            visit(t.item)

    if "register" in f.data:
        for ref in f.data["register"]:
            d = model.resolve(ref, None, "%s: register" % f.path)
            if not isinstance(d, Decl):
                raise DescriptionError("%s: register lists declared types only" % f.path)
            if d.cpp in seen:
                raise DescriptionError("%s: %s registered twice" % (f.path, ref))
            seen.add(d.cpp)
            order.append(d)
        return order
    for port in f.ports + f.port_refs:
        for op in port.operations:
            for p in op.params:
                visit(p.type)
            visit(op.result)
    for ref in f.data.get("alsoRegister", []):
        visit(model.resolve(ref, None, "%s: alsoRegister" % f.path))
    return order


def emit_unit_header(f):
    unit = f.unit
    out = [HEADER_NOTE, "#pragma once", "", "#include <memory>", "#include <optional>", "",
           '#include "platform/soap/http_transport.h"', '#include "platform/soap/registry.h"',
           '#include "%s/contract_types.h"' % settings.PREFIX, "", "namespace %s {" % settings.CPPNS, ""]
    for port in f.ports:
        out.append("class %s : public soap::IInvokable {" % port.name)
        out.append("public:")
        for op in port.operations:
            params = ", ".join(in_param_decl(p) for p in op.params)
            out.append("    virtual %s %s(%s) = 0;" % (result_type(op), op.name, params))
        out.append("")
        out.append("    static const soap::TIntfInfo& IntfInfo();")
        out.append("};")
        out.append("")
        if port.register_only:
            out.append("// Registered only: no proxy calls this binding.")
        else:
            out.append("// A proxy that calls the service at address.")
            out.append("std::unique_ptr<%s> Get%s(const QString& address, "
                       "const soap::THTTPOptions& options = {});" % (port.name, port.name))
        out.append("")
    out += ["namespace %s {" % unit,
            "// Registers the unit's port types and every type their operations reach.",
            "void Register(soap::TInvokableClassRegistry& inv, soap::TRemotableTypeRegistry& rem);",
            "// Runs Register on the run time's registries once per load.",
            "void Initialization();", "void Finalization();",
            "}  // namespace %s" % unit, "", "}  // namespace %s" % settings.CPPNS]
    return "\n".join(out) + "\n"


def emit_unit_cpp(model, f):
    unit = f.unit
    out = [HEADER_NOTE, '#include "%s/%s.h"' % (settings.PREFIX, f.rel), "", "#include <atomic>", "",
           '#include "platform/soap/registration_tables.h"', '#include "platform/soap/rio.h"']
    for rel in sorted({p.file.rel for p in f.port_refs}):
        out.append('#include "%s/%s.h"' % (settings.PREFIX, rel))
    out += ["", "namespace %s {" % settings.CPPNS, ""]
    for port in f.ports:
        # interface description
        out.append("const soap::TIntfInfo& %s::IntfInfo() {" % port.name)
        all_params = [p for op in port.operations for p in op.params]
        if all_params:
            out.append("    static constexpr soap::TParamRow params[] = {")
            for p in all_params:
                out.append("        {%s, %s, soap::TParamDir::%s, %s}," % (
                    cpp_u16(p.name), p.type.typeref(), p.direction,
                    "true" if p.nullable else "false"))
            out.append("    };")
        if port.operations:
            out.append("    static constexpr soap::TMethodRow methods[] = {")
            for op in port.operations:
                res = op.result.typeref() if op.result is not None else "nullptr"
                out.append("        {%s, %d, %s}," % (cpp_u16(op.name), len(op.params), res))
            out.append("    };")
        out.append("    static const soap::TIntfInfo info = soap::MakeIntfInfo(%s, %s, %s, %s);"
                   % (cpp_u16(port.name), cpp_u16(port.guid),
                      "methods" if port.operations else "{}", "params" if all_params else "{}"))
        out.append("    return info;")
        out.append("}")
        out.append("")
        if port.register_only:
            continue
        proxy = "T%sProxy" % port.name
        out += ["namespace {", "class %s final : public %s {" % (proxy, port.name), "public:",
                "    %s(const QString& address, const soap::THTTPOptions& options)" % proxy,
                "        : FRio(%s::IntfInfo(), address, options) {}" % port.name, ""]
        for i, op in enumerate(port.operations):
            params = ", ".join(in_param_decl(p) for p in op.params)
            rt = result_type(op)
            out.append("    %s %s(%s) override {" % (rt, op.name, params))
            if op.params:
                out.append("        const soap::TCallArg args[] = {%s};"
                           % ", ".join(in_param_arg(p) for p in op.params))
                args = "args"
            else:
                args = "std::span<const soap::TCallArg>{}"
            if op.result is not None:
                out.append("        %s result{};" % rt)
                out.append("        FRio.Invoke(%d, %s, &result);" % (i, args))
                out.append("        return result;")
            else:
                out.append("        FRio.Invoke(%d, %s, nullptr);" % (i, args))
            out.append("    }")
        out += ["", "private:", "    soap::THTTPRIO FRio;", "};", "}  // namespace", "",
                "std::unique_ptr<%s> Get%s(const QString& address, const soap::THTTPOptions& "
                "options) {" % (port.name, port.name),
                "    return std::make_unique<%s>(address, options);" % proxy, "}", ""]

    # The registrations as two tables of rows, made in order; each namespace once per run.
    namespaces = []

    def ns_index(key):
        if key not in namespaces:
            namespaces.append(key)
        return namespaces.index(key)

    def reg_text(parts):
        if parts is None:
            return "{}"
        prefix, key, suffix = parts
        return "{%s, %d, %s}" % (cpp_u16(prefix), -1 if key is None else ns_index(key),
                                 cpp_u16(suffix))

    inv_rows = []
    for port in f.ports + f.port_refs:
        info = "&%s::IntfInfo" % port.name
        inv_rows.append("{soap::TInvRegKind::Interface, %s, {}, %s, %s, 0}"
                        % (info, cpp_u16(port.encoding), reg_text((None, port.namespace, None))))
        inv_rows.append("{soap::TInvRegKind::SOAPAction, %s, {}, {}, %s, 0}"
                        % (info, reg_text(text_parts(port.soap_action, port.where))))
        if port.style == "document":
            inv_rows.append("{soap::TInvRegKind::InvokeOptions, %s, {}, {}, {}, soap::ioDocument}"
                            % info)
    for port in f.ports + f.port_refs:
        if not port.register_operations:
            continue
        info = "&%s::IntfInfo" % port.name
        for op in port.operations:
            mi = op.raw.get("methodInfo", {})
            inv_rows.append("{soap::TInvRegKind::Method, %s, %s, %s, {}, %d}"
                            % (info, cpp_u16(op.name),
                               cpp_u16('[ReturnName="%s"]' % method_return_name(op)),
                               mi.get("options", 5)))
            for name, text, opts in param_registrations(port, op):
                inv_rows.append("{soap::TInvRegKind::Param, %s, %s, %s, %s, %d}"
                                % (info, cpp_u16(op.name), cpp_u16(name),
                                   reg_text(text), opts))
    rem_rows = []
    reached = reached_types(model, f)
    xml_names = {}
    for d in reached:
        xml_names[d.xml] = xml_names.get(d.xml, 0) + 1
    info_names = {}
    for d in reached:
        if d.kind == "class":
            continue
        # An array, enumeration or string type is registered under its XML name; where the unit
        # reaches another type of that name, under the name it is declared with there.
        if xml_names[d.xml] == 1:
            name = d.xml
        else:
            name = d.declared if d.declared is not None else d.cpp
        if name in info_names:
            raise DescriptionError("%s: unit %s registers %s and %s under one name %s; give "
                                   "one of them \"declared\"" % (f.path, f.unit, d.where,
                                                                   info_names[name].where, name))
        info_names[name] = d
    for d in reached:
        ext = d.xml if d.cpp != d.xml else None
        if d.kind == "class":
            rem_rows.append("{soap::TRemRegKind::Class, &%s::StaticTypeInfo, %d, %s, %s}"
                            % (d.cpp, ns_index(d.ns), cpp_u16(d.cpp), cpp_u16(ext)))
            if d.element:
                eext = d.xml if d.element != d.xml else None
                rem_rows.append("{soap::TRemRegKind::Class, &%s::StaticTypeInfo, %d, %s, %s}"
                                % (d.element, ns_index(d.ns), cpp_u16(d.element), cpp_u16(eext)))
            for p in d.props:
                if p.item_name is not None:
                    rem_rows.append("{soap::TRemRegKind::PropName, &%s::StaticTypeInfo, -1, %s, %s}"
                                    % (d.cpp, cpp_u16(p.name),
                                       cpp_u16('[ArrayItemName="%s"]' % p.item_name)))
        else:
            name = next(n for n, v in info_names.items() if v is d)
            rem_rows.append("{soap::TRemRegKind::Info, &rtti::%s, %d, %s, %s}"
                            % (d.cpp, ns_index(d.ns), cpp_u16(name),
                               cpp_u16(d.xml if name != d.xml else None)))

    out.append("namespace %s {" % unit)
    out.append("")
    out.append("namespace {")
    for name, kind, rows in (("gInvRows", "TInvRegRow", inv_rows),
                             ("gRemRows", "TRemRegRow", rem_rows)):
        if rows:
            out.append("constexpr soap::%s %s[] = {" % (kind, name))
            out += ["    %s," % r for r in rows]
            out.append("};")
    out.append("}  // namespace")
    out.append("")
    out.append("void Register([[maybe_unused]] soap::TInvokableClassRegistry& inv, "
               "[[maybe_unused]] soap::TRemotableTypeRegistry& rem) {")
    if namespaces:
        out.append("    const QString namespaces[] = {")
        out += ["        %s," % ns_expr(k) for k in namespaces]
        out.append("    };")
    ns_arg = "namespaces" if namespaces else "{}"
    if inv_rows:
        out.append("    soap::RegisterRows(inv, %s, gInvRows);" % ns_arg)
    if rem_rows:
        out.append("    soap::RegisterRows(rem, %s, gRemRows);" % ns_arg)
    out.append("}")
    out += ["", "namespace {", "std::atomic<int> gInitCount{0};", "}", "",
            "void Initialization() {",
            "    if (gInitCount.fetch_sub(1) == 0) Register(soap::InvRegistry(), soap::RemClassRegistry());",
            "}", "", "void Finalization() { gInitCount.fetch_add(1); }", "",
            "}  // namespace %s" % unit, "", "}  // namespace %s" % settings.CPPNS]
    return "\n".join(out) + "\n"


def emit_units_cpp(files, order):
    units = {f.unit: f for f in files if f.unit}
    present = [u for u in order if u in units]
    out = [HEADER_NOTE]
    if settings.PREFIX == "services":
        out.append('#include "services/services_init.h"')
    out.append("")
    for u in present:
        out.append('#include "%s/%s.h"' % (settings.PREFIX, units[u].rel))
    out += ["", "namespace %s {" % settings.CPPNS, "", "void InicializaUnidades() {"]
    out += ["    %s::Initialization();" % u for u in present]
    out += ["}", "", "void FinalizaUnidades() {"]
    out += ["    %s::Finalization();" % u for u in reversed(present)]
    out += ["}", "", "}  // namespace %s" % settings.CPPNS]
    return "\n".join(out) + "\n"


def empty_unit(f):
    return HEADER_NOTE + "// No contract unit in %s.json: its types only.\n" % f.rel
