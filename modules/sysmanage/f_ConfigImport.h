#pragma once
// The configuration package import: a zip of XML files (update list QQGXLBXX, agent data
// SB_KJYWRJBXX with payment accounts, configuration documents with a HEAD) stored for the agent
// given (`agentCode`, the run's) in KJYWRXXB, JKZHXX and pzb, all in one transaction; agent data
// or accounts of another agent are refused.
#include "wendak_export.h"
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

struct TEnInfo;
struct TRunState;

struct TConfigUpdateRec {
    QString LXID;
    QDateTime GXSJ;
    QString MD5BM;
};

// Every file has one of HEAD, SB_KJYWRJBXX or QQGXLBXX under its document element.
bool CheckPackageFiles(const QStringList& files);
bool ReadUpdateList(const QStringList& files, QString& msg, QList<TConfigUpdateRec>& list);
// Stores the files (inside the caller's transaction). `agent` is filled from the agent data.
bool StorePackageFiles(const QString& agentCode, const QStringList& files, QString& msg, std::unique_ptr<TEnInfo>& agent);

// The whole import: unpack the working copy into a scratch folder below Temp/ (removed on every
// road), check, store in one transaction, refresh (`refresh`, after the commit), write the agent
// record back to the host, all for the agent of `run` (the agent record in its accounting month). A
// package without agent data writes nothing back.
WENDAK_EXPORT bool ImportConfigPackage(const TRunState& run, const QString& packageFile, const QString& workingCopy, QString& msg,
                         std::unique_ptr<TEnInfo>& agent, const std::function<bool(QString&)>& refresh);
