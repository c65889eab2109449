#!/usr/bin/env python3
"""Generates the C++ of the service contracts from their descriptions.

Each description file (JSON) holds the types of one or more XML namespaces and, when it is a
contract unit, the unit's port types. Types are generated once, whichever file declares them;
each unit registers the port types it declares and every type its operations reach.

Usage: gen_contracts.py --root SERVICES_DIR --out GEN_DIR --units UNITS_JSON FILE.json...
With --compare SECOND.json it only checks that a second description of some types agrees with
the catalogue (elements, types, options, item names, members) and lists what differs.
Outputs, for SERVICES_DIR/<dir>/<stem>.json: GEN_DIR/services/<dir>/<stem>.h, <stem>.cpp and
<stem>_types.cpp; and GEN_DIR/services/contract_types.h, GEN_DIR/services/services_units.cpp.
--cpp-namespace and --include-prefix (both "services") place the code elsewhere.

Description format (see services/README.md).
"""

import argparse
import json
import os
import re
import sys
import unicodedata

# ---------------------------------------------------------------------------- names

CPP_KEYWORDS = set("""
alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export
extern false float for friend goto if inline int long mutable namespace new noexcept not not_eq
nullptr operator or or_eq private protected public register reinterpret_cast requires return
short signed sizeof static static_assert static_cast struct switch template this thread_local
throw true try typedef typeid typename union unsigned using virtual void volatile wchar_t while
xor xor_eq final override import module
""".split())

# Macros of the C library, POSIX and Qt that would rewrite an identifier.
KNOWN_MACROS = set("""
NULL EOF BUFSIZ FILENAME_MAX TRUE FALSE errno stdin stdout stderr assert major minor makedev
unix linux i386 signals slots emit foreach forever Q_EMIT Q_SIGNALS Q_SLOTS CHAR_BIT INT_MAX
INT_MIN UINT_MAX LONG_MAX LONG_MIN SHRT_MAX SCHAR_MAX UCHAR_MAX DOMAIN OVERFLOW UNDERFLOW
EDOM ERANGE EINVAL ENOENT SIGINT SIGTERM SIGKILL SEEK_SET SEEK_CUR SEEK_END NAN INFINITY
offsetof setjmp va_start va_end va_arg isnan isinf signbit fpclassify RAND_MAX EXIT_SUCCESS
EXIT_FAILURE CLOCKS_PER_SEC PATH_MAX NAME_MAX MB_LEN_MAX TMP_MAX L_tmpnam
""".split())

# Member names the generated classes use themselves.
RESERVED_MEMBERS = {"TypeInfo", "StaticTypeInfo"}


def cpp_ident(name, taken=()):
    """A C++ identifier for a wire name; the wire text itself goes to the registrations."""
    text = unicodedata.normalize("NFKD", name)
    text = "".join(c for c in text if not unicodedata.combining(c))
    text = re.sub(r"[^A-Za-z0-9_]", "_", text)
    if not text or text[0].isdigit():
        text = "_" + text
    # Names with a double underscore or an underscore and a capital are the implementation's.
    text = re.sub(r"__+", "_", text)
    if re.match(r"^_[A-Z]", text):
        text = "x" + text
    while text in CPP_KEYWORDS or text in KNOWN_MACROS or text in taken:
        text += "_"
    return text


def escaped(text):
    """The inside of a C++ string literal; non-ASCII goes as universal character names."""
    out = []
    for ch in text:
        cp = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif 0x20 <= cp < 0x7F:
            out.append(ch)
        elif cp < 0x10000:
            out.append("\\u%04x" % cp)
        else:
            out.append("\\U%08x" % cp)
    return "".join(out)


def cpp_string(text):
    """A QStringLiteral for any text."""
    return 'QStringLiteral("%s")' % escaped(text)


def cpp_u16(text):
    """A UTF-16 literal for the tables; None gives an empty view (QString())."""
    return "{}" if text is None else 'u"%s"' % escaped(text)


# The C++ namespace of the generated code and the include path prefix of its headers.
CPPNS = "services"
PREFIX = "services"


class DescriptionError(Exception):
    pass


# ---------------------------------------------------------------------------- namespaces

STANDARD_NS = {"service", "arrays", "message"}


def ns_key(ref, where):
    if not isinstance(ref, str) or not ref:
        raise DescriptionError("%s: namespace missing" % where)
    if ref in STANDARD_NS or ref.startswith("dc:") or ref.startswith("vendor:"):
        return ref
    if ref.startswith("urn:") or "://" in ref:
        return ref
    raise DescriptionError("%s: unknown namespace %r" % (where, ref))


def ns_expr(key):
    if key == "service":
        return "::services::ns::Service()"
    if key == "arrays":
        return "::services::ns::SerializationArrays()"
    if key == "message":
        return "::services::ns::Message()"
    if key.startswith("dc:"):
        return "::services::ns::DataContract(%s)" % cpp_string(key[3:])
    if key.startswith("vendor:"):
        return "::services::ns::Vendor(%s)" % cpp_string(key[7:])
    return cpp_string(key)


