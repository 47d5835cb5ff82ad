/*
 * Looks up and rewrites items in parameter texts, and hands out heap blocks that hide a header
 * before the address the caller sees. Reading and writing share one item splitter, so both match
 * names alike. Blocks from either allocator must go back through VektFreeMem, since plain free
 * would get an address inside the allocation.
 */
#include "f_GlobalDefine.h"

#include <QStringList>
#include <cstdlib>
#include <cstring>

namespace {

// Splits at the first "=" only, so "a=b=c" gives name "a" and value "b=c"; without "=" the name is
// empty.
void splitItem(const QString& item, QString& name, QString& value)
{
    const qsizetype eq = item.indexOf(u'=');
    if (eq < 0) {
        name.clear();
        value = item;
    } else {
        name = item.left(eq);
        value = item.mid(eq + 1);
    }
}

// Blocks carry their size in front so that a block can be released from its address alone.
constexpr size_t kHeader = 16;   // keeps the usable block 16-byte aligned

}  // namespace

QString GetFuncParamsValue(const QString& text, const QString& name)
{
    QString name2, value;
    qsizetype from = 0;
    while (true) {
        const qsizetype sep = text.indexOf(u';', from);
        if (sep < 0) {
            splitItem(text.mid(from), name2, value);
            return name2 == name ? value : QString();
        }
        splitItem(text.mid(from, sep - from), name2, value);
        // An empty value before the last item does not end the search: "a=;a=2" yields "2" for
        // "a".
        if (name2 == name && !value.isEmpty())
            return value;
        from = sep + 1;
    }
}

QString SetFuncParamsValue(const QString& text, const QString& name, const QString& value)
{
    if (text.isEmpty())
        return name + u'=' + value;
    QStringList items = text.split(u';', Qt::SkipEmptyParts);
    qsizetype found = -1;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QString n, v;
        splitItem(items.at(i), n, v);
        if (n == name) {
            found = i;
            break;
        }
    }
    // Appends to the original text, so empty items survive here, while the rebuild below drops
    // them.
    if (found < 0) {
        if (text.endsWith(u';'))
            return text + name + u'=' + value;
        return text + u';' + name + u'=' + value;
    }
    if (value.isEmpty())
        items.removeAt(found);
    else
        items[found] = name + u'=' + value;
    QString out;
    for (const QString& p : items) {
        // an item without "=" is written back as it stood
        out += p;
        out += u';';
    }
    return out;
}

bool GetMem_zhh(void*& block, int size)
{
    block = nullptr;
    if (size == 0)
        return true;
    if (size < 0)
        return false;
    // Widening size before the addition keeps a size near INT_MAX from overflowing.
    auto* raw = static_cast<unsigned char*>(std::calloc(1, kHeader + size_t(size)));
    if (!raw)
        return false;
    const size_t n = size_t(size);
    std::memcpy(raw, &n, sizeof n);
    block = raw + kHeader;
    return true;
}

bool VektGetMem(char*& block, int size)
{
    void* p = nullptr;
    const bool ok = GetMem_zhh(p, size);
    block = static_cast<char*>(p);
    return ok;
}

bool VektFreeMem(void* block)
{
    // Null must skip the header subtraction.
    if (block)
        std::free(static_cast<unsigned char*>(block) - kHeader);
    return true;
}
