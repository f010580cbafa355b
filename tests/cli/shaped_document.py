"""A small document with every part that points at its pages, for the page
selection and bookmark tests: six pages ("Page 1" ... "Page 6") under two
nodes that pass on /MediaBox, /Resources and /Rotate; an outline of two
chapters with sections (explicit, named and GoTo destinations) and a web
link; named destinations in a name tree and in a /Dests dictionary; links
between pages; form fields with widgets on one page and on two; page labels
(i, ii, iii, then A-1, A-2, A-3); an /OpenAction to the last page; a
structure tree with its parent tree (a heading or paragraph a page, a
paragraph from page 3 to page 4, a link element holding page 1's link to
page 5, a figure holding page 6's image, chapters on no page or on one,
IDs, an element with nothing in it) over marked content on every page; an
article thread with beads on pages 1, 3 and 5; and an Info title. Without
its tree, the catalog names no structure tree, as a file made of a tagged
one's pages by a tool that drops the tree may be, but its pages, link and
image still carry their parent tree keys.

    write(path, title="Shaped document", tree=True)
"""


def _objects(title, tree):
    objs = {}
    structure = " /StructTreeRoot 70 0 R /MarkInfo << /Marked true >>" if tree else ""
    objs[1] = ("<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R /Names << /Dests 40 0 R >>"
               " /Dests 41 0 R /AcroForm 50 0 R /PageLabels 60 0 R /OpenAction [16 0 R /Fit]"
               "%s /Threads [95 0 R] >>" % structure)
    objs[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 >>"
    objs[3] = ("<< /Type /Pages /Parent 2 0 R /Kids [11 0 R 12 0 R 13 0 R] /Count 3"
               " /MediaBox [0 0 300 200] /Resources 9 0 R >>")
    objs[4] = ("<< /Type /Pages /Parent 2 0 R /Kids [14 0 R 15 0 R 16 0 R] /Count 3"
               " /MediaBox [0 0 300 200] /Resources 9 0 R /Rotate 90 >>")
    objs[9] = "<< /Font << /F1 10 0 R >> >>"
    objs[10] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    annots = {11: "[30 0 R]", 12: "[31 0 R 51 0 R]", 13: "[32 0 R]", 14: "[53 0 R]",
              15: "[55 0 R]", 16: "[54 0 R]"}
    beads = {11: " /B [96 0 R]", 13: " /B [97 0 R]", 15: " /B [98 0 R]"}
    # Marked content besides each page's text (MCID 0).
    extra = {11: "/Link <</MCID 1>> BDC EMC", 14: "/P <</MCID 1>> BDC EMC",
             16: "/Figure <</MCID 1>> BDC q 20 0 0 20 200 20 cm /Im1 Do Q EMC"}
    for i in range(6):
        page = 11 + i
        parent = 3 if i < 3 else 4
        own = (" /Resources << /Font << /F1 10 0 R >> /XObject << /Im1 110 0 R >> >>"
               if page == 16 else "")
        objs[page] = ("<< /Type /Page /Parent %d 0 R /Contents %d 0 R /Annots %s"
                      " /StructParents %d%s%s >>" % (parent, 100 + i, annots[page], i,
                                                    beads.get(page, ""), own))
        data = "/P <</MCID 0>> BDC BT /F1 24 Tf 40 100 Td (Page %d) Tj ET EMC %s" % (
            i + 1, extra.get(page, ""))
        objs[100 + i] = ("<< /Length %d >>\nstream\n%s\nendstream" % (len(data), data), True)
    image = "\xff"
    objs[110] = ("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
                 " /BitsPerComponent 8 /StructParent 7 /Length 1 >>\nstream\n%s\nendstream" % image,
                 True)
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
    objs[30] = ("<< /Type /Annot /Subtype /Link /Rect [0 0 50 50] /Dest [15 0 R /Fit] /P 11 0 R"
                " /StructParent 6 >>")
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
    # Document > Chapter (a role for Sect, on no page) > H1 p1, P p2, Link p1
    # (MCID and the link to page 5), P p3-p4; > Sect (its /Pg page 4) > H1 p4,
    # P p5, P p6, Figure p6 (MCID and the image), NonStruct (empty).
    objs[70] = ("<< /Type /StructTreeRoot /K [71 0 R] /ParentTree 90 0 R /ParentTreeNextKey 8"
                " /IDTree 91 0 R /RoleMap << /Chapter /Sect >> >>")
    objs[71] = "<< /Type /StructElem /S /Document /P 70 0 R /K [72 0 R 73 0 R] >>"
    objs[72] = "<< /Type /StructElem /S /Chapter /P 71 0 R /K [74 0 R 75 0 R 76 0 R 77 0 R] >>"
    objs[73] = ("<< /Type /StructElem /S /Sect /P 71 0 R /Pg 14 0 R"
                " /K [78 0 R 79 0 R 81 0 R 83 0 R 82 0 R] >>")
    objs[74] = "<< /Type /StructElem /S /H1 /P 72 0 R /Pg 11 0 R /K 0 /ID (h1) >>"
    objs[75] = "<< /Type /StructElem /S /P /P 72 0 R /Pg 12 0 R /K [0] >>"
    objs[76] = ("<< /Type /StructElem /S /Link /P 72 0 R /Pg 11 0 R"
                " /K [1 << /Type /OBJR /Obj 30 0 R >>] >>")
    objs[77] = ("<< /Type /StructElem /S /P /P 72 0 R /Pg 13 0 R /ID (span)"
                " /K [0 << /Type /MCR /Pg 14 0 R /MCID 1 >>] >>")
    objs[78] = "<< /Type /StructElem /S /H1 /P 73 0 R /Pg 14 0 R /K 0 /ID (h2) >>"
    objs[79] = "<< /Type /StructElem /S /P /P 73 0 R /Pg 15 0 R /K 0 >>"
    objs[81] = "<< /Type /StructElem /S /P /P 73 0 R /Pg 16 0 R /K 0 >>"
    objs[82] = "<< /Type /StructElem /S /NonStruct /P 73 0 R >>"
    objs[83] = ("<< /Type /StructElem /S /Figure /P 73 0 R /Pg 16 0 R /Alt (a dot)"
                " /K [1 << /Type /OBJR /Obj 110 0 R >>] >>")
    objs[90] = ("<< /Nums [0 [74 0 R 76 0 R] 1 [75 0 R] 2 [77 0 R] 3 [78 0 R 77 0 R] 4 [79 0 R]"
                " 5 [81 0 R 83 0 R] 6 76 0 R 7 83 0 R] >>")
    objs[91] = "<< /Names [(h1) 74 0 R (h2) 78 0 R (span) 77 0 R] >>"
    # A thread of beads on pages 1, 3 and 5.
    objs[95] = "<< /Type /Thread /F 96 0 R /I << /Title (Story) >> >>"
    for bead, page, after, before in ((96, 11, 97, 98), (97, 13, 98, 96), (98, 15, 96, 97)):
        objs[bead] = ("<< /Type /Bead%s /P %d 0 R /R [0 0 100 100] /N %d 0 R /V %d 0 R >>" %
                      (" /T 95 0 R" if bead == 96 else "", page, after, before))
    objs[80] = "<< /Title (%s) /Producer (tests) >>" % title
    return objs


def write(path, title="Shaped document", tree=True):
    objs = _objects(title, tree)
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
