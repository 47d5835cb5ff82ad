/*
 * Checks texts of the form "name=value;name=value", which are searched and edited as strings, and
 * the memory blocks that can carry such a text. The setters return a new text, so the tests
 * compare whole results, separators included.
 */
#include "f_GlobalDefine.h"

#include <gtest/gtest.h>

TEST(ParamText, GetFindsFirstItemWithAValue)
{
    struct Case { const char* text; const char* name; const char* want; };
    // An item with an empty value is passed over in favour of a later one with the same name. Only
    // the first "=" splits, so "b=x=y" gives "x=y".
    const Case cases[] = {
        {"a=1;b=;b=2", "b", "2"},
        {"a=1;b=x=y", "b", "x=y"},
        {"A=1", "a", ""},            // names compare with case
        {"a=1;b=", "b", ""},
        {"", "a", ""},
        {"a=1;", "a", "1"},
        {"ModalFormMsg=123;x=1", "ModalFormMsg", "123"},
        {"noeq;a=2", "a", "2"},
        {"b=;a=1;b=", "b", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFuncParamsValue(c.text, c.name), c.want) << c.text << " / " << c.name;
}

TEST(ParamText, SetReplacesRemovesOrAppends)
{
    struct Case { const char* text; const char* name; const char* value; const char* want; };
    const Case cases[] = {
        {"", "a", "1", "a=1"},
        {"a=1", "b", "2", "a=1;b=2"},
        {"a=1;", "b", "2", "a=1;b=2"},
        {"a=1;b=2", "a", "3", "a=3;b=2;"},
        {"a=1;a=2", "a", "3", "a=3;a=2;"},
        {"a=1;b=2;", "a", "", "b=2;"},
        {"a=1", "b", "", "a=1;b="},
        {"a=1;;b=2", "b", "5", "a=1;b=5;"},
        {"A=1", "a", "2", "A=1;a=2"},
    };
    // Replacing or removing leaves ";" after each remaining item; appending adds none at the end.
    for (const auto& c : cases)
        EXPECT_EQ(SetFuncParamsValue(c.text, c.name, c.value), c.want) << c.text;
}

TEST(ParamText, MemoryBlocksAreZeroedAndNullSafe)
{
    // A non-null start shows that a request for 0 bytes resets the pointer.
    char* p = reinterpret_cast<char*>(1);
    EXPECT_TRUE(VektGetMem(p, 0));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(VektFreeMem(nullptr));

    ASSERT_TRUE(VektGetMem(p, 500));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(p[i], 0) << i;
    qstrncpy(p, "a=1;ExecuteMsg=ok", 500);
    EXPECT_EQ(GetFuncParamsValue(QString::fromUtf8(p), "ExecuteMsg"), "ok");
    EXPECT_TRUE(VektFreeMem(p));

    void* q = nullptr;
    EXPECT_FALSE(GetMem_zhh(q, -1));
}