def text_parts(ref, where):
    """A registered text, a literal string or [namespace, suffix], as (prefix, namespace, suffix)."""
    if isinstance(ref, str):
        return (ref, None, None)
    if isinstance(ref, list) and len(ref) == 2:
        return (None, ns_key(ref[0], where), ref[1])
    raise DescriptionError("%s: text must be a string or [namespace, suffix]" % where)


# ---------------------------------------------------------------------------- model

# XML Schema value types: (C++ storage, soap::xs function, kind)
BUILTINS = {
    "string": ("QString", "String", "value"),
    "int": ("std::int32_t", "Integer", "scalar"),
    "long": ("std::int64_t", "Int64", "scalar"),
    "short": ("std::int16_t", "SmallInt", "scalar"),
    "unsignedByte": ("std::uint8_t", "Byte", "scalar"),
    "double": ("double", "Double", "scalar"),
    "boolean": ("bool", "Boolean", "scalar"),
    "dateTime": ("std::unique_ptr<soap::TXSDateTime>", "DateTime", "owned"),
    "decimal": ("std::unique_ptr<soap::TXSDecimal>", "Decimal", "owned"),
    "anyType": ("QVariant", "Variant", "value"),
    "base64Binary": ("QByteArray", "Base64Binary", "value"),
    "xmlDocument": ("std::shared_ptr<soap::TXMLDocument>", "XmlDocument", "document"),
}

OWNED_WRAPPER = {"dateTime": "soap::TXSDateTime", "decimal": "soap::TXSDecimal"}


class Builtin:
    def __init__(self, name):
        self.name = name
        self.storage, self.xs, self.category = BUILTINS[name]
        self.kind = "builtin"

    def typeref(self):
        return "&soap::xs::%s" % self.xs


class Decl:
    """One declared type: class, array, enum, string or bytes."""

    def __init__(self, kind, raw, file):
        self.kind = kind
        self.raw = raw
        self.file = file
        self.xml = raw[kind]
        self.where = "%s: %s %s" % (file.path, kind, self.xml)
        self.ns = ns_key(raw.get("ns"), self.where)
        self.cpp = raw.get("cpp", self.xml)
        # The registered name of an array, enumeration or string type in a unit that also
        # reaches another type of the same XML name (the C++ name when not given); elsewhere it
        # is registered under its XML name.
        self.declared = raw.get("declared")
        self.element = raw.get("element")
        self.props = []
        self.base = None
        self.item = None
        self.members = []
        self.member_idents = []

    @property
    def identity(self):
        return (self.ns, self.xml)

    def storage(self):
        if self.kind == "class":
            return "std::unique_ptr<::" + CPPNS + "::%s>" % self.cpp
        if self.kind == "array":
            # no value: never assigned (nil); an empty vector: assigned empty
            return "std::optional<::" + CPPNS + "::%s>" % self.cpp
        return "::" + CPPNS + "::%s" % self.cpp

    def typeref(self):
        if self.kind == "class":
            return "&::" + CPPNS + "::%s::StaticTypeInfo" % self.cpp
        return "&::" + CPPNS + "::rtti::%s" % self.cpp

    @property
    def category(self):
        return {"class": "owned", "array": "array", "enum": "scalar", "string": "value",
                "bytes": "value"}[self.kind]


class ElementRef(Decl):
    """The element class of a declared type, where a port or element names it (#Element)."""

    def __init__(self, decl):  # pylint: disable=super-init-not-called
        self.decl = decl
        self.kind, self.raw, self.file, self.where = "class", decl.raw, decl.file, decl.where
        self.xml, self.ns, self.cpp = decl.xml, decl.ns, decl.element
        self.element, self.base, self.props, self.item = None, decl, [], None
        self.members, self.member_idents = [], []


class Prop:
    def __init__(self, owner, row):
        where = "%s, element %r" % (owner.where, row[0] if row else "?")
        if not isinstance(row, list) or not 2 <= len(row) <= 4:
            raise DescriptionError("%s: element must be [name, type, options?, itemName?]" % where)
        self.name = row[0]
        self.type_spec = row[1]
        self.options = row[2] if len(row) > 2 and row[2] is not None else 0
        self.item_name = row[3] if len(row) > 3 else None
        if not isinstance(self.options, int) or self.options & ~(1 | 2 | 4 | 8 | 128):
            raise DescriptionError("%s: bad options %r" % (where, self.options))
        self.where = where
        self.type = None
        self.ident = None


class File:
    def __init__(self, path, rel, data):
        self.path = path
        self.rel = rel  # e.g. fiscal/WS_MDE
        self.data = data
        self.unit = data.get("unit")
        self.decls = []
        self.ports = []
        self.port_refs = []  # port types declared by another unit that this unit registers too


