#pragma once
// The system unit: settings files, registry helpers, text, number and date helpers,
// Variants, files, processes and small host helpers. Texts are QString; the "8-bit" widths
// of the rules are GBK bytes where a routine says so.
#include "obrisk_export.h"
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

#include "f_DateUtils.h"
#include "f_Encoding.h"
#include "f_MathUtils.h"

class QObject;

// ---------------------------------------------------------------------------------------------
// Host hooks. Obrisk links Qt Core only; the host framework installs these at start.

// How the package tells the user something. Three routines do: ReadFileToStr ("文件不存在！")
// and IniSectionIsExist / IniDeleteKey (the file name followed by "不存在！").
//
// Contract of the handler (the host installs one at start, before any module is loaded):
// - one handler for the whole process; installing another replaces it, nullptr removes it;
// - it is called synchronously, on the thread that called the routine, which may be a worker
//   thread of a progress run: a handler that shows a dialog must hand it to the interface
//   thread itself (a blocking queued call) and must not touch widgets from another thread;
// - it shows an information box with one OK button and returns when the user closed it; the
//   box asks ScriptedAnswers::take("MsgBox", text) first, so that tests answer it;
// - it must not throw and must not call back into these three routines;
// - the routine's result does not depend on it: the routine reports false either way.
// Without a handler the text goes to the Qt warning log and nobody is asked.
using TObriskMessageHandler = std::function<void(const QString& text)>;
OBRISK_EXPORT void SetObriskMessageHandler(TObriskMessageHandler handler);
void ObriskShowMessage(const QString& text);   // the handler, or the warning log

// Where AppPath() asks for the current sub-application's folder (the host's GetCurSubAppPath).
// Without a provider: $WEXO_SUBAPP_PATH, else the current directory; always ends with '/'.
using TAppPathProvider = std::function<QString()>;
OBRISK_EXPORT void SetAppPathProvider(TAppPathProvider provider);

// ---------------------------------------------------------------------------------------------
// Settings files (Windows profile semantics, GBK; a UTF-8 file with BOM stays UTF-8).
// Sections and keys compare ignoring case; values are trimmed, one pair of enclosing quotes
// removed. Nothing is cached; a settings file is never created by these helpers.

OBRISK_EXPORT bool IniFileIsExist(const QString& file);
OBRISK_EXPORT bool IniSectionIsExist(const QString& file, const QString& section);   // missing file: message
OBRISK_EXPORT void IniDeleteKey(const QString& file, const QString& section, const QString& key);
OBRISK_EXPORT bool ReadIniValueStr(const QString& file, const QString& section, const QString& key,
                     const QString& def, QString& value);
OBRISK_EXPORT bool ReadIniValueInt(const QString& file, const QString& section, const QString& key,
                     int def, int& value);          // decimal, "0x1F" or "$1F"; else def
OBRISK_EXPORT bool ReadIniValueBool(const QString& file, const QString& section, const QString& key,
                      bool def, bool& value);       // integer, non-zero is true
OBRISK_EXPORT bool ReadIniValueFloat(const QString& file, const QString& section, const QString& key,
                       double def, double& value);
OBRISK_EXPORT bool ReadIniValueDateTime(const QString& file, const QString& section, const QString& key,
                          TDateTime def, TDateTime& value);   // "yyyy-MM-dd HH:mm:ss"
OBRISK_EXPORT bool ReadIniValueDate(const QString& file, const QString& section, const QString& key,
                      TDateTime def, TDateTime& value);       // "yyyy-MM-dd"
bool ReadIniValueTime(const QString& file, const QString& section, const QString& key,
                      TDateTime def, TDateTime& value);       // "HH:mm:ss"
OBRISK_EXPORT bool WriteIniValueString(const QString& file, const QString& section, const QString& key,
                         const QString& value);
OBRISK_EXPORT bool WriteIniValueInt(const QString& file, const QString& section, const QString& key, int value);
OBRISK_EXPORT bool WriteIniValueBool(const QString& file, const QString& section, const QString& key, bool value);
OBRISK_EXPORT bool WriteIniValueFloat(const QString& file, const QString& section, const QString& key, double value);
OBRISK_EXPORT bool WriteIniValueDateTime(const QString& file, const QString& section, const QString& key, TDateTime value);
bool WriteIniValueDate(const QString& file, const QString& section, const QString& key, TDateTime value);
bool WriteIniValueTime(const QString& file, const QString& section, const QString& key, TDateTime value);
// The list is emptied and filled with "key=value" lines of the section in file order.
OBRISK_EXPORT bool ReadIniSectionValue(const QString& file, const QString& section, QStringList& list);
// Additions: the section names of the file in file order; false when the file is missing.
OBRISK_EXPORT bool ReadIniSections(const QString& file, QStringList& sections);

