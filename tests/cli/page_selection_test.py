#!/usr/bin/env python3
"""Page selection: `corvex -o OUT INPUT PAGES` over a table of page ranges.

    page_selection_test.py CORVEX CORPUS

Each output passes `qpdf --check`, refers to no object it lacks and to no
page outside its page tree, and holds exactly the pages the range names, in
its order, each with the text and the page label of its source page. The
outline keeps the items whose pages are taken (and those above them,
retargeted to the first item below that stays), the form keeps the fields
with a widget on a page taken, each at the right page, and no structure
tree or open action to a page left out is written. Prints one line per
difference; exits 1 when there is any.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pdf_judge  # noqa: E402
import shaped_document  # noqa: E402

SHAPED = "shaped.pdf"  # made by shaped_document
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
    return problems


def check_parts_left_out(corvex, work):
    """The structure tree goes; an open action, named destinations and
    links of pages left out go; those of pages taken stay."""
    output = os.path.join(work, "parts.pdf")
    subprocess.run([corvex, "--quiet", "-o", output, os.path.join(work, SHAPED), "1-2"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    document = pdf_judge.qpdf_json(output)
    table = pdf_judge.objects(document)
    catalog = next(v for v in table.values()
                   if isinstance(v, dict) and v.get("/Type") == "/Catalog")
    problems = []
    for key in ("/StructTreeRoot", "/OpenAction"):
        if key in catalog:
            problems.append("%s kept in a selection of pages 1-2" % key)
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
        for name in {case[0] for case in CASES if case[0] != SHAPED}:
            shutil.copyfile(os.path.join(corpus, name), os.path.join(work, name))
        for case in CASES:
            problems += ["%s %s: %s" % (case[0], case[1], p) for p in check_case(corvex, work, case)]
        problems += ["parts left out: " + p for p in check_parts_left_out(corvex, work)]
    finally:
        shutil.rmtree(work)
    for p in problems:
        print(p)
    print("%d selections, %d differences" % (len(CASES), len(problems)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
