#pragma once
// DoProgress: runs one event on a worker thread behind a modal window with one gauge and a
// message line; returns when the event has returned. An exception of the event ends the run
// like a return (it is caught; `DoProgress` answers false then and fills `error` when given,
// or, without `error`, shows the failure in an error box).
#include "morvid_export.h"
#include "f_ProgressVars.h"
#include <QString>
#include <functional>

namespace f_SimpleProgress {
// (caller's pointer, message to show, position on the gauge)
using TProgressRunEvent = std::function<void(void* lpzVar, TProgressText& sMsg, TProgressPos& iPos)>;
}  // namespace f_SimpleProgress

MORVID_EXPORT bool DoProgress(void* lpzVar, const f_SimpleProgress::TProgressRunEvent& event, int iMax,
                const QString& caption, const QString& businessName, bool flag = false,
                QString* error = nullptr);
