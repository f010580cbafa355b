#!/usr/bin/env python3
"""A PDF file of many small pages, for the benchmark's page selection: each
page its own content stream ("Page N"), all sharing one font, under a
balanced page tree of nodes of 32 kids, in one classic table.

    make-many-pages.py OUTPUT PAGES
"""

import sys

KIDS = 32


def main():
    path, pages = sys.argv[1], int(sys.argv[2])
    objects = {}  # number: body text
    font = 3
    objects[font] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    number = 4
    leaves = []
    for page in range(pages):
        data = "BT /F1 24 Tf 72 720 Td (Page %d) Tj ET" % (page + 1)
        objects[number] = "<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data)
        objects[number + 1] = ("<< /Type /Page /Parent {parent} /MediaBox [0 0 612 792]"
                               " /Resources << /Font << /F1 %d 0 R >> >> /Contents %d 0 R >>"
                               % (font, number))
        leaves.append((number + 1, 1))
        number += 2
    level = leaves
    parents = {}
    while True:
        top = len(level) <= KIDS  # this level's single node is the root, object 2
        above = []
        for start in range(0, len(level), KIDS):
            kids = level[start:start + KIDS]
            node = 2 if top else number
            number += 0 if top else 1
            count = sum(c for _, c in kids)
            objects[node] = "<< /Type /Pages {parent}/Kids [%s] /Count %d >>" % (
                " ".join("%d 0 R" % k for k, _ in kids), count)
            for kid, _ in kids:
                parents[kid] = node
            above.append((node, count))
        level = above
        if top:
            break
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>"
    out = bytearray(b"%PDF-1.4\n")
    offsets = {}
    for n in sorted(objects):
        text = objects[n]
        if n in parents:
            parent = "%d 0 R" % parents[n]
            text = text.replace("{parent}", "/Parent " + parent + " " if "/Kids" in text else parent)
        else:
            text = text.replace("{parent}", "")
        offsets[n] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (n, text.encode())
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    out += b"".join(b"%010d 00000 n \n" % offsets[n] if n in offsets else b"0000000000 00000 f \n"
                    for n in range(1, size))
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
