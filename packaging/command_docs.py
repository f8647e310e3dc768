#!/usr/bin/env python3
"""Writes the installed command's shell completions and manual page from the program's own output.

The program names itself CorvaneMealPlanner in its help and completion scripts; installed, the
command is corvane-meal-planner, so that name is put in place of the program's own one (file names
such as CorvaneMealPlanner.settings.json are left as they are).

  command_docs.py completion --program P --name N --shell bash|zsh|fish --output FILE
  command_docs.py manpage --program P --name N --version V --date YYYY-MM-DD --summary TEXT
                          [--include FILE] --output FILE.gz

The manual page is built from "--help" of the program and of every command below it. An include
file adds sections of its own: a line "[SECTION]" starts one, the roff text below it follows; text
for DESCRIPTION is added to the generated description, other sections come after OPTIONS.
"""

import argparse
import gzip
import re
import subprocess
import sys

PROGRAM_NAME = "CorvaneMealPlanner"
# The program's name as a word of its own: not part of a longer identifier (the completion
# functions keep theirs), and not the stem of the program's own files (CorvaneMealPlanner.settings.json).
NAME_PATTERN = re.compile(
    r"(?<![A-Za-z0-9])" + PROGRAM_NAME + r"(?![\w-]|\.(?:settings|state|startup|deploy)\b)"
)


def run(program, *args):
    done = subprocess.run([program, *args], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{program} {' '.join(args)}: exit status {done.returncode}\n{done.stderr}")
    return done.stdout


def renamed(text, name):
    return NAME_PATTERN.sub(name, text)


def completion(options):
    script = renamed(run(options.program, "completion", options.shell), options.name)
    if options.name not in script:
        sys.exit(f"the {options.shell} completion script never names {options.name}")
    with open(options.output, "w", encoding="utf-8") as out:
        out.write(script)


class Help:
    """One help screen: its description paragraphs, usage lines, commands and flags."""

    def __init__(self, text):
        self.description = []
        self.usage = []
        self.commands = []  # (name, summary)
        self.flags = []  # (names, usage)
        section = "description"
        paragraph = []
        for line in text.splitlines():
            if line in ("Usage:", "Available Commands:", "Flags:"):
                section = line
                continue
            if section == "description":
                if line.strip():
                    paragraph.append(line)
                elif paragraph:
                    self.description.append(paragraph)
                    paragraph = []
            elif section == "Usage:" and line.startswith("  "):
                self.usage.append(line.strip())
            elif section == "Available Commands:" and line.startswith("  "):
                name, _, summary = line.strip().partition(" ")
                self.commands.append((name, summary.strip()))
            elif section == "Flags:" and line.startswith("  "):
                names, _, usage = line.strip().partition("   ")
                self.flags.append((names.strip(), usage.strip()))
        if paragraph:
            self.description.append(paragraph)


def roff(text):
    """Plain text as roff: backslashes and hyphens escaped, no line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\n".join("\\&" + line if line.startswith((".", "'")) else line for line in text.split("\n"))


def paragraphs(help_screen):
    """The description paragraphs as roff; lines indented by a tab are examples kept as typed."""
    out = []
    for i, lines in enumerate(help_screen.description):
        if i:
            out.append(".IP")
        for line in lines:
            if line.startswith("\t"):
                out += [".RS", ".nf", "\\fB" + roff(line.strip()) + "\\fR", ".fi", ".RE"]
            else:
                out.append(roff(line))
    return out


def read_include(path):
    sections = {}
    order = []
    current = None
    if not path:
        return sections, order
    with open(path, encoding="utf-8") as source:
        for line in source.read().splitlines():
            match = re.fullmatch(r"\[([A-Z ]+)\]", line.strip())
            if match:
                current = match.group(1)
                order.append(current)
                sections[current] = []
            elif current is not None:
                sections[current].append(line)
    return sections, order


def manpage(options):
    def help_of(*path):
        # "help PATH" shows the help of any command, "help" itself included.
        return Help(renamed(run(options.program, "help", *path), options.name))

    root = help_of()
    extra, extra_order = read_include(options.include)
    title = options.name.upper()
    page = [
        f'.TH {roff(title)} 1 "{options.date}" "Corvane Meal Planner {roff(options.version)}" "User Commands"',
        ".SH NAME",
        f"{roff(options.name)} \\- {roff(options.summary)}",
        ".SH SYNOPSIS",
    ]
    for usage in root.usage:
        command, _, rest = usage.partition(" ")
        page += [f".B {roff(command)}", roff(rest), ".br"]
    page.append(".SH DESCRIPTION")
    page += paragraphs(root)
    if "DESCRIPTION" in extra:
        page += [".PP", *extra["DESCRIPTION"]]

    page.append(".SH COMMANDS")

    def describe(path):
        screen = help_of(*path)
        for usage in screen.usage:
            if usage.endswith("[command]") and len(screen.usage) > 1:
                continue
            page.extend([".TP", f"\\fB{roff(usage)}\\fR"])
        page.extend(paragraphs(screen))
        for name, _ in screen.commands:
            describe([*path, name])

    for name, _ in root.commands:
        describe([name])

    page.append(".SH OPTIONS")
    for names, usage in root.flags:
        page += [".TP", f"\\fB{roff(names)}\\fR", roff(usage)]
    page += [".PP", "Every command takes \\fB\\-h\\fR, \\fB\\-\\-help\\fR."]

    for section in extra_order:
        if section != "DESCRIPTION":
            page += [f".SH {section}", *extra[section]]

    text = "\n".join(page) + "\n"
    # Fixed time stamp and no file name in the header, so the same input gives the same bytes.
    with open(options.output, "wb") as raw, gzip.GzipFile(
        filename="", mode="wb", fileobj=raw, compresslevel=9, mtime=0
    ) as out:
        out.write(text.encode("utf-8"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="what", required=True)
    for what in ("completion", "manpage"):
        p = sub.add_parser(what)
        p.add_argument("--program", required=True)
        p.add_argument("--name", required=True)
        p.add_argument("--output", required=True)
    sub.choices["completion"].add_argument("--shell", required=True, choices=["bash", "zsh", "fish"])
    man = sub.choices["manpage"]
    man.add_argument("--version", required=True)
    man.add_argument("--date", required=True)
    man.add_argument("--summary", required=True)
    man.add_argument("--include")
    options = parser.parse_args()
    if options.what == "completion":
        completion(options)
    else:
        manpage(options)


if __name__ == "__main__":
    main()
