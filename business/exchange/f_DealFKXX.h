#pragma once
// The feedback text record kept in the xmlwj column of fkb: one record line per feedback,
// newest first, each followed by the text of the feedback file it came with.
//   ${sbfk:jssj=<receive time>;sbxx=<type>|<count>;fkxx=<message>;}
#include "morvid_export.h"
#include <QDateTime>
#include <QString>

class MORVID_EXPORT TDealFKXX {
public:
    void SetContent(const QString& text);
    void SetJSSJ(const QDateTime& time);
    void SetSBCS(const QString& v) { sbcs_ = v; }
    void SetFKXML(const QString& v) { fkxml_ = v; }
    void SetFKLX(const QString& v) { fklx_ = v; }
    // The authority's message. ";" and "}" would end the record's entry or the record itself:
    // they are kept as their full-width forms.
    void SetFKXX(const QString& v);
    void SetSBLX(const QString& v) { sblx_ = v; }

    QString JSSJ() const { return jssj_; }
    QString SBCS() const { return sbcs_; }
    QString FKXML() const { return fkxml_; }
    QString FKLX() const { return fklx_; }
    QString FKXX() const { return fkxx_; }
    QString SBLX() const { return sblx_; }

    static bool CheckISOldVersion(const QString& text);
    bool Eof() const { return remaining_.isEmpty(); }
    bool GetNext();
    QString GetSubStr() const;
    QString RecordLine() const;
    QString CreateStr() const;
    QString GetFkls() const;
    QString GetSBLX() const;
    QString getFKXX();
    // Writes the new feedback text (record line, the feedback file's lines, the earlier text
    // when it holds records) to Temp_fkxx.dat in the folder; its path, or "" on failure.
    QString AddXmlValueTOField(const QString& folder, const QString& fileName, const QString& earlier);
    // The same text without the temporary file.
    QString NewFeedbackText(const QString& fileText, const QString& earlier) const;
    void Clear();

private:
    QString content_, remaining_, jssj_, sbcs_, fkxml_, fklx_, fkxx_, sblx_;
};