class Model:
    def __init__(self):
        self.files = []
        self.decls = []
        self.by_identity = {}
        self.by_cpp = {}
        self.by_xml = {}

    def add_file(self, f):
        self.files.append(f)
        for raw in f.data.get("types", []):
            kinds = [k for k in ("class", "array", "enum", "string", "bytes") if k in raw]
            if len(kinds) != 1:
                raise DescriptionError("%s: a type needs exactly one of class, array, enum, "
                                       "string, bytes: %r" % (f.path, raw))
            d = Decl(kinds[0], raw, f)
            if d.cpp in self.by_cpp:
                raise DescriptionError("%s: C++ name %s already used by %s"
                                       % (d.where, d.cpp, self.by_cpp[d.cpp].where))
            if cpp_ident(d.cpp) != d.cpp:
                raise DescriptionError("%s: %r cannot be a C++ name; give \"cpp\"" % (d.where, d.cpp))
            if d.declared is not None and (d.kind == "class" or not isinstance(d.declared, str)
                                           or cpp_ident(d.declared) != d.declared):
                raise DescriptionError("%s: \"declared\" is the name of an array, enumeration "
                                       "or string type" % d.where)
            if d.element is not None:
                if d.kind != "class":
                    raise DescriptionError("%s: only classes have element classes" % d.where)
                if d.element in self.by_cpp or d.element == d.cpp or cpp_ident(d.element) != d.element:
                    raise DescriptionError("%s: bad element class name %r" % (d.where, d.element))
                self.by_cpp[d.element] = d
            self.by_cpp[d.cpp] = d
            self.by_identity.setdefault(d.identity, []).append(d)
            self.by_xml.setdefault(d.xml, []).append(d)
            self.decls.append(d)
            f.decls.append(d)

    def resolve(self, ref, context_ns, where):
        if not isinstance(ref, str) or not ref:
            raise DescriptionError("%s: type missing" % where)
        if ref in BUILTINS:
            return Builtin(ref)
        if ref.startswith("#"):
            d = self.by_cpp.get(ref[1:])
            if d is not None and d.element == ref[1:]:
                return ElementRef(d)
            if d is None or d.cpp != ref[1:]:
                raise DescriptionError("%s: no type declared as %s" % (where, ref[1:]))
            return d
        if "@" in ref:
            name, ns = ref.split("@", 1)
            found = self.by_identity.get((ns_key(ns, where), name))
            if not found:
                raise DescriptionError("%s: no type %s in %s" % (where, name, ns))
            return found[0]
        candidates = self.by_xml.get(ref, [])
        if context_ns is not None:
            same = [d for d in candidates if d.ns == context_ns]
            if same:
                return same[0]
        # A vendor's types are found by bare name only from their own namespace, so that a
        # vendor type never makes another service's bare names ambiguous.
        candidates = [d for d in candidates if not d.ns.startswith("vendor:")]
        identities = {d.identity for d in candidates}
        if len(identities) == 1:
            return candidates[0]
        if not candidates:
            raise DescriptionError("%s: unknown type %s" % (where, ref))
        raise DescriptionError("%s: type %s is ambiguous; write it as %s@namespace"
                               % (where, ref, ref))

    def link(self):
        for d in self.decls:
            raw = d.raw
            if d.kind == "class":
                if "base" in raw:
                    d.base = self.resolve(raw["base"], d.ns, d.where)
                    if not isinstance(d.base, Decl) or isinstance(d.base, ElementRef) or \
                            d.base.kind != "class":
                        raise DescriptionError("%s: base must be a class" % d.where)
                taken = set(RESERVED_MEMBERS) | {d.cpp}
                for row in raw.get("props", []):
                    p = Prop(d, row)
                    p.type = self.resolve(p.type_spec, d.ns, p.where)
                    if any(q.name == p.name for q in d.props):
                        raise DescriptionError("%s: element repeated" % p.where)
                    if p.item_name is not None and not (isinstance(p.type, Decl) and
                                                        p.type.kind == "array"):
                        raise DescriptionError("%s: item element on a non-array" % p.where)
                    if (p.options & 2) and not (isinstance(p.type, Decl) and p.type.kind == "array"):
                        raise DescriptionError("%s: option 2 on a non-array" % p.where)
                    if (p.options & 128) and not (isinstance(p.type, Builtin) and
                                                  p.type.name == "xmlDocument"):
                        raise DescriptionError("%s: option 128 needs xmlDocument" % p.where)
                    p.ident = cpp_ident(p.name, taken)
                    for used in (p.ident, "Set" + p.ident, p.ident + "_Specified"):
                        if used in taken:
                            raise DescriptionError("%s: C++ name %s clashes" % (p.where, used))
                    taken |= {p.ident, "Set" + p.ident, p.ident + "_Specified"}
                    d.props.append(p)
            elif d.kind == "array":
                d.item = self.resolve(raw.get("item"), d.ns, d.where)
                if isinstance(d.item, Decl) and d.item.kind == "array":
                    raise DescriptionError("%s: arrays of arrays are not supported" % d.where)
                if isinstance(d.item, Builtin) and d.item.category not in ("value", "scalar", "owned"):
                    raise DescriptionError("%s: unsupported item type" % d.where)
            elif d.kind == "enum":
                d.members = list(raw.get("members", []))
                if not d.members or len(set(d.members)) != len(d.members):
                    raise DescriptionError("%s: members missing or repeated" % d.where)
                taken = set()
                for m in d.members:
                    ident = cpp_ident(m, taken)
                    taken.add(ident)
                    d.member_idents.append(ident)
        # base classes form no cycle
        for d in self.decls:
            seen = set()
            b = d
            while b is not None and b.kind == "class":
                if b.cpp in seen:
                    raise DescriptionError("%s: base classes in a cycle" % d.where)
                seen.add(b.cpp)
                b = b.base


