#pragma once
// The named, typed parameter bag that libraries and the host hand to each other.
// Entries keep insertion order; names compare ignoring ASCII letter case only.
#include "obrisk_export.h"
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>

// Root of every object a bag may own through a prPointer entry. Anything stored with
// setObjectParameter derives from it so that the bag can destroy it.
class OBRISK_EXPORT TObject {
public:
    TObject() = default;
    virtual ~TObject();
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

enum TParamType : quint8 {
    prString = 0,
    prInt = 1,
    prDouble = 2,
    prBool = 3,
    prDatetime = 4,
    prHandle = 5,
    prVariant = 6,
    prPointer = 7,   // the bag owns the object and destroys it with the entry
    prDyArray = 8,   // the bag never owns the array; the pointer is only dropped
};

// Value holder of one entry: a text slot, a Variant slot and one 8-byte scalar slot shared by
// every other kind (32-bit kinds and the boolean in its low bytes, doubles in all eight).
struct TParamValue {
    QString Text;
    QVariant Var;
    union {
        qint32 AsInt;
        quint32 AsUInt;
        double AsDouble;
        bool AsBool;
        qint64 AsInt64;
        intptr_t AsHandle;
        void* AsPointer;
    } Scalar;
    TParamValue() { Scalar.AsInt64 = 0; }
};

struct TParamRec {
    QString Name;          // as first stored, cut to 255 GBK bytes
    TParamType Kind = prString;
    TParamValue* Value = nullptr;   // owned by the bag
};

class OBRISK_EXPORT TDataVO : public TObject {
public:
    TDataVO();
    ~TDataVO() override;   // releases entries from the last to the first

    int getCount() const;
    TParamRec* getParamByName(const QString& name) const;     // first match or nullptr
    // The store behind every setter; takes ownership of `value` (see the replacement rules).
    void setParamByName(const QString& name, TParamType kind, TParamValue* value);
    void delParameter(const QString& name);                   // destroys a prPointer object
    void delParameterWithoutFree(const QString& name);        // leaves object/array alive
    // Releases the entry's holder; with `freeObject` first destroys a prPointer object.
    static void FreeValuePointer(TParamRec* rec, bool freeObject);
    // Zero-based; past the end gives "" / nullptr; below zero throws std::out_of_range.
    QString GetParamName(int index) const;
    TParamRec* GetParameters(int index) const;

    void setStringParameter(const QString& name, const QString& value);
    void setIntParameter(const QString& name, qint32 value);
    void setDoubleParameter(const QString& name, double value);
    void setBoolParameter(const QString& name, bool value);
    void setDateTimeParameter(const QString& name, double value);   // TDateTime
    void setHandleParameter(const QString& name, intptr_t value);
    void setVariantParameter(const QString& name, const QVariant& value);
    void setObjectParameter(const QString& name, TObject* value);   // bag takes ownership
    void setDyArrayParameter(const QString& name, void* value);     // not owned

    // Each getter reads its own slot whatever the entry's kind; a missing name gives the default.
    QString getStringParameter(const QString& name, const QString& def = QString()) const;
    qint32 getIntParameter(const QString& name, qint32 def = 0) const;
    double getDoubleParameter(const QString& name, double def = 0) const;
    bool getBoolParameter(const QString& name, bool def = false) const;
    double getDateTimeParameter(const QString& name, double def = 0) const;
    intptr_t getHandleParameter(const QString& name, intptr_t def = 0) const;
    TObject* getObjectParameter(const QString& name, TObject* def = nullptr) const;  // still owned
    void* getDyArrayParameter(const QString& name, void* def = nullptr) const;
    QVariant getVariantParameter(const QString& name) const;   // missing: QVariant(0)

    // Typed convenience over getObjectParameter: the object of a prPointer entry when it is a T,
    // else nullptr (also for an entry of another kind, whose scalar slot holds no object).
    template <class T> T* getObject(const QString& name) const {
        const TParamRec* r = getParamByName(name);
        if (!r || r->Kind != prPointer)
            return nullptr;
        return dynamic_cast<T*>(static_cast<TObject*>(r->Value->Scalar.AsPointer));
    }

private:
    int indexOf(const QString& name) const;
    void removeEntry(const QString& name, bool freeObject);
    QList<TParamRec*> list_;
};
