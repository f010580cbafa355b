// Opening a document and reading its cross-reference: the header scan,
// "startxref", classic tables, cross-reference streams, the Prev chain,
// hybrid-reference files, the trailer checks and fetch.
#include "CPdfException.h"
#include "PdfBuilder.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "XrefTable.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

using namespace pdfbuilder;

namespace {

// These tests read the file's own cross-reference, never a repaired one
// (repair_test.cpp): a damaged file is refused with its damage's message.

// The message open throws for bytes, or "" when the file opens.
std::string openMessage(const std::string& bytes)
{
    FixtureFile file(bytes);
    PdfReader reader;
    try {
        reader.open(file.path.c_str(), std::string(), XrefRecovery::Refuse);
    } catch (const CPdfException& error) {
        EXPECT_FALSE(reader.isOpen);
        EXPECT_EQ(reader.xref, nullptr);
        EXPECT_FALSE(reader.source().isOpen());
        return error.message();
    }
    return "";
}

// An opened fixture.
struct Opened
{
    explicit Opened(const std::string& bytes) : file(bytes)
    {
        reader.open(file.path.c_str(), std::string(), XrefRecovery::Refuse);
    }
    XrefTable& xref() { return *reader.xref; }
    std::string fetched(int32_t num, int32_t gen)
    {
        PdfObject object;
        xref().fetch(num, gen, object);
        return describeKind(object);
    }
    static std::string describeKind(const PdfObject& object)
    {
        if (object.kind == PdfObjectKind::Dictionary) {
            PdfObject type;
            object.value.dictionary->lookupRaw("Type", type);
            return "dict:" + type.text();
        }
        if (object.kind == PdfObjectKind::Integer) {
            return "int:" + std::to_string(object.value.integer);
        }
        return object.kind == PdfObjectKind::Null ? "null"
                                                  : "kind " + std::to_string(int(object.kind));
    }

    FixtureFile file;
    PdfReader reader;
};

// "kind offset generation" for every entry, for compact comparisons.
std::string describeEntries(const XrefTable& xref)
{
    std::string text;
    for (const XrefEntry& entry : xref.entries()) {
        static const char* const kKinds[] = {"f", "n", "c"};
        text += (text.empty() ? "" : ",") + std::string(kKinds[int(entry.kind)]) +
                std::to_string(entry.offset) + "/" + std::to_string(entry.generation);
    }
    return text;
}

const std::string kTrailer = "/Root 1 0 R /Info 3 0 R";

// A document whose newest section is a cross-reference stream (object 9)
// with the given dictionary entries and entry data.
std::string streamSection(const std::string& entries, const std::string& data)
{
    std::string body = minimalBody();
    int64_t at = int64_t(body.size());
    return body + streamObject(9, "/Type /XRef /Root 1 0 R " + entries, data) + startxref(at);
}

} // namespace

TEST(XrefTableTest, ReadsClassicTableAndTrailer)
{
    std::string pdf = withClassicXref(minimalBody(), kTrailer);
    Opened doc(pdf);
    EXPECT_TRUE(doc.reader.isOpen);
    EXPECT_EQ(doc.xref().headerOffset, 0);
    EXPECT_EQ(describeEntries(doc.xref()), "f0/65535,n9/0,n58/0,n110/0");
    EXPECT_EQ(doc.xref().rootNum, 1);
    EXPECT_EQ(doc.xref().infoNum, 3);
    EXPECT_EQ(doc.fetched(1, 0), "dict:Catalog");
    EXPECT_EQ(doc.fetched(2, 0), "dict:Pages");
    // A section offset that points at the white space before "xref" is
    // fine: the parser skips it.
    size_t sectionAt = pdf.find("xref\n0 4");
    Opened early(replaceOnce(pdf, "startxref\n" + std::to_string(sectionAt),
                             "startxref\n" + std::to_string(sectionAt - 1)));
    EXPECT_EQ(early.fetched(1, 0), "dict:Catalog");
    // The trailer follows references once the table is loaded.
    PdfObject root;
    doc.xref().trailer.value.dictionary->lookup("Root", root);
    EXPECT_EQ(Opened::describeKind(root), "dict:Catalog");
}

