// Diagnostic commands of corvex: --show-xref, --show-object and
// --filtered-stream-data print what the reader makes of one file; --check
// says whether it opens as it stands, only after repair, or not at all.
#include "DiagnosticCommands.h"

#include "CPdfException.h"
#include "ConsoleText.h"
#include "PdfObject.h"
#include "PdfReader.h"
#include "PdfStream.h"
#include "TokenSyntax.h"
#include "XrefTable.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

const char* const kDiagnosticUsage =
    "       corvex [--password=PW] --show-xref FILE\n"
    "       corvex [--password=PW] --show-object=N [--filtered-stream-data] FILE\n"
    "       corvex [--password=PW] --check FILE\n";

const char* const kDiagnosticHelp =
    "  --show-xref FILE        one line per in-use or compressed object:\n"
    "                          N/G: uncompressed; offset = O  (O counted from %PDF-)\n"
    "                          N/G: compressed; stream = S, index = I\n"
    "  --show-object=N FILE    object N in PDF syntax on one line, or null\n"
    "  --filtered-stream-data  with --show-object: the decoded bytes of stream N\n"
    "  --check FILE            whether FILE opens, and why not: exit status 0 when it\n"
    "                          opens as it stands, 3 when it opens only once its\n"
    "                          cross-reference data is repaired, 2 when it does not\n"
    "  --password=PW           opens an encrypted FILE with PW (owner or user password);\n"
    "                          its strings and streams are shown decrypted\n"
    "These exit with status 2 when the reader refuses the file; its message goes\n"
    "to standard error. --show-xref shows a repaired file's rebuilt table.\n";

namespace {

constexpr char kShowXref[] = "--show-xref";
constexpr char kCheck[] = "--check";
constexpr char kShowObject[] = "--show-object=";
constexpr char kFilteredStreamData[] = "--filtered-stream-data";
constexpr size_t kShowObjectLength = sizeof(kShowObject) - 1;

// Decoded stream data goes out in chunks of this size.
constexpr size_t kCopyChunk = 64 * 1024;

// Enough decimals to tell any two doubles of ordinary size apart.
constexpr int kMaxRealDecimals = 20;

struct DiagnosticRequest
{
    bool showXref = false;
    bool showObject = false;
    bool check = false;
    bool filteredStreamData = false;
    int32_t objectNumber = 0;
    std::string path;
    std::string password;
};

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// A decimal object number within the 32-bit range.
bool parseObjectNumber(const std::string& text, int32_t& number)
{
    // Digits only: from_chars would take a sign.
    if (text.empty() || text[0] < '0' || text[0] > '9') {
        return false;
    }
    std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), number);
    return parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

// Fills request from args; on a usage error returns its text.
std::string parseRequest(const Arguments& args, DiagnosticRequest& request)
{
    for (const std::string& arg : args) {
        if (arg == kShowXref) {
            request.showXref = true;
        } else if (arg == kCheck) {
            request.check = true;
        } else if (startsWith(arg, kShowObject)) {
            if (!parseObjectNumber(arg.substr(kShowObjectLength), request.objectNumber)) {
                return "bad object number in " + arg;
            }
            request.showObject = true;
        } else if (arg == kFilteredStreamData) {
            request.filteredStreamData = true;
        } else if (isPasswordOption(arg)) {
            request.password = arg.substr(kPasswordOptionLength);
        } else if (startsWith(arg, "--")) {
            return "unknown option " + arg;
        } else if (!request.path.empty()) {
            return "more than one file given";
        } else {
            request.path = arg;
        }
    }
    if (int(request.showXref) + int(request.showObject) + int(request.check) != 1) {
        return "give exactly one of --show-xref, --show-object=N and --check";
    }
    if (request.filteredStreamData && !request.showObject) {
        return "--filtered-stream-data needs --show-object=N";
    }
    if (request.path.empty()) {
        return "no file given";
    }
    return std::string();
}

// The shortest fixed-point text that reads back as the same value, with at
// least one decimal so that it stays a real: PDF syntax has no exponents.
std::string formatReal(double value)
{
    char text[400];
    for (int decimals = 1; decimals <= kMaxRealDecimals; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
        if (std::strtod(text, nullptr) == value) {
            break;
        }
    }
    return text;
}

