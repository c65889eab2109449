"""A second description of some types checked against the catalogue."""

import json
import os
import re

from . import settings
from .names import *  # noqa: F401,F403
from .reading import *  # noqa: F401,F403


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
