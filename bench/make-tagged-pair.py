#!/usr/bin/env python3
"""Writes a pair of tagged benchmark inputs.

    make-tagged-pair.py OUTPUT_DIRECTORY [ELEMENTS]

tagged-ELEMENTS-a.pdf and tagged-ELEMENTS-b.pdf hold about ELEMENTS structure
elements each (default 100000): one Document, a Sect per page and 200
paragraphs a page, each with its own marked content, its parent tree of one
array a page, a role map and a class map, IDs on the sections, and two
layers. Both files use the same roles, classes and IDs, so that joining
them renames every one of the second's. The output is deterministic.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pdf_writer import write_pdf  # noqa: E402

PER_PAGE = 200


def make(path, elements, label, role):
    pages = max(1, elements // (PER_PAGE + 1))
    objects = {}
    page_first = 100
    content_first = page_first + pages
    section_first = content_first + pages
    paragraph_first = section_first + pages
    parent_first = paragraph_first + pages * PER_PAGE
    ids_first = parent_first + pages
    font = 10
    objects[font] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    objects[11] = b"<< /Type /OCG /Name (Notes) >>"
    objects[12] = b"<< /Type /OCG /Name (Answers) >>"
    objects[13] = b"<< /O /Layout /SpaceAfter 6 >>"
    objects[20] = b"<< /S /Document /P 21 0 R /K [%s] >>" % b" ".join(
        b"%d 0 R" % (section_first + p) for p in range(pages))
    objects[21] = (b"<< /Type /StructTreeRoot /K 20 0 R /ParentTree 22 0 R /ParentTreeNextKey %d "
                   b"/RoleMap << /Para /P /Section /Sect /Heading %s >> /ClassMap << /Body 13 0 R >> "
                   b"/IDTree 23 0 R >>" % (pages, role))
    objects[22] = b"<< /Kids [%s] >>" % b" ".join(
        b"%d 0 R" % (parent_first + p) for p in range(pages))
    objects[23] = b"<< /Kids [%d 0 R] >>" % ids_first
    ids = []
    for p in range(pages):
        kids = []
        text = bytearray(b"/OC /L1 BDC EMC\n")
        for i in range(PER_PAGE):
            n = paragraph_first + p * PER_PAGE + i
            kids.append(b"%d 0 R" % n)
            objects[n] = (b"<< /S /Para /P %d 0 R /Pg %d 0 R /K %d /C /Body >>"
                          % (section_first + p, page_first + p, i))
            text += (b"/P <</MCID %d>> BDC BT /F1 3 Tf 20 %d Td (%s %d.%d) Tj ET EMC\n"
                     % (i, 780 - 3 * i, label, p + 1, i + 1))
        objects[section_first + p] = (b"<< /S /Section /P 20 0 R /Pg %d 0 R /ID (s%06d) /K [%s] >>"
                                      % (page_first + p, p, b" ".join(kids)))
        ids.append(b"(s%06d) %d 0 R" % (p, section_first + p))
        objects[parent_first + p] = (b"<< /Limits [%d %d] /Nums [%d [%s]] >>"
                                     % (p, p, p, b" ".join(kids)))
        objects[content_first + p] = b"<< /Length %d >>\nstream\n%s\nendstream" % (len(text), bytes(text))
        objects[page_first + p] = (
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
            b"/StructParents %d /Resources << /Font << /F1 %d 0 R >> /Properties << /L1 11 0 R >> >> >>"
            % (content_first + p, p, font))
    objects[ids_first] = b"<< /Limits [(s%06d) (s%06d)] /Names [%s] >>" % (
        0, pages - 1, b" ".join(ids))
    objects[2] = b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
        b" ".join(b"%d 0 R" % (page_first + p) for p in range(pages)), pages)
    objects[1] = (b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 21 0 R /MarkInfo << /Marked true >> "
                  b"/Lang (%s) /OCProperties << /OCGs [11 0 R 12 0 R] /D << /Order [11 0 R 12 0 R] "
                  b"/OFF [12 0 R] >> >> >>" % (b"en-GB" if label == b"A" else b"de-DE"))
    write_pdf(path, objects)


def main():
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    directory = sys.argv[1]
    elements = int(sys.argv[2]) if len(sys.argv) == 3 else 100000
    os.makedirs(directory, exist_ok=True)
    make(os.path.join(directory, "tagged-%d-a.pdf" % elements), elements, b"A", b"/H1")
    make(os.path.join(directory, "tagged-%d-b.pdf" % elements), elements, b"B", b"/H2")


if __name__ == "__main__":
    main()
