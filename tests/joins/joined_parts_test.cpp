// The document parts a join keeps of both inputs: named destinations, form
// fields, page labels and attachments. Small hand-written fixtures carry one
// trap each (names as strings and as name objects, literal and hex, with
// escapes; clashing nested fields; fonts of one name that differ; labels with
// starts and prefixes), and corpus files carry real ones. Every output is
// judged from outside by check_joined_parts.py, which compares, through
// qpdf, what a reader of each input sees with what a reader of the output
// sees; what that cannot see (a GoToR target, the form's entries, how a
// rename is written) is looked at in the output's text.
#include "CheckedJoin.h"
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace MergeTest;

namespace {

std::string document(const std::string& objects)
{
    return pdfbuilder::withClassicXref("%PDF-1.7\n" + objects, "/Root 1 0 R");
}

// Links, outline items and actions that use named destinations in every
// form: a literal string with escapes, a hex string, a name object (found
// in the catalog's /Dests), a GoTo in a /Next chain whose /D is a string
// object of its own; and a GoToR, whose /D names a place in another file.
const std::string kDestinations = document(R"(1 0 obj
<< /Type /Catalog /Pages 2 0 R /Names 30 0 R /Dests 33 0 R /Outlines 40 0 R >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>
endobj
4 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>
endobj
5 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>
endobj
10 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest (sec\(1\)\\x) >>
endobj
11 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 10 9 19] /A << /D <68657820> /S /GoTo >> >>
endobj
12 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 20 9 29] /Dest /na#20me >>
endobj
13 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 30 9 39] /A << /S /GoTo /D (far) /Next << /S /GoTo /D 20 0 R >> >> >>
endobj
14 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 40 9 49] /A << /S /GoToR /F (other.pdf) /D (far) >> >>
endobj
20 0 obj
(chained)
endobj
30 0 obj
<< /Dests 31 0 R /JavaScript 35 0 R >>
endobj
31 0 obj
<< /Kids [32 0 R] >>
endobj
32 0 obj
<< /Limits [(chained) (sec\(1\)\\x)] /Names [(chained) [5 0 R /Fit] (far) [5 0 R /XYZ 0 50 0] <68657820> 34 0 R (sec\(1\)\\x) [4 0 R /FitH 120]] >>
endobj
33 0 obj
<< /na#20me [4 0 R /XYZ 10 20 0] >>
endobj
34 0 obj
<< /D [3 0 R /Fit] >>
endobj
35 0 obj
<< /Names [(init) 36 0 R] >>
endobj
36 0 obj
<< /S /JavaScript /JS (app.alert\(1\)) >>
endobj
40 0 obj
<< /Type /Outlines /First 41 0 R /Last 42 0 R /Count 2 >>
endobj
41 0 obj
<< /Title (One) /Parent 40 0 R /Next 42 0 R /Dest (far) >>
endobj
42 0 obj
<< /Title (Two) /Parent 40 0 R /Prev 41 0 R /A << /S /GoTo /D /na#20me >> >>
endobj
)");

// Names in a tree of two leaves with hex keys; "far" clashes with the
// other fixture's, and "far-2" is taken, so that its new name is "far-3".
const std::string kMoreDestinations = document(R"(1 0 obj
<< /Type /Catalog /Pages 2 0 R /Names << /Dests 30 0 R >> >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [10 0 R 11 0 R] >>
endobj
4 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [12 0 R] >>
endobj
10 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /Dest (far) >>
endobj
11 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 10 9 19] /Dest <6661722D32> >>
endobj
12 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 0 9 9] /A << /S /GoTo /D (only) >> >>
endobj
30 0 obj
<< /Kids [31 0 R 32 0 R] >>
endobj
31 0 obj
<< /Limits [<666172> <6661722D32>] /Names [<666172> [4 0 R /Fit] <6661722D32> [3 0 R /Fit]] >>
endobj
32 0 obj
<< /Limits [(only) (only)] /Names [(only) [4 0 R /XYZ 0 0 0]] >>
endobj
)");

