#pragma once
// Opening and closing the connections of a sub-application's encrypted database configuration.
#include "zentor_export.h"
#include "f_DatabaseGlobal.h"

ZENTOR_EXPORT bool InitADOCon(const QString& file, const QString& subAppCode, const QString& basePath, QString& msg);
ZENTOR_EXPORT bool FreeADOCon(QString& msg);
ZENTOR_EXPORT bool FreeADOConSubApp(const QString& subAppCode, QString& msg);