// ---------------------------------------------------------------------------------------------
// Registry of the current user, kept in $XDG_CONFIG_HOME/wexo/registry.ini (else
// ~/.config/...). The key path is `root` followed directly by `key`. Reading a value stored
// with another type throws ERegistryError.

struct ERegistryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
OBRISK_EXPORT QString RegistryFilePath();
OBRISK_EXPORT QString ReadRegValueStr(const QString& root, const QString& key, const QString& name, const QString& def);
OBRISK_EXPORT int ReadRegValueInt(const QString& root, const QString& key, const QString& name, int def);
OBRISK_EXPORT bool ReadRegValueBool(const QString& root, const QString& key, const QString& name, bool def);
OBRISK_EXPORT int ReadRegValueBin(const QString& root, const QString& key, const QString& name, void* buffer, int size);
OBRISK_EXPORT void WriteRegValueString(const QString& root, const QString& key, const QString& name, const QString& value);
OBRISK_EXPORT void WriteRegValueInt(const QString& root, const QString& key, const QString& name, int value);
OBRISK_EXPORT void WriteRegValueBool(const QString& root, const QString& key, const QString& name, bool value);
OBRISK_EXPORT void WriteRegValueBin(const QString& root, const QString& key, const QString& name, const void* buffer, int size);

// ---------------------------------------------------------------------------------------------
// Separated texts and filling. Field numbers start at 0.

enum TStrAlign : quint8 { saLeft = 0, saRight = 1 };   // saLeft: fill on the left

OBRISK_EXPORT QString GetCol(const QString& text, int index, QChar separator);
OBRISK_EXPORT int GetColCount(const QString& text, QChar separator);   // number of separators
OBRISK_EXPORT QString SetCol(const QString& text, const QString& value, int index, QChar separator);
// Width in GBK bytes: cut to `length` bytes without splitting a character, then the whole
// fill text (a blank when empty) is added on the chosen side while shorter than `length`.
OBRISK_EXPORT QString FillStr(const QString& text, const QString& fill, int length, TStrAlign align);
// The same counted in characters.
OBRISK_EXPORT QString FillStrW(const QString& text, const QString& fill, int length, TStrAlign align);
OBRISK_EXPORT QString ReplaceStr(const QString& text, const QString& oldText, const QString& newText);  // ignoring case
OBRISK_EXPORT QString CommaTrim(const QString& text);

// The check character of an 18-character resident ID number ('0'-'9' or 'X') from its first 17
// characters; null unless they are 17 digits '0'-'9'.
OBRISK_EXPORT QChar IdCheckChar(const QString& first17);

// Numbers with thousands separators and capital numerals.
OBRISK_EXPORT QString StrAsComma(const QString& digits);
OBRISK_EXPORT QString FloatAsComma(double value, bool threeDecimals);
OBRISK_EXPORT QString SFloatAsComma(const QString& text, bool threeDecimals);
OBRISK_EXPORT QString IntAsComma(double value);
OBRISK_EXPORT QString FloatToCCurrency(long double amount);

// Integer dates and times.
OBRISK_EXPORT QString IntToDate(int value);    // 20080105 -> "2008/01/05"
OBRISK_EXPORT QString IntToCDate(int value);   // "2008年01月05日"
OBRISK_EXPORT QString IntToTime(int value);    // 123456 -> "12:34:56"
OBRISK_EXPORT QString IntToCYM(int value);     // 200801 -> "2008年01月"

// Date texts.
OBRISK_EXPORT QString DateToFormatStr(TDateTime t);       // "YYYY-MM-DD"
OBRISK_EXPORT QString DateTimeToFormatStr(TDateTime t);   // "YYYY-MM-DD hh:mm:ss"
OBRISK_EXPORT QString TimeToFormatStr(TDateTime t);       // "HH:MM:SS"
OBRISK_EXPORT QString GetDate(TDateTime t);               // "YYYYMMDD"
QString GetCurrentDate();
OBRISK_EXPORT QString GetTime(TDateTime t);               // "HHMMSS"
QString GetCurrentTime();
OBRISK_EXPORT QString GetCDate(TDateTime t);              // "YYYY年MM月DD日"
OBRISK_EXPORT QString GetCurrentCDate();
OBRISK_EXPORT QString GetCYM(TDateTime t);                // "YYYY年MM月"
QString GetCurrentCYM();