TEST(XrefTableTest, CountsOffsetsFromTheHeaderMarker)
{
    std::string junk(100, 'j');
    Opened doc(junk + withClassicXref(minimalBody(), kTrailer));
    EXPECT_EQ(doc.xref().headerOffset, 100);
    EXPECT_EQ(doc.xref().entries()[1].offset, 9);
    EXPECT_EQ(doc.fetched(1, 0), "dict:Catalog");

    // A marker that starts at byte 1018 is not taken: offsets count from 0.
    std::string late(1018, ' ');
    std::string pdf = late + minimalBody();
    std::string absolute = withClassicXref(pdf, kTrailer);
    // withClassicXref counted from the marker; make the offsets absolute.
    auto offsets = findObjects(pdf);
    for (const auto& object : offsets) {
        absolute = replaceOnce(absolute, tenDigits(object.second) + " 00000 n",
                               tenDigits(object.second + 1018) + " 00000 n");
    }
    size_t sectionAt = absolute.find("xref\n0 ");
    absolute = replaceOnce(absolute, "startxref\n" + std::to_string(sectionAt - 1018),
                           "startxref\n" + std::to_string(sectionAt));
    Opened lateDoc(absolute);
    EXPECT_EQ(lateDoc.xref().headerOffset, 0);
    EXPECT_EQ(lateDoc.fetched(1, 0), "dict:Catalog");
}

TEST(XrefTableTest, TableSyntaxVariants)
{
    std::string pdf = withClassicXref(minimalBody(), kTrailer);
    struct Case
    {
        const char* name;
        std::string from;
        std::string to;
    };
    const std::vector<Case> cases = {
        {"CR line ends", "\n0000000009 00000 n \n0000000058 00000 n \n",
         "\r0000000009 00000 n\r0000000058 00000 n\r"},
        {"single spaces", "0000000009 00000 n \n0000000058 00000 n \n", "9 0 n 58 0 n "},
        {"two subsections", "xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n",
         "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n2 2\n"},
        {"empty subsection", "xref\n0 4\n", "xref\n0 0\n0 4\n"},
        // The entries of the common form are taken at a fixed stride; where
        // one departs from it, the rest of the table is read as any other.
        {"words after an entry", "0000000009 00000 n \n", "0000000009 00000 n life is short\n"},
        {"words on a line of their own", "0000000009 00000 n \n", "0000000009 00000 n \nwords\n"},
        {"an entry of nineteen bytes", "0000000058 00000 n \n", "0000000058 00000 n\n"},
        {"a blank line between entries", "0000000058 00000 n \n", "0000000058 00000 n \n\n"},
        {"a comment before the table", "xref\n0 4", "%c\nxref\n0 4"},
        {"the first of two entries wins", "xref\n0 4\n0000000000 65535 f \n0000000009 00000 n \n",
         "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n1 1\n0000000077 00000 n \n2 2\n"},
    };
    for (const Case& c : cases) {
        Opened doc(replaceOnce(pdf, c.from, c.to));
        EXPECT_EQ(describeEntries(doc.xref()), "f0/65535,n9/0,n58/0,n110/0") << c.name;
    }
    // Subsections decide the size; the trailer's Size is not consulted.
    Opened bigSize(replaceOnce(pdf, "/Size 4", "/Size 20"));
    EXPECT_EQ(bigSize.xref().entries().size(), 4u);
}

