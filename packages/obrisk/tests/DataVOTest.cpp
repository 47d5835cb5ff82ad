/*
 * Exercises TDataVO, an ordered collection of named values of differing kinds, through its
 * setters, getters, index access and deletion. Each test builds its own bag, so the tests share no
 * state and can run in any order. Ownership is observed through a helper whose destructor writes
 * to a string list: the tests compare that list after replacing, deleting or leaving scope to see
 * which objects died and in what order.
 */
#include "f_DataVO.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Writes its tag into a shared log when destroyed.
struct Counted : TObject {
    // The log is borrowed, so it must outlive every object that writes to it; the tests declare it
    // ahead of the bag for that reason.
    Counted(QStringList* log, QString tag) : log_(log), tag_(std::move(tag)) {}
    ~Counted() override { log_->append(tag_); }
    QStringList* log_;
    QString tag_;
};

}  // namespace

TEST(DataVO, NamesFoldAsciiCaseOnlyAndKeepFirstSpelling)
{
    TDataVO bag;
    bag.setStringParameter("Name", "1");
    EXPECT_EQ(bag.getStringParameter("NAME"), "1");
    bag.setStringParameter("NAME", "2");
    EXPECT_EQ(bag.getCount(), 1);
    EXPECT_EQ(bag.GetParamName(0), "Name");
    EXPECT_EQ(bag.getStringParameter("name"), "2");

    // Chinese names are compared exactly; only ASCII letters fold
    bag.setStringParameter(QString::fromUtf8("纳税人A"), "x");
    EXPECT_EQ(bag.getStringParameter(QString::fromUtf8("纳税人a")), "x");
    // The third character here is 入, not the stored 人, so the lookup misses and returns the
    // default.
    EXPECT_EQ(bag.getStringParameter(QString::fromUtf8("纳税入A"), "dflt"), "dflt");
    // GBK trail bytes 0x41 ('A') and 0x61 ('a') under one lead byte: different characters, so
    // folding the bytes of the GBK form would wrongly make them one name
    bag.setStringParameter(QString::fromUtf8("丄"), "0x8141");
    // This lookup has to come before the second name is stored, since only then does a miss show
    // that the two names differ.
    EXPECT_EQ(bag.getStringParameter(QString::fromUtf8("乤"), "other"), "other");
    bag.setStringParameter(QString::fromUtf8("乤"), "0x8161");
    EXPECT_EQ(bag.getStringParameter(QString::fromUtf8("丄")), "0x8141");
    // accented letters are not folded either
    bag.setStringParameter(QString::fromUtf8("É"), "e");
    EXPECT_EQ(bag.getStringParameter(QString::fromUtf8("é"), "none"), "none");
}

TEST(DataVO, ReplacementKeepsInsertionOrder)
{
    TDataVO bag;
    bag.setIntParameter("a", 1);
    bag.setIntParameter("b", 2);
    bag.setIntParameter("c", 3);
    // Changing the kind from int to double reuses the entry, so "a" stays at index 0 and the count
    // stays 3.
    bag.setDoubleParameter("a", 9.5);
    ASSERT_EQ(bag.getCount(), 3);
    EXPECT_EQ(bag.GetParamName(0), "a");
    EXPECT_EQ(bag.GetParamName(1), "b");
    EXPECT_EQ(bag.GetParamName(2), "c");
    EXPECT_DOUBLE_EQ(bag.getDoubleParameter("a"), 9.5);
    EXPECT_EQ(bag.GetParameters(0)->Kind, prDouble);

    // An index equal to the count yields an empty name or a null pointer, whereas a negative index
    // throws.
    EXPECT_EQ(bag.GetParamName(3), "");
    EXPECT_EQ(bag.GetParameters(3), nullptr);
    EXPECT_THROW(bag.GetParameters(-1), std::out_of_range);
    // Deletion folds case as lookup does, and later entries move down: "c" goes from index 2 to 1.
    bag.delParameter("B");
    EXPECT_EQ(bag.getCount(), 2);
    EXPECT_EQ(bag.GetParamName(1), "c");
    bag.delParameter("missing");   // nothing happens
    EXPECT_EQ(bag.getCount(), 2);
}

