#!/usr/bin/env python3
"""Joins of many inputs: `corvex [OPTIONS] -o OUTPUT INPUT [PAGES]...`.

    many_inputs_test.py CORVEX CORPUS

- Many inputs (list files and folders among them) give what appending them
  pair by pair gives, after qpdf's normalising rewrite (as list_join_test.py
  compares), and pass `qpdf --check`.
- --bookmarks=files: one top-level item per input, titled with the input's
  title or else its file name, at its first page, its own outline below.
- --keep-going skips missing, damaged and password-protected inputs, names
  each on standard error and exits 4 with the rest joined; without it the
  first failure ends the job with nothing written.
- A folder's PDF files come in natural order.
- Bad input (a range naming no page, an empty range, -o missing or twice,
  the output as an input, a folder without PDF files) gives one line naming
  the argument, exit status 2, and writes nothing.
- --report=FILE writes the JSON account.
Prints one line per difference; exits 1 when there is any.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_judge  # noqa: E402
import shaped_document  # noqa: E402

# Joined at once and pair by pair. "LIST" stands for a list file of the
# next two, "FOLDER" for a folder holding the next two (in natural order).
JOINS = [
    ("outlines, forms, labels, names", ["shaped.pdf", "nested-outline.pdf", "shaped.pdf",
                                        "incr-acrobat-formfill.pdf", "lin-pdfmaker9.pdf"]),
    ("duplicates, object streams, encryption",
     ["gen-pair-tcpdf-a.pdf", "gen-pair-tcpdf-b.pdf", "gen-objstm-tcpdf.pdf",
      "enc-aes256-objstm.pdf", "gen-pair-tcpdf-a.pdf", "hybrid-30p-outlines.pdf"]),
    ("repaired, indirect counts and kids",
     ["gen-count-indirect.pdf", "dmg-gen-startxref-off.pdf", "gen-kids-indirect.pdf",
      "pdfkit.pdf"]),
    ("one input", ["word-pdfmaker-17p.pdf"]),
    ("a list file and a folder", ["pdfkit.pdf", "LIST", "lo-writer-trivial.pdf",
                                  "firefox-3pages.pdf", "FOLDER", "pdftex-outline.pdf",
                                  "nested-outline.pdf"]),
]


class Work:
    def __init__(self, corvex, corpus):
        self.corvex, self.corpus = corvex, corpus
        self.dir = tempfile.mkdtemp(prefix="corvex-inputs-")
        shaped_document.write(os.path.join(self.dir, "shaped.pdf"))

    def source(self, name):
        path = os.path.join(self.dir, name)
        if not os.path.exists(path):
            shutil.copyfile(os.path.join(self.corpus, name), path)
        return name

    def run(self, *args):
        done = subprocess.run([self.corvex] + list(args), cwd=self.dir, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        return done.returncode, done.stdout.decode("utf-8", "replace"), \
            done.stderr.decode("utf-8", "replace").replace("\r", "")

    def path(self, name):
        return os.path.join(self.dir, name)

    def normalised(self, name):
        result = self.path(name + ".qdf")
        # The numbers differ (the joined parts are numbered after the last
        # input): qpdf's notes of them are left out.
        subprocess.run(["qpdf", "--qdf", "--static-id", "--object-streams=disable",
                        "--no-original-object-ids", self.path(name), result],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A join writes no /ID; a lone input copied keeps its own.
        with open(result, "rb") as f:
            return b"".join(line for line in f if not line.lstrip().startswith(b"/ID ["))


def arguments_and_files(work, names):
    """The command's arguments for the table's names, and the files they stand for."""
    args, files, i = [], [], 0
    while i < len(names):
        name = names[i]
        if name == "LIST":
            pair = [work.source(n) for n in names[i + 1:i + 3]]
            with open(work.path("list.txt"), "w") as f:
                f.write("".join(p + "\n" for p in pair))
            args.append("list.txt")
            files += pair
            i += 3
        elif name == "FOLDER":
            folder = work.path("folder")
            os.makedirs(folder, exist_ok=True)
            pair = names[i + 1:i + 3]
            for number, n in enumerate(pair):
                shutil.copyfile(os.path.join(work.corpus, n),
                                os.path.join(folder, "%d.pdf" % (number * 8 + 2)))
            args.append("folder")
            files += [os.path.join("folder", "%d.pdf" % (number * 8 + 2))
                      for number in range(len(pair))]
            i += 3
        else:
            args.append(work.source(name))
            files.append(name)
            i += 1
    return args, files


def check_joins(work):
    problems = []
    for label, names in JOINS:
        args, files = arguments_and_files(work, names)
        status, _, err = work.run("--quiet", "-o", "one.pdf", *args)
        if status != 0:
            problems.append("%s: exit status %d: %s" % (label, status, err[:300]))
            continue
        shutil.copyfile(work.path(files[0]), work.path("two.pdf"))
        for name in files[1:]:
            # Rewritten whole, as a new output is: an update would raise the
            # version in the catalog rather than in the header.
            work.run("--quiet", "--append", "--rewrite", name, "two.pdf")
        verdict = pdf_judge.check_clean(work.path("one.pdf"))
        if verdict:
            problems.append("%s: qpdf --check: %s" % (label, verdict))
        if work.normalised("one.pdf") != work.normalised("two.pdf"):
            problems.append("%s: differs from the join pair by pair" % label)
    return problems


def check_bookmarks(work):
    problems = []
    for name in ("nested-outline.pdf", "pdfkit.pdf", "lo-writer-trivial.pdf"):
        work.source(name)
    inputs = [("shaped.pdf", None), ("nested-outline.pdf", None), ("shaped.pdf", "4-6"),
              ("pdfkit.pdf", None)]
    args = []
    for name, pages in inputs:
        args += [name] + ([pages] if pages else [])
    status, _, err = work.run("--quiet", "--bookmarks=files", "-o", "marks.pdf", *args)
    if status != 0:
        return ["--bookmarks=files: exit status %d: %s" % (status, err[:300])]
    wanted, first = [], 1
    for name, pages in inputs:
        part = "part.pdf"
        work.run("--quiet", "-o", part, name, *([pages] if pages else []))
        document = pdf_judge.qpdf_json(work.path(part))
        info = pdf_judge.objects(document).get(
            document["qpdf"][1].get("trailer", {}).get("value", {}).get("/Info"), {})
        title = info.get("/Title", "u:")[2:] if isinstance(info, dict) else ""
        title = title if title.strip() else name
        def moved(items):
            return [(t, p + first - 1 if p else p, moved(k)) for t, p, k in items]
        wanted.append((title, first, moved(pdf_judge.outline(document))))
        first += len(document["pages"])
    got = pdf_judge.outline(pdf_judge.qpdf_json(work.path("marks.pdf")))
    if got != wanted:
        problems.append("--bookmarks=files outline %s,\n    wanted %s" % (got, wanted))
    verdict = pdf_judge.check_clean(work.path("marks.pdf"))
    if verdict:
        problems.append("--bookmarks=files: qpdf --check: " + verdict)
    return problems


def check_keep_going(work):
    problems = []
    good = [work.source("pdfkit.pdf"), work.source("firefox-3pages.pdf")]
    shutil.copyfile(os.path.join(work.corpus, "..", "fixtures", "pdf", "unrepairable.pdf"),
                    work.path("damaged.pdf"))
    work.source("enc-lo-userpw.pdf")
    bad = {"missing.pdf": "Can't open file: 'missing.pdf'",
           "damaged.pdf": "PDF file was damaged",
           "enc-lo-userpw.pdf": "PDF file is encrypted"}
    args = [good[0], "missing.pdf", "damaged.pdf", "enc-lo-userpw.pdf", good[1]]
    status, _, err = work.run("--quiet", "--keep-going", "--report=report.json", "-o",
                              "kept.pdf", *args)
    if status != 4:
        problems.append("--keep-going: exit status %d, wanted 4" % status)
    lines = err.splitlines()
    for name, reason in bad.items():
        if not any(name in line and reason in line for line in lines):
            problems.append("--keep-going: stderr does not name %s and its reason: %r"
                            % (name, err[:400]))
    work.run("--quiet", "-o", "good.pdf", *good)
    if work.normalised("kept.pdf") != work.normalised("good.pdf"):
        problems.append("--keep-going: the output is not the join of the good inputs")
    with open(work.path("report.json")) as f:
        report = json.load(f)
    if [i["path"] for i in report["inputs"]] != good or \
            [s["path"] for s in report["skipped"]] != list(bad):
        problems.append("--keep-going report: %s" % report)
    # Without it: the first failure ends the job, and an existing output stays.
    shutil.copyfile(work.path("good.pdf"), work.path("stays.pdf"))
    status, _, err = work.run("--quiet", "-o", "stays.pdf", *args)
    if status != 1 or "missing.pdf" not in err:
        problems.append("without --keep-going: exit status %d, stderr %r" % (status, err))
    with open(work.path("stays.pdf"), "rb") as f, open(work.path("good.pdf"), "rb") as g:
        if f.read() != g.read():
            problems.append("without --keep-going: the existing output changed")
    # Nothing joined at all: a failure, nothing written.
    status, _, err = work.run("--quiet", "--keep-going", "-o", "none.pdf", "missing.pdf")
    if status != 1 or os.path.exists(work.path("none.pdf")):
        problems.append("--keep-going with nothing joined: exit status %d" % status)
    return problems


def check_natural_order(work):
    folder = work.path("numbered")
    os.makedirs(folder)
    names = ["10.pdf", "2.pdf", "1.pdf", "page 9.PDF", "Page 10.pdf", "b.pdf"]
    order = ["1.pdf", "2.pdf", "10.pdf", "b.pdf", "page 9.PDF", "Page 10.pdf"]
    for page, name in enumerate(names):
        work.run("--quiet", "-o", os.path.join("numbered", name), "shaped.pdf", str(page + 1))
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write("not a PDF file\n")
    status, _, err = work.run("--quiet", "-o", "ordered.pdf", "numbered")
    if status != 0:
        return ["natural order: exit status %d: %s" % (status, err)]
    texts = pdf_judge.page_texts(work.path("ordered.pdf"), len(order))
    wanted = [b"Page %d" % (names.index(name) + 1) for name in order]
    got = [t.strip() for t in texts]
    return [] if got == wanted else ["natural order: pages %s, wanted %s" % (got, wanted)]


# Arguments, and a text that the one line on standard error must hold.
BAD_INPUT = [
    (["-o", "bad.pdf", "shaped.pdf", "9"], "'9'"),
    (["-o", "bad.pdf", "shaped.pdf", "2-r9"], "r9"),
    (["-o", "bad.pdf", "shaped.pdf", "1:even"], "'1:even'"),
    (["-o", "bad.pdf", "shaped.pdf", ""], "empty page range after 'shaped.pdf'"),
    (["shaped.pdf", "shaped.pdf", "shaped.pdf", "bad.pdf"], "-o OUTPUT"),
    (["-o", "bad.pdf", "-oother.pdf", "shaped.pdf"], "'other.pdf'"),
    (["-o", "shaped.pdf", "pdfkit.pdf", "shaped.pdf"], "'shaped.pdf'"),
    (["-o", "bad.pdf", "shaped.pdf", "empty"], "'empty'"),
    (["-o", "bad.pdf", "list.txt", "1-2"], "'1-2'"),
]


def check_bad_input(work):
    problems = []
    os.makedirs(work.path("empty"), exist_ok=True)
    work.source("pdfkit.pdf")
    with open(work.path("shaped.pdf"), "rb") as f:
        shaped = f.read()
    for args, wanted in BAD_INPUT:
        status, out, err = work.run(*args)
        lines = err.strip().splitlines()
        if status != 2 or len(lines) != 1 or wanted not in lines[0] or out:
            problems.append("%s: exit status %d, stderr %r, stdout %r" % (args, status, err, out))
        left = [f for f in os.listdir(work.dir) if f.startswith("temp_") or f == "bad.pdf"]
        if left:
            problems.append("%s: left %s" % (args, left))
        with open(work.path("shaped.pdf"), "rb") as f:
            if f.read() != shaped:
                problems.append("%s: an input changed" % args)
    return problems


def check_report(work):
    work.source("enc-aes256-objstm.pdf")
    work.source("dmg-gen-startxref-off.pdf")
    status, _, err = work.run("--quiet", "--report=joined.json", "-o", "joined.pdf",
                              "shaped.pdf", "shaped.pdf", "2-3", "enc-aes256-objstm.pdf",
                              "dmg-gen-startxref-off.pdf")
    if status != 0:
        return ["report: exit status %d: %s" % (status, err)]
    with open(work.path("joined.json")) as f:
        report = json.load(f)
    problems = []
    inputs = report["inputs"]
    second = inputs[1]
    renamed = {(r["kind"], r["old"], r["new"]) for r in second["renamed"]}
    for wanted in (("destination", "p2", "p2-2"), ("field", "name", "name-2")):
        if wanted not in renamed:
            problems.append("report: %s not among the renames %s" % (wanted, renamed))
    if second["pages_asked"] != "2-3" or second["pages_taken"] != 2:
        problems.append("report: second input %s" % second)
    if second["duplicates_shared"]["objects"] < 1 or second["duplicates_shared"]["bytes_saved"] < 1:
        problems.append("report: no duplicates shared with the first input: %s" % second)
    # Pages 2-3 keep the elements of their own and those above them.
    if second["selection"]["structure_elements_dropped"] != 8 or \
            second["selection"]["beads_dropped"] != 2 or \
            "structure tree" in second["parts_left_out"]:
        problems.append("report: the structure's pruning is not told: %s" % second)
    if not inputs[2]["decrypted"] or not inputs[3]["repaired"] or inputs[0]["repaired"]:
        problems.append("report: decrypted/repaired wrong: %s" % inputs)
    if report["pages"] != 6 + 2 + inputs[2]["pages_taken"] + inputs[3]["pages_taken"] or \
            not report["written"] or report["skipped"]:
        problems.append("report: %s" % {k: report[k] for k in ("pages", "written", "skipped")})
    return problems


def main():
    corvex, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = Work(corvex, corpus)
    problems = []
    try:
        for check in (check_joins, check_bookmarks, check_keep_going, check_natural_order,
                      check_bad_input, check_report):
            problems += check(work)
    finally:
        shutil.rmtree(work.dir)
    for p in problems:
        print(p)
    print("%d differences" % len(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
