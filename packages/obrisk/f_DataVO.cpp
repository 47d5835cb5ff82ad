/*
 * Stores named values of mixed kinds in an ordered list of heap records, each with its own value
 * holder. The typed setters build a fresh holder and pass it to setParamByName, which either
 * appends a record or replaces the holder of the one found; the getters look the name up by linear
 * scan and read one slot without checking the kind. Replacement, deletion and the bag's destructor
 * release holders through FreeValuePointer, which also decides whether an owned object dies. There
 * is no locking, so a bag shared between threads needs it from outside.
 */
#include "f_DataVO.h"

#include "f_Encoding.h"

#include <stdexcept>

// Defined out of line so that the vtable and type information, which getObject's dynamic_cast
// relies on, have their home in this library.
TObject::~TObject() = default;

namespace {

// ASCII letters fold; every other character must be equal.
bool sameName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

void destroyObject(TObject* obj)
{
    try {
        delete obj;
    } catch (...) {
        // the entry is released all the same
    }
}

}  // namespace

TDataVO::TDataVO() = default;

TDataVO::~TDataVO()
{
    for (qsizetype i = list_.size() - 1; i >= 0; --i) {
        TParamRec* rec = list_.at(i);
        // A bag is itself a TObject, so a bag stored as an object is released here with all its
        // entries. For prDyArray the flag has no effect.
        FreeValuePointer(rec, rec->Kind == prPointer || rec->Kind == prDyArray);
        delete rec;
    }
    list_.clear();
}

int TDataVO::getCount() const { return int(list_.size()); }

int TDataVO::indexOf(const QString& name) const
{
    for (qsizetype i = 0; i < list_.size(); ++i)
        if (sameName(list_.at(i)->Name, name))
            return int(i);
    return -1;
}

TParamRec* TDataVO::getParamByName(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? nullptr : list_.at(i);
}

void TDataVO::FreeValuePointer(TParamRec* rec, bool freeObject)
{
    if (!rec)
        return;
    if (freeObject && rec->Kind == prPointer && rec->Value)
        destroyObject(static_cast<TObject*>(rec->Value->Scalar.AsPointer));
    // prDyArray: the pointer is only dropped with the holder
    try {
        delete rec->Value;
    } catch (...) {
    }
    // Getters dereference Value unchecked, so after this call the record must get a new holder or
    // be deleted, as the callers here do.
    rec->Value = nullptr;
}

void TDataVO::setParamByName(const QString& name, TParamType kind, TParamValue* value)
{
    // A null holder becomes an empty one, which keeps the rule that every listed record has a
    // Value.
    if (!value)
        value = new TParamValue;
    TParamRec* rec = getParamByName(name);
    if (!rec) {
        rec = new TParamRec;
        rec->Name = GbkLeft(name, 255);
        rec->Kind = kind;
        rec->Value = value;
        list_.append(rec);
        return;
    }
    // Both pointers are read before the old holder is freed. Storing the same object again under
    // its name keeps it alive; a different object, or a value of another kind, destroys the old
    // one. The new holder must not be the one already in the record, since that is deleted first.
    const void* oldPtr = rec->Value ? rec->Value->Scalar.AsPointer : nullptr;
    const void* newPtr = value->Scalar.AsPointer;
    bool flag = false;
    if (rec->Kind == prPointer)
        flag = !(kind == prPointer && newPtr == oldPtr);
    else if (rec->Kind == prDyArray)
        flag = !(kind == prDyArray && newPtr == oldPtr);
    FreeValuePointer(rec, flag);
    rec->Kind = kind;
    rec->Value = value;
}

void TDataVO::removeEntry(const QString& name, bool freeObject)
{
    const int i = indexOf(name);
    if (i < 0)
        return;
    // The record leaves the list before its object is destroyed, so code run by that object's
    // destructor no longer finds the entry.
    TParamRec* rec = list_.takeAt(i);
    FreeValuePointer(rec, freeObject);
    delete rec;
}

void TDataVO::delParameter(const QString& name) { removeEntry(name, true); }

// The holder goes all the same, so fetch the pointer beforehand if the object is still to be used
// or deleted.
void TDataVO::delParameterWithoutFree(const QString& name) { removeEntry(name, false); }

TParamRec* TDataVO::GetParameters(int index) const
{
    if (index < 0)
        throw std::out_of_range("TDataVO: list index out of bounds");
    return index < list_.size() ? list_.at(index) : nullptr;
}

