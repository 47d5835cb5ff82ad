/*
 * Holds one process-wide queue of answers, a fallback and a log of prompts, all guarded by one
 * mutex so that tests and dialogs may use them from different threads. A prompt is logged before
 * its answer is chosen, and the fallback is handed out without being used up.
 */
#include "ScriptedAnswers.h"

#include <QMutex>
#include <QMutexLocker>
#include <deque>

namespace {
QMutex gAnswersLock;
bool gEnabled = false;
QVariant gFallback;
std::deque<QVariant> gQueue;
QStringList gAsked;
}  // namespace

namespace ScriptedAnswers {

void enable(const QVariant& fallback)
{
    QMutexLocker lock(&gAnswersLock);
    gEnabled = true;
    gFallback = fallback;
}

void disable()
{
    QMutexLocker lock(&gAnswersLock);
    gEnabled = false;
    gFallback = QVariant();
    gQueue.clear();
    gAsked.clear();
}

bool enabled()
{
    QMutexLocker lock(&gAnswersLock);
    return gEnabled;
}

// Also turns scripting on, so once the queue is empty later prompts get the fallback, which is an
// invalid QVariant unless enable set another.
void push(const QVariant& answer)
{
    QMutexLocker lock(&gAnswersLock);
    gEnabled = true;
    gQueue.push_back(answer);
}

void clear()
{
    QMutexLocker lock(&gAnswersLock);
    gQueue.clear();
    gAsked.clear();
}

std::optional<QVariant> take(const QString& kind, const QString& text)
{
    QMutexLocker lock(&gAnswersLock);
    if (!gEnabled)
        return std::nullopt;
    gAsked << kind + QStringLiteral(": ") + text;
    if (gQueue.empty())
        return gFallback;
    QVariant v = gQueue.front();
    gQueue.pop_front();
    return v;
}

QStringList asked()
{
    QMutexLocker lock(&gAnswersLock);
    return gAsked;
}

}  // namespace ScriptedAnswers
