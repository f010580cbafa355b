#include "io/XrefStreamWriter.h"
#include "TokenSyntax.h"

#include <algorithm>
#include <stdexcept>

namespace {
// The first field (the kind) takes one byte.
constexpr int KindWidth = 1;
// PNG's Up filter: each byte of a row minus the byte above it.
constexpr uint8_t PngUpFilter = 2;

// Bytes that hold value, at least one (a field of width 0 would be read as
// its default, which an entry of kind 0 and a zero value do not need).
int widthFor(uint64_t value)
{
    int width = 1;
    while (width < 8 && (value >> (8 * width)) != 0) {
        ++width;
    }
    return width;
}

bool fits(uint64_t value, int width)
{
    return width >= 8 || (value >> (8 * width)) == 0;
}

void putBigEndian(uint8_t* at, int width, uint64_t value)
{
    for (int i = width - 1; i >= 0; --i) {
        at[i] = static_cast<uint8_t>(value & 0xff);
        value >>= 8;
    }
}
} // namespace

XrefStreamWriter::XrefStreamWriter(uint64_t largestSecond, uint32_t largestThird, int level)
    : secondWidth(widthFor(largestSecond)), thirdWidth(widthFor(largestThird)), compressor(level)
{
    size_t columns = static_cast<size_t>(KindWidth + secondWidth + thirdWidth);
    row.assign(columns + 1, 0);
    previousRow.assign(columns + 1, 0);
    encodedRow.assign(columns + 1, 0);
    encodedRow[0] = PngUpFilter;
}

void XrefStreamWriter::add(int32_t number, const XrefStreamEntry& entry)
{
    if (!subsections.empty() && subsections.back().first + subsections.back().second == number) {
        ++subsections.back().second;
    } else {
        subsections.emplace_back(number, 1);
    }
    // A field wider than announced cannot be written any more.
    if (!fits(entry.second, secondWidth) || !fits(entry.third, thirdWidth)) {
        throw std::length_error("cross-reference field beyond its width");
    }
    uint8_t* fields = row.data() + 1;
    fields[0] = static_cast<uint8_t>(entry.kind);
    putBigEndian(fields + KindWidth, secondWidth, entry.second);
    putBigEndian(fields + KindWidth + secondWidth, thirdWidth, entry.third);
    // The predictor's row: the filter byte, then each byte less the one above.
    for (size_t i = 1; i < row.size(); ++i) {
        encodedRow[i] = static_cast<uint8_t>(row[i] - previousRow[i]);
    }
    compressor.append(encodedRow.data(), encodedRow.size());
    previousRow.swap(row);
}

std::string XrefStreamWriter::finish(int32_t number, const XrefStreamTrailer& trailer)
{
    std::string data = compressor.finish();
    std::string text = std::to_string(number);
    text += " 0 obj\n<< /Type /XRef /Size ";
    text += std::to_string(trailer.size);
    text += " /W [";
    text += std::to_string(KindWidth) + " " + std::to_string(secondWidth) + " " +
            std::to_string(thirdWidth) + "]";
    // One subsection from 0 that covers the whole table is the default.
    if (!(subsections.size() == 1 && subsections[0].first == 0 &&
          subsections[0].second == trailer.size)) {
        text += " /Index [";
        for (size_t i = 0; i < subsections.size(); ++i) {
            text += i == 0 ? "" : " ";
            text +=
                std::to_string(subsections[i].first) + " " + std::to_string(subsections[i].second);
        }
        text += "]";
    }
    text += " /Root " + TokenSyntax::referenceText(trailer.root, trailer.rootGeneration);
    if (trailer.info != 0) {
        text += " /Info " + TokenSyntax::referenceText(trailer.info, trailer.infoGeneration);
    }
    if (!trailer.id.empty()) {
        text += " /ID " + trailer.id;
    }
    if (trailer.prev >= 0) {
        text += " /Prev " + std::to_string(trailer.prev);
    }
    text += " /Filter /FlateDecode /DecodeParms << /Columns ";
    text += std::to_string(KindWidth + secondWidth + thirdWidth);
    text += " /Predictor 12 >> /Length ";
    text += std::to_string(data.size());
    text += " >>\nstream\n";
    text += data;
    text += "\nendstream\nendobj\n";
    subsections.clear();
    std::fill(previousRow.begin(), previousRow.end(), 0);
    return text;
}

std::string XrefStreamWriter::startXref(uint64_t offset)
{
    return "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
}
