#!/usr/bin/env python3
"""Checks that every project include in the portable core points down its layers.

The layers are the core's static libraries (corvane_<folder>) and what each links, read from the
folders' CMakeLists.txt, so the build files stay the one statement of them. The linker already
refuses a call into a higher layer; this also catches what the linker cannot see: a header that is
only included (inline functions, constants, types). Prints each wrong include and exits 1.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
src = root / "src"


def calls(text, name):
    """The argument words of every call of the CMake command `name` in `text`."""
    for m in re.finditer(rf"\b{name}\s*\(", text):
        depth, i = 1, m.end()
        while depth:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            i += 1
        yield re.sub(r"#[^\n]*", "", text[m.end():i - 1]).split()


links = {}  # library -> the project libraries it links
for cmake in src.glob("*/CMakeLists.txt"):
    text = cmake.read_text()
    for args in calls(text, "add_library"):
        links.setdefault(args[0], set())
    for args in calls(text, "target_link_libraries"):
        links.setdefault(args[0], set()).update(a for a in args[1:] if a.startswith("corvane_"))
top = (root / "CMakeLists.txt").read_text()
for args in calls(top, "target_link_libraries"):
    links.setdefault(args[0], set()).update(a for a in args[1:] if a.startswith("corvane_"))


def below(lib, seen=None):
    """`lib` and every library it links, directly or not."""
    seen = set() if seen is None else seen
    if lib not in seen:
        seen.add(lib)
        for dep in links.get(lib, ()):
            below(dep, seen)
    return seen


core = below("corvane_core") - {"corvane_core"}
if len(core) < 10:
    sys.exit(f"found only {sorted(core)} in the core: has the layout of the build files changed?")
folders = {p.name for p in src.iterdir() if p.is_dir()}
wrong = []
for lib in sorted(core):
    folder = lib.removeprefix("corvane_")
    allowed = {l.removeprefix("corvane_") for l in below(lib)}
    for path in sorted((src / folder).glob("*.[ch]*")):
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^/"]+)/', line)
            if m and m.group(1) in folders and m.group(1) not in allowed:
                wrong.append(f"{path.relative_to(root)}:{n}: {folder} may not include {m.group(1)}/ ({line.strip()})")
print("\n".join(wrong) if wrong else f"includes of {len(core)} core layers point down their layers")
sys.exit(1 if wrong else 0)