// Forms: a field with a titled kid, a terminal field, one named in hex.
const std::string kForm = document(R"(1 0 obj
<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 11 0 R 12 0 R] /DR << /Font << /Helv 20 0 R /F1 21 0 R >> >> /DA (/Helv 0 Tf 0 g) /XFA 22 0 R /SigFlags 1 /CO [11 0 R] >> >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [13 0 R 11 0 R 12 0 R] >>
endobj
10 0 obj
<< /T (form) /Kids [13 0 R] >>
endobj
11 0 obj
<< /Type /Annot /Subtype /Widget /T (total) /FT /Tx /V (10) /Rect [10 40 100 60] /P 3 0 R >>
endobj
12 0 obj
<< /Type /Annot /Subtype /Widget /T <7A7A> /FT /Tx /V (zz first) /Rect [10 70 100 90] /P 3 0 R >>
endobj
13 0 obj
<< /Type /Annot /Subtype /Widget /Parent 10 0 R /T (a) /FT /Tx /V (first a) /Rect [10 10 100 30] /P 3 0 R /DA (/F1 10 Tf 0 g) >>
endobj
20 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>
endobj
21 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>
endobj
22 0 obj
<< /Length 6 >>
stream
<xdp/>
endstream
endobj
)");

// The same names otherwise nested: "form" with another kid, "total" as the
// kid of a field without /T; its /F1 is another font; it asks for appearances.
const std::string kOtherForm = document(R"(1 0 obj
<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [10 0 R 14 0 R 15 0 R 12 0 R] /DR << /Font << /Helv 20 0 R /F1 21 0 R >> >> /NeedAppearances true /SigFlags 2 /CO [14 0 R] >> >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R] /Count 1 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [13 0 R 14 0 R 16 0 R 12 0 R] >>
endobj
10 0 obj
<< /T (form) /Kids [13 0 R] >>
endobj
12 0 obj
<< /Type /Annot /Subtype /Widget /T <7A7A> /FT /Tx /V (zz second) /Rect [10 70 100 90] /P 3 0 R >>
endobj
13 0 obj
<< /Type /Annot /Subtype /Widget /Parent 10 0 R /T (c) /FT /Tx /V (second c) /Rect [10 10 100 30] /P 3 0 R /DA (/F1 10 Tf 0 g) >>
endobj
14 0 obj
<< /Type /Annot /Subtype /Widget /T (other) /FT /Tx /V (o) /Rect [10 100 100 120] /P 3 0 R /DA (0 g /Helv 12 Tf) >>
endobj
15 0 obj
<< /Kids [16 0 R] >>
endobj
16 0 obj
<< /Type /Annot /Subtype /Widget /Parent 15 0 R /T (total) /FT /Tx /V (20) /Rect [10 40 100 60] /P 3 0 R >>
endobj
20 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>
endobj
21 0 obj
<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>
endobj
)");

std::string pages(int count, const std::string& catalogEntries)
{
    std::string kids;
    std::string objects;
    for (int i = 0; i < count; ++i) {
        kids += std::to_string(10 + i) + " 0 R ";
        objects += std::to_string(10 + i) + " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox " +
                   "[0 0 200 200] >>\nendobj\n";
    }
    return document("1 0 obj\n<< /Type /Catalog /Pages 2 0 R " + catalogEntries +
                    " >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " +
                    std::to_string(count) + " >>\nendobj\n" + objects);
}

// Roman numerals, then numbers from 5 after a prefix.
const std::string kLabels =
    pages(4, "/PageLabels << /Nums [0 << /S /r >> 2 << /S /D /St 5 /P (A-) >>] >>");
// Its first page has no label; letters from C after it.
const std::string kLateLabels = pages(3, "/PageLabels << /Nums [1 << /S /A /St 3 >>] >>");
const std::string kUnlabelled = pages(2, "");