TEST(XrefTableTest, RefusesWithTheSectionMessage)
{
    const std::string good = withClassicXref(minimalBody(), kTrailer);
    const std::string tail = good.substr(good.find("startxref"));
    const std::string atSection = "startxref\n" + std::to_string(good.find("xref\n0 4"));
    struct Case
    {
        const char* name;
        std::string bytes;
        // Typed out, not taken from the reader's constants, so that a changed
        // text fails here.
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no startxref", replaceOnce(good, tail, ""), "PDF file was damaged"},
        {"startxref 0", replaceOnce(good, atSection, "startxref\n0"), "PDF file was damaged"},
        {"startxref word", replaceOnce(good, atSection, "startxref\nabc"),
         "PDF file was damaged"},
        {"startxref at nothing", replaceOnce(good, tail, "startxref\n"), "PDF file was damaged"},
        {"startxref beyond the file", replaceOnce(good, atSection, "startxref\n99999"),
         "Couldn't parse an xref"},
        {"startxref beyond 32 bits", replaceOnce(good, atSection, "startxref\n99999999999999"),
         "Couldn't parse an xref"},
        {"startxref negative", replaceOnce(good, atSection, "startxref\n-5"),
         "Couldn't parse an xref"},
        {"section at a name", replaceOnce(good, "xref\n0 4", "/xref\n0 4"),
         "Couldn't parse an xref"},
        {"section at a dictionary object", replaceOnce(good, atSection, "startxref\n9"),
         "Couldn't parse an xref stream"},
        {"entry keyword x", replaceOnce(good, "00058 00000 n", "00058 00000 x"),
         "Couldn't parse an xref table"},
        {"entry offset a name", replaceOnce(good, "0000000058 00000 n", "/A 00000 n"),
         "Couldn't parse an xref table"},
        {"subsection header not integers", replaceOnce(good, "xref\n0 4", "xref\n0 /A"),
         "Couldn't parse an xref table"},
        {"negative first", replaceOnce(good, "xref\n0 4", "xref\n-1 4"),
         "Couldn't parse an xref table"},
        {"count beyond the file", replaceOnce(good, "xref\n0 4", "xref\n0 2000000000"),
         "Couldn't parse an xref table"},
        {"first plus count beyond 32 bits", replaceOnce(good, "xref\n0 4", "xref\n2147483647 4"),
         "Couldn't parse an xref table"},
        {"table ends before trailer",
         replaceOnce(
             good, good.substr(good.find("trailer"), good.find("startxref") - good.find("trailer")),
             ""),
         "Couldn't parse an xref table"},
        {"trailer not a dictionary", replaceOnce(good, "trailer\n<<", "trailer\n[ <<"),
         "Trailer dictionary is wrong type"},
        {"no Root", replaceOnce(good, "/Root 1 0 R", ""), "PDF file was damaged"},
        {"Root a dictionary", replaceOnce(good, "/Root 1 0 R", "/Root << /Type /Catalog >>"),
         "PDF file was damaged"},
        {"Encrypt a reference", replaceOnce(good, "/Root", "/Encrypt 3 0 R /Root"),
         "PDF file is encrypted"},
        {"Encrypt a dictionary", replaceOnce(good, "/Root", "/Encrypt << /V 1 >> /Root"),
         "PDF file is encrypted"},
        {"no Root, encrypted", replaceOnce(good, "/Root 1 0 R", "/Encrypt 3 0 R"),
         "PDF file was damaged"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openMessage(c.bytes), c.message) << c.name;
    }
}

TEST(XrefTableTest, RefusesAFileThatCannotBeOpened)
{
    PdfReader reader;
    try {
        reader.open("no/such/folder/missing.pdf");
        FAIL() << "opened a missing file";
    } catch (const CPdfException& error) {
        EXPECT_STREQ(error.message(), "Can't open file: 'no/such/folder/missing.pdf', err no: 2");
    }
    EXPECT_FALSE(reader.isOpen);
    // The message is not cut short for a long path.
    std::string longPath = std::string(600, 'p') + ".pdf";
    try {
        reader.open(longPath.c_str());
        FAIL() << "opened a missing file";
    } catch (const CPdfException& error) {
        EXPECT_EQ(std::string(error.message()),
                  "Can't open file: '" + longPath + "', err no: " + std::to_string(ENAMETOOLONG));
    }
}

TEST(XrefTableTest, ReadsCrossReferenceStreams)
{
    const std::vector<int> w = {1, 2, 1};
    std::string three =
        streamEntry(w, {0, 0, 255}) + streamEntry(w, {1, 9, 0}) + streamEntry(w, {2, 7, 4});
    struct Case
    {
        const char* name;
        std::string entries;
        std::string data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"types 0 1 2", "/Size 3 /W [1 2 1]", three, "f0/255,n9/0,c7/4"},
        {"W [0 2 1]: every entry in use", "/Size 2 /W [0 2 1]",
         streamEntry({2, 1}, {9, 0}) + streamEntry({2, 1}, {57, 1}), "n9/0,n57/1"},
        {"a fourth width is ignored", "/Size 3 /W [1 2 1 7]", three, "f0/255,n9/0,c7/4"},
        {"Index pairs", "/Size 3 /W [1 2 1] /Index [5 2 10 1]", three,
         "f-1/0,f-1/0,f-1/0,f-1/0,f-1/0,f0/255,n9/0,f-1/0,f-1/0,f-1/0,c7/4"},
        {"odd Index element ignored", "/Size 1 /W [1 2 1] /Index [1 2 /X]", three.substr(0, 8),
         "f-1/0,f0/255,n9/0"},
        {"Index an integer: 0 to Size", "/Size 3 /W [1 2 1] /Index 5", three, "f0/255,n9/0,c7/4"},
        // Size adds no entries of its own: the table holds those listed.
        {"empty Index", "/Size 2 /W [1 2 1] /Index []", "", ""},
        // Offsets past 4 GiB need fields wider than four bytes.
        {"six-byte offset", "/Size 1 /W [1 6 1]", streamEntry({1, 6, 1}, {1, 0x010000000009LL, 0}),
         "n1099511627785/0"},
        {"object stream number beyond 32 bits names none", "/Size 1 /W [1 5 1]",
         streamEntry({1, 5, 1}, {2, 0x0100000009LL, 3}), "c2147483647/3"},
        {"negative width reads nothing", "/Size 1 /W [-1 2 1]", streamEntry({2, 1}, {9, 0}),
         "f9/0"},
    };
    for (const Case& c : cases) {
        Opened doc(streamSection(c.entries, c.data));
        EXPECT_EQ(describeEntries(doc.xref()), c.expected) << c.name;
        EXPECT_EQ(doc.xref().rootNum, 1) << c.name;
    }
}

