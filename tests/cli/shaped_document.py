"""A small document with every part that points at its pages, for the page
selection and bookmark tests: six pages ("Page 1" ... "Page 6") under two
nodes that pass on /MediaBox, /Resources and /Rotate; an outline of two
chapters with sections (explicit, named and GoTo destinations) and a web
link; named destinations in a name tree and in a /Dests dictionary; links
between pages; form fields with widgets on one page and on two; page labels
(i, ii, iii, then A-1, A-2, A-3); an /OpenAction to the last page; a
structure tree; and an Info title.

    write(path, title="Shaped document")
"""


def _objects(title):
    objs = {}
    objs[1] = ("<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests 40 0 R >>"
               " /Dests 41 0 R /AcroForm 50 0 R /PageLabels 60 0 R /OpenAction [16 0 R /Fit]"
               " /StructTreeRoot 70 0 R /MarkInfo << /Marked true >> >>")
    objs[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 >>"
    objs[3] = ("<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 12 0 R 13 0 R] /Count 3"
               " /MediaBox [0 0 300 200] /Resources 9 0 R >>")
    objs[4] = ("<< /Type /Pages /Parent 2 0 R /Kids [14 0 R 15 0 R 16 0 R] /Count 3"
               " /MediaBox [0 0 300 200] /Resources 9 0 R /Rotate 90 >>")
    objs[9] = "<< /Font << /F1 10 0 R >> >>"
    objs[10] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    annots = {11: "[30 0 R]", 12: "[31 0 R 51 0 R]", 13: "[32 0 R]", 14: "[53 0 R]",
              15: "[55 0 R]", 16: "[54 0 R]"}
    for i in range(6):
        page = 11 + i
        parent = 3 if i < 3 else 4
        objs[page] = ("<< /Type /Page /Parent %d 0 R /Contents %d 0 R /Annots %s"
                      " /StructParents %d >>" % (parent, 100 + i, annots[page], i))
        data = "BT /F1 24 Tf 40 100 Td (Page %d) Tj ET" % (i + 1)
        objs[100 + i] = ("<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data), True)
    # Outline: Chapter 1 (p1) > 1.1 (p2), 1.2 (named p3); Chapter 2 (named ch2 = p4)
    # > 2.1 (GoTo p5), 2.2 (p6); Web (URI).
    objs[20] = "<< /Type /Outlines /First 21 0 R /Last 27 0 R /Count 7 >>"
    objs[21] = ("<< /Title (Chapter 1) /Parent 20 0 R /Next 24 0 R /First 22 0 R /Last 23 0 R"
                " /Count 2 /Dest [11 0 R /Fit] >>")
    objs[22] = "<< /Title (Section 1.1) /Parent 21 0 R /Next 23 0 R /Dest [12 0 R /Fit] >>"
    objs[23] = "<< /Title (Section 1.2) /Parent 21 0 R /Prev 22 0 R /Dest (p3) >>"
    objs[24] = ("<< /Title (Chapter 2) /Parent 20 0 R /Prev 21 0 R /Next 27 0 R /First 25 0 R"
                " /Last 26 0 R /Count 2 /Dest /ch2 >>")
    objs[25] = ("<< /Title (Section 2.1) /Parent 24 0 R /Next 26 0 R"
                " /A << /S /GoTo /D [15 0 R /XYZ 0 0 0] >> >>")
    objs[26] = "<< /Title (Section 2.2) /Parent 24 0 R /Prev 25 0 R /Dest [16 0 R /Fit] >>"
    objs[27] = ("<< /Title (Web) /Parent 20 0 R /Prev 24 0 R"
                " /A << /S /URI /URI (https://example.org/) >> >>")
    # Links: page 1 to page 5, page 2 to the named p6, page 3 to page 1.
    objs[30] = "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [15 0 R /Fit] /P 11 0 R >>"
    objs[31] = "<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest (p6) /P 12 0 R >>"
    objs[32] = ("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50]"
                " /A << /S /GoTo /D [11 0 R /Fit] >> /P 13 0 R >>")
    names = " ".join("(p%d) [%d 0 R /Fit]" % (i + 1, 11 + i) for i in range(6))
    objs[40] = "<< /Names [%s] >>" % names
    objs[41] = "<< /ch2 [14 0 R /Fit] /n5 << /D [15 0 R /Fit] >> >>"
    # Fields: "name" on page 2; "sig" with widgets on pages 4 and 6; "other" on page 5.
    objs[50] = "<< /Fields [51 0 R 52 0 R 55 0 R] /DA (/Helv 0 Tf 0 g) /CO [55 0 R 51 0 R] >>"
    objs[51] = ("<< /FT /Tx /T (name) /Type /Annot /Subtype /Widget /Rect [10 10 90 30]"
                " /P 12 0 R >>")
    objs[52] = "<< /FT /Tx /T (sig) /Kids [53 0 R 54 0 R] >>"
    objs[53] = "<< /Type /Annot /Subtype /Widget /Parent 52 0 R /Rect [10 10 90 30] /P 14 0 R >>"
    objs[54] = "<< /Type /Annot /Subtype /Widget /Parent 52 0 R /Rect [10 10 90 30] /P 16 0 R >>"
    objs[55] = ("<< /FT /Tx /T (other) /Type /Annot /Subtype /Widget /Rect [10 10 90 30]"
                " /P 15 0 R >>")
    objs[60] = "<< /Nums [0 << /S /r >> 3 << /S /D /P (A-) >>] >>"
    kids = " ".join("<< /S /P /Pg %d 0 R /K %d >>" % (11 + i, 0) for i in range(6))
    objs[70] = "<< /Type /StructTreeRoot /K [%s] >>" % kids
    objs[80] = "<< /Title (%s) /Producer (tests) >>" % title
    return objs


def write(path, title="Shaped document"):
    objs = _objects(title)
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for n in sorted(objs):
        body = objs[n]
        if isinstance(body, tuple):
            body = body[0]
        offsets[n] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (n, body.encode("latin-1"))
    size = max(objs) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for n in range(1, size):
        if n in offsets:
            out += b"%010d 00000 n \n" % offsets[n]
        else:
            out += b"0000000000 00000 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 80 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    with open(path, "wb") as f:
        f.write(out)
