// RowPredictor: undoes the PNG row predictors (Predictor 10 and above, one
// method tag per row) and the TIFF predictor 2 on the bytes of its input (the
// output of an InflateStream). Other Predictor values still cut the data into
// rows and pass them on unchanged. Parameters that make no row (zero or
// negative Columns, Colors or BitsPerComponent, or rows larger than
// kMaxRowLength) make the stream unreadable: it delivers no byte.
#ifndef CORVEX_PDF_ROWPREDICTOR_H
#define CORVEX_PDF_ROWPREDICTOR_H

#include "PdfStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class RowPredictor : public PdfStream
{
public:
    // No image row comes near this; it keeps a hostile Columns value from
    // allocating gigabytes.
    static constexpr int64_t kMaxRowLength = 16 * 1024 * 1024;
    // Widest sample the bit-level TIFF differencing handles.
    static constexpr int32_t kMaxBitsPerComponent = 32;
    // The first row is read in pieces of at least this, doubling.
    static constexpr size_t kFirstRawPiece = 64 * 1024;

    // Takes over the caller's reference to input.
    RowPredictor(PdfStream* input, int32_t predictor, int32_t columns, int32_t colors,
                 int32_t bitsPerComponent);
    ~RowPredictor() override;

    void rewind() override;
    int nextByte() override;
    int peekByte() override;
    PdfDictionary* dictionary() override;
    size_t readBytes(uint8_t* buffer, size_t count) override;

private:
    bool nextRow();
    // The next row as inflated into row, which becomes previous; false when
    // the data ends first.
    bool readRawRow();
    void undoPngRow(int tag);
    void undoTiffRow();

    PdfStream* input;
    int32_t predictor;
    int32_t colors;
    int32_t bitsPerComponent;
    int64_t valuesPerRow = 0;
    size_t bytesPerPixel = 0;
    size_t rowLength = 0; // 0: the parameters make no row, nothing is delivered
    // Two rows are all that is kept: a row is decoded where it was inflated.
    std::vector<uint8_t> row;      // bytes 0..bytesPerPixel-1 stay zero
    std::vector<uint8_t> previous; // the row before, same layout
    size_t readIndex;
    bool ended = false;
};

#endif
