#!/usr/bin/env python3
"""In-place appends written as updates of the target, against the whole rewrite.

    update_test.py CORVEX CORPUS

For each target of the table (classic tables, cross-reference streams,
hybrid files, updated and linearized files, bytes before the header) and
each form (one file; a list of files), the append is made as an update
(`corvex --append`) and as a rewrite (`corvex --append --rewrite`), each on
a copy of the target. The update must:
  - keep the target's bytes as the file's start;
  - end in a section of the kind of the target's newest (a classic table
    after a table, a cross-reference stream after a stream, a table whose
    trailer names a stream in /XRefStm after such a table), with /Prev the
    target's "startxref" offset and an /ID whose first string is the
    target's;
  - write the target's objects again only where the join changes them (the
    catalog, the pages root and its indirect count and kids, the outline
    root and last item): every other object it writes has a number past the
    target's /Size;
  - pass qpdf --check, open in mutool, and be the rewrite's document: both
    rewritten by qpdf are byte for byte equal but for the version (a rewrite
    raises it in the header, an update in the catalog's /Version), the /ID
    and the table's offsets that these shift.
A target that cannot take an update (one whose cross-reference needs repair,
an encrypted one, one whose /Size no section can follow) is rewritten: the
output, the exit status and the messages are the rewrite's, byte for byte.
Prints one line per difference; exits 1 when there is any.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_judge  # noqa: E402

TARGETS = [
    "pdfkit.pdf", "nested-outline.pdf", "gen-count-indirect.pdf", "gen-kids-indirect.pdf",
    "firefox-3pages.pdf", "masterpdf-bookmarks.pdf", "hybrid-word.pdf",
    "hybrid-30p-outlines.pdf", "incr-acrobat-formfill.pdf", "gen-incr-xrefstream.pdf",
    "incr-mixed-table-on-stream.pdf", "incr-acrobat-4sections.pdf", "lin-distiller.pdf",
    "lin-pdfmaker9.pdf", "gen-junk100-table.pdf", "gen-junk100-xrefstream.pdf",
]
# One file, and a list of files with outlines, forms, names and labels.
FORMS = [
    ["pdftex-outline.pdf"],
    ["nested-outline.pdf", "incr-acrobat-formfill.pdf", "lin-geotopo-117p.pdf",
     "gen-objstm-tcpdf.pdf"],
]
# Targets rewritten whole, and why.
FALLBACKS = [
    ("dmg-gen-no-root.pdf", "its trailer names no catalog"),
    ("gen-truncated.pdf", "cut short"),
    ("dmg-startxref-beyond-eof.pdf", "its startxref names no section"),
    ("dmg-gen-startxref-off.pdf", "its startxref names no section"),
    ("MISPLACED", "the table misplaces its pages root"),
    ("enc-aes128-v4.pdf", "encrypted"),
    ("gen-enc-rc4-40.pdf", "encrypted"),
    ("enc-pdfsharp.pdf", "encrypted, forbids assembly"),
    ("SIZE", "a /Size no section can follow"),
]


def made_target(corpus, name):
    """The bytes of a target of the table; the last two are pdfkit.pdf changed."""
    with open(os.path.join(corpus, "pdfkit.pdf" if name in ("SIZE", "MISPLACED") else name),
              "rb") as f:
        data = f.read()
    if name == "SIZE":
        return re.sub(rb"/Size \d+", b"/Size 99999999999", data)
    if name == "MISPLACED":
        # The pages root's entry a byte past its header.
        pages = reference(output_of(["qpdf", "--show-object=" + str(reference(
            output_of(["qpdf", "--show-object=trailer", os.path.join(corpus, "pdfkit.pdf")]),
            b"Root")), os.path.join(corpus, "pdfkit.pdf")]), b"Pages")
        table = re.search(rb"xref\s+0 \d+\s+", data).end()
        at = table + 20 * pages
        shifted = b"%010d" % (int(data[at:at + 10]) + 1)
        return data[:at] + shifted + data[at + 10:]
    return data


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout, done.stderr


def output_of(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout


def append(corvex, work, name, inputs, rewrite):
    """Appends inputs to a copy of the target at work/name; returns the run."""
    if len(inputs) == 1:
        source = inputs[0]
    else:
        source = os.path.join(work, name + ".txt")
        with open(source, "w") as listing:
            listing.write("".join(i + "\n" for i in inputs))
    options = ["--rewrite"] if rewrite else []
    return run([corvex, "--append"] + options + [source, name], work)


def header_offset(data):
    return max(data.find(b"%PDF-"), 0)


def newest_section(data):
    """(kind, offset as written, text from the section on) of the newest section."""
    found = re.findall(rb"startxref\s+(\d+)", data[-1100:])
    offset = int(found[-1])
    text = data[header_offset(data) + offset:]
    if text.startswith(b"xref"):
        trailer = text[text.find(b"trailer"):]
        return ("hybrid" if b"/XRefStm" in trailer[:trailer.find(b">>")] else "table"), offset, trailer
    return "stream", offset, text[:text.find(b"stream")]


def entries(path):
    """Object number -> its entry as qpdf lists it."""
    table = {}
    for line in output_of(["qpdf", "--show-xref", path]).decode("latin-1").splitlines():
        m = re.match(r"(\d+)/\d+: (.*)", line)
        if m:
            table[int(m.group(1))] = m.group(2)
    return table


def reference(text, key):
    m = re.search(rb"/" + key + rb"\s+(\d+)\s+\d+\s+R", text)
    return int(m.group(1)) if m else 0


def changeable(path):
    """The target's objects that an append may write again."""
    def shown(what):
        return output_of(["qpdf", "--show-object=" + str(what), path])
    root = reference(shown("trailer"), b"Root")
    catalog = shown(root)
    pages = reference(catalog, b"Pages")
    numbers = {root, pages, reference(shown(pages), b"Count"), reference(shown(pages), b"Kids")}
    outlines = reference(catalog, b"Outlines")
    if outlines:
        numbers |= {outlines, reference(shown(outlines), b"Last")}
    return numbers


