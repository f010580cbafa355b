#include "parts/OutlineShaping.h"

#include "io/InputOverlay.h"
#include "io/MergeInput.h"
#include "parts/DestinationTargets.h"
#include "parts/InputShape.h"
#include "parts/ShapeEdits.h"

#include <charconv>

using namespace ObjectTextScanner;

namespace {
constexpr const char* LinkKeys[] = {"/Parent", "/First", "/Last", "/Prev", "/Next", "/Count"};

int32_t referenceOf(const PartValue& dictionary, const char* key)
{
    Value value;
    return findPartEntry(dictionary, key, value) && value.isReference ? value.reference.number : 0;
}

bool integerOf(const PartValue& dictionary, const char* key, int64_t& number)
{
    Value value;
    if (!findPartEntry(dictionary, key, value) || value.kind != TokenKind::Regular ||
        value.isReference) {
        return false;
    }
    const char* begin = dictionary.text.data() + value.begin;
    const char* end = dictionary.text.data() + value.end;
    return std::from_chars(begin, end, number).ptr == end;
}

} // namespace

bool OutlineShaping::Links::operator==(const Links& other) const
{
    return parent == other.parent && first == other.first && last == other.last &&
           prev == other.prev && next == other.next && hasCount == other.hasCount &&
           (!hasCount || count == other.count);
}

void OutlineShaping::read(PartReader& reader, const PartValue& catalog)
{
    Value entry;
    if (!findPartEntry(catalog, "/Outlines", entry) || !entry.isReference ||
        !reader.readObject(entry.reference.number, root) || !root.isDictionary()) {
        return;
    }
    rootNumber = root.object;
    rootLinks.first = referenceOf(root, "/First");
    rootLinks.last = referenceOf(root, "/Last");
    rootLinks.hasCount = integerOf(root, "/Count", rootLinks.count);
    std::vector<bool> seen(static_cast<size_t>(std::max(reader.source().count(), 0)));
    seen[rootNumber] = true;
    readChildren(reader, -1, rootLinks.first, seen);
}

// Items in pre-order (an item before those under it), each read once: a
// chain that loops ends where it meets an item again.
void OutlineShaping::readChildren(PartReader& reader, int32_t parent, int32_t first,
                                  std::vector<bool>& seen)
{
    struct Chain
    {
        int32_t parent;
        int32_t next; // the next item of the chain to read
    };
    std::vector<Chain> chains{Chain{parent, first}};
    while (!chains.empty()) {
        Chain& chain = chains.back();
        int32_t n = chain.next;
        Item item;
        if (n <= 0 || static_cast<size_t>(n) >= seen.size() || seen[n] ||
            !reader.readObject(n, item.dictionary) || !item.dictionary.isDictionary()) {
            chains.pop_back();
            continue;
        }
        seen[n] = true;
        item.number = n;
        item.parent = chain.parent;
        Links& links = item.links;
        links.parent = referenceOf(item.dictionary, "/Parent");
        links.first = referenceOf(item.dictionary, "/First");
        links.last = referenceOf(item.dictionary, "/Last");
        links.prev = referenceOf(item.dictionary, "/Prev");
        links.next = referenceOf(item.dictionary, "/Next");
        links.hasCount = integerOf(item.dictionary, "/Count", links.count);
        item.open = links.hasCount && links.count > 0;
        int32_t index = static_cast<int32_t>(items.size());
        (chain.parent < 0 ? topLevel : items[chain.parent].children).push_back(index);
        chain.next = links.next;
        int32_t firstChild = links.first;
        items.push_back(std::move(item));
        chains.push_back(Chain{index, firstChild});
    }
}

void OutlineShaping::prune(PartReader& reader, const DestinationTargets& targets,
                           const std::function<bool(int32_t page)>& isLeftOut, ShapeReport& report)
{
    for (Item& item : items) {
        int32_t page = targets.targetOf(reader, item.dictionary, item.hasTarget);
        item.lost = item.hasTarget && page != 0 && isLeftOut(page);
    }
    // Those under an item come after it: from the last up, an item's
    // children are decided before it.
    for (size_t i = items.size(); i-- > 0;) {
        Item& item = items[i];
        bool childKept = false;
        for (int32_t child : item.children) {
            childKept = childKept || items[child].kept;
        }
        item.kept = !item.lost || childKept;
        if (!item.kept) {
            ++report.outlineItemsDropped;
        } else if (item.lost) {
            item.retargeted = true;
            item.newTarget = firstTargetBelow(static_cast<int32_t>(i));
            ++report.outlineItemsRetargeted;
        }
    }
}

// The destination (or action) of the first item under index that stays
// and points at a page that stays, as written.
std::string OutlineShaping::firstTargetBelow(int32_t index) const
{
    std::vector<int32_t> pending(items[index].children.rbegin(), items[index].children.rend());
    while (!pending.empty()) {
        const Item& item = items[pending.back()];
        pending.pop_back();
        if (!item.kept) {
            continue;
        }
        if (item.hasTarget && !item.lost) {
            for (const char* key : {"/Dest", "/A"}) {
                Value value;
                if (findPartEntry(item.dictionary, key, value)) {
                    return std::string(key) + " " +
                           item.dictionary.text.substr(value.begin, value.end - value.begin);
                }
            }
        }
        pending.insert(pending.end(), item.children.rbegin(), item.children.rend());
    }
    return std::string();
}

