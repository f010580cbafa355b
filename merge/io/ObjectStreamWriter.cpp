#include "io/ObjectStreamWriter.h"

#include "TokenSyntax.h"
#include "io/FlateCompressor.h"

#include <string>

uint32_t ObjectStreamWriter::add(int32_t number, const char* value, size_t length)
{
    size_t begin = 0;
    size_t end = length;
    while (begin < end && TokenSyntax::isWhiteSpace(static_cast<uint8_t>(value[begin]))) {
        ++begin;
    }
    while (end > begin && TokenSyntax::isWhiteSpace(static_cast<uint8_t>(value[end - 1]))) {
        --end;
    }
    // A line end keeps each value apart from the one before it (two
    // numbers would otherwise run into one).
    if (!values.empty()) {
        values += '\n';
    }
    numbers.push_back(number);
    offsets.push_back(values.size());
    values.append(value + begin, end - begin);
    return static_cast<uint32_t>(numbers.size() - 1);
}

// Format notes: /First is the offset of the first value in the decoded
// data, right after the pairs; each pair's offset counts from there.
std::string ObjectStreamWriter::finish(int32_t number)
{
    std::string pairs;
    for (size_t i = 0; i < numbers.size(); ++i) {
        pairs += std::to_string(numbers[i]);
        pairs += ' ';
        pairs += std::to_string(offsets[i]);
        pairs += i + 1 < numbers.size() ? ' ' : '\n';
    }
    FlateCompressor compressor(level);
    compressor.append(pairs);
    compressor.append(values);
    std::string data = compressor.finish();

    std::string text = std::to_string(number);
    text += " 0 obj\n<< /Type /ObjStm /N ";
    text += std::to_string(numbers.size());
    text += " /First ";
    text += std::to_string(pairs.size());
    text += " /Filter /FlateDecode /Length ";
    text += std::to_string(data.size());
    text += " >>\nstream\n";
    text += data;
    text += "\nendstream\nendobj\n";
    clear();
    return text;
}

void ObjectStreamWriter::clear()
{
    numbers.clear();
    offsets.clear();
    values.clear();
}