# ---------------------------------------------------------------------------- ports

class Param:
    def __init__(self, name, type_, direction, nullable, where):
        self.name = name
        self.type = type_
        self.direction = direction
        self.nullable = nullable
        self.ident = None
        self.where = where


class Operation:
    def __init__(self):
        self.name = None
        self.params = []
        self.result = None
        self.raw = None


class Port:
    def __init__(self, raw, file, model):
        self.raw = raw
        self.file = file
        self.name = raw["name"]
        self.where = "%s: port %s" % (file.path, self.name)
        if cpp_ident(self.name) != self.name:
            raise DescriptionError("%s: port name cannot be a C++ name" % self.where)
        self.guid = raw.get("guid", "")
        self.namespace = ns_key(raw.get("namespace"), self.where)
        self.encoding = raw.get("encoding", "")
        self.soap_action = raw.get("soapAction", "")
        self.style = raw.get("style")
        if self.style not in ("document", "rpc"):
            raise DescriptionError("%s: style must be document or rpc" % self.where)
        self.register_operations = bool(raw.get("registerOperations", False))
        # registered only: no proxy carries a call over it (the plain HTTP bindings)
        self.register_only = bool(raw.get("registerOnly", False))
        self.operations = []
        names = set()
        for op_raw in raw.get("operations", []):
            op = Operation()
            op.raw = op_raw
            op.name = op_raw["name"]
            where = "%s, operation %s" % (self.where, op.name)
            if op.name.lower() in names:
                raise DescriptionError("%s: operation repeated" % where)
            names.add(op.name.lower())
            if cpp_ident(op.name) != op.name or op.name in ("IntfInfo",):
                raise DescriptionError("%s: operation name cannot be a C++ name" % where)
            taken = {op.name}
            for row in op_raw.get("params", []):
                if not isinstance(row, list) or not 2 <= len(row) <= 3:
                    raise DescriptionError("%s: parameter must be [name, type, flag?]" % where)
                flag = row[2] if len(row) > 2 else "in"
                if flag not in ("in", "inout", "out", "nillable"):
                    raise DescriptionError("%s: bad parameter flag %r" % (where, flag))
                t = model.resolve(row[1], self.namespace, where)
                direction = {"in": "In", "nillable": "In", "inout": "InOut", "out": "Out"}[flag]
                nullable = False
                if flag == "nillable":
                    if isinstance(t, Builtin) and t.name in ("boolean", "int", "long", "double"):
                        nullable = True
                    elif not (isinstance(t, Builtin) and t.name in ("dateTime", "decimal")):
                        raise DescriptionError("%s: nillable is for boolean, int, long, double, "
                                               "dateTime and decimal parameters" % where)
                p = Param(row[0], t, direction, nullable, where)
                p.flag = flag
                p.ident = cpp_ident(row[0], taken)
                taken.add(p.ident)
                op.params.append(p)
            if op_raw.get("result"):
                op.result = model.resolve(op_raw["result"], self.namespace, where)
            self.operations.append(op)


# ---------------------------------------------------------------------------- C++ types

def storage_of(t):
    return t.storage if isinstance(t, Builtin) else t.storage()


def item_storage(arr):
    return storage_of(arr.item)


def vector_of(arr):
    return "::" + CPPNS + "::%s" % arr.cpp


def in_param_decl(p):
    t = p.type
    if p.direction in ("InOut", "Out"):
        return "%s& %s" % (storage_of(t), p.ident)
    if p.nullable:
        return "std::optional<%s> %s" % (t.storage, p.ident)
    if isinstance(t, Builtin):
        if t.category == "scalar":
            return "%s %s" % (t.storage, p.ident)
        if t.category == "owned":
            return "const %s* %s" % (OWNED_WRAPPER[t.name], p.ident)
        if t.category == "document":
            return "const soap::TXMLDocument* %s" % p.ident
        return "const %s& %s" % (t.storage, p.ident)
    if t.kind == "class":
        return "const ::" + CPPNS + "::%s* %s" % (t.cpp, p.ident)
    if t.kind == "array":
        return "const ::" + CPPNS + "::%s* %s" % (t.cpp, p.ident)
    if t.kind == "enum":
        return "::" + CPPNS + "::%s %s" % (t.cpp, p.ident)
    return "const ::" + CPPNS + "::%s& %s" % (t.cpp, p.ident)