TEST(XrefTableTest, RefusesMalformedCrossReferenceStreams)
{
    const std::vector<int> w = {1, 2, 1};
    std::string two = streamEntry(w, {0, 0, 255}) + streamEntry(w, {1, 9, 0});
    struct Case
    {
        const char* name;
        std::string entries;
        std::string data;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"Size missing", "/W [1 2 1]", two, "Size of xref Stream is wrong type"},
        {"Size a reference", "/Size 2 0 R /W [1 2 1]", two, "Size of xref Stream is wrong type"},
        {"Size negative", "/Size -2 /W [1 2 1]", two, "Size of xref Stream is wrong type"},
        {"Size absurd", "/Size 2000000000 /W [1 2 1]", two, "Size of xref Stream is wrong type"},
        {"W missing", "/Size 2", two, "W item of xref Stream is wrong type"},
        {"W a dictionary", "/Size 2 /W << >>", two, "W item of xref Stream is wrong type"},
        {"W two elements", "/Size 2 /W [1 2]", two, "W item of xref Stream is wrong length"},
        {"W element a reference", "/Size 2 /W [1 2 0 R 1]", two, "W item of xref Stream is wrong type"},
        {"Index element a name", "/Size 2 /W [1 2 1] /Index [0 /Two]", two,
         "Index item of xref Stream is wrong type"},
        {"Index negative count", "/Size 2 /W [1 2 1] /Index [0 -2]", two,
         "Index item of xref Stream is wrong type"},
        {"Index absurd", "/Size 2 /W [1 2 1] /Index [2147483000 2000]", two,
         "Index item of xref Stream is wrong type"},
        {"data ends inside an entry", "/Size 3 /W [1 2 1]", two + "\x01",
         "Unexpected EOF while reading xref stream section"},
        {"type 3", "/Size 2 /W [1 2 1]", two.substr(0, 4) + streamEntry(w, {3, 9, 0}),
         "Wrong type of xref entry while reading xref stream section"},
        {"all widths 0, absurd Index", "/Size 1 /W [0 0 0] /Index [0 2000000000]", "",
         "Index item of xref Stream is wrong type"},
        {"Length a reference", "/Size 2 /W [1 2 1] /Length 3 0 R", two,
         "Couldn't parse an xref stream"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(openMessage(streamSection(c.entries, c.data)), c.message) << c.name;
    }
}

