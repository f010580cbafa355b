#include "parts/DocumentTitle.h"

#include "PdfObject.h"
#include "PdfStream.h"
#include "TokenSyntax.h"
#include "io/MergeInput.h"
#include "parts/PartReader.h"
#include "text/StringTokens.h"
#include "text/Utf8Text.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace ObjectTextScanner;

namespace {
// Metadata is a few kilobytes; this much of it is looked at.
constexpr size_t MetadataReadLimit = 4 * 1024 * 1024;

bool hasText(const std::string& bytes)
{
    for (char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0') {
            // UTF-16 byte order mark alone is no text either.
            if (!(bytes.size() == 2 && static_cast<uint8_t>(bytes[0]) == 0xFE)) {
                return true;
            }
        }
    }
    return false;
}

std::string infoTitle(PartReader& reader)
{
    PartValue info, title;
    MergeInput& input = reader.source();
    if (input.infoNumber() <= 0 || !reader.readObject(input.infoNumber(), info) ||
        !reader.lookup(info, "/Title", title) || title.kind != TokenKind::String ||
        !hasText(title.decoded())) {
        return std::string();
    }
    return title.text;
}

// XML character data with its references made characters.
std::string unescapeXml(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string::npos;
        if (semicolon == std::string::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        std::string entity = text.substr(i + 1, semicolon - i - 1);
        static const std::pair<const char*, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& name : named) {
            if (entity == name.first) {
                out += name.second;
                done = true;
            }
        }
        if (!done && entity.size() > 1 && entity[0] == '#') {
            bool hex = entity[1] == 'x' || entity[1] == 'X';
            uint32_t code = static_cast<uint32_t>(
                std::strtoul(entity.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
            if (code > 0 && code <= 0x10FFFF) {
                Utf8Text::append(out, code);
                done = true;
            }
        }
        if (!done) {
            out += text[i];
            continue;
        }
        i = semicolon;
    }
    return out;
}

// The first rdf:li of dc:title in the metadata stream, as UTF-8.
std::string metadataTitle(PartReader& reader, const PartValue& catalog)
{
    Value entry;
    if (!findPartEntry(catalog, "/Metadata", entry) || !entry.isReference) {
        return std::string();
    }
    PdfObject stream;
    reader.source().fetch(entry.reference.number, stream);
    if (stream.kind != PdfObjectKind::Stream) {
        return std::string();
    }
    std::string xml;
    std::vector<uint8_t> block(64 * 1024);
    while (xml.size() < MetadataReadLimit) {
        size_t n = stream.value.stream->readBytes(block.data(), block.size());
        xml.append(reinterpret_cast<const char*>(block.data()), n);
        if (n < block.size()) {
            break;
        }
    }
    size_t title = xml.find("<dc:title");
    size_t item = title == std::string::npos ? title : xml.find("<rdf:li", title);
    size_t begin = item == std::string::npos ? item : xml.find('>', item);
    size_t end = begin == std::string::npos ? begin : xml.find("</rdf:li>", begin);
    if (end == std::string::npos || xml[begin - 1] == '/') {
        return std::string();
    }
    std::string text = unescapeXml(xml.substr(begin + 1, end - begin - 1));
    return hasText(text) ? text : std::string();
}

std::string baseName(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string textStringToken(const std::string& utf8)
{
    bool ascii = true;
    for (char c : utf8) {
        ascii = ascii && static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) < 0x7F;
    }
    std::string bytes;
    if (ascii) {
        bytes = utf8;
    } else {
        bytes = "\xFE\xFF";
        auto unit = [&bytes](uint32_t u) {
            bytes += static_cast<char>(u >> 8);
            bytes += static_cast<char>(u & 0xFF);
        };
        for (size_t i = 0; i < utf8.size();) {
            uint8_t lead = static_cast<uint8_t>(utf8[i]);
            size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
            bool valid = lead < 0x80 || (lead >= 0xC2 && i + length <= utf8.size());
            for (size_t k = 1; valid && k < length; ++k) {
                uint8_t next = static_cast<uint8_t>(utf8[i + k]);
                valid = (next & 0xC0) == 0x80;
                code = (code << 6) | (next & 0x3F);
            }
            if (!valid || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
                code = 0xFFFD;
                length = 1;
            }
            if (code >= 0x10000) {
                unit(0xD800 + ((code - 0x10000) >> 10));
                unit(0xDC00 + ((code - 0x10000) & 0x3FF));
            } else {
                unit(code);
            }
            i += length;
        }
    }
    std::string token;
    TokenSyntax::appendString(token, bytes);
    return token;
}

std::string documentTitle(PartReader& reader, const PartValue& catalog, const std::string& fileName)
{
    std::string title = infoTitle(reader);
    if (!title.empty()) {
        return title;
    }
    std::string metadata = metadataTitle(reader, catalog);
    return textStringToken(!metadata.empty() ? metadata : baseName(fileName));
}