TEST(DataVO, OwnsObjectsOfPointerEntries)
{
    QStringList log;
    auto* first = new Counted(&log, "first");
    {
        TDataVO bag;
        bag.setObjectParameter("o", first);
        // If the setter destroyed the old value without comparing pointers, the entry would be
        // left holding a dead object.
        bag.setObjectParameter("O", first);   // the very same object: kept alive
        EXPECT_TRUE(log.isEmpty());
        EXPECT_EQ(bag.getObjectParameter("o"), first);

        bag.setObjectParameter("o", new Counted(&log, "second"));   // replaces and destroys first
        EXPECT_EQ(log, QStringList{"first"});

        bag.setStringParameter("o", "text");   // any other kind destroys the object too
        EXPECT_EQ(log, (QStringList{"first", "second"}));

        auto* kept = new Counted(&log, "kept");
        bag.setObjectParameter("k", kept);
        // Ownership passes back to the test here, so the log stays at two entries and the delete
        // below is needed to avoid a leak.
        bag.delParameterWithoutFree("k");
        EXPECT_EQ(log.size(), 2);
        delete kept;

        bag.setObjectParameter("d", new Counted(&log, "deleted"));
        bag.delParameter("D");
        EXPECT_EQ(log.last(), "deleted");

        bag.setObjectParameter("x", new Counted(&log, "x"));
        bag.setIntParameter("between", 1);
        bag.setObjectParameter("y", new Counted(&log, "y"));
        // Clearing the log leaves only what the bag's own destruction writes at the closing brace.
        log.clear();
    }
    // the bag destroys its objects from the last entry to the first
    EXPECT_EQ(log, (QStringList{"y", "x"}));
}

TEST(DataVO, NestedBagIsOwnedByItsEntry)
{
    QStringList log;
    auto* outer = new TDataVO;
    auto* inner = new TDataVO;
    inner->setObjectParameter("leaf", new Counted(&log, "leaf"));
    outer->setObjectParameter("inner", inner);
    EXPECT_EQ(outer->getObject<TDataVO>("INNER"), inner);
    // The typed getter checks the class of the object and gives null on a mismatch instead of a
    // wrongly cast pointer.
    EXPECT_EQ(outer->getObject<Counted>("inner"), nullptr);   // not that class
    outer->setIntParameter("number", 12345);
    EXPECT_EQ(outer->getObject<TDataVO>("number"), nullptr);  // not an object entry
    delete outer;
    EXPECT_EQ(log, QStringList{"leaf"});
}

TEST(DataVO, DynamicArrayIsNeverFreed)
{
    // The vector is a local variable, so a bag that deleted this pointer on replacement, deletion
    // or destruction would corrupt memory.
    std::vector<int> arr{1, 2, 3};
    {
        TDataVO bag;
        bag.setDyArrayParameter("arr", &arr);
        bag.setDyArrayParameter("arr", &arr);
        bag.setIntParameter("arr", 1);          // replaced by another kind
        bag.setDyArrayParameter("arr2", &arr);
        bag.delParameter("arr2");
        bag.setDyArrayParameter("arr3", &arr);
        EXPECT_EQ(bag.getDyArrayParameter("arr3"), &arr);
    }
    EXPECT_EQ(arr.size(), 3u);   // still intact (ASan would complain otherwise)
}

TEST(DataVO, GettersReadTheirOwnSlot)
{
    TDataVO bag;
    bag.setIntParameter("i", -1);
    bag.setVariantParameter("v", QVariant(QStringLiteral("text")));
    bag.setBoolParameter("b", true);
    bag.setHandleParameter("h", intptr_t(0x12345678));
    bag.setDateTimeParameter("t", 39448.5);

    // The default serves only for a missing name; an entry of another kind gives an empty string.
    EXPECT_EQ(bag.getStringParameter("i", "dflt"), "");   // not the default
    EXPECT_FALSE(bag.getVariantParameter("i").isValid());
    EXPECT_EQ(bag.getVariantParameter("missing"), QVariant(0));
    EXPECT_EQ(bag.getVariantParameter("v").toString(), "text");
    EXPECT_EQ(bag.getIntParameter("missing", 7), 7);
    EXPECT_TRUE(bag.getBoolParameter("b"));
    // Handle entries can also be read as int, and date-time entries as double, as checked below.
    EXPECT_EQ(bag.getIntParameter("h"), 0x12345678);
    EXPECT_EQ(bag.getHandleParameter("h"), intptr_t(0x12345678));
    EXPECT_DOUBLE_EQ(bag.getDoubleParameter("t"), 39448.5);
    EXPECT_DOUBLE_EQ(bag.getDateTimeParameter("t"), 39448.5);
    EXPECT_EQ(bag.getObjectParameter("missing"), nullptr);
}

TEST(DataVO, VariantIsCopiedDeeply)
{
    TDataVO bag;
    QVariantList list{1, 2};
    bag.setVariantParameter("v", list);
    // Appending after the store must not reach the bag, which still returns two elements.
    list.append(3);
    QVariant got = bag.getVariantParameter("v");
    EXPECT_EQ(got.toList().size(), 2);
}

TEST(DataVO, LongNamesAreCutTo255Bytes)
{
    TDataVO bag;
    const QString longName(300, u'n');
    bag.setIntParameter(longName, 5);
    EXPECT_EQ(bag.GetParamName(0).size(), 255);
    // Only the setter cuts the name: the 300-character lookup misses, while 255 letters match,
    // even in upper case.
    EXPECT_EQ(bag.getIntParameter(longName, -1), -1);
    EXPECT_EQ(bag.getIntParameter(QString(255, u'N'), -1), 5);
}