void OutlineShaping::addFileItem(const std::string& title, int32_t firstPage,
                                 int32_t firstPageGeneration)
{
    fileItem = true;
    fileTitle = title;
    filePage = firstPage;
    filePageGeneration = firstPageGeneration;
}

std::vector<int32_t> OutlineShaping::keptChildren(int32_t parent) const
{
    std::vector<int32_t> kept;
    for (int32_t child : parent < 0 ? topLevel : items[parent].children) {
        if (items[child].kept) {
            kept.push_back(child);
        }
    }
    return kept;
}

std::vector<int64_t> OutlineShaping::visibleCounts(int64_t& top) const
{
    std::vector<int64_t> visible(items.size(), 0);
    auto shown = [&](int32_t child) { return 1 + (items[child].open ? visible[child] : 0); };
    for (size_t i = items.size(); i-- > 0;) {
        for (int32_t child : items[i].children) {
            if (items[child].kept) {
                visible[i] += shown(child);
            }
        }
    }
    top = 0;
    for (int32_t child : topLevel) {
        if (items[child].kept) {
            top += shown(child);
        }
    }
    return visible;
}

void OutlineShaping::write(MergeInput& input, const PartValue& catalog, ShapeEdits& edits,
                           InputOverlay& overlay) const
{
    int64_t top = 0;
    std::vector<int64_t> visible = visibleCounts(top);
    std::vector<int32_t> kept = keptChildren(-1);
    if (!fileItem && kept.empty()) {
        if (rootNumber != 0) {
            edits.removeEntry(catalog, "/Outlines");
        }
        return;
    }
    int32_t newRoot = rootNumber != 0 ? rootNumber : overlay.addObjects(1);
    int32_t file = fileItem ? overlay.addObjects(1) : 0;
    int32_t topParent = fileItem ? file : newRoot;

    // Each kept item's neighbours among the kept items of its level.
    std::vector<int32_t> prev(items.size(), 0), next(items.size(), 0);
    auto link = [&](const std::vector<int32_t>& level) {
        for (size_t s = 0; s + 1 < level.size(); ++s) {
            next[level[s]] = items[level[s + 1]].number;
            prev[level[s + 1]] = items[level[s]].number;
        }
    };
    link(kept);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].kept) {
            link(keptChildren(static_cast<int32_t>(i)));
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        if (!item.kept) {
            continue;
        }
        std::vector<int32_t> children = keptChildren(static_cast<int32_t>(i));
        Links links;
        links.parent = item.parent < 0 ? topParent : items[item.parent].number;
        links.prev = prev[i];
        links.next = next[i];
        if (!children.empty()) {
            links.first = items[children.front()].number;
            links.last = items[children.back()].number;
            links.hasCount = true;
            links.count = item.open ? visible[i] : -visible[i];
        }
        if (!(links == item.links) || item.retargeted) {
            writeLinks(input, item, links, edits);
        }
    }

    Links wanted;
    if (fileItem) {
        std::string value = "<< /Title " + fileTitle + " /Parent " + input.referenceTo(newRoot) +
                            " /Dest [" + std::to_string(filePage) + " " +
                            std::to_string(filePageGeneration) + " R /Fit]";
        if (!kept.empty()) {
            value += " /First " + input.referenceTo(items[kept.front()].number) + " /Last " +
                     input.referenceTo(items[kept.back()].number) + " /Count " +
                     std::to_string(top);
        }
        overlay.setValue(file, 0, value + " >>");
        wanted.first = wanted.last = file;
        wanted.count = 1 + top;
    } else {
        wanted.first = items[kept.front()].number;
        wanted.last = items[kept.back()].number;
        wanted.count = top;
    }
    wanted.hasCount = true;
    std::string text = "/First " + input.referenceTo(wanted.first) + " /Last " +
                       input.referenceTo(wanted.last) + " /Count " + std::to_string(wanted.count);
    if (rootNumber == 0) {
        overlay.setValue(newRoot, 0, "<< /Type /Outlines " + text + " >>");
        edits.setEntry(catalog, "/Outlines", input.referenceTo(newRoot));
    } else if (!(wanted == rootLinks)) {
        for (const char* key : {"/First", "/Last", "/Count"}) {
            edits.removeEntry(root, key);
        }
        edits.insertEntries(root, text);
    }
}

void OutlineShaping::writeLinks(MergeInput& input, const Item& item, const Links& links,
                                ShapeEdits& edits) const
{
    for (const char* key : LinkKeys) {
        edits.removeEntry(item.dictionary, key);
    }
    std::string text;
    auto add = [&](const char* key, int32_t n) {
        if (n != 0) {
            text += std::string(text.empty() ? "" : " ") + key + " " + input.referenceTo(n);
        }
    };
    add("/Parent", links.parent);
    add("/First", links.first);
    add("/Last", links.last);
    add("/Prev", links.prev);
    add("/Next", links.next);
    if (links.hasCount) {
        text += " /Count " + std::to_string(links.count);
    }
    if (item.retargeted) {
        edits.removeEntry(item.dictionary, "/Dest");
        edits.removeEntry(item.dictionary, "/A");
        if (!item.newTarget.empty()) {
            text += " " + item.newTarget;
        }
    }
    edits.insertEntries(item.dictionary, text);
}
