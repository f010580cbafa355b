#include "ObjectStreamPrefetch.h"

#include "ObjectStreamBytes.h"
#include "PdfStream.h"

#include <algorithm>

ObjectStreamPrefetch::Work::~Work() = default;
ObjectStreamPrefetch::Decoding::Decoding() = default;
ObjectStreamPrefetch::Decoding::~Decoding() = default;

ObjectStreamPrefetch::ObjectStreamPrefetch(std::vector<int32_t> order, size_t threads, Fetch fetch,
                                           Visit visit)
    : order(std::move(order)), mostAhead(std::max<size_t>(threads, 1) * StreamsPerThread),
      fetch(std::move(fetch)), visit(std::move(visit)), pool(threads)
{
}

ObjectStreamPrefetch::~ObjectStreamPrefetch() = default;

std::unique_ptr<ObjectStreamPrefetch::Decoding> ObjectStreamPrefetch::take(int32_t streamNumber)
{
    auto found = std::find_if(ahead.begin(), ahead.end(), [streamNumber](const auto& decoding) {
        return decoding->streamNumber == streamNumber;
    });
    if (found == ahead.end()) {
        return nullptr;
    }
    // Streams before it in the order that were not taken have been had
    // otherwise (kept already when their use came): they make room.
    for (auto passed = ahead.begin(); passed != found; ++passed) {
        pool.wait(*(*passed)->task);
    }
    std::unique_ptr<Decoding> decoding = std::move(*found);
    ahead.erase(ahead.begin(), found + 1);
    pool.wait(*decoding->task);
    if (!decoding->complete) {
        return nullptr;
    }
    return decoding;
}

void ObjectStreamPrefetch::fill()
{
    while (ahead.size() < mostAhead && next < order.size()) {
        auto decoding = std::make_unique<Decoding>();
        decoding->streamNumber = order[next++];
        if (!fetch(decoding->streamNumber, decoding->streamObject)) {
            continue;
        }
        Decoding* running = decoding.get();
        const Visit* visiting = &visit;
        decoding->task = pool.submit([running, visiting] { decode(*running, *visiting); });
        ahead.push_back(std::move(decoding));
    }
}

// On a thread of the pool: reads the stream as ObjectStreamBytes would, each
// read's size recorded; a failure is kept for the table's thread to meet.
void ObjectStreamPrefetch::decode(Decoding& decoding, const Visit& visit)
{
    try {
        PdfStream& stream = *decoding.streamObject.value.stream;
        decoding.bytes = std::make_unique<ObjectStreamBytes>(decoding.streamNumber);
        std::vector<uint8_t>& data = decoding.bytes->data;
        constexpr size_t ReadSize = ObjectStreamBytes::ReadSize;
        std::unique_ptr<uint8_t[]> chunk(new uint8_t[ReadSize]);
        for (;;) {
            size_t n = stream.readBytes(chunk.get(), ReadSize);
            decoding.reads.push_back(n);
            if (data.size() + n > PrefetchedBytes) {
                return; // not complete: decoded where it is used
            }
            data.insert(data.end(), chunk.get(), chunk.get() + n);
            if (n < ReadSize) {
                break;
            }
        }
        const PdfDictionary* dictionary = stream.dictionary();
        decoding.headerRead =
            dictionary != nullptr && decoding.bytes->readPlainHeaderOf(*dictionary);
    } catch (...) {
        decoding.failure = std::current_exception();
        decoding.headerRead = false;
    }
    decoding.complete = true;
    if (decoding.headerRead && visit) {
        // The visit's work is the reader's gain only: it fails alone.
        try {
            decoding.work = visit(*decoding.bytes);
        } catch (...) {
            decoding.work.reset();
        }
    }
}
