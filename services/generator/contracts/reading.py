"""The descriptions read into a model: types, files, port types and their operations."""

import json
import os
import re

from . import settings
from .names import *  # noqa: F401,F403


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
            return "std::unique_ptr<::" + settings.CPPNS + "::%s>" % self.cpp
        if self.kind == "array":
            # no value: never assigned (nil); an empty vector: assigned empty
            return "std::optional<::" + settings.CPPNS + "::%s>" % self.cpp
        return "::" + settings.CPPNS + "::%s" % self.cpp

    def typeref(self):
        if self.kind == "class":
            return "&::" + settings.CPPNS + "::%s::StaticTypeInfo" % self.cpp
        return "&::" + settings.CPPNS + "::rtti::%s" % self.cpp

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
