// Hostile inputs: generated files that attack the reader's and the engine's
// limits (nesting, loops in the cross-reference chain and in object streams,
// hostile counts, lengths and predictor parameters, long reference chains,
// encryption dictionaries that are damaged or lead nowhere).
// Each is read whole and merged as either input in a limited child (those
// with hostile document parts also with a page of theirs selected), and
// must give its expected result within the time and memory bounds, never a
// crash.
#include "EncryptedFixtures.h"
#include "HardeningSupport.h"
#include "HostileDocuments.h"
#include "LimitedRun.h"
#include "MergeTestSupport.h"
#include "PdfBuilder.h"
#include "PeerTools.h"
#include "job/InputsJoin.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

using namespace MergeTest;
using namespace pdfbuilder;

using namespace hostile;

namespace {

// A million levels of nesting.
constexpr size_t kDeepNesting = 1000000;
// Objects in a reference chain.
constexpr int32_t kChainLength = 100000;
// Inputs from this size on are judged by the reader rather than by qpdf.
constexpr size_t kLargeInput = 1024 * 1024;

// Expected results; "@PATH" stands for the hostile file's path.
// A file whose cross-reference is damaged is repaired from a scan of the
// file and joins; the section's own message is tested in the reader's
// tests, which refuse rather than repair.
const char* const kRepaired = "";
const char* const kDamaged = "PDF file was damaged";
const char* const kDamagedInput = "PDF file was damaged: '@PATH'";
const char* const kXref = "Couldn't parse an xref";
const char* const kTable = "Couldn't parse an xref table";
const char* const kSize = "Size of xref Stream is wrong type";
const char* const kIndex = "Index item of xref Stream is wrong type";
const char* const kWLength = "W item of xref Stream is wrong length";
const char* const kStreamEof = "Unexpected EOF while reading xref stream section";
const char* const kEntryType = "Wrong type of xref entry while reading xref stream section";
const char* const kEndstream = "Missing 'endstream'";
const char* const kNoPageTree = "Catalog has no page tree reference: '@PATH'";
const char* const kRootUnusable = "Page tree root has no Kids array or Count to join to: '@PATH'";
const char* const kFindInFile = "FindInFile error\r\n";
const char* const kEncrypted = "PDF file is encrypted";
const char* const kNoAssembly = "PDF file does not permit assembly: '@PATH'";

struct HostileCase
{
    const char* name;
    std::string (*make)();
    // Expected results: reading it whole, merged as first input, as second,
    // and merged with a copy of itself (not tried when null).
    const char* read;
    const char* asFirst;
    const char* asSecond;
    const char* withItself = nullptr;
};

const HostileCase kCases[] = {
    // Repair scans
    {"object headers filling a MiB, no table", headersFillingAMebibyte, kRepaired, kRepaired,
     kRepaired},
    {"headers inside stream data, no table", headersInsideStreamData, kRepaired, kRepaired,
     kRepaired, kRepaired},
    {"object streams naming each other, no table", objectStreamsNamingEachOther, kRepaired,
     kRepaired, kRepaired, kRepaired},
    // Nesting
    {"arrays nested a million levels",
     [] { return classic(repeated("[", kDeepNesting) + repeated("]", kDeepNesting)); }, kDamaged,
     "", ""},
    {"dictionaries nested a million levels",
     [] { return classic(repeated("<< /A ", kDeepNesting) + repeated(">> ", kDeepNesting)); },
     kDamaged, "", ""},
    {"arrays opened a million times, never closed",
     [] { return classic(repeated("[", kDeepNesting)); }, kDamaged, "", ""},
    {"nesting in the trailer",
     [] { return classic("<< >>", "/Root 1 0 R /X " + repeated("[", kDeepNesting)); }, kRepaired,
     kRepaired, kRepaired},
    // The cross-reference chain
    {"Prev of the only section points at itself", [] { return withPrevChain("", "/Prev @NEWER"); },
     "", kRepaired, kRepaired},
    {"Prev chain of two sections loops",
     [] { return withPrevChain("/Prev @NEWER", "/Prev @OLDER"); }, "", "", ""},
    {"Prev negative", [] { return withPrevChain("/Prev -5", "/Prev @OLDER"); }, kRepaired,
     kRepaired, kRepaired},
    {"Prev beyond the file", [] { return withPrevChain("/Prev 99999999", "/Prev @OLDER"); },
     kRepaired, kRepaired, kRepaired},
    {"cross-reference stream whose Prev is itself",
     [] {
         std::string body = pageBody("<< >>");
         return withRawXrefStream(body,
                                  "/Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Prev " +
                                      std::to_string(body.size()),
                                  pageEntries(body));
     },
     "", "", ""},
    {"startxref negative", [] { return pageBody("<< >>") + startxref(-50); }, kRepaired, kRepaired,
     kRepaired},
    {"startxref huge",
     [] { return pageBody("<< >>") + "startxref\n99999999999999999999\n%%EOF\n"; }, kRepaired,
     kRepaired, kRepaired},
    // Classic subsections
    {"subsection count negative", [] { return withSubsection("0 -1"); }, kRepaired, kRepaired,
     kRepaired},
    {"subsection count huge", [] { return withSubsection("0 2147483647"); }, kRepaired, kRepaired,
     kRepaired},
    {"subsection count beyond the file", [] { return withSubsection("0 100000"); }, kRepaired,
     kRepaired, kRepaired},
    {"subsection first huge", [] { return withSubsection("2147483647 1"); }, kRepaired, kRepaired,
     kRepaired},
    {"subsection at the largest number the file allows",
     [] {
         PdfBuilder document(pageBody("<< >>") + "%" + std::string(kLargestSmallInput, 'x') + "\n");
         int32_t last = int32_t(document.here() / 4 - 2);
         return document.freeEntry(last)
             .classicXref("/Root 1 0 R", {0, 1, 2, 3, 4, 5, last})
             .bytes();
     },
     "", "", "", ""},
    {"subsection first negative", [] { return withSubsection("-1 1"); }, kRepaired, kRepaired,
     kRepaired},
    // Cross-reference streams: Size, Index, W
    {"Size negative", [] { return xrefStream("/Size -1 /W [1 4 2]"); }, kRepaired, kRepaired,
     kRepaired},
    {"Size huge", [] { return xrefStream("/Size 2147483647 /W [1 4 2]"); }, kRepaired, kRepaired,
     kRepaired},
    {"Size beyond the data", [] { return xrefStream("/Size 5000 /W [1 4 2]"); }, kRepaired,
     kRepaired, kRepaired},
    {"Index first negative", [] { return xrefStream("/Size 7 /W [1 4 2] /Index [-3 7]"); },
     kRepaired, kRepaired, kRepaired},
    {"Index count negative", [] { return xrefStream("/Size 7 /W [1 4 2] /Index [0 -7]"); },
     kRepaired, kRepaired, kRepaired},
    {"Index huge", [] { return xrefStream("/Size 7 /W [1 4 2] /Index [2147483000 7000]"); },
     kRepaired, kRepaired, kRepaired},
    {"Index beyond the data", [] { return xrefStream("/Size 7 /W [1 4 2] /Index [0 7 7 900]"); },
     kRepaired, kRepaired, kRepaired},
    {"W negative", [] { return xrefStream("/Size 7 /W [1 -4 2]"); }, kRepaired, kRepaired,
     kRepaired},
    {"W huge", [] { return xrefStream("/Size 7 /W [1 2147483647 2]"); }, kRepaired, kRepaired,
     kRepaired},
    {"W too short", [] { return xrefStream("/Size 7 /W [1 4]"); }, kRepaired, kRepaired, kRepaired},
    // Stream lengths
    {"Length negative", [] { return classic("<< /Length -20 >>\nstream\nabc\nendstream"); },
     kEndstream, "", ""},
    {"Length huge", [] { return classic("<< /Length 2147483647 >>\nstream\nabc\nendstream"); },
     kEndstream, "", ""},
    {"Length beyond the end of the file",
     [] { return classic("<< /Length 5000 >>\nstream\nabc\nendstream"); }, kEndstream, "", ""},
    {"Length refers to its own stream",
     [] { return classic("<< /Length 5 0 R >>\nstream\nabc\nendstream"); }, "", "", ""},
    {"cross-reference stream Length beyond the file",
     [] {
         std::string body = pageBody("<< >>");
         return withRawXrefStream(body, "/Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length 90000",
                                  pageEntries(body));
     },
     kEndstream, kRepaired, kRepaired},
    // Predictors
    {"Columns 0", [] { return predicted("/Predictor 12 /Columns 0"); }, "", "", ""},
    {"Columns 2^31-1", [] { return predicted("/Predictor 12 /Columns 2147483647"); }, "", "", ""},
    {"Columns 2^31", [] { return predicted("/Predictor 12 /Columns 2147483648"); }, "", "", ""},
    {"Columns negative", [] { return predicted("/Predictor 2 /Columns -8"); }, "", "", ""},
    {"Colors and bits huge",
     [] { return predicted("/Predictor 2 /Columns 4 /Colors 2147483647 /BitsPerComponent 16"); },
     "", "", ""},
    {"cross-reference stream Columns 0",
     [] { return predictedXrefStream("/Predictor 12 /Columns 0"); }, kRepaired, kRepaired,
     kRepaired},
    {"cross-reference stream Columns 2^31",
     [] { return predictedXrefStream("/Predictor 12 /Columns 2147483648"); }, kRepaired, kRepaired,
     kRepaired},
    // Object streams
    {"object stream that contains itself",
     [] { return withObjectStream("/N 2 /First 8 /Length 14", 7, true); }, "", "", ""},
    {"object stream whose N leads back into it",
     [] { return withObjectStream("/N 9 0 R /First 8 /Length 14", 7, false); }, "", "", ""},
    {"object stream whose First leads back into it",
     [] { return withObjectStream("/N 2 /First 9 0 R /Length 14", 7, false); }, "", "", ""},
    {"object stream whose Length leads back into it",
     [] { return withObjectStream("/N 2 /First 8 /Length 8 0 R", 7, false); }, "", "", ""},
    {"members in an object stream that is not one",
     [] { return withObjectStream("/N 2 /First 8 /Length 14", 4, false); }, "", "", ""},
    {"object stream N huge",
     [] { return withObjectStream("/N 2147483647 /First 8 /Length 14", 7, false); }, "", "", ""},
    {"object stream First negative",
     [] { return withObjectStream("/N 2 /First -100 /Length 14", 7, false); }, "", "", ""},
    {"object stream that decodes to 64 MiB", objectStreamBomb, "", "", ""},
    {"object streams that together decode to 64 MiB", objectStreamsBeyondTheFile, "", "", "", ""},
    {"object stream in predictor rows of 16 MB", objectStreamOfHugeRows, "", "", "", ""},
    {"objects alternating between five object streams of 1.5 MB",
     [] { return alternatingObjectStreams(5, 1500000, 3000, false); }, "", "", "", ""},
    {"stream Lengths alternating between two object streams of 3.5 MB",
     [] { return alternatingObjectStreams(2, 3500000, 8000, true); }, "", "", "", ""},
    // Reference structures the engine walks
    {"reference cycle", referenceCycle, "", "", "", ""},
    {"chain of 100,000 objects", [] { return chain(kChainLength, "<< /Next @ 0 R >>"); }, "", "",
     "", ""},
    {"page tree 100,000 levels deep",
     [] { return chain(kChainLength, "<< /Type /Pages /Kids [@ 0 R] /Count 1 >>"); }, "", "", "",
     ""},
    // Links reached along many paths: examined once, not once per path
    {"chain whose links name the next twice",
     [] { return chain(kChainLength, "<< /A @ 0 R /B @ 0 R >>"); }, "", "", "", ""},
    {"chain whose links name the next twice and its start",
     [] { return chain(kChainLength, "<< /A @ 0 R /B @ 0 R /C 6 0 R >>"); }, "", "", "", ""},
    {"stream Lengths chained through 100,000 objects",
     [] { return chain(kChainLength, "<< /Length @ 0 R >>\nstream\nxyz\nendstream"); }, "", "", "",
     ""},
    // Numbers outside the range: renumbered, they must not overflow or come
    // to name another object
    {"reference to object 2^31-1", [] { return classic("<< /X 2147483647 0 R >>"); }, "", "", "",
     ""},
    {"outline items numbered 2^31-1", [] { return outlined("2147483647", "2147483647"); }, "", "",
     "", ""},
    {"outline items numbered negative", [] { return outlined("-3", "-3"); }, "", "", "", ""},
    // Structure the merge edits or copies by its raw text
    {"entry offset beyond the file", [] { return misplacedObjectFive(999999); }, "", "", kRepaired,
     kRepaired},
    {"entry offset negative", [] { return misplacedObjectFive(-1); }, "", "", kRepaired, kRepaired},
    {"entry offset inside stream data",
     [] { return misplacedObjectFive(PdfBuilder(pageBody("<< >>")).offsetOf(4) + 30); }, "", "", "",
     ""},
    {"object without endobj",
     [] {
         return withClassicXref(replaceOnce(pageBody("<< /A 1 >>"), "\nendobj\n5", "\n5")
                                    .substr(0, pageBody("<< /A 1 >>").size() - 8),
                                "/Root 1 0 R");
     },
     "", "", "", ""},
    // The table carries the object's own generation.
    {"generation 2^31-1", [] { return edited("5 0 obj", "5 2147483647 obj"); }, "", "", "", ""},
    {"page count negative", [] { return edited("/Count 1", "/Count -7"); }, "", kRootUnusable,
     kRootUnusable, kRootUnusable},
    {"page count 2^31-1", [] { return edited("/Count 1", "/Count 2147483647"); }, "", "", "", ""},
    {"page count refers to its own page tree", [] { return edited("/Count 1", "/Count 2 0 R"); },
     "", kRootUnusable, kRootUnusable, kRootUnusable},
    {"Kids refers to a number", [] { return edited("/Kids [3 0 R]", "/Kids 5 0 R", "7"); }, "",
     kRootUnusable, "", kRootUnusable},
    {"Kids array never closed", [] { return edited("/Kids [3 0 R]", "/Kids [3 0 R"); }, "",
     kRootUnusable, kRootUnusable, kRootUnusable},
    {"catalog is its own page tree", [] { return edited("/Pages 2 0 R", "/Pages 1 0 R"); }, "",
     kNoPageTree, kNoPageTree, kNoPageTree},
    {"Root refers to nothing", [] { return classic("<< >>", "/Root 77 0 R"); }, "", kRepaired,
     kRepaired, kRepaired},
    {"Info is the catalog", [] { return classic("<< >>", "/Root 1 0 R /Info 1 0 R"); }, "", "", "",
     ""},
    {"Info is the page tree", [] { return classic("<< >>", "/Root 1 0 R /Info 2 0 R"); }, "", "",
     "", ""},
    {"outline root is the catalog", [] { return outlinedRoot("1"); }, "", "", "", ""},
    {"outline root is the page tree", [] { return outlinedRoot("2"); }, "", "", "", ""},
    {"outline items are the outline root", [] { return outlined("6", "6"); }, "", "", "", ""},
    {"outline items are the catalog", [] { return outlined("1", "1"); }, "", "", "", ""},
    {"outline items are the page tree", [] { return outlined("2", "2"); }, "", "", "",
     kRootUnusable},
    {"outline items beyond the table", [] { return outlined("900", "901"); }, "", "", "", ""},
    // Document parts the join reads and rewrites: a part that cannot be read
    // is left out, and the pages join all the same
    {"destination name tree whose kids lead back to its root",
     [] {
         return withCatalogParts("/Names << /Dests 6 0 R >>",
                                 "6 0 obj\n<< /Kids [7 0 R] >>\nendobj\n"
                                 "7 0 obj\n<< /Kids [6 0 R 7 0 R] /Names [(a) [3 0 R /Fit]] "
                                 ">>\nendobj\n");
     },
     "", "", "", ""},
    {"destination name tree of a million names", [] { return manyNames(1000000); }, "", "", "", ""},
    {"destinations dictionary that is an array",
     [] { return withCatalogParts("/Dests 6 0 R", "6 0 obj\n[1 2 3]\nendobj\n"); }, "", "", "", ""},
    {"destination name tree root that is a number",
     [] { return withCatalogParts("/Names << /Dests 7 >>", ""); }, "", "", "", ""},
    {"form field tree that loops",
     [] {
         return withCatalogParts("/AcroForm << /Fields [6 0 R] >>",
                                 "6 0 obj\n<< /Kids [7 0 R] >>\nendobj\n"
                                 "7 0 obj\n<< /Parent 6 0 R /Kids [6 0 R 7 0 R 8 0 R] "
                                 ">>\nendobj\n"
                                 "8 0 obj\n<< /Parent 7 0 R /T (a) /FT /Tx >>\nendobj\n");
     },
     "", "", "", ""},
    {"page labels at negative, repeated and huge pages, with huge starts",
     [] {
         return withCatalogParts("/PageLabels << /Nums [-5 << /S /D >> 0 << /S /D /St -7 >> "
                                 "0 << /S /r >> 2147483647 << /S /r /St 2147483647 >> "
                                 "99999999999999999999 << /S /D >> 1 5] >>",
                                 "");
     },
     "", "", "", ""},
    // The logical structure, layers and threads the join reads and rewrites
    {"structure tree whose elements loop and contain its root",
     [] {
         return withStructure("/K [7 0 R 7 0 R 6 0 R] /ParentTree << /Nums [0 [7 0 R] 1 8 0 R] >>",
                              "7 0 obj\n<< /S /P /P 6 0 R /K [7 0 R 8 0 R 0] >>\nendobj\n"
                              "8 0 obj\n<< /S /Link /P 7 0 R /K [7 0 R 6 0 R] >>\nendobj\n");
     },
     "", "", "", ""},
    {"structure tree of 2^20 elements, each level's element twice the next's kid",
     [] {
         std::string levels;
         for (int32_t n = 7; n < 27; ++n) {
             levels += std::to_string(n) + " 0 obj\n<< /S /Div /P " + std::to_string(n - 1) +
                       " 0 R /K [" + std::to_string(n + 1) + " 0 R " + std::to_string(n + 1) +
                       " 0 R] >>\nendobj\n";
         }
         return withStructure("/K 7 0 R",
                              levels + "27 0 obj\n<< /S /P /P 26 0 R /K 0 >>\nendobj\n");
     },
     "", "", "", ""},
    {"structure tree of 100,000 top elements written in its root, each to carry a language",
     [] {
         return withStructure("/K [" + repeated("<</S/P/P 6 0 R>>", 100000) + "]", "",
                              "/Lang (de)");
     },
     "", "", "", ""},
    {"structure tree 100,000 arrays deep",
     [] {
         return withStructure("/K " + repeated("[", 100000) + "7 0 R" + repeated("]", 100000),
                              "7 0 obj\n<< /S /P /P 6 0 R /K 0 >>\nendobj\n");
     },
     kDamaged, "", "", ""},
    {"parent tree of a million keys", [] { return manyParentTreeKeys(1000000); }, "", "", "", ""},
    {"parent tree keys at 2^31-1",
     [] {
         return withStructure("/K 7 0 R /ParentTreeNextKey 2147483647 /ParentTree << /Nums "
                              "[2147483646 [7 0 R] 2147483647 7 0 R] >>",
                              "7 0 obj\n<< /S /P /P 6 0 R /K 0 >>\nendobj\n");
     },
     "", "", "", ""},
    {"role map that maps roles in a ring, with an ID tree that loops",
     [] {
         return withStructure("/K 7 0 R /RoleMap << /A /B /B /A /P /A >> /IDTree 8 0 R",
                              "7 0 obj\n<< /S /P /P 6 0 R /K 0 /ID (x) >>\nendobj\n"
                              "8 0 obj\n<< /Kids [8 0 R] /Names [(x) 7 0 R] >>\nendobj\n");
     },
     "", "", "", ""},
    {"layers whose order leads back to itself",
     [] {
         return withCatalogParts("/OCProperties << /OCGs [6 0 R 6 0 R 99 0 R] /D << /Order 7 0 R "
                                 "/OFF 7 0 R >> >>",
                                 "6 0 obj\n<< /Type /OCG /Name (a) >>\nendobj\n"
                                 "7 0 obj\n[6 0 R 7 0 R [7 0 R]]\nendobj\n");
     },
     "", "", "", ""},
    {"thread and associated files that are no arrays",
     [] { return withCatalogParts("/Threads 5 0 R /AF (file)", ""); }, "", "", "", ""},
    {"page label tree that is its own kid",
     [] {
         return withCatalogParts("/PageLabels 6 0 R",
                                 "6 0 obj\n<< /Kids [6 0 R] /Nums [0 << /S /r /St 99999999999 >>] "
                                 ">>\nendobj\n");
     },
     "", "", "", ""},

    // Encryption: what cannot be used is refused as encrypted, what opens
    // decrypts whatever its objects hold.
    {"encryption dictionary a number", [] { return encrypted("42"); }, kEncrypted, kEncrypted,
     kEncrypted},
    {"encryption dictionary missing",
     [] { return classic("<< >>", "/Root 1 0 R /Encrypt 99 0 R"); }, kEncrypted, kEncrypted,
     kEncrypted},
    {"encryption dictionary nested a million levels",
     [] {
         return encrypted(fixtureDictionary("rc4-128", "/Filter",
                                            "/X " + repeated("[", kDeepNesting) + " /Filter"));
     },
     kDamaged, kDamagedInput, kDamagedInput},
    {"another security handler",
     [] {
         return encrypted(
             fixtureDictionary("aes-128", "/Filter /Standard", "/Filter /Adobe.PubSec"));
     },
     kEncrypted, kEncrypted, kEncrypted},
    {"O of 31 bytes",
     [] { return encrypted(fixtureDictionary("rc4-128", "/O <[0-9a-f]{2}", "/O <")); }, kEncrypted,
     kEncrypted, kEncrypted},
    {"U of 33 bytes", [] { return encrypted(fixtureDictionary("rc4-40", "/U <", "/U <00")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"Perms of 15 bytes",
     [] { return encrypted(fixtureDictionary("aes-256", "/Perms <[0-9a-f]{2}", "/Perms <")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"UE missing", [] { return encrypted(fixtureDictionary("aes-256", "/UE <[0-9a-f]*>", "")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"V unknown", [] { return encrypted(fixtureDictionary("rc4-128", "/V 2", "/V 3")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"R unknown", [] { return encrypted(fixtureDictionary("aes-256", "/R 6", "/R 7")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"Length not a multiple of 8",
     [] { return encrypted(fixtureDictionary("rc4-128", "/Length 128", "/Length 100")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"Length huge",
     [] { return encrypted(fixtureDictionary("rc4-128", "/Length 128", "/Length 2147483647")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"P beyond 64 bits",
     [] { return encrypted(fixtureDictionary("rc4-40", "/P -4", "/P 99999999999999999999999")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"P missing", [] { return encrypted(fixtureDictionary("rc4-40", "/P -4", "")); }, kEncrypted,
     kEncrypted, kEncrypted},
    {"crypt filter the file does not define",
     [] { return encrypted(fixtureDictionary("aes-128", "/StmF /StdCF", "/StmF /Other")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"ID missing, which the key is made from",
     [] { return encrypted(fixtureDictionary("rc4-128"), ""); }, kEncrypted, kEncrypted,
     kEncrypted},
    {"user password needed", [] { return encrypted(fixtureDictionary("aes-256-user")); },
     kEncrypted, kEncrypted, kEncrypted},
    {"assembly forbidden", [] { return encrypted(fixtureDictionary("aes-256-no-assembly")); }, "",
     kNoAssembly, kNoAssembly, kNoAssembly},
    {"AES-256 file whose strings and streams are in the clear",
     [] { return encrypted(fixtureDictionary("aes-256")); }, "", "", "", ""},
    {"RC4 file whose strings and streams are in the clear",
     [] { return encrypted(fixtureDictionary("rc4-40")); }, "", "", "", ""},
    {"AES-128 object stream in the clear", [] { return encryptedObjectStream("aes-128"); }, "", "",
     "", ""},
    {"AES-256 object stream in the clear", [] { return encryptedObjectStream("aes-256"); }, "", "",
     "", ""},
};

class HostileInputs : public ::testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path.empty());
        ASSERT_TRUE(peerToolInstalled("qpdf"));
    }

    // Runs one piece of work on the case in a limited child and checks its
    // result. A merged output is then judged by qpdf, when qpdf finds the
    // hostile input itself sound (its damage is otherwise copied along). The
    // outputs of the large inputs, which qpdf takes seconds over, must read
    // whole through the reader as well as the input does.
    template <typename Work>
    void expectOutcome(const HostileCase& c, const char* what, Work work, const char* expected,
                       const std::string& output = std::string())
    {
        std::remove(output.c_str());
        hardening::ChildRun run = hardening::runLimited(work);
        std::string wanted = expected;
        size_t mark = wanted.find("@PATH");
        if (mark != std::string::npos) {
            wanted.replace(mark, 5, input);
        }
        EXPECT_TRUE(run.completed()) << c.name << ", " << what << ": " << run.describe();
        EXPECT_TRUE(run.memoryWithinBound()) << c.name << ", " << what << ": " << run.describe();
        EXPECT_EQ(run.result, wanted) << c.name << ", " << what;
        if (output.empty() || !run.completed() || !run.result.empty()) {
            return;
        }
        if (inputSize >= kLargeInput) {
            EXPECT_EQ(hardening::readWhole(output), hardening::readWhole(input))
                << c.name << ", " << what;
        } else if (inputIsSound()) {
            EXPECT_EQ(qpdfProblems(output), "") << c.name << ", " << what;
        }
    }

    void writeInput(const std::string& bytes)
    {
        writeFile(input, bytes);
        inputSize = bytes.size();
        soundness = Unknown;
    }

    bool inputIsSound()
    {
        if (soundness == Unknown) {
            soundness = qpdfProblems(input).empty() ? Sound : Unsound;
        }
        return soundness == Sound;
    }

    TempDir dir;
    std::string input = dir.file("hostile.pdf");
    size_t inputSize = 0;
    enum
    {
        Unknown,
        Sound,
        Unsound
    } soundness = Unknown;
};

TEST_P(HostileInputs, GivesItsResultWithinBounds)
{
    const HostileCase& c = kCases[GetParam()];
    std::string plain = fixture("plain-b.pdf");
    std::string output = dir.file("out.pdf");
    writeInput(c.make());
    expectOutcome(
        c, "read", [&] { return hardening::readWhole(input); }, c.read);
    expectOutcome(
        c, "as first input", [&] { return hardening::mergeJob(input, plain, output); }, c.asFirst,
        output);
    expectOutcome(
        c, "as second input", [&] { return hardening::mergeJob(plain, input, output); }, c.asSecond,
        output);
}

// Merged with a copy of itself: duplicate detection follows every link of
// the second copy, and both copies' outlines and page trees are joined.
// Only the cases that give an outcome for it run.
class HostileInputsWithThemselves : public HostileInputs
{
};

TEST_P(HostileInputsWithThemselves, MergedWithItself)
{
    const HostileCase& c = kCases[GetParam()];
    std::string copy = dir.file("copy.pdf");
    std::string output = dir.file("out.pdf");
    std::string bytes = c.make();
    writeInput(bytes);
    writeFile(copy, bytes);
    expectOutcome(
        c, "merged with a copy of itself", [&] { return hardening::mergeJob(input, copy, output); },
        c.withItself, output);
}

// A page selection reads and prunes the logical structure, the parent tree
// and the threads before it joins: its first page taken, before and after a
// plain file, each hostile part gives the pair join's outcome.
class HostileSelections : public HostileInputs
{
protected:
    std::string selectionJob(const std::string& before, const std::string& after,
                             const std::string& output)
    {
        JoinRequest request;
        request.output = output;
        request.quiet = true;
        for (const std::string& path : {before, after}) {
            JobInput taken{path, path == input, PageRange()};
            if (taken.selects) {
                PageRange::parse("1", taken.pages);
            }
            request.inputs.push_back(taken);
        }
        return InputsJoin(request).run().message;
    }
};

TEST_P(HostileSelections, PrunedWithinBounds)
{
    const HostileCase& c = kCases[GetParam()];
    std::string plain = fixture("plain-b.pdf");
    std::string output = dir.file("out.pdf");
    writeInput(c.make());
    expectOutcome(
        c, "its first page, first", [&] { return selectionJob(input, plain, output); }, c.asFirst,
        output);
    expectOutcome(
        c, "its first page, second", [&] { return selectionJob(plain, input, output); }, c.asSecond,
        output);
}

std::vector<size_t> casesOfTheStructure()
{
    std::vector<size_t> indices;
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        std::string name = kCases[i].name;
        for (const char* part : {"structure tree", "parent tree", "role map", "thread"}) {
            if (name.compare(0, std::strlen(part), part) == 0) {
                indices.push_back(i);
                break;
            }
        }
    }
    return indices;
}

// One test per case, named after it, so that the cases run side by side.
std::string caseName(const ::testing::TestParamInfo<size_t>& info)
{
    std::string name;
    for (const char* p = kCases[info.param].name; *p != '\0'; ++p) {
        bool word = std::isalnum(static_cast<unsigned char>(*p)) != 0;
        if (word) {
            name += *p;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    return std::to_string(info.param) + "_" + name;
}

std::vector<size_t> casesMergedWithThemselves()
{
    std::vector<size_t> indices;
    for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
        if (kCases[i].withItself != nullptr) {
            indices.push_back(i);
        }
    }
    return indices;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInputs,
                         ::testing::Range<size_t>(0, sizeof kCases / sizeof kCases[0]), caseName);
INSTANTIATE_TEST_SUITE_P(Cases, HostileInputsWithThemselves,
                         ::testing::ValuesIn(casesMergedWithThemselves()), caseName);
INSTANTIATE_TEST_SUITE_P(Cases, HostileSelections, ::testing::ValuesIn(casesOfTheStructure()),
                         caseName);

} // namespace
