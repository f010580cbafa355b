// The logical structure, layers, article threads and associated files a
// join keeps of both inputs. A small hand-written tagged document carries
// every part (a /Document of headings, paragraphs and a link, a role map,
// a class map, IDs named by a table cell's /Headers, a parent tree with an
// annotation's key, two layers of which one is off, a thread of two beads,
// an associated file); its variants clash with it in every name and state
// that can clash. Corpus files carry real ones. Every output is judged from
// outside by check_tagged_parts.py, which reads the files through qpdf and
// finds each input's elements, keys, layers, beads and files in the output
// without object numbers; what it cannot see (which objects are written
// changed, what is left out) is looked at in the output's text.
#include "CheckedJoin.h"
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PdfReader.h"
#include "PeerTools.h"
#include "XrefTable.h"
#include "job/JobRunner.h"

#include <gtest/gtest.h>

#include <utility>

using namespace MergeTest;

namespace {

std::string stream(int number, const std::string& dictionary, const std::string& data)
{
    return std::to_string(number) + " 0 obj\n<< " + dictionary + " /Length " +
           std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
}

// A tagged document of two pages with every part the join keeps.
const std::string kTaggedBody = std::string(R"(1 0 obj
<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R /MarkInfo << /Marked true >> /Lang (en-GB) /OCProperties 40 0 R /Threads [50 0 R] /AF [60 0 R] >>
endobj
2 0 obj
<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>
endobj
3 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 5 0 R /StructParents 0 /Annots [8 0 R] /B [51 0 R] /Resources << /Properties << /L1 41 0 R >> >> >>
endobj
4 0 obj
<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 6 0 R /StructParents 1 /B [52 0 R] >>
endobj
)") + stream(5, "", "/H1 <</MCID 0>> BDC EMC /P <</MCID 1>> BDC EMC /OC /L1 BDC EMC") +
                                stream(6, "", "/P <</MCID 0>> BDC EMC") + R"(8 0 obj
<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 0] /StructParent 2 >>
endobj
20 0 obj
<< /Type /StructTreeRoot /K 21 0 R /ParentTree 30 0 R /ParentTreeNextKey 3 /RoleMap << /Heading /H1 /Para /P >> /ClassMap << /Bold 70 0 R >> /IDTree << /Names [(top) 22 0 R] >> >>
endobj
21 0 obj
<< /Type /StructElem /S /Document /P 20 0 R /K [22 0 R 23 0 R 24 0 R 25 0 R] >>
endobj
22 0 obj
<< /Type /StructElem /S /Heading /P 21 0 R /Pg 3 0 R /K 0 /ID (top) /C /Bold /T (Title) >>
endobj
23 0 obj
<< /Type /StructElem /S /Para /P 21 0 R /Pg 3 0 R /K [1] /Alt (first text) >>
endobj
24 0 obj
<< /Type /StructElem /S /Link /P 21 0 R /Pg 3 0 R /K << /Type /OBJR /Obj 8 0 R >> >>
endobj
25 0 obj
<< /Type /StructElem /S /TD /P 21 0 R /K << /Type /MCR /Pg 4 0 R /MCID 0 >> /A << /O /Table /Headers [(top)] >> >>
endobj
30 0 obj
<< /Nums [0 [22 0 R 23 0 R] 1 [25 0 R] 2 24 0 R] >>
endobj
40 0 obj
<< /OCGs [41 0 R 42 0 R] /D << /Order [41 0 R [(Sub) 42 0 R]] /OFF [42 0 R] /RBGroups [[41 0 R 42 0 R]] /Locked [41 0 R] /AS [<< /Event /View /Category [/Zoom] /OCGs [41 0 R] >>] >> >>
endobj
41 0 obj
<< /Type /OCG /Name (Layer A) >>
endobj
42 0 obj
<< /Type /OCG /Name (Hidden) >>
endobj
50 0 obj
<< /Type /Thread /F 51 0 R /I << /Title (Story) >> >>
endobj
51 0 obj
<< /Type /Bead /T 50 0 R /N 52 0 R /V 52 0 R /P 3 0 R /R [0 0 100 100] >>
endobj
52 0 obj
<< /Type /Bead /T 50 0 R /N 51 0 R /V 51 0 R /P 4 0 R /R [0 0 100 100] >>
endobj
60 0 obj
<< /Type /Filespec /F (data.xml) /UF (data.xml) /AFRelationship /Data /EF << /F 61 0 R >> >>
endobj
)" + stream(61, "/Type /EmbeddedFile", "<a>first</a>") +
                                R"(70 0 obj