def in_param_arg(p):
    t = p.type
    if p.direction in ("InOut", "Out"):
        return "{nullptr, &%s}" % p.ident
    if p.nullable:
        return "{&%s, nullptr}" % p.ident
    if isinstance(t, Decl) and t.kind == "class":
        return "{static_cast<const soap::TRemotable*>(%s), nullptr}" % p.ident
    if isinstance(t, Builtin) and t.category == "owned":
        return "{static_cast<const soap::TRemotable*>(%s), nullptr}" % p.ident
    if (isinstance(t, Decl) and t.kind == "array") or (isinstance(t, Builtin) and
                                                       t.category == "document"):
        return "{%s, nullptr}" % p.ident
    return "{&%s, nullptr}" % p.ident


def result_type(op):
    if op.result is None:
        return "void"
    return storage_of(op.result)


# ---------------------------------------------------------------------------- emit: types

HEADER_NOTE = "// Generated by services/generator/gen_contracts.py from the contract descriptions.\n"


def class_order(model):
    """Classes with every base before what derives from it."""
    done, out = set(), []

    def visit(d):
        if d.cpp in done:
            return
        if d.base is not None:
            visit(d.base)
        done.add(d.cpp)
        out.append(d)

    for d in model.decls:
        if d.kind == "class":
            visit(d)
    return out


def owns(p):
    t = p.type
    if isinstance(t, Builtin):
        return t.category == "owned"
    return t.kind == "class"


def owns_items(p):
    t = p.type
    return isinstance(t, Decl) and t.kind == "array" and isinstance(t.item, Decl) and \
        t.item.kind == "class" or (isinstance(t, Decl) and t.kind == "array" and
                                   isinstance(t.item, Builtin) and t.item.category == "owned")


def emit_class_decl(d):
    base = "::" + CPPNS + "::%s" % d.base.cpp if d.base else "soap::TRemotable"
    lines = ["class %s : public %s {" % (d.cpp, base), "public:",
             "    %s();" % d.cpp, "    ~%s() override;" % d.cpp, ""]
    for p in d.props:
        t = p.type
        cat = t.category
        st = storage_of(t)
        n = p.ident
        if cat == "scalar":
            lines.append("    %s %s() const { return F%s; }" % (st, n, n))
            lines.append("    void Set%s(%s Value);" % (n, st))
        elif cat == "value":
            lines.append("    const %s& %s() const { return F%s; }" % (st, n, n))
            lines.append("    void Set%s(%s Value);" % (n, st))
        elif cat == "owned":
            obj = OWNED_WRAPPER[t.name] if isinstance(t, Builtin) else "::" + CPPNS + "::%s" % t.cpp
            lines.append("    %s* %s() const { return F%s.get(); }" % (obj, n, n))
            lines.append("    // Returns the object held before, which stays the caller's.")
            lines.append("    std::unique_ptr<%s> Set%s(std::unique_ptr<%s> Value);" % (obj, n, obj))
        elif cat == "array":
            lines.append("    const %s& %s() const { return F%s; }" % (st, n, n))
            lines.append("    // Returns the array held before, whose items stay the caller's; std::nullopt")
            lines.append("    // leaves the array without value (nil), an empty vector assigns it empty.")
            lines.append("    %s Set%s(%s Value);" % (st, n, st))
        elif cat == "document":
            lines.append("    %s %s() const { return F%s; }" % (st, n, n))
            lines.append("    void Set%s(%s Value);" % (n, st))
        if p.options & 1:
            lines.append("    bool %s_Specified() const { return F%s_Specified; }" % (n, n))
    lines += ["", "    static const soap::TTypeInfo& StaticTypeInfo();",
              "    const soap::TTypeInfo& TypeInfo() const override;", "", "private:"]
    for p in d.props:
        # Class members start empty by their own constructors; an initializer would make every
        # file that includes the header instantiate their constructors.
        init = "{}" if p.type.category == "scalar" else ""
        lines.append("    %s F%s%s;" % (storage_of(p.type), p.ident, init))
        if p.options & 1:
            lines.append("    bool F%s_Specified = false;" % p.ident)
    lines.append("};")
    if d.element:
        lines += ["", "// The schema's global element %s." % d.xml,
                  "class %s : public ::%s::%s {" % (d.element, CPPNS, d.cpp), "public:",
                  "    %s();" % d.element, "    ~%s() override;" % d.element,
                  "    static const soap::TTypeInfo& StaticTypeInfo();",
                  "    const soap::TTypeInfo& TypeInfo() const override;", "};"]
    return "\n".join(lines)


