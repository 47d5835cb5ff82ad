/*
 * Registers the enabled databases of a decrypted configuration and releases them again, all at
 * once or by sub-application. InitADOCon decrypts and parses the file, creates the global lists on
 * first use, and adds an entry only after AnalyzeADODETAILS has accepted it. The two release
 * functions close the connections and keep the three lists aligned. Nothing here locks the lists.
 */
#include "f_DatabaseUtil.h"

#include "Dorneth.h"

#include <pugixml.hpp>

namespace {

QString text(const pugi::xml_node& n, const char* child)
{
    return QString::fromUtf8(n.child(child).text().as_string()).trimmed();
}

// Numbers count as true unless zero, so "1" and "-1" are true and "0" is false. Other text must be
// "true" in any case; "yes" and empty text are false.
bool isTrue(const QString& v)
{
    bool num = false;
    const double d = v.toDouble(&num);
    return num ? d != 0 : v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void closeConnection(TCon& con)
{
    // An entry that is not ADO has no connection, and only MSACCESS ones are registered with the
    // database package, so the others just drop their object.
    if (con.Connection && con.Connection->Connected && con.DBType.toUpper() == QLatin1String("MSACCESS"))
        DBCloseDatabase(con.Name);
    con.Connection.reset();
}

}  // namespace

bool InitADOCon(const QString& file, const QString& subAppCode, const QString& basePath, QString& msg)
{
    QString plain;
    if (!FileDecrypt(file, plain, msg))
        return false;
    pugi::xml_document doc;
    const QByteArray bytes = plain.toUtf8();
    // The parser reads from bytes, a separate copy, so the string can be cleared first.
    plain.fill(QChar(0));
    if (!doc.load_buffer(bytes.constData(), size_t(bytes.size()))) {
        msg = QStringLiteral("解析子系统配置文件%1时出错，请检查！").arg(file);
        return false;
    }
    // The lists are created together, so testing one is enough. They exist from here on even if
    // the element checks below fail.
    if (!gADOConList) {
        gADOConList = new std::vector<std::unique_ptr<TCon>>;
        gADONameStrList = new QStringList;
        gADODisplayStrList = new QStringList;
    }
    auto missing = [&](const char* element) {
        msg = QStringLiteral("子系统配置文件%1中缺少%2结点，请检查！").arg(file, QString::fromLatin1(element));
        return false;
    };
    pugi::xml_node root = doc.document_element();
    if (QString::fromUtf8(root.name()) != QLatin1String("DBCONFIG"))
        return missing("DBCONFIG");
    pugi::xml_node list = root.child("DATABASES");
    if (!list)
        return missing("DATABASES");
    for (pugi::xml_node db : list.children("DATABASE")) {
        if (!db.child("ENABLE"))
            return missing("ENABLE");
        // Tested before the other elements, so a disabled entry may be incomplete.
        if (!isTrue(text(db, "ENABLE")))
            continue;
        if (!db.child("DISPLAY"))
            return missing("DISPLAY");
        if (!db.child("NAME"))
            return missing("NAME");
        const QString name = text(db, "NAME");
        // The first registration of a name wins, even across files and sub-applications; the entry
        // stays with the code that registered it.
        if (gADONameStrList->contains(name, Qt::CaseInsensitive))
            continue;
        if (!db.child("DBTYPE"))
            return missing("DBTYPE");
        if (!db.child("CONTYPE"))
            return missing("CONTYPE");
        auto con = std::make_unique<TCon>();
        con->SubAppCode = subAppCode;
        con->Name = name;
        con->DBType = text(db, "DBTYPE");
        con->ConType = text(db, "CONTYPE");
        // A failure ends the whole call, but entries added before it stay registered and open.
        if (!AnalyzeADODETAILS(file, db, *con, basePath, msg))
            return false;
        gADOConList->push_back(std::move(con));
        gADONameStrList->append(name);
        gADODisplayStrList->append(text(db, "DISPLAY"));
    }
    return true;
}

bool FreeADOCon(QString& msg)
{
    if (!gADOConList)
        return false;
    // Connections close in reverse order of opening. An exception sets msg, yet the lists are
    // still deleted and the result is true.
    try {
        for (auto it = gADOConList->rbegin(); it != gADOConList->rend(); ++it)
            closeConnection(**it);
    } catch (...) {
        msg = QStringLiteral("释放连接对象时出错，请检查！");
    }
    delete gADOConList;
    delete gADONameStrList;
    delete gADODisplayStrList;
    // Null lets a later InitADOCon start afresh and makes the lookups report names as unknown.
    gADOConList = nullptr;
    gADONameStrList = nullptr;
    gADODisplayStrList = nullptr;
    return true;
}

bool FreeADOConSubApp(const QString& subAppCode, QString& msg)
{
    bool any = false;
    if (gADOConList) {
        // Going backwards keeps the positions still to be visited valid after an erase. With codes
        // 03000, 04000, 03000, positions 2 and 0 go and the middle entry remains. The lists stay
        // allocated even when emptied.
        for (int i = int(gADOConList->size()) - 1; i >= 0; --i) {
            if ((*gADOConList)[size_t(i)]->SubAppCode != subAppCode)
                continue;
            closeConnection(*(*gADOConList)[size_t(i)]);
            gADOConList->erase(gADOConList->begin() + i);
            gADONameStrList->removeAt(i);
            gADODisplayStrList->removeAt(i);
            any = true;
        }
    }
    if (!any)
        msg = QStringLiteral("您所指定的子系统编号%1不存在，请检查！").arg(subAppCode);
    return any;
}