<< /O /Layout /Placement /Block >>
endobj
)";

std::string document(const std::string& body)
{
    return pdfbuilder::withClassicXref("%PDF-1.7\n" + body, "/Root 1 0 R");
}

// body with each of the edits made (from, to).
std::string variant(std::initializer_list<std::pair<const char*, const char*>> edits)
{
    std::string body = kTaggedBody;
    for (const auto& edit : edits) {
        body = pdfbuilder::replaceOnce(body, edit.first, edit.second);
    }
    return document(body);
}

const std::string kTagged = document(kTaggedBody);
// Every name clashes otherwise: a heading mapped to another role, a class
// of other attributes, the ID again; another language; its layers start
// off, and the one on has the first's name and text; no next key.
const std::string kClashing = variant({
    {"/Heading /H1 /Para /P", "/Heading /H2 /Para /P"},
    {"/O /Layout /Placement /Block", "/O /Layout /Placement /Inline"},
    {"/Lang (en-GB)", "/Lang (de-DE)"},
    {"/OFF [42 0 R]", "/BaseState /OFF /ON [41 0 R]"},
    {"/ParentTreeNextKey 3 ", ""},
    {"(data.xml)", "(more.xml)"},
    {"<a>first</a>", "<b>other</b>"},
});
// No Document at its top, a heading mapped to another role, keys from 7, a
// layer order nested by reference.
const std::string kFlat = variant({
    {"/K 21 0 R /ParentTree", "/K [22 0 R 23 0 R 24 0 R 25 0 R] /ParentTree"},
    {"/RoleMap << /Heading /H1 /Para /P >>", "/RoleMap << /Para /P /Heading /H3 >>"},
    {"/P 21 0 R /Pg 3 0 R /K 0", "/P 20 0 R /Pg 3 0 R /K 0"},
    {"/P 21 0 R /Pg 3 0 R /K [1]", "/P 20 0 R /Pg 3 0 R /K [1]"},
    {"/S /Link /P 21 0 R", "/S /Link /P 20 0 R"},
    {"/S /TD /P 21 0 R", "/S /TD /P 20 0 R"},
    {"/StructParents 0", "/StructParents 7"},
    {"/StructParents 1", "/StructParents 8"},
    {"/StructParent 2", "/StructParent 9"},
    {"/Nums [0 [22 0 R 23 0 R] 1 [25 0 R] 2 24 0 R]",
     "/Nums [7 [22 0 R 23 0 R] 8 [25 0 R] 9 24 0 R]"},
    {"/ParentTreeNextKey 3", "/ParentTreeNextKey 10"},
    {"/Order [41 0 R [(Sub) 42 0 R]]", "/Order 43 0 R"},
    {"70 0 obj", "43 0 obj\n[41 0 R [(Sub) 42 0 R]]\nendobj\n70 0 obj"},
});

// It maps a role the first maps to (a standard one) on to another role:
// the first's elements of that role must keep it.
const std::string kRemapping = variant({{"/RoleMap << /Heading /H1 /Para /P >>",
                                         "/RoleMap << /H1 /Heading /Heading /H3 /Para /P >>"}});

class TaggedParts : public CheckedJoin
{
protected:
    TaggedParts() : CheckedJoin(CORVEX_TAGGED_PARTS_CHECKER) {}
};