// Two revisions: the update redefines object 2, adds object 4 and lists
// object 3 twice (the first occurrence counts).
TEST(XrefTableTest, FollowsThePrevChainNewestFirst)
{
    // "/Xrev" is a placeholder of the same length as a Prev for the cycle below.
    std::string first = withClassicXref(minimalBody(), kTrailer + " /Xrev 000000");
    int64_t firstSection = int64_t(first.find("xref\n0 4"));
    std::string update = first + "2 0 obj\n<< /Type /Pages2 /Kids [] /Count 0 >>\nendobj\n"
                                 "4 0 obj\n<< /Type /New >>\nendobj\n";
    auto offsets = findObjects(update);
    int64_t updateSection = int64_t(update.size());
    std::string section =
        "xref\n2 3\n" + tenDigits(offsets[2]) + " 00000 n \n" + tenDigits(offsets[3] + 1000) +
        " 00000 f \n" + tenDigits(offsets[4]) + " 00000 n \n3 1\n0000000000 00005 n \n" +
        "trailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(firstSection) + " >>\n";
    std::string pdf = update + section + startxref(updateSection);

    Opened doc(pdf);
    EXPECT_EQ(doc.fetched(2, 0), "dict:Pages2");
    EXPECT_EQ(doc.fetched(4, 0), "dict:New");
    EXPECT_EQ(doc.xref().entries()[3].kind, XrefEntryKind::Free);
    EXPECT_EQ(doc.xref().entries()[3].offset, offsets[3] + 1000);
    EXPECT_EQ(doc.fetched(1, 0), "dict:Catalog");
    // Only the newest trailer counts: it has no Info.
    EXPECT_EQ(doc.xref().infoNum, 0);
    PdfObject prev;
    doc.xref().trailer.value.dictionary->lookupRaw("Prev", prev);
    EXPECT_EQ(prev.value.integer, firstSection);

    // A Prev back to a section already read ends the chain, as does a
    // Prev written as a reference.
    std::string toItself = replaceOnce(pdf, "/Prev " + std::to_string(firstSection),
                                       "/Prev " + std::to_string(updateSection));
    Opened loop(toItself);
    EXPECT_EQ(loop.fetched(1, 0), "null");
    EXPECT_EQ(loop.fetched(4, 0), "dict:New");
    std::string sixDigits = tenDigits(updateSection).substr(4);
    Opened twoCycle(replaceOnce(pdf, "/Xrev 000000", "/Prev " + sixDigits));
    EXPECT_EQ(twoCycle.fetched(1, 0), "dict:Catalog");
    Opened byReference(replaceOnce(pdf, "/Prev " + std::to_string(firstSection), "/Prev 3 0 R"));
    EXPECT_EQ(byReference.fetched(1, 0), "null");
}

// A classic section whose trailer names a cross-reference stream in XRefStm:
// objects listed only there (object 5, inside object stream 4) are defined,
// while the table's own entries keep priority, and an older section that
// shows object 5 as free does not override it.
TEST(XrefTableTest, ReadsTheStreamOfAHybridReferenceFile)
{
    std::string body = minimalBody();
    std::string members = "5 0 ";
    std::string memberText = "<< /Type /Hidden >>";
    body += streamObject(4, "/Type /ObjStm /N 1 /First " + std::to_string(members.size()),
                         members + memberText);
    std::string old = withClassicXref(body, kTrailer);
    int64_t oldSection = int64_t(old.find("xref\n0 5"));
    old = replaceOnce(old, "trailer\n<< /Size 5", "trailer\n<< /Size 6");
    old = replaceOnce(old, "trailer\n<< /Size 6", "5 1\n0000000000 00001 f \ntrailer\n<< /Size 6");
    int64_t streamAt = int64_t(old.size());
    const std::vector<int> w = {1, 2, 1};
    std::string data = streamEntry(w, {1, 1, 0}) + streamEntry(w, {1, 1, 0}) +
                       streamEntry(w, {2, 4, 0}) + streamEntry(w, {1, 1, 0});
    std::string pdf =
        old + streamObject(8, "/Type /XRef /Size 7 /W [1 2 1] /Index [1 2 5 2]", data);
    int64_t newSection = int64_t(pdf.size());
    pdf += "xref\n2 1\n" + tenDigits(offsetOf(pdf, 2)) +
           " 00000 n \ntrailer\n<< /Size 7 /Root 1 0 R /Prev " + std::to_string(oldSection) +
           " /XRefStm " + std::to_string(streamAt) + " >>\n" + startxref(newSection);

    Opened doc(pdf);
    EXPECT_EQ(doc.xref().entries().size(), 7u);
    EXPECT_EQ(doc.xref().entries()[5].kind, XrefEntryKind::Compressed);
    EXPECT_EQ(doc.fetched(5, 0), "dict:Hidden");
    // The table comes before its stream; the stream before the older table.
    EXPECT_EQ(doc.xref().entries()[2].offset, offsetOf(pdf, 2));
    EXPECT_EQ(doc.xref().entries()[1].offset, 1);
    // Its trailer does not replace the classic one.
    PdfObject type;
    doc.xref().trailer.value.dictionary->lookupRaw("Type", type);
    EXPECT_EQ(type.kind, PdfObjectKind::Null);

    EXPECT_EQ(openMessage(replaceOnce(pdf, "/XRefStm " + std::to_string(streamAt), "/XRefStm 9")),
              "Couldn't parse an xref stream");
}