def identifiers(path):
    trailer = output_of(["qpdf", "--show-object=trailer", path])
    return re.findall(rb"<([0-9a-fA-F]*)>", trailer[trailer.find(b"/ID"):])[:2]


QDF_SKIP = re.compile(
    rb"^(%PDF-.*|  /Version /[0-9.]+|  /ID \[<.*>\]|\d{10} \d{5} [fn] |\d+)\n", re.M)


def normalised(path):
    text = pdf_judge.qdf_text(path, path + ".qdf")
    return None if text is None else QDF_SKIP.sub(b"", text)


def check_update(corvex, corpus, target, inputs):
    name = "%s + %s" % (target, " ".join(inputs))
    problems = []
    work = tempfile.mkdtemp(prefix="corvex-update-")
    try:
        original = os.path.join(corpus, target)
        with open(original, "rb") as f:
            before = f.read()
        paths = [os.path.join(corpus, i) for i in inputs]
        for copy in ("u.pdf", "r.pdf"):
            shutil.copyfile(original, os.path.join(work, copy))
        status, out, err = append(corvex, work, "u.pdf", paths, False)
        status2, _, _ = append(corvex, work, "r.pdf", paths, True)
        if status != 0 or status2 != 0:
            return ["%s: exit status %d, rewritten %d: %r" % (name, status, status2, err[:200])]
        updated = os.path.join(work, "u.pdf")
        with open(updated, "rb") as f:
            after = f.read()
        if not after.startswith(before):
            problems.append("the target's bytes changed")
        kind, offset, section = newest_section(before)
        kind2, _, section2 = newest_section(after)
        if kind2 != kind:
            problems.append("a %s section after a %s one" % (kind2, kind))
        if reference(section2 + b" 0 R", b"Prev") != offset and b"/Prev %d" % offset not in section2:
            problems.append("/Prev is not %d" % offset)
        old_id, new_id = identifiers(original), identifiers(updated)
        if len(new_id) != 2 or (old_id and (new_id[0] != old_id[0] or new_id[1] == old_id[1])):
            problems.append("/ID %r after %r" % (new_id, old_id))
        old, new = entries(original), entries(updated)
        size = int(re.search(rb"/Size\s+(\d+)", section).group(1))
        rewritten = {n for n in old if new.get(n) != old[n]} - changeable(original)
        if rewritten:
            problems.append("target objects written again: %s" % sorted(rewritten))
        if any(n < size and n not in old and n in new for n in new):
            problems.append("new objects numbered below the target's /Size")
        check = subprocess.run(["qpdf", "--check", updated], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        if check.returncode != 0:
            problems.append("qpdf --check: %s" % check.stdout.decode()[-300:])
        if subprocess.run(["mutool", "info", updated], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode != 0:
            problems.append("mutool does not open it")
        rewrite = normalised(os.path.join(work, "r.pdf"))
        if rewrite is None or normalised(updated) != rewrite:
            problems.append("not the rewrite's document")
    finally:
        shutil.rmtree(work)
    return ["%s: %s" % (name, p) for p in problems]


def check_fallback(corvex, corpus, target, why):
    problems = []
    work = tempfile.mkdtemp(prefix="corvex-update-")
    try:
        data = made_target(corpus, target)
        for copy in ("u.pdf", "r.pdf"):
            with open(os.path.join(work, copy), "wb") as f:
                f.write(data)
        source = os.path.join(corpus, "pdftex-outline.pdf")
        results = [append(corvex, work, copy, [source], copy == "r.pdf")
                   for copy in ("u.pdf", "r.pdf")]
        texts = [(s, o.replace(b"r.pdf", b"u.pdf"),
                  re.sub(rb"temp_\S+", b"T", e).replace(b"r.pdf", b"u.pdf"))
                 for s, o, e in results]
        if texts[0] != texts[1]:
            problems.append("ran as %r, rewritten %r" % (texts[0], texts[1]))
        with open(os.path.join(work, "u.pdf"), "rb") as f, open(os.path.join(work, "r.pdf"), "rb") as g:
            if f.read() != g.read():
                problems.append("not the rewrite's output")
    finally:
        shutil.rmtree(work)
    return ["%s (%s): %s" % (target, why, p) for p in problems]


def main():
    corvex, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    problems = []
    for target in TARGETS:
        for inputs in FORMS:
            problems += check_update(corvex, corpus, target, inputs)
    for target, why in FALLBACKS:
        problems += check_fallback(corvex, corpus, target, why)
    for p in problems:
        print(p)
    print("%d targets, %d forms, %d fallbacks, %d differences"
          % (len(TARGETS), len(FORMS), len(FALLBACKS), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
