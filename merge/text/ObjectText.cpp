#include "text/ObjectText.h"

#include "CPdfException.h"
#include "InputSource.h"
#include "messages/MergeMessages.h"

#include <algorithm>
#include <memory>

using namespace ObjectTextScanner;

namespace {
// A buffer that grew beyond this for one object is given back afterwards.
constexpr size_t KeptCapacity = 1024 * 1024;
// Stream data in the file is handed on in blocks of this size: large enough
// that each read bypasses the input's block cache, small against the memory
// of a join.
constexpr size_t DataBlockSize = 256 * 1024;
} // namespace

size_t ObjectText::bodyStart() const
{
    return std::min(header.objEnd + 1, bytes.size());
}

bool ObjectText::isObjectStream() const
{
    if (head.streamBegin == NotFound || head.firstDictOpen == NotFound) {
        return false;
    }
    DictionaryEntry type;
    if (!findEntry(data(), head.streamBegin, head.firstDictOpen, "/Type", type)) {
        return false;
    }
    return type.valueKind == TokenKind::Name &&
           bytes.compare(type.valueBegin, type.valueEnd - type.valueBegin, "/ObjStm") == 0;
}

void ObjectText::forEachPiece(size_t from, const PieceConsumer& consume) const
{
    if (!hasDataInFile()) {
        if (from < bytes.size()) {
            consume(data() + from, bytes.size() - from);
        }
        return;
    }
    size_t dataAt = dataInFile.dataAt;
    if (from < dataAt) {
        consume(data() + from, dataAt - from);
    }
    std::unique_ptr<uint8_t[]> block(new uint8_t[DataBlockSize]);
    uint64_t position = dataInFile.fileOffset;
    // A start past dataAt lies in the bytes after the data.
    uint64_t left = from <= dataAt ? dataInFile.fileLength : 0;
    while (left > 0) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(left, DataBlockSize));
        // The range was found whole in the file when the text was read: a
        // short read now is a failing input.
        if (dataInFile.source->readAt(position, block.get(), want) != want) {
            throw CPdfException(MergeMessages::FindInFileError);
        }
        consume(block.get(), want);
        position += want;
        left -= want;
    }
    size_t tailFrom = std::max(from, dataAt);
    if (tailFrom < bytes.size()) {
        consume(data() + tailFrom, bytes.size() - tailFrom);
    }
}

void ObjectText::clear()
{
    if (bytes.capacity() > KeptCapacity) {
        std::string().swap(bytes);
    }
    bytes.clear();
    header = Header();
    head.clear();
    bodySkipped = false;
    dataInFile = DataInFile();
}