TEST(XrefTableTest, MixedChainOfStreamAndTable)
{
    // A cross-reference stream for the original, a classic update on top.
    std::string original = withStreamXref(minimalBody(), 9, "/Root 1 0 R /Info 3 0 R");
    int64_t streamSectionAt = offsetOf(original, 9);
    std::string pdf = original + "4 0 obj\n(added)\nendobj\n";
    int64_t updateAt = int64_t(pdf.size());
    pdf += "xref\n4 1\n" + tenDigits(offsetOf(pdf, 4)) +
           " 00000 n \ntrailer\n<< /Size 5 /Root 1 0 R /Prev " + std::to_string(streamSectionAt) +
           " >>\n" + startxref(updateAt);
    Opened doc(pdf);
    EXPECT_EQ(doc.xref().entries().size(), 10u);
    EXPECT_EQ(doc.fetched(2, 0), "dict:Pages");
    EXPECT_EQ(doc.xref().entries()[9].kind, XrefEntryKind::InUse);
    EXPECT_EQ(doc.xref().infoNum, 0);
}

TEST(XrefTableTest, FetchGivesNullForWhatIsNotThere)
{
    std::string body = minimalBody() +
                       "5 0 obj\n<< /Length 5 0 R >>\nstream\nabc\nendstream\nendobj\n" +
                       "6 0 obj\n<< /Length 7 0 R >>\nstream\nabc\nendstream\nendobj\n" +
                       "7 0 obj\n<< /Length 6 0 R >>\nstream\nabc\nendstream\nendobj\n" +
                       "8 65535 obj\n<< /Type /Largest >>\nendobj\n" +
                       "9 65536 obj\n<< /Type /Beyond >>\nendobj\n";
    // Entry 4 points at object 3's text.
    PdfBuilder document(body);
    Opened doc(document.inUseEntry(4, document.offsetOf(3)).classicXref(kTrailer).bytes());
    struct Case
    {
        int32_t num;
        int32_t gen;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {1, 1, "null"},     // wrong generation
        {0, 65535, "null"}, // free
        {-1, 0, "null"},
        {10, 0, "null"}, // beyond the table
        {4, 0, "null"}, // offset holds object 3
        // A Length that leads back to its own object, directly or through
        // another, gives the Error object of a stream without a usable Length.
        {5, 0, "kind 11"},
        {6, 0, "kind 11"},
        {3, 0, "dict:"},
        // The largest generation an object can have, and one beyond it,
        // which no header or entry makes an object.
        {8, 65535, "dict:Largest"},
        {9, 65536, "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(doc.fetched(c.num, c.gen), c.expected) << c.num << " " << c.gen;
    }
}

// Reading an object stops where the next object begins: a damaged object (an
// unterminated string here) gives what lies before that start, and the
// object after it reads normally. A wrong offset is no object start and cuts
// nothing short.
TEST(XrefTableTest, FetchReadsNoFurtherThanTheNextObject)
{
    std::string body = minimalBody() + "4 0 obj\n(abc\n" + "5 0 obj\n(five)\nendobj\n" +
                       "6 0 obj\n<< /A (x y z) /Type /Six >>\nendobj\n" +
                       "7 0 obj\n(seven)\nendobj\n";
    // Entry 7 points into object 6's string, where no header stands.
    PdfBuilder document(body);
    Opened doc(document.inUseEntry(7, document.offsetOf(6) + 16).classicXref(kTrailer).bytes());
    auto text = [&doc](int32_t num) {
        PdfObject object;
        doc.xref().fetch(num, 0, object);
        return object.kind == PdfObjectKind::String ? object.text() : Opened::describeKind(object);
    };
    EXPECT_EQ(text(4), "abc\n");
    EXPECT_EQ(text(5), "five");
    EXPECT_EQ(text(6), "dict:Six");
    EXPECT_EQ(text(7), "null");
}

// Thousands of such objects, each fetched: every fetch read on to the end of
// the file, which took minutes for a file of less than a MiB.
TEST(XrefTableTest, DamagedObjectsCostNoMoreThanTheirBytes)
{
    std::string body = minimalBody();
    const int32_t first = 10;
    const int32_t last = 6000;
    for (int32_t n = first; n <= last; ++n) {
        body += std::to_string(n) + " 0 obj\n(" + std::string(20, 'x') + "\n";
    }
    Opened doc(withClassicXref(body, kTrailer));
    auto start = std::chrono::steady_clock::now();
    // Each string ends where the next object begins; the last one runs on
    // through the cross-reference table to the end of the file.
    size_t textBytes = 0;
    for (int32_t n = first; n < last; ++n) {
        PdfObject object;
        doc.xref().fetch(n, 0, object);
        textBytes += object.text().size();
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(textBytes, size_t(last - first) * 21);
    EXPECT_LT(seconds, 5.0);
}