def emit_types_header(model):
    out = [HEADER_NOTE, "#pragma once", "", "#include <QByteArray>", "#include <QString>",
           "#include <QVariant>", "", "#include <cstdint>", "#include <memory>", "#include <optional>",
           "#include <vector>",
           "", '#include "platform/soap/remotable.h"', '#include "services/contract_namespaces.h"',
           "", "namespace %s {" % CPPNS, ""]
    for d in model.decls:
        if d.kind == "enum":
            out.append("enum class %s : int { %s };" % (d.cpp, ", ".join(d.member_idents)))
    out.append("")
    for d in model.decls:
        if d.kind == "class":
            out.append("class %s;" % d.cpp)
            if d.element:
                out.append("class %s;" % d.element)
    out.append("")
    for d in model.decls:
        if d.kind == "array":
            out.append("using %s = std::vector<%s>;" % (d.cpp, item_storage(d)))
        elif d.kind == "string":
            out.append("using %s = QString;" % d.cpp)
        elif d.kind == "bytes":
            out.append("using %s = QByteArray;" % d.cpp)
    out.append("")
    out.append("namespace rtti {")
    for d in model.decls:
        if d.kind != "class":
            out.append("const soap::TTypeInfo& %s();" % d.cpp)
    out.append("}  // namespace rtti")
    out.append("")
    for d in class_order(model):
        out.append(emit_class_decl(d))
        out.append("")
    out.append("}  // namespace %s" % CPPNS)
    return "\n".join(out) + "\n"


def emit_class_defs(d):
    c = d.cpp
    lines = ["%s::%s() = default;" % (c, c), ""]
    body = []
    for p in d.props:  # arrays of objects first, each slot emptied before its item goes
        if owns_items(p):
            body += ["    if (F%s) {" % p.ident,
                     "        for (auto& slot : *F%s) {" % p.ident,
                     "            auto item = std::move(slot);",
                     "            item.reset();",
                     "        }",
                     "        F%s->clear();" % p.ident,
                     "    }"]
    for p in d.props:  # then each single owned object, in element order
        if owns(p):
            body.append("    F%s.reset();" % p.ident)
    if body:
        lines += ["%s::~%s() {" % (c, c)] + body + ["}", ""]
    else:
        lines += ["%s::~%s() = default;" % (c, c), ""]
    for p in d.props:
        t, n, cat = p.type, p.ident, p.type.category
        flag = ["    F%s_Specified = true;" % n] if p.options & 1 else []
        st = storage_of(t)
        if cat in ("scalar",):
            lines += ["void %s::Set%s(%s Value) {" % (c, n, st), "    F%s = Value;" % n] + flag + ["}", ""]
        elif cat in ("value", "document"):
            lines += ["void %s::Set%s(%s Value) {" % (c, n, st),
                      "    F%s = std::move(Value);" % n] + flag + ["}", ""]
        elif cat == "owned":
            obj = OWNED_WRAPPER[t.name] if isinstance(t, Builtin) else "::" + CPPNS + "::%s" % t.cpp
            lines += ["std::unique_ptr<%s> %s::Set%s(std::unique_ptr<%s> Value) {" % (obj, c, n, obj),
                      "    auto previous = std::move(F%s);" % n,
                      "    F%s = std::move(Value);" % n] + flag + ["    return previous;", "}", ""]
        elif cat == "array":
            lines += ["%s %s::Set%s(%s Value) {" % (st, c, n, st),
                      "    %s previous = std::move(F%s);" % (st, n),
                      "    F%s = std::move(Value);" % n] + flag + ["    return previous;", "}", ""]
    lines.append("const soap::TTypeInfo& %s::StaticTypeInfo() {" % c)
    if d.props:
        lines.append("    static constexpr soap::TPropRow props[] = {")
        for p in d.props:
            flag = ("[](soap::TRemotable* o) -> bool* { return &static_cast<%s*>(o)->F%s_Specified; }"
                    % (c, p.ident)) if p.options & 1 else "nullptr"
            lines.append("        {%s, %s, %d," % (cpp_u16(p.name), p.type.typeref(), p.options))
            lines.append("         [](soap::TRemotable* o) -> void* { return &static_cast<%s*>(o)->F%s; },"
                         % (c, p.ident))
            lines.append("         %s}," % flag)
        lines.append("    };")
    parent = "&::" + CPPNS + "::%s::StaticTypeInfo" % d.base.cpp if d.base else "nullptr"
    lines += ["    static const soap::TTypeInfo info = soap::ClassTypeInfo(",
              "        %s, soap::StorageOpsFor<std::unique_ptr<%s>>(), soap::ClassOpsFor<%s>(), %s, %s);"
              % (cpp_u16(c), c, c, parent, "props" if d.props else "{}"),
              "    return info;", "}", "",
              "const soap::TTypeInfo& %s::TypeInfo() const { return StaticTypeInfo(); }" % c, ""]
    if d.element:
        e = d.element
        lines += ["%s::%s() = default;" % (e, e), "%s::~%s() = default;" % (e, e), "",
                  "const soap::TTypeInfo& %s::StaticTypeInfo() {" % e,
                  "    static const soap::TTypeInfo info = soap::ClassTypeInfo(",
                  "        %s, soap::StorageOpsFor<std::unique_ptr<%s>>(), soap::ClassOpsFor<%s>(), "
                  "&::%s::%s::StaticTypeInfo, {});" % (cpp_u16(e), e, e, CPPNS, c),
                  "    return info;", "}", "",
                  "const soap::TTypeInfo& %s::TypeInfo() const { return StaticTypeInfo(); }" % e, ""]
    return "\n".join(lines)


