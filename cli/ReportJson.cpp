#include "ReportJson.h"

#include "job/ListFile.h"
#include "text/Utf8Text.h"

#include <cinttypes>
#include <cstdio>

namespace {
// Bytes as UTF-8 text: as they are when they are UTF-8, else as Latin-1.
std::string utf8Text(const std::string& bytes)
{
    if (ListFile::isUtf8(bytes)) {
        return bytes;
    }
    std::string out;
    for (char c : bytes) {
        Utf8Text::append(out, static_cast<uint8_t>(c));
    }
    return out;
}

// A name's bytes as UTF-8 text.
std::string nameText(const std::string& bytes)
{
    std::string out;
    if (bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == 0xFE &&
        static_cast<uint8_t>(bytes[1]) == 0xFF) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            uint32_t unit =
                (static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]);
            if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes.size()) {
                uint32_t low =
                    (static_cast<uint8_t>(bytes[i + 2]) << 8) | static_cast<uint8_t>(bytes[i + 3]);
                if (low >= 0xDC00 && low < 0xE000) {
                    Utf8Text::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            Utf8Text::append(out, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
        }
        return out;
    }
    return utf8Text(bytes);
}

std::string quoted(const std::string& bytes)
{
    std::string text = utf8Text(bytes);
    std::string out = "\"";
    for (char c : text) {
        uint8_t byte = static_cast<uint8_t>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string number(int64_t value)
{
    return std::to_string(value);
}

std::string boolean(bool value)
{
    return value ? "true" : "false";
}

std::string selectionJson(const ShapeReport& shape)
{
    return "{\"outline_items_dropped\": " + number(shape.outlineItemsDropped) +
           ", \"outline_items_retargeted\": " + number(shape.outlineItemsRetargeted) +
           ", \"links_dropped\": " + number(shape.linksDropped) +
           ", \"destinations_dropped\": " + number(shape.destinationsDropped) +
           ", \"fields_dropped\": " + number(shape.fieldsDropped) +
           ", \"structure_elements_dropped\": " + number(shape.structureElementsDropped) +
           ", \"parent_tree_entries_dropped\": " + number(shape.parentTreeEntriesDropped) +
           ", \"ids_dropped\": " + number(shape.idsDropped) +
           ", \"structure_keys_removed\": " + number(shape.structureKeysRemoved) +
           ", \"beads_dropped\": " + number(shape.beadsDropped) +
           ", \"threads_dropped\": " + number(shape.threadsDropped) +
           ", \"references_cleared\": " + number(shape.referencesCleared) + "}";
}

std::string inputJson(const InputReport& input)
{
    std::string json = "    {\"path\": " + quoted(input.path);
    json += ", \"pages_asked\": " + (input.pagesAsked.empty() ? "null" : quoted(input.pagesAsked));
    json += ", \"pages_taken\": " + number(input.pages);
    json += ", \"repaired\": " + boolean(input.repaired);
    json += ", \"decrypted\": " + boolean(input.decrypted);
    json += ",\n     \"renamed\": [";
    for (size_t i = 0; i < input.renamed.size(); ++i) {
        const InputReport::Rename& rename = input.renamed[i];
        json += std::string(i == 0 ? "" : ", ") + "{\"kind\": " + quoted(rename.kind) +
                ", \"old\": " + quoted(nameText(rename.from)) +
                ", \"new\": " + quoted(nameText(rename.to)) + "}";
    }
    json += "],\n     \"parts_left_out\": [";
    for (size_t i = 0; i < input.partsLeftOut.size(); ++i) {
        json += std::string(i == 0 ? "" : ", ") + quoted(input.partsLeftOut[i]);
    }
    json += "],\n     \"duplicates_shared\": {\"objects\": " + number(input.sharedObjects) +
            ", \"bytes_saved\": " + std::to_string(input.sharedBytes) + "}";
    if (!input.pagesAsked.empty()) {
        json += ",\n     \"selection\": " + selectionJson(input.shape);
    }
    return json + "}";
}
} // namespace

std::string reportJson(const JobReport& report)
{
    std::string json = "{\n  \"output\": " + quoted(report.output) +
                       ",\n  \"written\": " + boolean(report.written) +
                       ",\n  \"pages\": " + number(report.pages) + ",\n  \"inputs\": [\n";
    std::string skipped;
    bool firstInput = true;
    for (const InputReport& input : report.inputs) {
        if (input.skipped) {
            skipped += std::string(skipped.empty() ? "" : ",\n") +
                       "    {\"path\": " + quoted(input.path) +
                       ", \"message\": " + quoted(input.message) + "}";
            continue;
        }
        json += std::string(firstInput ? "" : ",\n") + inputJson(input);
        firstInput = false;
    }
    json += "\n  ],\n  \"skipped\": [\n" + skipped + (skipped.empty() ? "" : "\n") + "  ]\n}\n";
    return json;
}
