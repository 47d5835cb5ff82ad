#pragma once
// TDateTime: days since 1899-12-30 as a double, the fraction being the time of day
// (for dates before 1899-12-30 the fraction still counts forward from midnight).
// A value that names no day (infinite, NaN, or 2^53 days and more either side, where whole days
// are no longer exact) gives an invalid QDate, QTime or QDateTime, NaN where a TDateTime is
// answered, zeros from the Decode routines and empty texts from the text helpers.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

using TDateTime = double;

TDateTime DateTimeFromQt(const QDateTime& dt);   // local wall time, milliseconds kept
TDateTime DateFromQt(const QDate& d);
QDateTime DateTimeToQt(TDateTime t);             // rounded to the millisecond
QDate DateToQt(TDateTime t);
QTime TimeToQt(TDateTime t);

TDateTime Now();
TDateTime Today();
TDateTime EncodeDate(int year, int month, int day);                 // invalid: throws std::invalid_argument
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec = 0);
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
void DecodeDate(TDateTime t, int& year, int& month, int& day);
void DecodeTime(TDateTime t, int& hour, int& minute, int& second, int& msec);
TDateTime DateOf(TDateTime t);   // midnight of the day
TDateTime TimeOf(TDateTime t);   // fraction only
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);
// Delphi IncMonth: the same day n months on, clamped to the month's last day; time kept.
TDateTime IncMonth(TDateTime t, int months = 1);
TDateTime StartOfTheMonth(TDateTime t);   // 00:00:00.000 of the first day
TDateTime EndOfTheMonth(TDateTime t);     // 23:59:59.999 of the last day

// Month texts "YYYYMM".
QString YMAdd(const QString& ym, int months);      // "200812", 1 -> "200901"; invalid input: ""
int YMDiff(const QString& from, const QString& to);  // months from `from` to `to`
bool IsValidYM(const QString& ym);                  // six digits, month 1..12
QString YMToChnText(const QString& ym);             // "200901" -> "2009年01月"; other lengths unchanged

// ISO texts of the database: "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (also with 'T', ".zzz").
bool TryIsoToDateTime(const QString& text, TDateTime& out);
QString DateTimeToIso(TDateTime t);   // "YYYY-MM-DD HH:MM:SS"
QString DateToIso(TDateTime t);       // "YYYY-MM-DD"
