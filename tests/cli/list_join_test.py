#!/usr/bin/env python3
"""A list joined in one pass gives what appending its files one at a time gives.

    list_join_test.py CORVEX CORPUS

For each list of the table, the list is joined by corvex (the one-pass list
join), and the same files are appended one at a time to a second target by
`corvex --append FILE TARGET` (the pairwise join), stopping at the first
failure as a list does; both as updates of the target and, with --rewrite,
as rewrites of it. The two must agree on:
  - exit status, standard error, and standard output (runs of progress dots
    aside: they count the reads of each join, and a pairwise join reads the
    whole output so far);
  - the target: untouched when the list's first join fails; otherwise both
    pass `qpdf --check` and are the same document: rewritten by qpdf (which
    keeps only the objects reachable from the trailer, numbered in the order
    it meets them, without their original numbers), the two files are byte
    for byte equal but for the /ID, whose first string an update of a target
    without one makes its own. So pages and their
    contents, outlines, named destinations, forms, page labels and the
    duplicates left out (each a shared object, met once) all agree; only
    the order of the objects in the files and the copies that a later join
    wrote again differ.
No temporary file may stay behind. Prints one line per difference; exits 1
when there is any.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_judge  # noqa: E402

# name, target before the list (None: missing; else a corpus file copied),
# the list's files (corpus names; "missing.pdf" does not exist, "TARGET"
# names the output itself), form.
CASES = [
    ("outlines after files without", None,
     ["lo-writer-trivial.pdf", "nested-outline.pdf", "pdfkit.pdf", "pdfcreator-gs905.pdf",
      "pdftex-outline.pdf", "masterpdf-bookmarks.pdf", "outlines-mistitled.pdf"], "output"),
    ("duplicates across files", "gen-pair-tcpdf-a.pdf",
     ["gen-pair-tcpdf-b.pdf", "gen-pair-tcpdf-a.pdf", "tcpdf-standard-fonts.pdf",
      "gen-objstm-tcpdf.pdf", "gen-pair-tcpdf-b.pdf"], "append"),
    ("object streams, updates, generations", "firefox-3pages.pdf",
     ["gen-pair-word-a.pdf", "gen-pair-word-b.pdf", "hybrid-30p-outlines.pdf",
      "incr-3sections-gen1.pdf", "reuse-generation1.pdf", "gen-incr-2rev-mixed-noinfo.pdf",
      "gen-count-indirect.pdf", "gen-kids-indirect.pdf", "gen-junk100-xrefstream.pdf"], "append"),
    ("indirect count and kids in the first root", "gen-kids-indirect.pdf",
     ["pdfkit.pdf", "gen-count-indirect.pdf", "dvipdfmx-vertical.pdf"], "append"),
    ("an indirect count in the target's root", "gen-count-indirect.pdf",
     ["pdfkit.pdf", "lo-writer-trivial.pdf", "firefox-3pages.pdf"], "append"),
    ("forms, labels and names", "incr-acrobat-formfill.pdf",
     ["incr-mixed-table-on-stream.pdf", "incr-acrobat-formfill.pdf", "lin-geotopo-117p.pdf",
      "pdftex-outline.pdf", "lin-pdfmaker9.pdf", "reuse-generation1.pdf"], "append"),
    ("structure trees and layers, joined by each file's join", "lo-tagged-report.pdf",
     ["latex-tagged-article.pdf", "scribus-layers.pdf", "lo-tagged-report.pdf",
      "latex-layers.pdf", "firefox-3pages.pdf"], "append"),
    ("a structure tree first met in a later file", "pdfkit.pdf",
     ["lo-writer-trivial.pdf", "latex-tagged-article.pdf", "lo-tagged-report.pdf"], "output"),
    ("labels from the first file on", None,
     ["hybrid-30p-outlines.pdf", "lin-distiller.pdf", "pdfkit.pdf", "enc-aes256-objstm.pdf",
      "word-pdfmaker-17p.pdf"], "output"),
    ("encrypted inputs, version raised", "pdfkit.pdf",
     ["enc-aes128-v4.pdf", "gen-enc-aes256.pdf", "enc-pdfsharp.pdf", "gen-enc-rc4-40.pdf",
      "pdftex-minimal.pdf"], "append"),
    ("a failing file stops the list", None,
     ["tcpdf-standard-fonts.pdf", "nested-outline.pdf", "firefox-3pages.pdf",
      "dmg-gen-no-root.pdf", "pdfkit.pdf"], "output"),
    ("a missing file stops the list", "lo-writer-trivial.pdf",
     ["pdfcreator-gs905.pdf", "missing.pdf", "pdfkit.pdf"], "append"),
    ("a damaged second file", "nested-outline.pdf",
     ["pdftex-outline.pdf", "gen-truncated.pdf"], "append"),
    ("the first file fails", "pdfkit.pdf", ["gen-truncated.pdf", "lo-writer-trivial.pdf"], "append"),
    ("an encrypted file refused", None,
     ["pdfkit.pdf", "gdocs-document.pdf", "enc-lo-userpw.pdf", "pdfkit.pdf"], "output"),
    ("one file", "gdocs-document.pdf", ["word-pdfmaker-17p.pdf"], "append"),
    ("a line that names the output", "nested-outline.pdf",
     ["pdfkit.pdf", "TARGET", "pdftex-outline.pdf", "TARGET", "lo-writer-trivial.pdf"], "append"),
]

DOTS = re.compile(r"Processing\.*")
ID_LINE = re.compile(rb"\n  /ID \[<[0-9a-f]*><[0-9a-f]*>\]")


def run(command, cwd):
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode, done.stdout, done.stderr


def path_of(corpus, name, target):
    if name == "TARGET":
        return target
    return os.path.join(corpus, name) if name != "missing.pdf" else "missing.pdf"


def one_pass(corvex, corpus, work, case, options):
    name, target, files, form = case
    output = os.path.join(work, "one.pdf")
    if target is not None:
        shutil.copyfile(os.path.join(corpus, target), output)
    with open(os.path.join(work, "list.txt"), "w") as listing:
        listing.write("".join(path_of(corpus, f, "one.pdf") + "\n" for f in files))
    if form == "append":
        command = [corvex, "--append"] + options + ["list.txt", "one.pdf"]
    else:
        command = [corvex, "list.txt", "", "one.pdf"]
    return run(command, work), output


def file_by_file(corvex, corpus, work, case, options):
    name, target, files, form = case
    output = os.path.join(work, "two.pdf")
    if target is not None:
        shutil.copyfile(os.path.join(corpus, target), output)
    status, out, err = 0, b"", b""
    for f in files:
        status, more, err = run([corvex, "--append"] + options +
                                [path_of(corpus, f, "two.pdf"), "two.pdf"], work)
        out += more
        if status != 0:
            break
    return (status, out, err), output


def normalised(path, work, label):
    text = pdf_judge.qdf_text(path, os.path.join(work, label + ".qdf"))
    # An update's /ID starts with the target's first string, or, for a
    # target without one, with a string of the update's own.
    return None if text is None else ID_LINE.sub(b"", text)


def check_case(corvex, corpus, case, options):
    name = case[0] + (" (%s)" % " ".join(options) if options else "")
    problems = []
    work = tempfile.mkdtemp(prefix="corvex-lists-")
    try:
        (status1, out1, err1), one = one_pass(corvex, corpus, work, case, options)
        (status2, out2, err2), two = file_by_file(corvex, corpus, work, case, options)
        if status1 != status2:
            problems.append("exit status %d, file by file %d" % (status1, status2))
        if err1.replace(b"one.pdf", b"T") != err2.replace(b"two.pdf", b"T"):
            problems.append("stderr %r, file by file %r" % (err1[:200], err2[:200]))
        text1 = DOTS.sub("Processing", out1.decode("utf-8", "replace")).replace("one.pdf", "T")
        text2 = DOTS.sub("Processing", out2.decode("utf-8", "replace")).replace("two.pdf", "T")
        if text1 != text2:
            problems.append("stdout differs:\n%s\n--- file by file:\n%s" % (text1[:600], text2[:600]))
        if case[1] is not None and status1 != 0 and out1 == b"":
            with open(one, "rb") as f, open(os.path.join(corpus, case[1]), "rb") as g:
                if f.read() != g.read():
                    problems.append("target changed although the first file failed")
        if os.path.exists(one) != os.path.exists(two):
            problems.append("output exists: %s, file by file: %s"
                            % (os.path.exists(one), os.path.exists(two)))
        elif os.path.exists(one):
            check = subprocess.run(["qpdf", "--check", one], stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
            if check.returncode != 0:
                problems.append("qpdf --check: %s" % check.stdout.decode()[-300:])
            rewritten = normalised(one, work, "one")
            if rewritten is None:
                problems.append("qpdf cannot rewrite the output")
            elif rewritten != normalised(two, work, "two"):
                problems.append("the outputs rewritten by qpdf differ")
        left = [f for f in os.listdir(work) if f.startswith("temp_")]
        if left:
            problems.append("temporary files left: %s" % left)
    finally:
        shutil.rmtree(work)
    return ["%s: %s" % (name, p) for p in problems]


def main():
    corvex, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    problems = []
    # An in-place target is written as an update where it takes one; with
    # --rewrite, and for a list as FIRST, as a new file that replaces it.
    for options in ([], ["--rewrite"]):
        for case in CASES:
            if options and case[3] != "append":
                continue
            problems += check_case(corvex, corpus, case, options)
    for p in problems:
        print(p)
    print("%d lists, both forms, %d differences" % (len(CASES), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
