// readInGrowingPieces: fills a buffer from a source whose length is only
// claimed (a Length, a row size from the parameters), in pieces that start
// at firstPiece and double, so that a claim far beyond the data allocates
// only about as much as the data delivers.
#ifndef CORVEX_PDF_GROWINGREAD_H
#define CORVEX_PDF_GROWINGREAD_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

// Reads up to wanted bytes into out (resized to hold them) with
// read(destination, count), which returns how many it delivered; stops at
// the first short piece. Returns the bytes read; out may be longer.
template <typename Read>
size_t readInGrowingPieces(std::vector<uint8_t>& out, size_t wanted, size_t firstPiece, Read read)
{
    size_t got = 0;
    while (got < wanted) {
        size_t piece = std::min(wanted - got, std::max(firstPiece, got));
        out.resize(got + piece);
        size_t n = read(out.data() + got, piece);
        got += n;
        if (n < piece) {
            break;
        }
    }
    return got;
}

#endif
