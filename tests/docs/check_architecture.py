#!/usr/bin/env python3
"""Checks that docs/architecture.md names only paths and functions that exist.

Every `path` in backticks that starts with a top-level folder of the project must exist, and every
`Class::function` in backticks must be defined somewhere under src/, tools/ or server/.
Usage: check_architecture.py SOURCE_DIR
"""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
page = os.path.join(root, "docs", "architecture.md")
text = open(page, encoding="utf-8").read()
tops = ("src/", "tools/", "tests/", "bench/", "server/", "scripts/", "content/", "fuzz/", "docs/", "java/")

code = []
for folder in ("src", "tools", "server"):
    for base, _, files in os.walk(os.path.join(root, folder)):
        for name in files:
            if name.endswith((".cpp", ".h", ".py", ".java")):
                with open(os.path.join(base, name), encoding="utf-8", errors="replace") as f:
                    code.append(f.read())
code = "\n".join(code)

problems = []
for token in sorted(set(re.findall(r"`([^`\s]+)`", text))):
    if token.startswith(tops):
        if not os.path.exists(os.path.join(root, token.rstrip("/"))):
            problems.append(f"path {token} does not exist")
    elif re.fullmatch(r"[A-Za-z_][\w:]*::[A-Za-z_]\w*", token):
        parts = token.split("::")
        cls, fn = parts[-2], parts[-1]
        # A definition (Class::fn( in a source) or a declaration inside the class's header.
        if not re.search(rf"\b{cls}::{fn}\s*\(", code) and not re.search(
                rf"class {cls}\b[\s\S]*?\b{fn}\s*\(", code):
            problems.append(f"function {token} is not defined")

for p in problems:
    print(f"docs/architecture.md: {p}")
if problems:
    sys.exit(1)
print("docs/architecture.md: every named path and function exists")
