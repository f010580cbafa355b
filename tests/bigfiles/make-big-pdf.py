#!/usr/bin/env python3
"""Writes a valid PDF of about SIZE bytes that is mostly one stream of zeros.

    make-big-pdf.py OUTPUT SIZE LABEL [--xref-stream] [--indirect-length]

The zeros are a hole in the file (a seek, never written), so a file of
gigabytes takes no disk space and no time to make. The catalog comes before
the big stream; the page tree, the page, its content and the Info dictionary
come after it, so that their offsets lie past the size given. The page's
content draws LABEL (a short ASCII word) and Info's /Title is LABEL, so that
a joined file shows which input each part came from. The big stream is data
that the catalog names (/BigData) and no page uses; its /Length is a number
in its dictionary, or with --indirect-length the object after it, as some
writers make it (a stream with a reference is read whole by the duplicate
search). With --xref-stream the file ends in a cross-reference stream with
offsets of five bytes, else in a classic table.
"""
import sys


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    path, size, label = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    xref_stream = "--xref-stream" in sys.argv[4:]
    indirect_length = "--indirect-length" in sys.argv[4:]
    offsets = {}
    with open(path, "wb") as out:

        def write_object(number, body):
            offsets[number] = out.tell()
            out.write(b"%d 0 obj\n" % number + body + b"\nendobj\n")

        out.write(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
        write_object(1, b"<< /Type /Catalog /Pages 2 0 R /BigData 4 0 R >>")
        # The big stream: its data is a hole of zeros, its length the object
        # after it or a number in its dictionary, written once known.
        offsets[4] = out.tell()
        out.write(b"4 0 obj\n<< /Length ")
        length_at = out.tell()
        out.write(b"5 0 R" if indirect_length else b" " * 20)
        out.write(b" >>\nstream\n")
        data_length = max(size - out.tell() - 1024, 0)
        out.seek(out.tell() + data_length)
        out.write(b"\nendstream\nendobj\n")
        if not indirect_length:
            end = out.tell()
            out.seek(length_at)
            out.write(b"%-20d" % data_length)
            out.seek(end)
        write_object(5, b"%d" % data_length)
        write_object(2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        write_object(3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200]"
                        b" /Resources << /Font << /F1 6 0 R >> >> /Contents 7 0 R >>")
        write_object(6, b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
        content = b"BT /F1 24 Tf 40 90 Td (%s) Tj ET" % label.encode("ascii")
        write_object(7, b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        write_object(8, b"<< /Title (%s) >>" % label.encode("ascii"))
        count = 9
        if xref_stream:
            write_xref_stream(out, offsets, count)
        else:
            write_xref_table(out, offsets, count)


def write_xref_table(out, offsets, count):
    start = out.tell()
    out.write(b"xref\n0 %d\n0000000000 65535 f \n" % count)
    for number in range(1, count):
        out.write(b"%010d 00000 n \n" % offsets[number])
    out.write(b"trailer\n<< /Size %d /Root 1 0 R /Info 8 0 R >>\nstartxref\n%d\n%%%%EOF\n"
              % (count, start))


def write_xref_stream(out, offsets, count):
    # Fields of 1, 5 and 2 bytes: offsets past 4 GiB need the fifth byte.
    start = out.tell()
    rows = bytearray([0, 0, 0, 0, 0, 0, 0xff, 0xff])
    for number in range(1, count + 1):
        offset = offsets[number] if number < count else start
        rows += bytes([1]) + offset.to_bytes(5, "big") + bytes(2)
    out.write(b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 5 2] /Root 1 0 R /Info 8 0 R"
              b" /Length %d >>\nstream\n" % (count, count + 1, len(rows)))
    out.write(bytes(rows))
    out.write(b"\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n" % start)


if __name__ == "__main__":
    main()