def emit_info_def(d):
    if d.kind == "enum":
        return "\n".join([
            "const soap::TTypeInfo& rtti::%s() {" % d.cpp,
            "    static constexpr std::u16string_view members[] = {%s};"
            % ", ".join(cpp_u16(m) for m in d.members),
            "    static const soap::TTypeInfo info = soap::EnumTypeInfo(",
            "        %s, soap::StorageOpsFor<%s>(), soap::EnumOpsFor<%s>(), members);"
            % (cpp_u16(d.cpp), d.storage(), d.storage()),
            "    return info;", "}", ""])
    kind = {"array": "DynArray", "string": "String", "bytes": "Bytes"}[d.kind]
    lines = ["const soap::TTypeInfo& rtti::%s() {" % d.cpp,
             "    static const soap::TTypeInfo info = [] {",
             "        soap::TTypeInfo t;",
             "        t.Kind = soap::TTypeKind::%s;" % kind,
             "        t.Name = %s;" % cpp_string(d.cpp),
             "        t.Storage = soap::StorageOpsFor<%s>();" % d.storage()]
    if d.kind == "array":
        lines.append("        t.ItemType = %s;" % d.item.typeref())
        lines.append("        t.ArrayOps = soap::ArrayOpsFor<%s>();" % item_storage(d))
    lines += ["        return t;", "    }();", "    return info;", "}", ""]
    return "\n".join(lines)


def emit_types_cpp(f):
    out = [HEADER_NOTE, '#include "%s/contract_types.h"' % PREFIX, "",
           '#include "platform/soap/registration_tables.h"', "", "namespace %s {" % CPPNS, ""]
    for d in f.decls:
        out.append(emit_class_defs(d) if d.kind == "class" else emit_info_def(d))
    out.append("}  // namespace %s" % CPPNS)
    return "\n".join(out) + "\n"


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
           '#include "%s/contract_types.h"' % PREFIX, "", "namespace %s {" % CPPNS, ""]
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
            "}  // namespace %s" % unit, "", "}  // namespace %s" % CPPNS]
    return "\n".join(out) + "\n"


def emit_unit_cpp(model, f):
    unit = f.unit
    out = [HEADER_NOTE, '#include "%s/%s.h"' % (PREFIX, f.rel), "", "#include <atomic>", "",
           '#include "platform/soap/registration_tables.h"', '#include "platform/soap/rio.h"']
    for rel in sorted({p.file.rel for p in f.port_refs}):
        out.append('#include "%s/%s.h"' % (PREFIX, rel))
    out += ["", "namespace %s {" % CPPNS, ""]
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
            "}  // namespace %s" % unit, "", "}  // namespace %s" % CPPNS]
    return "\n".join(out) + "\n"


def emit_units_cpp(files, order):
    units = {f.unit: f for f in files if f.unit}
    present = [u for u in order if u in units]
    out = [HEADER_NOTE]
    if PREFIX == "services":
        out.append('#include "services/services_init.h"')
    out.append("")
    for u in present:
        out.append('#include "%s/%s.h"' % (PREFIX, units[u].rel))
    out += ["", "namespace %s {" % CPPNS, "", "void InicializaUnidades() {"]
    out += ["    %s::Initialization();" % u for u in present]
    out += ["}", "", "void FinalizaUnidades() {"]
    out += ["    %s::Finalization();" % u for u in reversed(present)]
    out += ["}", "", "}  // namespace %s" % CPPNS]
    return "\n".join(out) + "\n"


def empty_unit(f):
    return HEADER_NOTE + "// No contract unit in %s.json: its types only.\n" % f.rel


# ---------------------------------------------------------------------------- second descriptions

def identity_of(t):
    return ("xs", t.name) if isinstance(t, Builtin) else t.identity


