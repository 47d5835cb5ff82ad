#pragma once
// Opening and closing the connections of a sub-application's encrypted database configuration.
#include "f_DatabaseGlobal.h"

bool InitADOCon(const QString& file, const QString& subAppCode, const QString& basePath, QString& msg);
bool FreeADOCon(QString& msg);
bool FreeADOConSubApp(const QString& subAppCode, QString& msg);
