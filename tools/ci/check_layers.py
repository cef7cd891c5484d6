#!/usr/bin/env python3
"""Fails when a file under src/ includes a folder its own folder may not reach (src/layers.txt).

An include is allowed when the included folder is the file's own or reachable through the declared
dependencies; anything else is an upward include or closes a cycle. Each offence is printed as
"file:line: ..." so editors jump to it. Also checks that the declared graph itself has no cycle and that
every folder of src/ is declared.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([A-Za-z0-9_-]+)/')


def read_layers(path):
    deps = {}
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if ":" not in line:
            sys.exit(f"{path}:{number}: expected 'folder: dependencies'")
        folder, rest = line.split(":", 1)
        deps[folder.strip()] = rest.split()
    for folder, below in deps.items():
        for name in below:
            if name not in deps:
                sys.exit(f"{path}: {folder} depends on undeclared folder {name}")
    return deps


def reachable(deps):
    closure = {}
    visiting = []

    def visit(folder):
        if folder in closure:
            return closure[folder]
        if folder in visiting:
            cycle = " -> ".join(visiting[visiting.index(folder):] + [folder])
            sys.exit(f"src/layers.txt: the declared layers form a cycle: {cycle}")
        visiting.append(folder)
        seen = set()
        for below in deps[folder]:
            seen.add(below)
            seen |= visit(below)
        visiting.pop()
        closure[folder] = seen
        return seen

    for folder in deps:
        visit(folder)
    return closure


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "src")
    src = os.path.normpath(src)
    deps = read_layers(os.path.join(src, "layers.txt"))
    allowed = reachable(deps)
    problems = []
    for folder in sorted(os.listdir(src)):
        if os.path.isdir(os.path.join(src, folder)) and folder not in deps:
            problems.append(f"src/{folder}/: folder is not declared in src/layers.txt")
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src)
            folder = rel.split(os.sep)[0]
            if folder not in deps:
                continue
            for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = match.group(1)
                if target == folder or target not in deps or target in allowed[folder]:
                    continue
                kind = "closes a cycle" if folder in allowed[target] else "is not below it"
                problems.append(f"src/{rel}:{number}: {folder}/ includes {target}/, which {kind}: {line.strip()}")
    if problems:
        print("\n".join(problems))
        print(f"check_layers: {len(problems)} include(s) cross the layers of src/layers.txt", file=sys.stderr)
        return 1
    print(f"check_layers: {len(deps)} layers, no upward include")
    return 0


if __name__ == "__main__":
    sys.exit(main())