QString TDataVO::GetParamName(int index) const
{
    const TParamRec* rec = GetParameters(index);
    return rec ? rec->Name : QString();
}

namespace {

// A fresh holder with one slot filled.
template <class Fill>
TParamValue* holder(Fill fill)
{
    // The constructor zeroes the scalar slot, so a narrow kind such as prInt leaves the remaining
    // bytes at zero.
    auto* v = new TParamValue;
    fill(*v);
    return v;
}

}  // namespace

void TDataVO::setStringParameter(const QString& name, const QString& value)
{
    setParamByName(name, prString, holder([&](TParamValue& v) { v.Text = value; }));
}

void TDataVO::setIntParameter(const QString& name, qint32 value)
{
    setParamByName(name, prInt, holder([&](TParamValue& v) { v.Scalar.AsInt = value; }));
}

void TDataVO::setDoubleParameter(const QString& name, double value)
{
    setParamByName(name, prDouble, holder([&](TParamValue& v) { v.Scalar.AsDouble = value; }));
}

void TDataVO::setBoolParameter(const QString& name, bool value)
{
    setParamByName(name, prBool, holder([&](TParamValue& v) { v.Scalar.AsBool = value; }));
}

void TDataVO::setDateTimeParameter(const QString& name, double value)
{
    setParamByName(name, prDatetime, holder([&](TParamValue& v) { v.Scalar.AsDouble = value; }));
}

void TDataVO::setHandleParameter(const QString& name, intptr_t value)
{
    setParamByName(name, prHandle, holder([&](TParamValue& v) { v.Scalar.AsHandle = value; }));
}

// Detaching gives the holder its own copy of the variant's data instead of one shared with the
// caller.
void TDataVO::setVariantParameter(const QString& name, const QVariant& value)
{
    setParamByName(name, prVariant, holder([&](TParamValue& v) {
                       v.Var = value;
                       v.Var.detach();
                   }));
}

// The slot holds a TObject* as void*, so it must be cast back to TObject* before any derived type.
// Store an object under one name in one bag only, as each entry would destroy it.
void TDataVO::setObjectParameter(const QString& name, TObject* value)
{
    setParamByName(name, prPointer, holder([&](TParamValue& v) { v.Scalar.AsPointer = value; }));
}

void TDataVO::setDyArrayParameter(const QString& name, void* value)
{
    setParamByName(name, prDyArray, holder([&](TParamValue& v) { v.Scalar.AsPointer = value; }));
}

// The default covers a missing name only: after setIntParameter("n", 7), getStringParameter("n",
// "x") gives an empty text, not "x".
QString TDataVO::getStringParameter(const QString& name, const QString& def) const
{
    const TParamRec* r = getParamByName(name);
    return r ? r->Value->Text : def;
}

qint32 TDataVO::getIntParameter(const QString& name, qint32 def) const
{
    const TParamRec* r = getParamByName(name);
    return r ? r->Value->Scalar.AsInt : def;
}

double TDataVO::getDoubleParameter(const QString& name, double def) const
{
    const TParamRec* r = getParamByName(name);
    return r ? r->Value->Scalar.AsDouble : def;
}

bool TDataVO::getBoolParameter(const QString& name, bool def) const
{
    const TParamRec* r = getParamByName(name);
    return r ? r->Value->Scalar.AsBool : def;
}

double TDataVO::getDateTimeParameter(const QString& name, double def) const
{
    return getDoubleParameter(name, def);
}

intptr_t TDataVO::getHandleParameter(const QString& name, intptr_t def) const
{
    const TParamRec* r = getParamByName(name);
    return r ? r->Value->Scalar.AsHandle : def;
}

// The kind is not checked, so use this only on a name known to hold an object; getObject does
// check.
TObject* TDataVO::getObjectParameter(const QString& name, TObject* def) const
{
    const TParamRec* r = getParamByName(name);
    return r ? static_cast<TObject*>(r->Value->Scalar.AsPointer) : def;
}

void* TDataVO::getDyArrayParameter(const QString& name, void* def) const
{
    const TParamRec* r = getParamByName(name);
    return r ? r->Value->Scalar.AsPointer : def;
}

// A missing name gives the number 0, while an entry of another kind gives an invalid QVariant, its
// Var slot never having been filled.
QVariant TDataVO::getVariantParameter(const QString& name) const
{
    const TParamRec* r = getParamByName(name);
    if (!r)
        return QVariant(0);
    QVariant copy = r->Value->Var;
    copy.detach();
    return copy;
}
