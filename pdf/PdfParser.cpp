#include "PdfParser.h"

#include "CPdfException.h"
#include "DocumentDecryption.h"
#include "FileWindowStream.h"
#include "InputSource.h"
#include "PdfMessages.h"
#include "PdfStream.h"
#include "StreamFilters.h"
#include "TokenSyntax.h"
#include "XrefTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace {
// Holds one reference to a stream until it is handed on.
struct StreamReleaser
{
    void operator()(PdfStream* stream) const { stream->release(); }
};
using StreamHolder = std::unique_ptr<PdfStream, StreamReleaser>;

// After "stream": the rest of that line, ended by LF, CR LF or a lone CR.
void skipLine(PdfStream& source)
{
    for (;;) {
        int c = source.nextByte();
        if (c < 0 || c == '\n') {
            return;
        }
        if (c == '\r') {
            if (source.peekByte() == '\n') {
                source.nextByte();
            }
            return;
        }
    }
}
} // namespace

PdfParser::PdfParser(XrefTable* resolver, FileWindowStream* source)
    : resolver(resolver), source(source), window(source)
{
    readToken(*source, current);
    readToken(*source, lookahead);
}

PdfParser::PdfParser(XrefTable* resolver, PdfStream* source)
    : resolver(resolver), source(source), window(nullptr)
{
    readToken(*source, current);
    readToken(*source, lookahead);
}

PdfParser::~PdfParser()
{
    source->release();
}

void PdfParser::shift()
{
    current = std::move(lookahead);
    readToken(*source, lookahead);
}

void PdfParser::decryptStreamsOf(const DocumentDecryption& documentDecryption, int32_t num,
                                 int32_t gen)
{
    decryption = &documentDecryption;
    decryptedNum = num;
    decryptedGen = gen;
}

void PdfParser::getObject(PdfObject& out)
{
    getObjectAtDepth(out, 0);
}

void PdfParser::getObjectAtDepth(PdfObject& out, int depth)
{
    if (PdfObject::isKeyword(current, "[")) {
        if (depth >= TokenSyntax::kMaxNesting) {
            throw CPdfException(PdfMessages::FileDamaged);
        }
        shift();
        out.setNewArray(resolver);
        // The end of the input ends an unterminated array.
        while (!PdfObject::isKeyword(current, "]") && current.kind != PdfObjectKind::EndOfFile) {
            PdfObject element;
            getObjectAtDepth(element, depth + 1);
            out.value.array->append(element);
        }
        shift();
        return;
    }

    if (PdfObject::isKeyword(current, "<<")) {
        if (depth >= TokenSyntax::kMaxNesting) {
            throw CPdfException(PdfMessages::FileDamaged);
        }
        shift();
        out.setNewDictionary(resolver);
        // Malformed entries are skipped: tokens in key position that are no
        // Name, and keys followed by an Error token. The end of the input
        // ends an unterminated dictionary.
        while (!PdfObject::isKeyword(current, ">>") && current.kind != PdfObjectKind::EndOfFile) {
            if (current.kind != PdfObjectKind::Name) {
                shift();
                continue;
            }
            std::string key = current.text();
            shift();
            if (current.kind == PdfObjectKind::Error) {
                continue;
            }
            if (current.kind == PdfObjectKind::EndOfFile) {
                break;
            }
            PdfObject value;
            getObjectAtDepth(value, depth + 1);
            out.value.dictionary->add(key.c_str(), value);
        }
        if (PdfObject::isKeyword(current, ">>") && PdfObject::isKeyword(lookahead, "stream")) {
            PdfStream* stream = makeStream(out);
            if (stream) {
                out.setStream(stream); // replaces the dictionary
                stream->release();
            } else {
                out.clear();
                out.kind = PdfObjectKind::Error;
            }
            return;
        }
        shift();
        return;
    }

    if (current.kind == PdfObjectKind::Integer) {
        int64_t number = current.value.integer;
        shift();
        if (current.kind == PdfObjectKind::Integer && PdfObject::isKeyword(lookahead, "R")) {
            out.setReference(saturatedInt32(number), saturatedInt32(current.value.integer));
            shift();
            shift();
        } else {
            out.setInteger(number);
        }
        return;
    }

    out = std::move(current);
    shift();
}

PdfStream* PdfParser::makeStream(const PdfObject& dictionaryObject)
{
    skipLine(*source);
    const uint64_t start = window != nullptr ? window->position() : 0;

    // An object fetched as another stream's Length that turns out to be a
    // stream is no Length; it is not built, which would resolve its own
    // Length in turn.
    if (resolver != nullptr && resolver->fetchingLengthValue()) {
        return nullptr;
    }
    PdfObject length;
    dictionaryObject.value.dictionary->lookupRaw("Length", length);
    if (length.kind == PdfObjectKind::Reference && resolver != nullptr) {
        PdfObject::ReferenceValue reference = length.value.reference;
        length.clear();
        resolver->fetchLength(reference.num, reference.gen, length);
    }
    if (length.kind != PdfObjectKind::Integer) {
        return nullptr;
    }
    const int64_t n = length.value.integer;

    // Sources that are no file window (decoded data) cannot hold a stream.
    if (window == nullptr) {
        return nullptr;
    }
    // Exactly n bytes, none when the Length is 0.
    const uint64_t rawLength = static_cast<uint64_t>(n);
    StreamHolder raw(window->openWindow(start, rawLength, dictionaryObject, WindowEnd::Exact));
    if (decryption != nullptr) {
        raw.reset(decryption->decryptingStream(decryptedNum, decryptedGen, raw.release(), rawLength,
                                               dictionaryObject));
    }
    StreamHolder result(applyFilters(raw.get(), rawLength, dictionaryObject));
    if (result) {
        raw.release(); // result is raw itself or a decoder that took it over
    } else {
        raw.reset();
    }

    // A Length that leads outside the file moves to its end, where
    // "endstream" is missing.
    if (n < 0 || uint64_t(n) > window->source().size() - std::min(start, window->source().size())) {
        window->seek(0, SEEK_END);
    } else {
        window->seek(static_cast<int64_t>(start + uint64_t(n)), SEEK_SET);
    }
    shift();
    shift();
    if (!PdfObject::isKeyword(current, "endstream")) {
        throw CPdfException(PdfMessages::MissingEndstream);
    }
    shift();
    return result.release();
}