std::string attachments(const std::string& entries, const std::string& objects)
{
    return document("1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << "
                    "/Names [" +
                    entries +
                    "] >> >> >>\nendobj\n2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 "
                    ">>\nendobj\n3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] "
                    ">>\nendobj\n" +
                    objects);
}

std::string attachedFile(int number, const std::string& name, const std::string& contents)
{
    std::string n = std::to_string(number), data = std::to_string(number + 1);
    return n + " 0 obj\n<< /Type /Filespec /F (" + name + ") /UF (" + name + ") /EF << /F " + data +
           " 0 R >> >>\nendobj\n" + data + " 0 obj\n<< /Type /EmbeddedFile /Length " +
           std::to_string(contents.size()) + " >>\nstream\n" + contents + "\nendstream\nendobj\n";
}

const std::string kFiles =
    attachments("(data.txt) 10 0 R", attachedFile(10, "data.txt", "first data"));
const std::string kMoreFiles = attachments("(data.txt) 10 0 R (other.txt) 12 0 R",
                                           attachedFile(10, "data.txt", "second data") +
                                               attachedFile(12, "other.txt", "other data"));

class JoinedParts : public CheckedJoin
{
protected:
    JoinedParts() : CheckedJoin(CORVEX_JOINED_PARTS_CHECKER) {}

    // A text the output holds (or must not hold): in the copy of
    // second-input object secondObject, or anywhere when that is 0.
    struct Holds
    {
        int32_t secondObject;
        std::string text;
        bool present = true;
    };
    void expectHolds(const std::vector<Holds>& table)
    {
        for (const Holds& h : table) {
            std::string where = h.secondObject > 0 ? object(h.secondObject + shift()) : output;
            EXPECT_EQ(where.find(h.text) != std::string::npos, h.present)
                << "object " << h.secondObject << ": " << h.text;
        }
    }
};

// Both orders and each with itself (every name clashes), over the fixtures.
TEST_F(JoinedParts, EveryPartKeepsItsTargetsNamesValuesAndLabels)
{
    const struct
    {
        const char* name;
        const std::string& first;
        const std::string& second;
    } cases[] = {
        {"destinations with themselves", kDestinations, kDestinations},
        {"destinations, taken name", kDestinations, kMoreDestinations},
        {"destinations, other order", kMoreDestinations, kDestinations},
        {"form with itself", kForm, kForm},
        {"forms", kForm, kOtherForm},
        {"forms, other order", kOtherForm, kForm},
        {"labels", kLabels, kLateLabels},
        {"labels, other order", kLateLabels, kLabels},
        {"labels, then none", kLabels, kUnlabelled},
        {"none, then labels", kUnlabelled, kLateLabels},
        {"attachments", kFiles, kMoreFiles},
        {"attachments with themselves", kMoreFiles, kMoreFiles},
        {"destinations, then a form", kDestinations, kOtherForm},
        {"a form, then destinations", kForm, kDestinations},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(problems(join(c.first, c.second)), "") << c.name;
    }
}

// A renamed name is written in the form its use had, escapes and all; a
// GoToR's /D names a place in another file and keeps its name.
TEST_F(JoinedParts, RenamesKeepEachUsesForm)
{
    join(kDestinations, kDestinations);
    expectHolds({
        {10, "/Dest (sec\\(1\\)\\\\x-2)"},
        {11, "/D <686578202d32>"},
        {12, "/Dest /na#20me-2"},
        {13, "/D (far-2)"},
        {20, "(chained-2)"},
        {42, "/D /na#20me-2"},
        // Unrenamed, the GoToR link may stand replaced by the first input's copy.
        {0, "/S /GoToR /F (other.pdf) /D (far) "},
        {0, "/S /GoToR /F (other.pdf) /D (far-", false},
        // The name objects of both /Dests dictionaries are in the catalog's.
        {0, "/na#20me [4 0 R /XYZ 10 20 0]"},
        {0, "/na#20me-2 ["},
    });
    // The output's names dictionary: the joined tree, and the first input's
    // JavaScript only.
    std::string catalog = object(1);
    size_t names = catalog.find("/Names ");
    ASSERT_NE(names, std::string::npos);
    std::string dictionary = object(std::atoi(catalog.c_str() + names + 7));
    EXPECT_NE(dictionary.find("/JavaScript 35 0 R"), std::string::npos) << dictionary;
    EXPECT_EQ(dictionary.find("/JavaScript", dictionary.find("/JavaScript") + 1), std::string::npos)
        << dictionary;

    join(kDestinations, kMoreDestinations);
    expectHolds({{10, "/Dest (far-3)"}, {11, "/Dest <6661722D32>"}});
}

