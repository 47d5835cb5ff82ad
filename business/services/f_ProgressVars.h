#pragma once
// The message and position a progress run's worker writes and the window reads. Both are safe
// to write on one thread while another reads them.
#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <atomic>

class TProgressText {
public:
    TProgressText() = default;
    TProgressText(const TProgressText&) = delete;
    TProgressText& operator=(const TProgressText&) = delete;

    TProgressText& operator=(const QString& text)
    {
        QMutexLocker lock(&m_);
        s_ = text;
        return *this;
    }
    TProgressText& operator+=(const QString& text)
    {
        QMutexLocker lock(&m_);
        s_ += text;
        return *this;
    }
    QString text() const
    {
        QMutexLocker lock(&m_);
        return s_;
    }
    operator QString() const { return text(); }
    bool isEmpty() const { return text().isEmpty(); }
    void clear() { *this = QString(); }

private:
    mutable QMutex m_;
    QString s_;
};

using TProgressPos = std::atomic<int>;
