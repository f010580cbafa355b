// Fuzz target of the whole merge: two inputs cut from one fuzz input at the
// first separator line (an input without one is merged with itself), joined
// quietly into an output file. A refusal (CPdfException) or a problem the job
// only prints is expected; a crash, leak, hang or runaway memory is not. When
// the job succeeds, the reader must be able to open its output: the
// cross-reference table and trailer are the merge's own.
#include "CPdfException.h"
#include "FuzzSupport.h"
#include "PdfReader.h"
#include "job/MergeRequest.h"
#include "job/PairJoin.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// Between the two inputs; listed in pdf.dict so that mutations keep or make it.
constexpr char kSeparator[] = "\n%%corvex-second-input%%\n";
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    const size_t separatorLength = std::strlen(kSeparator);
    const uint8_t* cut = std::search(data, end, kSeparator, kSeparator + separatorLength);
    const uint8_t* second = cut == end ? data : cut + separatorLength;

    fuzz::ScratchFolder& folder = fuzz::ScratchFolder::instance();
    std::string firstPath = folder.write("first.pdf", data, static_cast<size_t>(cut - data));
    std::string secondPath = folder.write("second.pdf", second, static_cast<size_t>(end - second));
    std::string outputPath = folder.path("output.pdf");

    bool merged = false;
    {
        PairJoin merger(true);
        try {
            merged = merger.appendFiles(MergeRequest::twoInputs(firstPath, secondPath, outputPath));
        } catch (const CPdfException&) {
        }
    }
    if (merged) {
        PdfReader output;
        try {
            output.open(outputPath.c_str());
        } catch (const CPdfException& error) {
            std::fprintf(stderr, "merged output refused: %s\n", error.message());
            __builtin_trap();
        }
    }
    std::remove(outputPath.c_str());
    return 0;
}
