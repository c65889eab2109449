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
import sys

from contracts import settings
from contracts.checking import compare
from contracts.names import DescriptionError
from contracts.reading import File, Model, Port
from contracts.writing_types import emit_types_cpp, emit_types_header
from contracts.writing_units import emit_unit_cpp, emit_unit_header, emit_units_cpp, empty_unit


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

    settings.CPPNS = args.cpp_namespace
    settings.PREFIX = args.include_prefix
    gen = os.path.join(args.out, *settings.PREFIX.split("/"))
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
