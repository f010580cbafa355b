// The object model: kinds, ownership and sharing of containers, dictionary
// look-ups and references.
#include "PdfObject.h"
#include "PdfStream.h"
#include "XrefTable.h"

#include <gtest/gtest.h>

namespace {
// Gives a reference as "num gen", such as "3 0". For another kind it gives the kind's number
// instead, so a failed comparison shows what came in place of the reference. The kind is checked
// first because value.reference has meaning only for a Reference.
std::string describeReference(const PdfObject& object)
{
    if (object.kind != PdfObjectKind::Reference) {
        return "kind " + std::to_string(static_cast<int>(object.kind));
    }
    return std::to_string(object.value.reference.num) + " " +
           std::to_string(object.value.reference.gen);
}

TEST(PdfObjectTest, NewAndClearedObjectsAreNone)
{
    PdfObject object;
    EXPECT_EQ(object.kind, PdfObjectKind::None);
    object.clear();
    EXPECT_EQ(object.kind, PdfObjectKind::None);
    // Clearing must drop a payload as well as reset the kind, so the text afterwards is empty and
    // not "abc".
    object.setString("abc");
    object.clear();
    EXPECT_EQ(object.kind, PdfObjectKind::None);
    EXPECT_EQ(object.text(), "");
}

TEST(PdfObjectTest, CopiedStringOwnsItsText)
{
    PdfObject first;
    first.setString("hello");
    PdfObject copy(first);
    // The source is cleared before the copy is read. A copy that merely pointed at the source's
    // characters would lose its text here.
    first.clear();
    EXPECT_EQ(copy.kind, PdfObjectKind::String);
    EXPECT_EQ(copy.text(), "hello");
}

TEST(PdfObjectTest, TextStopsAtZeroByte)
{
    // A zero byte sits in the middle and setName gets no length, so the name ends after two of the
    // four bytes before the final zero.
    const char text[] = {'a', 'b', 0, 'c', 0};
    PdfObject object;
    object.setName(text);
    EXPECT_EQ(object.text(), "ab");
}

TEST(PdfObjectTest, CopiedArraySharesTheContainer)
{
    PdfObject first;
    first.setNewArray(nullptr);
    // This plain pointer adds nothing to refCount, so the count of 2 below stands for first and
    // second alone. It may be read only while one of them still holds the array.
    PdfArray* array = first.value.array;
    PdfObject second(first);
    ASSERT_EQ(second.value.array, array);
    EXPECT_EQ(array->refCount, 2);

    PdfObject element;
    element.setInteger(7);
    second.value.array->append(element);
    ASSERT_EQ(first.value.array->size(), 1);
    EXPECT_EQ(first.value.array->at(0).value.integer, 7);

    first.clear();
    EXPECT_EQ(array->refCount, 1); // still alive through the second value
    EXPECT_EQ(second.value.array->size(), 1);
    second.clear();
}

TEST(PdfObjectTest, AssignmentReleasesTheOldPayload)
{
    PdfObject dictionary;
    dictionary.setNewDictionary(nullptr);
    // The count follows the holders: 2 after this copy, 1 once holder is overwritten with an empty
    // object, 2 again when it takes the dictionary back, and still 2 after the self-assignment.
    PdfObject holder(dictionary);
    EXPECT_EQ(dictionary.value.dictionary->refCount, 2);
    holder = PdfObject();
    EXPECT_EQ(holder.kind, PdfObjectKind::None);
    EXPECT_EQ(dictionary.value.dictionary->refCount, 1);
    PdfObject& self = holder;
    holder = dictionary;
    holder = self; // self-assignment keeps the payload
    EXPECT_EQ(holder.kind, PdfObjectKind::Dictionary);
    EXPECT_EQ(dictionary.value.dictionary->refCount, 2);
}

TEST(PdfObjectTest, ArrayAppendOfOwnElementIsSafe)
{
    PdfObject array;
    array.setNewArray(nullptr);
    PdfObject text;
    text.setString("x");
    array.value.array->append(text);
    for (int i = 0; i < 100; ++i) {
        // The argument is an element of the array being appended to, so append must cope with its
        // own storage growing while it copies. One element plus 100 appends gives size 101 and
        // last index 100.
        array.value.array->append(array.value.array->at(0));
    }
    EXPECT_EQ(array.value.array->size(), 101);
    EXPECT_EQ(array.value.array->at(100).text(), "x");
}

TEST(PdfDictionaryTest, FirstKeyWinsAndLookups)
{
    PdfObject dictionary;
    dictionary.setNewDictionary(nullptr);
    PdfDictionary& d = *dictionary.value.dictionary;
    PdfObject page;
    page.setName("Page");
    PdfObject pages;
    pages.setName("Pages");
    d.add("Type", page);
    // A repeated key does not replace the earlier value: the look-up below still finds "Page".
    d.add("Type", pages);
    PdfObject reference;
    reference.setReference(5, 0);
    d.add("Parent", reference);

    PdfObject out;
    d.lookup("Type", out);
    EXPECT_EQ(out.text(), "Page");
    // Emptied between look-ups so that an old result cannot pass for the next one.
    out.clear();
    d.lookup("Missing", out);
    // A missing key yields Null, which differs from the None of an object that was never set.
    EXPECT_EQ(out.kind, PdfObjectKind::Null);
    out.clear();
    d.lookupRaw("Missing", out);
    EXPECT_EQ(out.kind, PdfObjectKind::Null);
    out.clear();
    // No resolver: the reference itself.
    d.lookup("Parent", out);
    ASSERT_EQ(out.kind, PdfObjectKind::Reference);
    EXPECT_EQ(out.value.reference.num, 5);
    out.clear();
    d.lookupRaw("Parent", out);
    EXPECT_EQ(out.kind, PdfObjectKind::Reference);
    // Three adds but two distinct keys: the second Type does not count as an item.
    EXPECT_EQ(d.sortedItems().size(), 2u);
}

TEST(PdfObjectTest, ResolveFollowsReferencesOnlyWithAResolver)
{
    XrefTable emptyTable; // names no object: every reference resolves to Null
    PdfObject reference;
    reference.setReference(3, 0);
    PdfObject out;
    reference.resolve(&emptyTable, out);
    EXPECT_EQ(out.kind, PdfObjectKind::Null);
    out.clear();
    reference.resolve(nullptr, out);
    EXPECT_EQ(describeReference(out), "3 0");

    PdfObject array;
    // The containers are given the table's address, so the table is declared before them and
    // outlives them.
    array.setNewArray(&emptyTable);
    array.value.array->append(reference);
    out.clear();
    // get resolves through the array's table, while at, used below, shows the stored element. That
    // element is still "3 0" afterwards, so resolving writes to out and leaves the array
    // unchanged.
    array.value.array->get(0, out);
    EXPECT_EQ(out.kind, PdfObjectKind::Null);
    out.clear();
    array.value.array->get(1, out); // outside the array
    EXPECT_EQ(out.kind, PdfObjectKind::Null);
    EXPECT_EQ(describeReference(array.value.array->at(0)), "3 0");

    PdfObject dictionary;
    dictionary.setNewDictionary(&emptyTable);
    dictionary.value.dictionary->add("Parent", reference);
    out.clear();
    dictionary.value.dictionary->lookup("Parent", out);
    EXPECT_EQ(out.kind, PdfObjectKind::Null);
    out.clear();
    // The raw look-up returns the stored reference even though this dictionary has a resolver.
    dictionary.value.dictionary->lookupRaw("Parent", out);
    EXPECT_EQ(describeReference(out), "3 0");
}

TEST(PdfObjectTest, SettingOverAPayloadReleasesIt)
{
    PdfObject dictionary;
    dictionary.setNewDictionary(nullptr);
    PdfObject holder(dictionary);
    EXPECT_EQ(dictionary.value.dictionary->refCount, 2);
    // A setter has to give up the held share before the integer takes its place. Otherwise the
    // count would stay at 2 with one holder left.
    holder.setInteger(5);
    EXPECT_EQ(dictionary.value.dictionary->refCount, 1);
    EXPECT_EQ(holder.value.integer, 5);
}

TEST(PdfObjectTest, IsKeywordComparesWholeText)
{
    PdfObject keyword;
    keyword.setKeyword("endstream");
    EXPECT_TRUE(PdfObject::isKeyword(keyword, "endstream"));
    // One character too few and one too many both fail, which rules out a prefix match in either
    // direction.
    EXPECT_FALSE(PdfObject::isKeyword(keyword, "endstrea"));
    EXPECT_FALSE(PdfObject::isKeyword(keyword, "endstreams"));
    PdfObject name;
    name.setName("endstream");
    // Equal text is not enough: a Name is never a keyword.
    EXPECT_FALSE(PdfObject::isKeyword(name, "endstream"));
}
} // namespace
