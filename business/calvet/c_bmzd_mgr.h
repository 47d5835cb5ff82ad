#pragma once
// Code dictionaries: codes of income items, ID types, countries, currencies, tax offices,
// industries, registration types, tax items, formulas and report flags turned into names and
// back; the comprehensive and business parameters; the shared dictionary instances.
//
// A dictionary is filled once when it is made (from the configuration document of the agent,
// or from a fixed list) and is read-only afterwards, so instances may be shared between
// threads. Look-ups match without regard to letter case and give the first entry that matches.

#include "calvet_export.h"
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <pugixml.hpp>

// The prompt entry every filled dictionary begins with.
const QString kBMZDPromptMC = QStringLiteral("－请选择－");
const QString kBMZDPromptBM = QStringLiteral("-1");

class CALVET_EXPORT TBMZD {
public:
    TBMZD() = default;
    virtual ~TBMZD();
    TBMZD(const TBMZD&) = delete;
    TBMZD& operator=(const TBMZD&) = delete;

    QString GetBM(const QString& mc) const;   // code of the first matching name, "" when none
    QString GetMC(const QString& bm) const;   // name of the first matching code, "" when none
    // Clears the target and gives it every code / name in order, the prompt entry included.
    virtual void SetListFromBM(QStringList& target) const;
    virtual void SetListFromMC(QStringList& target) const;

    int Count() const { return count_; }      // entries after loading (prompt included); 0 = empty
    const QStringList& MCList() const { return mc_; }
    const QStringList& BMList() const { return bm_; }
    int IndexOfBM(const QString& bm) const;   // -1 when absent
    int IndexOfMC(const QString& mc) const;

    // False when the document could not be read (not well-formed XML, or the database failed to
    // give it); the dictionary is then empty and LastError() names the document by its type id,
    // in words the creator shows as they stand.
    bool IsValid() const { return error_.isEmpty(); }
    QString LastError() const { return error_; }

protected:
    void clearEntries();
    void addEntry(const QString& mc, const QString& bm);
    void finishLoading();   // count and indexes
    // Loads the entries `Record/Row` of the agent's document: false and LastError() when the
    // text is no XML; an empty document leaves the dictionary empty (true).
    bool loadDocument(const QString& typeId, const QString& kindName, const char* nameAttr,
                      const char* codeAttr, const QString& agent);
    void setName(int index, const QString& mc);
    // The code of a name; else the text itself when it is a known code; else "".
    QString bmOfMCOrBM(const QString& text) const;
    // "-1" for an empty text and for "无"; else `then` of the text.
    QString promptOr(const QString& text, QString (TBMZD::*then)(const QString&) const) const;

    QStringList mc_, bm_;
    int count_ = 0;
    QString error_;

private:
    QHash<QString, int> mcIndex_, bmIndex_;   // case-folded text -> first position
};

// Income items (document 1001: Sdxmmc / Sdxmbm).
class CALVET_EXPORT TBMZDSDXM : public TBMZD {
public:
    explicit TBMZDSDXM(const QString& agent);
    // The code of a name; else the text itself when it is a known code; else "".
    QString GetBM_SupportMC(const QString& text) const;
};

// Countries and regions (document 1007: Gjjc / Gjdm); DefaultBM is the code of "中国".
class CALVET_EXPORT TBMZDGJDQ : public TBMZD {
public:
    explicit TBMZDGJDQ(const QString& agent);
    QString DefaultMC;
    QString DefaultBM;
};

// Currencies (document 1015: Bzmc / Bzdm); the pick lists leave out the default "人民币元".
class CALVET_EXPORT TBMZDBIZH : public TBMZD {
public:
    explicit TBMZDBIZH(const QString& agent);
    QString GetBMToJC(const QString& bm) const;            // "无" for "" and "-1"
    QString GetJCToBM(const QString& mc) const;            // "-1" for "" and "无"
    QString GetJCToBM_SupportJC(const QString& text) const;
    void SetListFromBM(QStringList& target) const override;
    void SetListFromMC(QStringList& target) const override;
    QString DefaultMC;
    QString DefaultBM;
};

class CALVET_EXPORT TBMZDSWJG : public TBMZD {   // tax offices (1008: Swjgmc / Swjgdm)
public:
    explicit TBMZDSWJG(const QString& agent);
};
class CALVET_EXPORT TBMZDHGYE : public TBMZD {   // industries (1012: Hymc / Hydm)
public:
    explicit TBMZDHGYE(const QString& agent);
};
class CALVET_EXPORT TBMZDDJLX : public TBMZD {   // registration types (1011: Djzclxmc / Djzclxdm)
public:
    explicit TBMZDDJLX(const QString& agent);
};
class CALVET_EXPORT TBMZDZSPM : public TBMZD {   // tax items (1023: Zspmmc / Zspmdm)
public:
    explicit TBMZDZSPM(const QString& agent);
};

// ID types (fixed list).
class CALVET_EXPORT TBMZDZZLX : public TBMZD {
public:
    TBMZDZZLX();
    QString GetBMToJC(const QString& bm) const;            // "" for "" and "-1"
    QString GetJCToBM(const QString& mc) const;            // "-1" for "" and "无"
    QString GetBM_SupportHZ(const QString& text) const;    // "-1" for "" and "无"; name, else code
    QString DefaultMC, DefaultBM, ForeignMC, ForeignBM;
    // The code of a type as clerks write it in full ("居民身份证"); "" when it is none of them.
    static QString CodeOfUsualName(const QString& text);
    // What an ID type may be given as, for a refusal: the names and their codes.
    QString AcceptedText() const;
};