// Months and days.
OBRISK_EXPORT int GetYear(TDateTime t);
OBRISK_EXPORT int GetMonth(TDateTime t);
OBRISK_EXPORT int GetDay(TDateTime t);
OBRISK_EXPORT bool ValidDate(int yyyymmdd);
OBRISK_EXPORT QString GetYM(TDateTime t);                 // "YYYYMM"
OBRISK_EXPORT QString GetCurrentYM();
OBRISK_EXPORT QString GetAccountantYM(TDateTime t);       // the month before
OBRISK_EXPORT QString GetCurrentAccountantYM();
OBRISK_EXPORT QString GetAccountantCYM(TDateTime t);
QString GetCurrentAccountantCYM();
OBRISK_EXPORT void PreMonthOfADay(TDateTime t, quint16& year, quint16& month);
OBRISK_EXPORT TDateTime StartOfThePreMonth(TDateTime t);
OBRISK_EXPORT TDateTime EndOfThePreMonth(TDateTime t);
// "YYYYMM": first day 00:00:00.000 / last day 23:59:59.999. A text that is not a month
// throws std::invalid_argument (callers catch it).
OBRISK_EXPORT TDateTime GetFirstDay(const QString& ym);
OBRISK_EXPORT TDateTime GetLastDay(const QString& ym);

// ---------------------------------------------------------------------------------------------
// Variants. Unassigned is an invalid QVariant; Null is a valid QVariant that isNull().

OBRISK_EXPORT bool OleVarIsNum(const QVariant& v);   // digits, one optional leading '-', at most one '.'
OBRISK_EXPORT bool OleVarIsStr(const QVariant& v);   // neither Null nor unassigned
OBRISK_EXPORT double OleVarToNum(const QVariant& v);   // a lone "-" or "." throws std::invalid_argument
OBRISK_EXPORT int OleVarToInt(const QVariant& v);
OBRISK_EXPORT QString OleVarToStr(const QVariant& v);
void OleVarToStr(const QVariant& v, QString& text);
OBRISK_EXPORT void VariantToStream(const QVariant& bytes, QIODevice& stream);   // QByteArray variant
OBRISK_EXPORT void StreamToVariant(QIODevice& stream, QVariant& out);           // whole stream, from its start
OBRISK_EXPORT double DoubleMax(double a, double b);
OBRISK_EXPORT int IntMax(int a, int b);

// ---------------------------------------------------------------------------------------------
// Texts and files.

OBRISK_EXPORT void ResizeStrLength(QString& text);   // cut at the first NUL
OBRISK_EXPORT QString AppPath();                      // the sub-application's folder, ending with '/'
// Appends the text (GBK) or bytes to the file, creating it; throws std::runtime_error when
// the file cannot be opened or fully written.
OBRISK_EXPORT void WriteStrToFile(const QString& text, const QString& file);
OBRISK_EXPORT void WriteStrToFile(const QByteArray& bytes, const QString& file);
// WriteStrToFile to the name with ".txt" appended unless its extension is exactly ".txt".
OBRISK_EXPORT void WriteTextFile(const QString& text, const QString& file);
// The whole file decoded (DecodeTextBytes); missing file: message "文件不存在！", false, "".
OBRISK_EXPORT bool ReadFileToStr(const QString& file, QString& text);
OBRISK_EXPORT bool ReadFileToBytes(const QString& file, QByteArray& bytes);   // no message
// A folder: every entry but sub-folders, as folder path + '/' + name; anything else: the path.
OBRISK_EXPORT void ReadFileToList(const QString& path, QStringList& list);
OBRISK_EXPORT QString ValidatePathName(const QString& path);   // the path when it is an existing folder, else ""
OBRISK_EXPORT bool ValidateFileName(const QString& name);      // no \ : / * ? " < > |
// The folder with everything in it; 0 when done, 2 when there is no such folder, 5 (refused)
// for the root folder and the user's home, 1 when something could not be deleted.
OBRISK_EXPORT int DeleteDirFull(const QString& folder);
OBRISK_EXPORT qint64 MDiskFree(QChar drive);   // 'C' is the root file system; other letters -1
qint64 MDiskSize(QChar drive);
qint64 MDiskFree(const QString& path);   // of the file system holding the path; -1 when missing
OBRISK_EXPORT qint64 MDiskSize(const QString& path);
OBRISK_EXPORT QString BoolToStrFormat(bool value, bool digit);
OBRISK_EXPORT bool StrToBoolFormat(const QString& text);   // "1" and "True" exactly

// ---------------------------------------------------------------------------------------------
// Processes, registration, keyboard, forms and network.

enum TRegOleType : quint8 { rotRegister = 0, rotUnRegister = 1 };
OBRISK_EXPORT bool RegisterOleModule(const QString& file, TRegOleType kind);   // nothing to register here: true
// Starts the command line (program and arguments split as a shell would, no shell run),
// waits for it to end and gives its exit code; -1 when it cannot be started or crashed.
OBRISK_EXPORT int WinExecAndWait32(const QString& commandLine, int showState = 1);
int CapsLockStatus();
int NumLockStatus();
int ScrollLockStatus();
// Every child owned by the control: line edits emptied (property "text"), combo boxes set to
// their first entry (property "currentIndex").
void ClearCtrolBuf(QObject* control);
QString LocalIP();                           // last IPv4 address of this host; "" on failure
OBRISK_EXPORT QString GetWIPByHosName(const QString& host);
