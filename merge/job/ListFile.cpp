#include "job/ListFile.h"

#include <cstdint>

// The ending that makes a first argument a list file.
static constexpr char ListFileEnding[] = ".txt";
// The byte-order mark that editors put before UTF-8 text.
static constexpr char Utf8ByteOrderMark[] = "\xEF\xBB\xBF";

bool ListFile::isListFile(const std::string& path)
{
    const std::string ending = ListFileEnding;
    return path.size() >= ending.size() &&
           path.compare(path.size() - ending.size(), ending.size(), ending) == 0;
}

bool ListFile::isUtf8(const std::string& text)
{
    size_t at = 0;
    while (at < text.size()) {
        const uint8_t lead = static_cast<uint8_t>(text[at]);
        size_t length = 0;
        uint8_t low = 0x80, high = 0xBF; // the range of the second byte
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (text.size() - at < length) {
            return false;
        }
        for (size_t n = 1; n < length; ++n) {
            const uint8_t next = static_cast<uint8_t>(text[at + n]);
            if (next < (n == 1 ? low : 0x80) || next > (n == 1 ? high : 0xBF)) {
                return false;
            }
        }
        at += length;
    }
    return true;
}

bool ListFile::readLine(std::string& line)
{
    line.clear();
    int c = std::fgetc(file.get());
    if (c == EOF) {
        return false;
    }
    bool ended = false;
    while (c != EOF && c != '\n') {
        if (c == '\r') {
            ended = true;
        } else if (!ended) {
            line += static_cast<char>(c);
        }
        c = std::fgetc(file.get());
    }
    if (firstLine) {
        firstLine = false;
        if (line.compare(0, sizeof Utf8ByteOrderMark - 1, Utf8ByteOrderMark) == 0) {
            line.erase(0, sizeof Utf8ByteOrderMark - 1);
        }
    }
    if (!isUtf8(line)) {
        line = Utf8Paths::fromAnsiCodePage(line);
    }
    return true;
}
