#include "parts/NameTree.h"

#include "io/MergeInput.h"
#include "text/StringTokens.h"

#include <charconv>
#include <vector>

using namespace ObjectTextScanner;

namespace NameTree {

namespace {
// Kid nodes written directly inside their parent's text, nested: each level
// is copied out of the one before, so deep nesting would cost the square of
// the text.
constexpr size_t MaxDirectNesting = 32;

// A node still to be read: an object, or a dictionary written in its
// parent's text.
struct PendingNode
{
    int32_t object = 0;
    PartValue direct;
    size_t nesting = 0;
};
} // namespace

bool walk(PartReader& reader, const PartValue& root, Kind kind, const Visitor& visit)
{
    if (!root.isDictionary()) {
        return false;
    }
    const char* pairsKey = kind == Kind::Names ? "/Names" : "/Nums";
    MergeInput& input = reader.source();
    std::vector<bool> visited(static_cast<size_t>(input.count() > 0 ? input.count() : 0));
    auto firstVisit = [&visited](int32_t n) {
        if (n <= 0 || static_cast<size_t>(n) >= visited.size() || visited[n]) {
            return false;
        }
        visited[n] = true;
        return true;
    };

    std::vector<PendingNode> pending;
    pending.push_back(PendingNode{0, root, 0});
    // A kid that leads back to the object holding the root is a loop.
    firstVisit(root.object);
    size_t pairs = 0;
    PartValue node, values, kids;
    std::vector<PendingNode> children;
    while (!pending.empty()) {
        PendingNode next = std::move(pending.back());
        pending.pop_back();
        if (next.object != 0) {
            if (!reader.readObject(next.object, node) || !node.isDictionary()) {
                continue;
            }
        } else {
            node = std::move(next.direct);
        }
        if (reader.lookup(node, pairsKey, values) && values.isArray()) {
            bool haveKey = false;
            Value key;
            bool tooMany = false;
            forEachElement(values, [&](const Value& element) {
                if (tooMany) {
                    return;
                }
                if (!haveKey) {
                    key = element;
                    haveKey = true;
                    return;
                }
                haveKey = false;
                if (++pairs > MaxTreeEntries) {
                    tooMany = true;
                    return;
                }
                visit(values, key, element);
            });
            if (tooMany) {
                return false;
            }
        }
        if (!reader.lookup(node, "/Kids", kids) || !kids.isArray()) {
            continue;
        }
        // Kids are read in their order: pushed last to first.
        children.clear();
        forEachElement(kids, [&](const Value& kid) {
            if (kid.isReference) {
                if (firstVisit(kid.reference.number)) {
                    children.push_back(PendingNode{kid.reference.number, PartValue(), 0});
                }
            } else if (kid.kind == TokenKind::DictOpen && next.nesting < MaxDirectNesting) {
                PendingNode direct;
                reader.resolve(kids, kid, direct.direct);
                direct.nesting = next.nesting + 1;
                children.push_back(std::move(direct));
            }
        });
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back(std::move(*child));
        }
    }
    return true;
}

bool readNames(PartReader& reader, const PartValue& root, NameEntries& entries)
{
    bool whole = walk(
        reader, root, Kind::Names,
        [&entries](const PartValue& pairs, const Value& key, const Value& value) {
            if (!StringTokens::isNameOrString(key.kind)) {
                return; // a key that names nothing: the pair is left out
            }
            entries.add(StringTokens::decode(pairs.data(), key.begin, key.end),
                        std::string_view(pairs.text).substr(value.begin, value.end - value.begin));
        });
    if (!whole) {
        entries.clear();
    }
    return whole;
}

bool numberKey(const PartValue& holder, const Value& key, int64_t& number)
{
    if (key.kind != TokenKind::Regular || key.isReference) {
        return false;
    }
    const char* begin = holder.text.data() + key.begin;
    const char* end = holder.text.data() + key.end;
    std::from_chars_result parsed = std::from_chars(begin, end, number);
    return parsed.ec == std::errc() && parsed.ptr == end;
}

bool readInteger(const PartValue& value, int64_t& number)
{
    Value whole;
    whole.kind = value.kind;
    whole.begin = 0;
    whole.end = value.size();
    return numberKey(value, whole, number);
}

} // namespace NameTree