// Tax formulas of foreigners' wages (fixed list with short names).
class CALVET_EXPORT TBMZDSYGS : public TBMZD {
public:
    TBMZDSYGS();
    QString GetBMToJC(const QString& bm) const;   // short name of the code, "" when absent
    QString GetJCToBM(const QString& jc) const;   // code of the short name, "" when absent
    const QStringList& JCList() const { return jc_; }
private:
    QStringList jc_;
};

// Report flags (fixed list).
class CALVET_EXPORT TBMZDBGBS : public TBMZD {
public:
    TBMZDBGBS();
};

// Comprehensive parameters of document 1016 of an agent. The public values are those of the
// income month given at creation; the getters answer for any month.
class CALVET_EXPORT TBMZDZHCS {
public:
    TBMZDZHCS(const QString& agent, const QString& month);
    ~TBMZDZHCS();
    TBMZDZHCS(const TBMZDZHCS&) = delete;
    TBMZDZHCS& operator=(const TBMZDZHCS&) = delete;

    double BZSSD = 0, DDZGPJGZ = 0, BXYFYKCBL = 0, XSFZGED = 0;
    double YZSFYKCS = 0, WZSFYKCS = 0, YYCYFYFJJCS = 0;

    double GetDDZGPJGZ(const QString& month) const;
    double GetYZSFYKCS(const QString& month) const;
    double GetWZSFYKCS(const QString& month) const;
    double GetYYCYFYFJJCS(const QString& month) const;
    // The value of a "_LIST" element valid in the month (QSRQ..ZZRQ, the first six digits of each
    // date, as the business package's GetFloatNode_New reads them), its
    // DEFAULT when no row matches, or — for a missing list or one without ROW — the plain
    // element of the name without "_LIST". ok := false (result 0) when that plain element is
    // missing or no number, or the matching VALUE is no number.
    static double GetFloatNodeSDYF(const pugi::xml_node& root, const QString& listName,
                                   const QString& month, bool* ok = nullptr);

    QString DocumentText() const { return text_; }
    bool HasDocument() const { return hasDoc_; }
    // False when document 1016 could not be read: every value is then 0 (creation still
    // succeeds), and LastError() names the document.
    bool IsValid() const { return error_.isEmpty(); }
    QString LastError() const { return error_; }

private:
    double periodValue(const char* listName, const QString& month, double creationValue) const;
    QString text_;
    pugi::xml_document doc_;
    bool hasDoc_ = false;
    QString error_;
};

// Business parameter of document 1017.
class CALVET_EXPORT TBMZDYWCS {
public:
    explicit TBMZDYWCS(const QString& agent);
    QString XZCFSBJG;   // "" without a document, "1" when the element is missing
    // False when document 1017 could not be read (XZCFSBJG stays ""); LastError() names it.
    bool IsValid() const { return error_.isEmpty(); }
    QString LastError() const { return error_; }

private:
    QString error_;
};

// Makes the tax-office, industry, registration-type and report-flag dictionaries of an agent and
// stores them in the globals; holds references of its own.
class CALVET_EXPORT TBMZDCtrl {
public:
    explicit TBMZDCtrl(const QString& agent);
    std::shared_ptr<TBMZDSWJG> SWJG;
    std::shared_ptr<TBMZDHGYE> HGYE;
    std::shared_ptr<TBMZDDJLX> DJLX;
    std::shared_ptr<TBMZDBGBS> BGBS;
};

// The shared dictionary instances. A creator stores its new instance here and keeps its own
// reference; replacing an instance releases the package's reference only, so an older holder
// keeps working with its own. FreeBMZDGlobals releases them all (the main frame at unload).
extern CALVET_EXPORT std::shared_ptr<TBMZDZZLX> BMZDZZLX;
extern CALVET_EXPORT std::shared_ptr<TBMZDSDXM> BMZDSDXM;
extern CALVET_EXPORT std::shared_ptr<TBMZDGJDQ> BMZDGJDQ;
extern CALVET_EXPORT std::shared_ptr<TBMZDBIZH> BMZDBIZH;
extern CALVET_EXPORT std::shared_ptr<TBMZDSYGS> BMZDSYGS;
extern CALVET_EXPORT std::shared_ptr<TBMZDZHCS> BMZDZHCS;
extern CALVET_EXPORT std::shared_ptr<TBMZDSWJG> BMZDSWJG;
extern CALVET_EXPORT std::shared_ptr<TBMZDHGYE> BMZDHGYE;
extern std::shared_ptr<TBMZDDJLX> BMZDDJLX;
extern CALVET_EXPORT std::shared_ptr<TBMZDBGBS> BMZDBGBS;
extern std::shared_ptr<TBMZDYWCS> BMZDYWCS;

CALVET_EXPORT void FreeBMZDGlobals();

// Whether every shared instance that is set read its document: false with one line per broken
// document (the LastError() texts, in the order of the globals above), for the creator of the
// dictionaries to show before it works with them — a dictionary of a broken document is empty,
// so every code looked up in it would be taken for unknown.
CALVET_EXPORT bool CheckBMZDGlobals(QString& message);