// The joined form: both inputs' fields, clashing tops renamed (a nameless
// top gets a /T), the other /F1 renamed with the /DA that uses it, the
// form's flags and order joined, its /XFA left out.
TEST_F(JoinedParts, FormsJoinAsOne)
{
    join(kForm, kOtherForm);
    expectHolds({
        {10, "/T (form-2)"},
        {12, "/T <7a7a2d32>"},
        {15, "/T (total-2)"},
        {14, "/T (other)"},
        {13, "/DA (/F1-2 10 Tf 0 g)"},
        {14, "/DA (0 g /Helv 12 Tf)"},
    });

    size_t form = output.find("/Fields [");
    ASSERT_NE(form, std::string::npos);
    std::string joined = output.substr(form, output.find("endobj", form) - form);
    auto second = [&](int32_t n) { return std::to_string(n + shift()) + " 0 R"; };
    const std::vector<Holds> inForm = {
        {0, "/Fields [ 10 0 R 11 0 R 12 0 R " + second(10) + " " + second(14) + " " + second(15) +
                " " + second(12) + " ]"},
        {0, "/F1 21 0 R /F1-2 " + second(21)},
        {0, "/Helv " + std::to_string(20 + shift()), false},
        {0, "/DA (/Helv 0 Tf 0 g)"},
        {0, "/NeedAppearances true"},
        {0, "/SigFlags 3"},
        {0, "/CO [ 11 0 R " + second(14) + " ]"},
        {0, "/XFA", false},
    };
    for (const Holds& h : inForm) {
        EXPECT_EQ(joined.find(h.text) != std::string::npos, h.present) << h.text << "\n" << joined;
    }
}

// A second input with none of the parts changes nothing of the first's:
// its catalog is copied as it is and no object is added.
TEST_F(JoinedParts, SecondInputWithoutPartsAddsNothing)
{
    const std::string* firsts[] = {&kDestinations, &kForm, &kFiles};
    for (const std::string* first : firsts) {
        writeFile(dir.file("first.pdf"), *first);
        joinFiles(dir.file("first.pdf"), fixture("plain-b.pdf"));
        std::string catalog = object(1);
        size_t at = first->find("1 0 obj");
        EXPECT_EQ(catalog, first->substr(at, first->find("endobj", at) - at));
        PdfReader reader;
        reader.open(fixture("plain-b.pdf").c_str());
        EXPECT_NE(output.find("/Size " + std::to_string(shift() + reader.xref->entries().size())),
                  std::string::npos);
    }
}

// Real files in both orders and each with itself: LaTeX reports with
// hundreds of links (one with its catalog in an object stream), a /Dests
// dictionary, forms of two producers, labelled documents.
TEST_F(JoinedParts, CorpusFilesKeepTheirParts)
{
    checkCorpusPairs({
        {"lin-geotopo-117p.pdf", "pdftex-outline.pdf"},
        {"gdocs-document.pdf", "antennahouse-objstm.pdf"},
        {"incr-acrobat-formfill.pdf", "incr-mixed-table-on-stream.pdf"},
        {"hybrid-30p-outlines.pdf", "lin-pdfmaker9.pdf"},
        {"reuse-generation1.pdf", "lin-geotopo-117p.pdf"},
    });
}

} // namespace
