#!/usr/bin/env python3
"""Writes a PDF of about SIZE bytes whose pages each have content of their own.

    make-page-target.py OUTPUT SIZE [PAGE_BYTES]

Every page draws text lines that name its page and line number, so no two
content streams are alike and a join finds nothing to share among them; the
pages share one font. The page tree has two levels (a hundred pages per
node), as real writers build it, and the file ends in a classic table. Each
page's content is about PAGE_BYTES (default 50,000) of uncompressed text.
"""
import sys


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    path, size = sys.argv[1], int(sys.argv[2])
    page_bytes = int(sys.argv[3]) if len(sys.argv) > 3 else 50000
    pages = max(1, size // (page_bytes + 300))
    per_node = 100
    nodes = (pages + per_node - 1) // per_node
    # Numbers: 1 catalog, 2 root, 3 font, 4 Info, then the nodes, then a
    # page and its content for each page.
    first_node = 5
    first_page = first_node + nodes
    count = first_page + 2 * pages
    offsets = {}
    with open(path, "wb") as out:

        def write_object(number, body):
            offsets[number] = out.tell()
            out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")

        out.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        write_object(1, b"<< /Type /Catalog /Pages 2 0 R >>")
        kids = b" ".join(b"%d 0 R" % (first_node + k) for k in range(nodes))
        write_object(2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages))
        write_object(3, b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>")
        write_object(4, b"<< /Title (unique pages) /Producer (make-page-target.py) >>")
        for k in range(nodes):
            members = range(k * per_node, min(pages, (k + 1) * per_node))
            kids = b" ".join(b"%d 0 R" % (first_page + 2 * p) for p in members)
            write_object(first_node + k, b"<< /Type /Pages /Parent 2 0 R /Kids [%s] /Count %d >>"
                         % (kids, len(members)))
        for p in range(pages):
            number = first_page + 2 * p
            write_object(number, b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792]"
                         b" /Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>"
                         % (first_node + p // per_node, number + 1))
            lines = [b"BT /F1 6 Tf 20 780 Td 7 TL"]
            length = 0
            line = 0
            while length < page_bytes:
                text = b"(page %d line %d: the quick brown fox jumps over the lazy dog) '" % (p + 1, line)
                lines.append(text)
                length += len(text) + 1
                line += 1
            lines.append(b"ET")
            content = b"\n".join(lines)
            write_object(number + 1, b"<< /Length %d >>\nstream\n" % len(content) + content
                         + b"\nendstream")
        start = out.tell()
        out.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
        for number in range(1, count):
            out.write(b"%010d 00000 n \n" % offsets[number])
        out.write(b"trailer\n<< /Size %d /Root 1 0 R /Info 4 0 R >>\nstartxref\n%d\n%%%%EOF\n"
                  % (count, start))


if __name__ == "__main__":
    main()
