#!/usr/bin/env python3
"""Fails when a function declared in a floor's headers is defined only on a
higher floor.

Usage: link_floors.py SRC_DIR FLOOR=LIBRARY...   (floors from the lowest up)

The include rule cannot see this, and neither can linking a floor's own
objects with a stub main: a static library gives the linker only the
members that something asks for, and nothing on the floor calls a function
it declares for the floors above to define. So the check reads the
definitions themselves: every strong function symbol of every floor's
library (nm -C), matched to the floor that declares it. A member function
belongs to the floor of the header that defines its class; a free function
to the lowest floor whose headers declare a function of that name at
namespace scope, unless some floor up to that one defines one of that name
(overloads on several floors).
"""
import os
import re
import subprocess
import sys

CLASS_RE = re.compile(r'^(?:struct|class)\s+(\w+)\b(?![^;{]*;)')
FREE_RE = re.compile(
    r'^(?!#|//|typedef\b|using\b|struct\b|class\b|enum\b|constexpr\b|extern\b|static\b|inline\b|template\b|'
    r'namespace\b|return\b)[\w:<>,*& ]*?[\s*&](\w+)\(')


def header_facts(src_dir, floors):
    classes, free = {}, {}
    for index, floor in enumerate(floors):
        folder = os.path.join(src_dir, floor)
        for name in sorted(os.listdir(folder)):
            if not name.endswith('.h'):
                continue
            with open(os.path.join(folder, name), encoding='utf-8') as header:
                for line in header:
                    m = CLASS_RE.match(line)
                    if m:
                        classes.setdefault(m.group(1), (index, f'{floor}/{name}'))
                        continue
                    m = FREE_RE.match(line)
                    if m and 'operator' not in line.split('(')[0]:
                        free.setdefault(m.group(1), (index, f'{floor}/{name}'))
    return classes, free


def split_symbol(symbol):
    """(class or None, function name) of a demangled function symbol."""
    head = symbol.split('(')[0]
    if '<' in head or 'operator' in head or ' ' in head:
        return None, None  # templates, operators, anything unusual
    parts = head.split('::')
    if len(parts) == 1:
        return None, parts[0]
    if len(parts) == 2:
        return parts[0], parts[1]
    return None, None  # nested names: namespaces of their own


def definitions(library):
    out = subprocess.run(['nm', '-C', '--defined-only', library], check=True, capture_output=True, text=True).stdout
    for line in out.splitlines():
        fields = line.split(' ', 2)
        if len(fields) == 3 and fields[1] == 'T':
            yield fields[2]


def main():
    if len(sys.argv) < 3 or sys.argv[1] in ('-h', '--help'):
        print(__doc__)
        return 0 if len(sys.argv) > 1 else 2
    src_dir = sys.argv[1]
    floors, libraries = [], []
    for arg in sys.argv[2:]:
        floor, library = arg.split('=', 1)
        floors.append(floor)
        libraries.append(library)
    classes, free = header_facts(src_dir, floors)

    defined_names = {}  # free function name -> lowest floor defining one
    symbols = []
    for index, library in enumerate(libraries):
        for symbol in definitions(library):
            cls, name = split_symbol(symbol)
            if name is None:
                continue
            symbols.append((index, symbol, cls, name))
            if cls is None:
                defined_names[name] = min(defined_names.get(name, index), index)

    faults = []
    for index, symbol, cls, name in symbols:
        if cls is not None:
            if cls in classes and classes[cls][0] < index:
                faults.append((symbol, classes[cls][1], floors[index]))
        elif name in free and free[name][0] < index and defined_names[name] > free[name][0]:
            faults.append((symbol, free[name][1], floors[index]))
    for symbol, header, floor in sorted(set(faults)):
        print(f'{symbol}: declared in src/{header}, defined only in src/{floor}/')
    if faults:
        print(f'{len(set(faults))} function(s) declared on a floor and defined above it')
        return 1
    print(f'{len(symbols)} functions of {len(floors)} floors: each defined on the floor that declares it')
    return 0


if __name__ == '__main__':
    sys.exit(main())
