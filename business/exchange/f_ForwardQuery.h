#pragma once
// A forward-only read of one select on the main connection: the rows come one at a time straight
// from the database, so that a declaration file of many thousand rows never holds them all in
// memory. The connection is held by the calling thread from Open() to Close() (other threads
// wait, as for any statement of the database package); run no other thread's work inside.
//
// Column values keep the forms of the database package: a text column its UTF-8 text, a number
// its general form (whole numbers without decimals, at most 15 significant digits), NULL empty.
#include "Dorneth.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

struct sqlite3_stmt;
class TDBHold;

class TForwardQuery {
public:
    TForwardQuery();
    ~TForwardQuery();
    TForwardQuery(const TForwardQuery&) = delete;
    TForwardQuery& operator=(const TForwardQuery&) = delete;

    // Prepares and binds the statement (parameters by name, as the database package binds them).
    // False with the database's message.
    bool Open(const QString& sql, const TDBParams& params, QString& err);
    // Steps to the next row: false at the end, and false with Error() set when the read failed.
    bool Next();
    void Close();
    const QString& Error() const { return err_; }

    // The column of that name (letter case ignored), -1 when the select has none.
    int Index(const char* name) const;
    // The current row's value of column i as text, UTF-8 (valid until the next step).
    QByteArrayView Text(int i);
    // The value as a number: numbers as they are, a text read as a number (0 when it is none).
    double Number(int i);
    bool IsNull(int i) const;

private:
    TDBConnection* con_ = nullptr;
    std::unique_ptr<TDBHold> hold_;
    sqlite3_stmt* st_ = nullptr;
    QString err_;
    char num_[64] {}; // the text of the last number read through Text()
    QByteArray scratch_; // the text of a value the database package would convert
};
