#pragma once
// Private state of the host framework (one per process).
#include "Kestrine.h"
#include "KestrineHost.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class TDataVO;

struct HostOpenPage {
    QPointer<QWidget> page;
    QString funcCode;
};

struct HostLibrary {
    void* handle = nullptr;
    QString path;
    bool initialised = false;   // InitSubApp ran and answered 1
};

struct HostState {
    HostState();
    ~HostState();

    QString appPath, subAppPath, curFuncCode;
    TSubAppInfo curSubApp;
    QList<TSubAppInfo> subApps;
    TMainFrameInfo mainFrameInfo;
    std::unique_ptr<TDataVO> mainFrameParams, mainFrameData, subAppVo, companyVo, userVo;
    QHash<QString, std::shared_ptr<TDataVO>> comConfigs;   // by sub-application code
    QMap<QString, QString> dbTypes;                        // connection name (upper) -> type

    QPointer<QWidget> mainWindow, pageArea;
    QMap<int, QString> statusTexts;
    std::function<void(int, const QString&)> statusHandler;
    std::function<void(const QString&)> helpHandler;
    QList<HostOpenPage> openPages;

    // Menu configuration and bound libraries.
    QList<TSubAppEntry> menuSubApps;
    QList<TFuncEntry> funcs;
    QList<TNavGroup> navGroups;
    QHash<QString, std::function<bool(QWidget*, QString&)>> hostFunctions;
    QStringList moduleSearchPath;
    QHash<QString, HostLibrary> libraries;                 // by library base name
    QHash<QString, QString> libraryFailures;               // by library base name (lower): why it did not load
    QStringList unreportedFailures;                        // operator texts not yet taken by the host
    QString lastExecuteMsg;

    QString companyFile;
};

namespace kestrine {
HostState& state();
QString withSlash(QString path);
}  // namespace kestrine
