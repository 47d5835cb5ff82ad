#pragma once
// Parameter texts ("name=value;name=value") and memory blocks for texts handed across
// library boundaries.
#include "obrisk_export.h"
#include <QString>

// Capacity of a text passed by reference to a module entry (a caller-owned buffer).
constexpr int kParamTextCapacity = 4096;

// First item of that name (exact case) with a non-empty value; the last item counts even
// when empty. "" when absent.
OBRISK_EXPORT QString GetFuncParamsValue(const QString& text, const QString& name);
// The text with the first item of that name replaced (removed when value is empty),
// rebuilt with ";" after every item; an absent name is appended.
OBRISK_EXPORT QString SetFuncParamsValue(const QString& text, const QString& name, const QString& value);

// A zero-filled block of `size` usable bytes (size 0: nullptr and true). Free with VektFreeMem.
OBRISK_EXPORT bool VektGetMem(char*& block, int size);
OBRISK_EXPORT bool GetMem_zhh(void*& block, int size);
OBRISK_EXPORT bool VektFreeMem(void* block);   // null allowed; always true

// The host's function configuration record (nothing of the system fills it).
struct TFuncConfig {
    QString FuncCode;
    QString FuncName;
    QString ModuleName;
    QString EntryName;
    QString FuncParam;
};
