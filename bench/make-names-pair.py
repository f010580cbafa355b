#!/usr/bin/env python3
"""Writes a pair of benchmark inputs full of document parts.

    make-names-pair.py OUTPUT_DIRECTORY [NAMES] [FIELDS]

names-a.pdf and names-b.pdf have 500 pages each, NAMES named destinations
(default 20000) in a name tree of leaves of 100, one link per name through a
GoTo action, FIELDS form fields (default 4000) in groups of ten under a
parent field, with values, and page labels. Both files use the same names,
so that joining them renames every destination and every top-level field of
the second. The output is deterministic.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_writer import write_pdf  # noqa: E402

PAGES = 500
LEAF = 100
GROUP = 10


def make(path, names, fields, label):
    objects = {}
    page_first = 100
    content_first = page_first + PAGES
    leaf_first = content_first + PAGES
    leaves = (names + LEAF - 1) // LEAF
    link_first = leaf_first + leaves
    group_first = link_first + names
    groups = (fields + GROUP - 1) // GROUP
    widget_first = group_first + groups
    font = 10

    annotations = [[] for _ in range(PAGES)]
    for i in range(names):
        page = i % PAGES
        annotations[page].append(link_first + i)
        objects[link_first + i] = (
            b"<< /Type /Annot /Subtype /Link /Rect [%d %d %d %d] /Border [0 0 0] "
            b"/A << /S /GoTo /D (dest.%d) >> >>" % (20, 20 + (i // PAGES) % 700, 60,
                                                   30 + (i // PAGES) % 700, (i * 7919) % names))
    for i in range(fields):
        page = (i // GROUP) % PAGES
        annotations[page].append(widget_first + i)
        objects[widget_first + i] = (
            b"<< /Type /Annot /Subtype /Widget /Parent %d 0 R /T (field%d) /FT /Tx "
            b"/V (value %d of %s) /Rect [100 %d 300 %d] /P %d 0 R /DA (/Helv 10 Tf 0 g) >>"
            % (group_first + i // GROUP, i % GROUP, i, label, 40 + (i % GROUP) * 60,
               60 + (i % GROUP) * 60, page_first + page))
    for g in range(groups):
        kids = b" ".join(b"%d 0 R" % (widget_first + i)
                         for i in range(g * GROUP, min(fields, (g + 1) * GROUP)))
        objects[group_first + g] = b"<< /T (group%d) /Kids [%s] >>" % (g, kids)
    for page in range(PAGES):
        text = b"BT /F1 12 Tf 72 720 Td (%s page %d) Tj ET" % (label, page + 1)
        objects[content_first + page] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), text)
        annots = b" ".join(b"%d 0 R" % n for n in annotations[page])
        objects[page_first + page] = (
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
            b"/Resources << /Font << /F1 %d 0 R >> >> /Annots [%s] >>"
            % (content_first + page, font, annots))
    for leaf in range(leaves):
        keys = range(leaf * LEAF, min(names, (leaf + 1) * LEAF))
        pairs = b" ".join(b"(dest.%d) [%d 0 R /XYZ 0 %d 0]" % (k, page_first + k % PAGES, 700 - k % 600)
                          for k in sorted(keys, key=lambda k: b"dest.%d" % k))
        first, last = sorted(b"dest.%d" % k for k in keys)[0], sorted(b"dest.%d" % k for k in keys)[-1]
        objects[leaf_first + leaf] = b"<< /Limits [(%s) (%s)] /Names [%s] >>" % (first, last, pairs)
    # Leaves in key order under the root.
    order = sorted(range(leaves), key=lambda leaf: min(b"dest.%d" % k for k in
                                                       range(leaf * LEAF, min(names, (leaf + 1) * LEAF))))
    objects[3] = b"<< /Kids [%s] >>" % b" ".join(b"%d 0 R" % (leaf_first + leaf) for leaf in order)
    objects[4] = (b"<< /Fields [%s] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 11 0 R >> >> >>"
                  % b" ".join(b"%d 0 R" % (group_first + g) for g in range(groups)))
    objects[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"
    objects[11] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    objects[5] = b"<< /Nums [0 << /S /r >> 4 << /S /D /P (%s-) >>] >>" % label
    objects[2] = (b"<< /Type /Pages /Kids [%s] /Count %d >>"
                  % (b" ".join(b"%d 0 R" % (page_first + p) for p in range(PAGES)), PAGES))
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R /Names << /Dests 3 0 R >> /AcroForm 4 0 R /PageLabels 5 0 R >>"
    write_pdf(path, objects)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    folder = sys.argv[1]
    names = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    fields = int(sys.argv[3]) if len(sys.argv) > 3 else 4000
    os.makedirs(folder, exist_ok=True)
    make(os.path.join(folder, "names-a.pdf"), names, fields, b"A")
    make(os.path.join(folder, "names-b.pdf"), names, fields, b"B")


if __name__ == "__main__":
    main()
