#!/usr/bin/env python3
"""Page selection: `corvex -o OUT INPUT PAGES` over a table of page ranges.

    page_selection_test.py CORVEX CORPUS

Each output passes `qpdf --check`, refers to no object it lacks and to no
page outside its page tree, and holds exactly the pages the range names, in
its order, each with the text and the page label of its source page. The
outline keeps the items whose pages are taken (and those above them,
retargeted to the first item below that stays), the form keeps the fields
with a widget on a page taken, each at the right page, and no open action
to a page left out is written. The logical structure and the article
threads keep what lies on the pages taken, as check_tagged_parts.py finds
them: every marked content of a page leads back to its element and no key
to an element gone or of another input, also where selections of tagged
files, and files whose pages carry keys without a tree, are joined with
others. Prints one line per difference; exits 1 when there is any.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "joins"))
import check_tagged_parts  # noqa: E402
import pdf_judge  # noqa: E402
import shaped_document  # noqa: E402

SHAPED = "shaped.pdf"  # made by shaped_document
KEYS_ONLY = "keys-only.pdf"  # shaped_document without its tree, keys kept
# input, range, the source pages it names (from 1, in output order).
CASES = [
    (SHAPED, "1-3", [1, 2, 3]),
    (SHAPED, "z-1", [6, 5, 4, 3, 2, 1]),
    (SHAPED, "r2", [5]),
    (SHAPED, "2,4,6", [2, 4, 6]),
    (SHAPED, "1-z:odd", [1, 3, 5]),
    (SHAPED, "1-z:even", [2, 4, 6]),
    (SHAPED, "3,3,1", [3, 3, 1]),
    (SHAPED, "5-6,1", [5, 6, 1]),
    (SHAPED, "r6,z", [1, 6]),
    ("gen-308pages.pdf", "150-155,r1", [150, 151, 152, 153, 154, 155, 308]),
    ("hybrid-30p-outlines.pdf", "1-10:even", [2, 4, 6, 8, 10]),
    ("hybrid-30p-outlines.pdf", "r3-z,12", [28, 29, 30, 12]),
    ("nested-outline.pdf", "3-5,9", [3, 4, 5, 9]),
    ("incr-acrobat-4sections.pdf", "z,2", [6, 2]),
    ("word-pdfmaker-17p.pdf", "17-1:odd", [17, 15, 13, 11, 9, 7, 5, 3, 1]),
    ("incr-acrobat-formfill.pdf", "1", [1]),
    ("enc-aes256-objstm.pdf", "2,1", [2, 1]),
]

# Joins of many inputs, some with a selection (None: the whole file), whose
# structure is judged by check_tagged_parts.py: (input, range, pages) each.
TAGGED_JOINS = [
    # A tagged file's page before another tagged file: its keys stay its own.
    [("lo-tagged-report.pdf", "1", [1]), ("latex-tagged-article.pdf", None, None)],
    [("latex-tagged-article.pdf", "2,1,2", [2, 1, 2]), ("lo-tagged-report.pdf", "2,2", [2, 2])],
    [(SHAPED, "3,3,1", [3, 3, 1]), (SHAPED, "z,2", [6, 2]), ("latex-layers.pdf", "2", [2])],
    [("word-pdfmaker-17p.pdf", "17-1:odd", [17, 15, 13, 11, 9, 7, 5, 3, 1]),
     ("lo-tagged-report.pdf", "2", [2]), ("latex-tagged-article.pdf", None, None)],
    # Keys without a tree, first whole, then selected, then after another such file.
    [(KEYS_ONLY, None, None), ("lo-tagged-report.pdf", None, None)],
    [(KEYS_ONLY, "2-3", [2, 3]), (SHAPED, "4-6", [4, 5, 6])],
    [(KEYS_ONLY, None, None), (KEYS_ONLY, None, None), ("latex-tagged-article.pdf", None, None)],
]


def expected_outline(items, taken):
    """The source outline as a selection of the source pages taken leaves it."""
    position = {}
    for at, page in enumerate(taken):
        position.setdefault(page, at + 1)
    kept = []
    for title, page, kids in items:
        below = expected_outline(kids, taken)
        if page is not None and page not in position and not below:
            continue
        target = position.get(page) if page is not None else None
        if page is not None and page not in position:
            target = first_target(below)
        kept.append((title, target, below))
    return kept


def first_target(items):
    for _, page, kids in items:
        if page is not None:
            return page
        found = first_target(kids)
        if found is not None:
            return found
    return None


def expected_fields(source_fields, taken):
    position = {}
    for at, page in enumerate(taken):
        position.setdefault(page, at + 1)
    return sorted((name, position[page]) for name, page in source_fields if page in position)


def check_case(corvex, work, case):
    name, pages, taken = case
    source = os.path.join(work, name)
    output = os.path.join(work, "out.pdf")
    if os.path.exists(output):
        os.remove(output)
    done = subprocess.run([corvex, "--quiet", "-o", output, source, pages],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        return ["exit status %d: %s" % (done.returncode, done.stderr[:300])]
    problems = []
    verdict = pdf_judge.check_clean(output)
    if verdict:
        problems.append("qpdf --check: " + verdict)
    before, after = pdf_judge.qpdf_json(source), pdf_judge.qpdf_json(output)
    problems += pdf_judge.dangling(after)
    source_texts = pdf_judge.page_texts(source, len(before["pages"]))
    texts = pdf_judge.page_texts(output, len(after["pages"]))
    wanted = [source_texts[p - 1] for p in taken]
    if texts != wanted:
        problems.append("pages' text differs from source pages %s" % taken)
    source_labels = pdf_judge.labels(before)
    if any(source_labels) and pdf_judge.labels(after) != [source_labels[p - 1] for p in taken]:
        problems.append("labels %s, wanted %s" % (pdf_judge.labels(after),
                                                   [source_labels[p - 1] for p in taken]))
    wanted_outline = expected_outline(pdf_judge.outline(before), taken)
    if pdf_judge.outline(after) != wanted_outline:
        problems.append("outline %s,\n    wanted %s" % (pdf_judge.outline(after), wanted_outline))
    wanted_fields = expected_fields(pdf_judge.fields(before), taken)
    if pdf_judge.fields(after) != wanted_fields:
        problems.append("fields %s, wanted %s" % (pdf_judge.fields(after), wanted_fields))
    problems += tagged_problems(output, [(source, taken)])
    return problems


def tagged_problems(output, inputs):
    """check_tagged_parts.py's differences; inputs: (path, pages taken or None)."""
    arguments = [path if taken is None else "%s@%s" % (path, ",".join(map(str, taken)))
                 for path, taken in inputs]
    problems, _ = check_tagged_parts.check(output, arguments)
    return problems