def compare(model, path):
    """Differences between the catalogue and a second description of some of its types."""
    with open(path, encoding="utf-8") as fh:
        data = json.load(fh)
    out = []
    for raw in data.get("types", []):
        kinds = [k for k in ("class", "array", "enum", "string", "bytes") if k in raw]
        kind, xml = kinds[0], raw[kinds[0]]
        ns = ns_key(raw.get("ns"), path)
        where = "%s@%s" % (xml, ns)
        found = model.by_identity.get((ns, xml))
        if not found:
            out.append("%s: not in the catalogue" % where)
            continue
        d = found[0]
        if d.kind != kind:
            out.append("%s: %s here, %s in the catalogue" % (where, kind, d.kind))
            continue
        if kind == "class":
            mine = [(p.name, identity_of(p.type), p.options, p.item_name) for p in d.props]
            theirs = []
            for row in raw.get("props", []):
                t = model.resolve(row[1], ns, "%s: %s, element %s" % (path, where, row[0]))
                theirs.append((row[0], identity_of(t), row[2] if len(row) > 2 else 0,
                               row[3] if len(row) > 3 else None))
            if [m[0] for m in mine] != [t[0] for t in theirs]:
                out.append("%s: elements %s here, %s in the catalogue"
                           % (where, [t[0] for t in theirs], [m[0] for m in mine]))
            else:
                for m, t in zip(mine, theirs):
                    if m != t:
                        out.append("%s, element %s: %s here, %s in the catalogue"
                                   % (where, m[0], t[1:], m[1:]))
        elif kind == "array":
            t = model.resolve(raw.get("item"), ns, "%s: %s" % (path, where))
            if identity_of(t) != identity_of(d.item):
                out.append("%s: item %s here, %s in the catalogue"
                           % (where, identity_of(t), identity_of(d.item)))
        elif kind == "enum":
            if list(raw.get("members", [])) != d.members:
                out.append("%s: members differ" % where)
    return out


# ---------------------------------------------------------------------------- main

def write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    try:
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(text)


def main(argv):
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--units", required=True)
    ap.add_argument("--cpp-namespace", default="services")
    ap.add_argument("--include-prefix", default="services")
    ap.add_argument("--compare", help="check a second description against the catalogue; "
                    "generates nothing")
    ap.add_argument("files", nargs="*")
    args = ap.parse_args(argv)

    with open(args.units, encoding="utf-8") as fh:
        order = json.load(fh)["order"]
    model = Model()
    files = []
    for path in sorted(args.files):
        rel = os.path.splitext(os.path.relpath(path, args.root))[0].replace(os.sep, "/")
        with open(path, encoding="utf-8") as fh:
            try:
                data = json.load(fh)
            except json.JSONDecodeError as e:
                raise DescriptionError("%s: %s" % (path, e))
        f = File(path, rel, data)
        if f.unit is not None:
            if f.unit not in order:
                raise DescriptionError("%s: unit %s is not in %s" % (path, f.unit, args.units))
            if os.path.basename(rel) != f.unit:
                raise DescriptionError("%s: a unit's file is named after the unit" % path)
        elif data.get("ports"):
            raise DescriptionError("%s: ports belong to a unit" % path)
        model.add_file(f)
        files.append(f)
    model.link()
    port_names = set()
    for f in files:
        for raw in f.data.get("ports", []):
            port = Port(raw, f, model)
            if port.name in port_names or port.name in model.by_cpp:
                raise DescriptionError("%s: name already used" % port.where)
            port_names.add(port.name)
            f.ports.append(port)
    ports_by_name = {p.name: p for f in files for p in f.ports}
    for f in files:
        for name in f.data.get("registerPorts", []):
            port = ports_by_name.get(name)
            if port is None or port.file is f or not f.unit:
                raise DescriptionError("%s: registerPorts names a port type of another unit: %r"
                                       % (f.path, name))
            f.port_refs.append(port)
    units = [f.unit for f in files if f.unit]
    if len(set(units)) != len(units):
        raise DescriptionError("a unit is described twice")

    if args.compare:
        differences = compare(model, args.compare)
        for line in differences:
            print("gen_contracts: %s" % line, file=sys.stderr)
        print("gen_contracts: %d differences" % len(differences))
        return 1 if differences else 0

    global CPPNS, PREFIX
    CPPNS = args.cpp_namespace
    PREFIX = args.include_prefix
    gen = os.path.join(args.out, *PREFIX.split("/"))
    write_if_changed(os.path.join(gen, "contract_types.h"), emit_types_header(model))
    write_if_changed(os.path.join(gen, "services_units.cpp"), emit_units_cpp(files, order))
    for f in files:
        base = os.path.join(gen, *f.rel.split("/"))
        write_if_changed(base + "_types.cpp", emit_types_cpp(f))
        if f.unit:
            write_if_changed(base + ".h", emit_unit_header(f))
            write_if_changed(base + ".cpp", emit_unit_cpp(model, f))
        else:
            write_if_changed(base + ".h", empty_unit(f))
            write_if_changed(base + ".cpp", empty_unit(f))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except DescriptionError as e:
        print("gen_contracts: %s" % e, file=sys.stderr)
        sys.exit(1)