void appendObject(std::string& out, const PdfObject& object)
{
    switch (object.kind) {
    case PdfObjectKind::Boolean:
        out += object.value.boolean ? "true" : "false";
        break;
    case PdfObjectKind::Integer:
        out += std::to_string(object.value.integer);
        break;
    case PdfObjectKind::Real:
        out += formatReal(object.value.real);
        break;
    case PdfObjectKind::String:
        TokenSyntax::appendHexString(out, object.text());
        break;
    case PdfObjectKind::Name:
        TokenSyntax::appendName(out, object.text());
        break;
    case PdfObjectKind::Array: {
        const PdfArray& array = *object.value.array;
        out += '[';
        for (int32_t i = 0; i < array.size(); ++i) {
            out += ' ';
            appendObject(out, array.at(i));
        }
        out += array.size() > 0 ? " ]" : "]";
        break;
    }
    case PdfObjectKind::Stream:
    case PdfObjectKind::Dictionary: {
        const PdfDictionary* dictionary = object.kind == PdfObjectKind::Stream
                                              ? object.value.stream->dictionary()
                                              : object.value.dictionary;
        out += "<<";
        if (dictionary != nullptr) {
            for (const auto& item : dictionary->sortedItems()) {
                out += ' ';
                TokenSyntax::appendName(out, item.first);
                out += ' ';
                appendObject(out, item.second);
            }
        }
        out += " >>";
        break;
    }
    case PdfObjectKind::Reference:
        TokenSyntax::appendReference(out, object.value.reference.num, object.value.reference.gen);
        break;
    default:
        out += "null";
        break;
    }
}

void showXref(XrefTable& xref)
{
    const std::vector<XrefEntry>& entries = xref.entries();
    for (size_t num = 0; num < entries.size(); ++num) {
        const XrefEntry& entry = entries[num];
        if (entry.kind == XrefEntryKind::InUse) {
            std::printf("%" PRId32 "/%" PRId32 ": uncompressed; offset = %" PRId64 "\n",
                        int32_t(num), entry.generation, entry.offset);
        } else if (entry.kind == XrefEntryKind::Compressed) {
            std::printf("%" PRId32 "/0: compressed; stream = %" PRId64 ", index = %" PRId32 "\n",
                        int32_t(num), entry.offset, entry.generation);
        }
    }
}

void fetchRequested(XrefTable& xref, int32_t num, PdfObject& out)
{
    const std::vector<XrefEntry>& entries = xref.entries();
    int32_t generation = 0;
    if (size_t(num) < entries.size() && entries[size_t(num)].kind == XrefEntryKind::InUse) {
        generation = entries[size_t(num)].generation;
    }
    xref.fetch(num, generation, out);
}

int showObject(XrefTable& xref, const DiagnosticRequest& request)
{
    PdfObject object;
    fetchRequested(xref, request.objectNumber, object);
    if (!request.filteredStreamData) {
        std::string line;
        appendObject(line, object);
        std::printf("%s\n", line.c_str());
        return kExitSuccess;
    }
    if (object.kind != PdfObjectKind::Stream) {
        std::fprintf(stderr, "corvex: object %" PRId32 " is not a stream\n", request.objectNumber);
        return kExitRefused;
    }
    std::vector<uint8_t> chunk(kCopyChunk);
    for (;;) {
        size_t n = object.value.stream->readBytes(chunk.data(), chunk.size());
        std::fwrite(chunk.data(), 1, n, stdout);
        if (n < chunk.size()) {
            break;
        }
    }
    return kExitSuccess;
}

// The reader's verdict on one file, on standard output: whether it opens as
// it stands, after repair (with the damage repaired), or not (with why).
int checkFile(const DiagnosticRequest& request)
{
    PdfReader reader;
    std::string reason;
    int status = kExitSuccess;
    try {
        reader.open(request.path.c_str(), request.password);
        if (!reader.repairReason().empty()) {
            reason = reader.repairReason();
            status = kExitRepaired;
        } else {
            // A file whose damage the repair did not mend either.
            reason = reader.xref->findDamage();
            status = reason.empty() ? kExitSuccess : kExitRefused;
        }
    } catch (const CPdfException& error) {
        reason = error.message();
        status = kExitRefused;
    } catch (const std::bad_alloc&) {
        reason = "out of memory";
        status = kExitRefused;
    }
    std::string line = "'" + request.path + "': ";
    if (status == kExitSuccess) {
        line += "opens as it stands";
    } else if (status == kExitRepaired) {
        line += "opens after repair: " + reason;
    } else {
        line += "does not open: " + reason;
    }
    ConsoleText::write(stdout, line + "\n");
    return status;
}

} // namespace

bool isDiagnosticCommand(const Arguments& args)
{
    for (const std::string& arg : args) {
        if (arg == kShowXref || arg == kCheck || startsWith(arg, kShowObject) ||
            arg == kFilteredStreamData) {
            return true;
        }
    }
    return false;
}

std::string formatObject(const PdfObject& object)
{
    std::string text;
    appendObject(text, object);
    return text;
}

int runDiagnosticCommand(const Arguments& args)
{
    DiagnosticRequest request;
    std::string problem = parseRequest(args, request);
    if (!problem.empty()) {
        return usageError(problem);
    }
    if (request.check) {
        return checkFile(request);
    }
    PdfReader reader;
    try {
        reader.open(request.path.c_str(), request.password);
        if (request.showXref) {
            showXref(*reader.xref);
            return kExitSuccess;
        }
        return showObject(*reader.xref, request);
    } catch (const CPdfException& error) {
        printError(error.message());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "corvex: out of memory\n");
    }
    return kExitRefused;
}