def check_tagged_join(corvex, work, inputs):
    output = os.path.join(work, "joined.pdf")
    if os.path.exists(output):
        os.remove(output)
    command = [corvex, "--quiet", "-o", output]
    for name, pages, _ in inputs:
        command += [os.path.join(work, name)] + ([pages] if pages else [])
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        return ["exit status %d: %s" % (done.returncode, done.stderr[:300])]
    verdict = pdf_judge.check_clean(output)
    problems = ["qpdf --check: " + verdict] if verdict else []
    problems += pdf_judge.dangling(pdf_judge.qpdf_json(output))
    return problems + tagged_problems(
        output, [(os.path.join(work, name), taken) for name, _, taken in inputs])


def check_parts_left_out(corvex, work):
    """An open action, named destinations and links of pages left out go;
    those of pages taken stay. The structure stays, pruned, and the report
    tells what went of it."""
    output = os.path.join(work, "parts.pdf")
    report = os.path.join(work, "parts.json")
    subprocess.run([corvex, "--quiet", "--report=" + report, "-o", output,
                    os.path.join(work, SHAPED), "1-2"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    document = pdf_judge.qpdf_json(output)
    table = pdf_judge.objects(document)
    catalog = next(v for v in table.values()
                   if isinstance(v, dict) and v.get("/Type") == "/Catalog")
    problems = []
    if "/OpenAction" in catalog:
        problems.append("/OpenAction kept in a selection of pages 1-2")
    if "/StructTreeRoot" not in catalog or "/Threads" not in catalog:
        problems.append("structure tree or threads left out of a selection of pages 1-2")
    with open(report) as f:
        selection = json.load(f)["inputs"][0]["selection"]
    # Pages 1-2 keep Document, Chapter, H1, P and Link (without its OBJR to the
    # link to page 5); the seven elements of pages 3-6 go, with the entries of
    # pages 3-6, the link and the image, the IDs h2 and span, and the beads of
    # pages 3 and 5.
    pruned = {k: selection.get(k) for k in ("structure_elements_dropped",
                                        "parent_tree_entries_dropped", "ids_dropped",
                                        "beads_dropped", "threads_dropped")}
    if pruned != {"structure_elements_dropped": 7, "parent_tree_entries_dropped": 6,
                  "ids_dropped": 2, "beads_dropped": 2, "threads_dropped": 0}:
        problems.append("report: %s" % pruned)
    page1 = table[document["pages"][0]["object"]]
    page2 = table[document["pages"][1]["object"]]
    # Page 1's link leads to page 5, page 2's to the named p6: both go;
    # page 2 keeps its widget.
    for page, label in ((page1, "page 1"), (page2, "page 2")):
        annots = page.get("/Annots", [])
        annots = table.get(annots, annots) if isinstance(annots, str) else annots
        if any(table[a].get("/Subtype") == "/Link" for a in annots):
            problems.append("%s keeps a link to a page left out" % label)
    if not any(table[a].get("/Subtype") == "/Widget" for a in page2.get("/Annots", [])):
        problems.append("page 2 lost its widget")
    names = set()
    def walk(node):
        node = table.get(node, node) if isinstance(node, str) else node
        names.update(node.get("/Names", [])[0::2])
        for kid in node.get("/Kids", []):
            walk(kid)
    walk(table[catalog["/Names"]]["/Dests"] if isinstance(catalog["/Names"], str)
         else catalog["/Names"]["/Dests"])
    if names != {"u:p1", "u:p2"}:
        problems.append("named destinations %s, wanted p1 and p2" % sorted(names))
    dests = table.get(catalog["/Dests"]) if isinstance(catalog.get("/Dests"), str) else None
    if dests is None or set(dests) != set():
        problems.append("/Dests dictionary %s, wanted it empty" % dests)
    return problems


def main():
    corvex, corpus = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    work = tempfile.mkdtemp(prefix="corvex-selection-")
    problems = []
    try:
        shaped_document.write(os.path.join(work, SHAPED))
        shaped_document.write(os.path.join(work, KEYS_ONLY), tree=False)
        names = {case[0] for case in CASES} | {i[0] for join in TAGGED_JOINS for i in join}
        for name in names - {SHAPED, KEYS_ONLY}:
            shutil.copyfile(os.path.join(corpus, name), os.path.join(work, name))
        for case in CASES:
            problems += ["%s %s: %s" % (case[0], case[1], p) for p in check_case(corvex, work, case)]
        for join in TAGGED_JOINS:
            shown = " ".join(name + (" " + pages if pages else "") for name, pages, _ in join)
            problems += ["%s: %s" % (shown, p) for p in check_tagged_join(corvex, work, join)]
        problems += ["parts left out: " + p for p in check_parts_left_out(corvex, work)]
    finally:
        shutil.rmtree(work)
    for p in problems:
        print(p)
    print("%d selections, %d tagged joins, %d differences" %
          (len(CASES), len(TAGGED_JOINS), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
