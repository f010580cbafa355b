// ObjectStreamPrefetch: object streams decoded ahead of their use, on the
// threads of a TaskPool, for a reader that goes through a file's object
// streams in a known order (the merge's sweep over its second input).
//
// Only the decoding moves: each stream object is fetched on the table's
// thread, and a stream is taken ahead only when its Length is a number
// within PrefetchedBytes (so that its fetch reads no other object and comes
// out as it would where the stream is used, and a few held at once are
// small), its fetch leads into no other object stream, and its decoder holds
// its input in memory (PdfStream::isSelfContained). The decoding ahead
// records the size of every read, so that when the stream is used the table
// makes the same reads' room as it would have while decoding there
// (XrefTable::holdObjectStreamData), in the same order: what is kept,
// dropped or refused comes out as without the threads, and a failure is met
// where it would have been. A stream whose decoding goes past
// PrefetchedBytes is decoded again where it is used, as any stream not
// taken ahead. The thread also reads the
// stream's header when N and First are numbers and the header is plain
// (ObjectStreamBytes::readPlainHeaderOf), and then does the reader's own
// work on the members (visit), whose outcome the table hands over when the
// stream is used (XrefTable::takeAheadWork).
#ifndef CORVEX_PDF_OBJECTSTREAMPREFETCH_H
#define CORVEX_PDF_OBJECTSTREAMPREFETCH_H

#include "PdfObject.h"
#include "TaskPool.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class ObjectStreamBytes;

class ObjectStreamPrefetch
{
public:
    // Decoded bytes one stream may come to ahead of its use; streams ahead
    // at once: a few per thread, so that no thread waits for the next.
    static constexpr size_t PrefetchedBytes = 1024 * 1024;
    static constexpr size_t StreamsPerThread = 2;

    // What a reader makes of the members of a stream decoded ahead.
    class Work
    {
    public:
        virtual ~Work();
    };
    // Runs on the threads, several at once: it reads only the stream given.
    using Visit = std::function<std::unique_ptr<Work>(const ObjectStreamBytes& stream)>;

    // One stream fetched and handed to a thread.
    struct Decoding
    {
        Decoding();
        ~Decoding();
        int32_t streamNumber = 0;
        PdfObject streamObject;
        std::unique_ptr<ObjectStreamBytes> bytes; // its data, and header when read
        bool headerRead = false;
        std::vector<size_t> reads; // bytes each read gave, in order
        bool complete = false;     // read to its end within PrefetchedBytes
        std::exception_ptr failure;
        std::unique_ptr<Work> work; // visit's, once the header is read
        std::shared_ptr<TaskPool::Task> task;
    };
    // fetch: the table's fetch of a stream to be taken ahead; false when the
    // stream is not to be (see above).
    using Fetch = std::function<bool(int32_t streamNumber, PdfObject& streamObject)>;

    // visit may be empty.
    ObjectStreamPrefetch(std::vector<int32_t> order, size_t threads, Fetch fetch, Visit visit);
    // The threads stop before the decodings they read go.
    ~ObjectStreamPrefetch();

    // The decoding of stream streamNumber once done, when it was taken ahead
    // and read to its end; null otherwise. Its bytes are the caller's.
    std::unique_ptr<Decoding> take(int32_t streamNumber);
    // Fetches the next streams in the order and hands them to the threads,
    // as far as the streams ahead at once allow.
    void fill();

private:
    static void decode(Decoding& decoding, const Visit& visit);

    std::vector<int32_t> order;
    size_t next = 0;
    size_t mostAhead;
    Fetch fetch;
    Visit visit;
    std::deque<std::unique_ptr<Decoding>> ahead;
    // Last, so that it is destroyed first: its threads read what ahead holds.
    TaskPool pool;
};

#endif