// Both orders, each with itself, with an untagged file, over the fixtures.
TEST_F(TaggedParts, EveryInputsPartsAreFoundInTheOutput)
{
    const std::string plain = readFile(fixture("plain-b.pdf"));
    const struct
    {
        const char* name;
        const std::string& first;
        const std::string& second;
    } cases[] = {
        {"with itself", kTagged, kTagged},
        {"clashing", kTagged, kClashing},
        {"clashing, other order", kClashing, kTagged},
        {"documents and a flat tree", kTagged, kFlat},
        {"a flat tree and a document", kFlat, kTagged},
        {"flat with itself", kFlat, kFlat},
        {"a standard role remapped", kTagged, kRemapping},
        {"tagged, then untagged", kTagged, plain},
        {"untagged, then tagged", plain, kClashing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(problems(join(c.first, c.second)), "") << c.name;
    }
}

// The joined tree: the first's root and Document written again, the
// second's Document a part of the first's in its own language, its roles,
// class and ID renamed where they are used, its keys shifted past the
// first's next key.
TEST_F(TaggedParts, ClashesAreRenamedWhereTheyAreUsed)
{
    join(kTagged, kClashing);
    int32_t n = shift();
    std::string root = object(20);
    EXPECT_NE(root.find("/RoleMap << /Heading /H1 /Para /P /Heading-2 /H2 >>"), std::string::npos)
        << root;
    EXPECT_NE(root.find("/ParentTreeNextKey 6"), std::string::npos) << root;
    EXPECT_NE(object(21).find("/K " + std::to_string(n + 71) + " 0 R"), std::string::npos);
    std::string document = object(21 + n);
    EXPECT_NE(document.find("/S /Part /P 21 0 R"), std::string::npos) << document;
    EXPECT_NE(document.find("/Lang (de-DE)"), std::string::npos) << document;
    std::string heading = object(22 + n);
    EXPECT_NE(heading.find("/S /Heading-2"), std::string::npos) << heading;
    EXPECT_NE(heading.find("/ID (top-2) /C /Bold-2"), std::string::npos) << heading;
    EXPECT_NE(object(25 + n).find("/Headers [(top-2)]"), std::string::npos);
    EXPECT_NE(object(3 + n).find("/StructParents 3 "), std::string::npos);
    EXPECT_NE(object(4 + n).find("/StructParents 4 "), std::string::npos);
    EXPECT_NE(object(8 + n).find("/StructParent 5 "), std::string::npos);
    // The second's layer of the first's name and text stays its own.
    EXPECT_NE(output.find(std::to_string(41 + n) + " 0 obj\n<< /Type /OCG /Name (Layer A) >>"),
              std::string::npos);
}

// Where the second input's tree is left out, or it has none, its keys are
// removed, so that none leads into the first's tree, nor into one that a
// later file of a list brings.
TEST_F(TaggedParts, KeysOfATreeLeftOutLeadNowhere)
{
    const std::string unreadable = variant({{"/ParentTree 30 0 R", "/ParentTree 7"}});
    const std::string broken = variant({{"/ParentTree 30 0 R", "/ParentTree [1 2]"}});
    const std::string untagged = variant({{"/StructTreeRoot 20 0 R", ""}});
    for (const std::string* second : {&unreadable, &broken, &untagged}) {
        join(kTagged, *second);
        int32_t n = shift();
        EXPECT_EQ(object(3 + n).find("/StructParents"), std::string::npos) << object(3 + n);
        EXPECT_EQ(object(8 + n).find("/StructParent"), std::string::npos) << object(8 + n);
        EXPECT_EQ(qpdfProblems(dir.file("out.pdf")), "");
    }
    // Without a tree in the output the keys lead nowhere and stay.
    join(readFile(fixture("plain-a.pdf")), broken);
    EXPECT_NE(object(3 + shift()).find("/StructParents 0"), std::string::npos);
}

// A first input with none of these parts, then one with them: the second's
// tree is the output's as it was, its pages keep their keys.
TEST_F(TaggedParts, SecondTreeAloneIsNamedAsItIs)
{
    join(readFile(fixture("plain-a.pdf")), kTagged);
    int32_t n = shift();
    EXPECT_NE(object(1).find("/StructTreeRoot " + std::to_string(20 + n) + " 0 R"),
              std::string::npos);
    EXPECT_NE(object(3 + n).find("/StructParents 0 "), std::string::npos);
    EXPECT_NE(object(21 + n).find("/Lang (en-GB)"), std::string::npos);
    EXPECT_EQ(problems(dir.file("out.pdf")), "");
}

// A first input whose pages, link and form carry keys without a tree, as a
// file made of a tagged one's pages by a tool that drops the tree may: the
// second's tree is the output's, its keys and parent tree moved past the
// first's keys, so that none of those leads to the second's elements.
TEST_F(TaggedParts, SecondTreeAloneMovesPastTheFirstsKeys)
{
    const std::string form =
        stream(9, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /StructParents 12", "") +
        "20 0 obj\n";
    const std::string keysOnly = variant({
        {"/StructTreeRoot 20 0 R", ""},
        {"/StructParents 1 /B", "/StructParents 1 /Resources << /XObject << /X 9 0 R >> >> /B"},
        {"20 0 obj\n", form.c_str()},
    });
    join(keysOnly, kTagged);
    int32_t n = shift();
    EXPECT_NE(object(3).find("/StructParents 0 "), std::string::npos);
    EXPECT_NE(object(3 + n).find("/StructParents 13 "), std::string::npos) << object(3 + n);
    EXPECT_NE(object(4 + n).find("/StructParents 14 "), std::string::npos);
    EXPECT_NE(object(8 + n).find("/StructParent 15 "), std::string::npos);
    EXPECT_NE(object(20 + n).find("/ParentTreeNextKey 16"), std::string::npos) << object(20 + n);
    EXPECT_EQ(problems(dir.file("out.pdf")), "");
}

// An in-place append and a list join keep every file's parts, each after
// the one before.
TEST_F(TaggedParts, AppendsAndListJoinsKeepEveryFilesParts)
{
    writeFile(dir.file("appended.pdf"), kFlat);
    writeFile(dir.file("b.pdf"), kClashing);
    JobRunner appending;
    appending.setQuiet(true);
    ASSERT_EQ(appending.getCorvexToFile(dir.file("b.pdf"), dir.file("appended.pdf")), "");
    writeFile(dir.file("flat.pdf"), kFlat);
    inputs = {dir.file("flat.pdf"), dir.file("b.pdf")};
    EXPECT_EQ(problems(dir.file("appended.pdf")), "");

    std::string target = dir.file("target.pdf");
    writeFile(target, kTagged);
    writeFile(dir.file("b.pdf"), kClashing);
    writeFile(dir.file("c.pdf"), kFlat);
    writeFile(dir.file("list.txt"),
              dir.file("b.pdf") + "\n" + dir.file("c.pdf") + "\n" + dir.file("b.pdf") + "\n");
    writeFile(dir.file("original.pdf"), kTagged);
    JobRunner runner;
    runner.setQuiet(true);
    ASSERT_EQ(runner.getCorvexToFile(dir.file("list.txt"), target), "");
    inputs = {dir.file("original.pdf"), dir.file("b.pdf"), dir.file("c.pdf"), dir.file("b.pdf")};
    EXPECT_EQ(problems(target), "");
}

// Real files: LibreOffice's tagged export and LaTeX's tagging, layers of
// Scribus and LaTeX, tagged files of Word (through PDFMaker) and Firefox,
// joined in both orders, with each other, with untagged files, and each
// with itself.
TEST_F(TaggedParts, CorpusFilesKeepTheirParts)
{
    checkCorpusPairs({
        {"lo-tagged-report.pdf", "latex-tagged-article.pdf"},
        {"scribus-layers.pdf", "latex-layers.pdf"},
        {"lo-tagged-report.pdf", "scribus-layers.pdf"},
        {"latex-tagged-article.pdf", "lo-writer-trivial.pdf"},
        {"lo-tagged-report.pdf", "pdftex-outline.pdf"},
        {"lin-pdfmaker9.pdf", "word-pdfmaker-17p.pdf"},
        {"dmg-word2013-offset0.pdf", "firefox-3pages.pdf"},
    });
}

} // namespace
