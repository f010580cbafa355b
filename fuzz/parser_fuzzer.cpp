// Fuzz target of the lexer and the parser over raw bytes, and of the merge
// engine's own scanner of object texts over the same bytes:
// - the token loop (PdfParser::readToken) to the end of the input;
// - the object loop (getObject) to the end of the input, each stream read to
//   its end (the bytes are written to a file, so stream windows open);
// - the object text scanner: the header, the head up to "stream" or "endobj"
//   with its references, the entries of the first dictionary.
#include "CPdfException.h"
#include "FuzzSupport.h"
#include "PdfObject.h"
#include "PdfParser.h"
#include "PdfStream.h"
#include "text/ObjectTextScanner.h"

#include <cstdint>

namespace {

// Generous bounds on the loops: every token and object consumes input, so
// the input's length bounds them; a loop beyond that has stopped moving.
bool beyondInput(size_t rounds, size_t size)
{
    return rounds > size + 2;
}

void tokenLoop(fuzz::ScratchInput& file, size_t size)
{
    PdfStream* source = file.openWhole();
    size_t rounds = 0;
    for (;;) {
        PdfObject token;
        PdfParser::readToken(*source, token);
        if (token.kind == PdfObjectKind::EndOfFile) {
            break;
        }
        if (beyondInput(++rounds, size)) {
            __builtin_trap();
        }
    }
    source->release();
}

void objectLoop(fuzz::ScratchInput& file, size_t size)
{
    try {
        PdfParser parser(nullptr, file.openWhole());
        size_t rounds = 0;
        for (;;) {
            PdfObject object;
            parser.getObject(object);
            if (object.kind == PdfObjectKind::EndOfFile) {
                break;
            }
            if (object.kind == PdfObjectKind::Stream) {
                fuzz::drain(*object.value.stream);
            }
            if (beyondInput(++rounds, size)) {
                __builtin_trap();
            }
        }
    } catch (const CPdfException&) {
    }
}

void scanObjectText(const uint8_t* data, size_t size)
{
    using namespace ObjectTextScanner;
    for (bool atEnd : {false, true}) {
        Header header;
        size_t from = readHeader(data, size, header, atEnd) ? header.objEnd : 0;
        Head head;
        scanHead(data, size, from, head, atEnd);
        if (head.streamEnd != NotFound) {
            streamDataStart(data, size, head.streamEnd);
        }
        if (head.firstDictOpen != NotFound) {
            for (const char* key : {"/Kids", "/Count", "/Last", "/Outlines", "/Length"}) {
                DictionaryEntry entry;
                findEntry(data, size, head.firstDictOpen, key, entry);
            }
        }
        findToken(data, size, from, TokenKind::ArrayClose);
    }
    size_t pos = 0;
    Token token;
    size_t rounds = 0;
    while (nextToken(data, size, pos, token, true)) {
        int32_t value = 0;
        tokenUnsigned(data, token, value);
        if (beyondInput(++rounds, size)) {
            __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ScratchInput file(data, size);
    tokenLoop(file, size);
    objectLoop(file, size);
    scanObjectText(data, size);
    return 0;
}
