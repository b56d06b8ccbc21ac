#pragma once

#include <QElapsedTimer>
#include <QString>

class QTextStream;

// What the transfer commands ask and show on a terminal: the question before
// the catalogue's entries are replaced, and a progress line that updates in
// place. Without a terminal nothing is asked and no progress is shown.
namespace Console {

bool canAsk(); // standard input is a terminal
// Asks on standard error; true for an answer of y or yes.
bool confirm(QTextStream &err, const QString &question);

} // namespace Console

class Progress
{
public:
    Progress(QTextStream &err, QString what, qint64 total);
    ~Progress();
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;

    void advance(qint64 entries = 1)
    {
        m_done += entries;
        if (m_shown && m_done - m_lastShown >= step)
            show();
    }
    // Clears the line.
    void finish();

private:
    static constexpr qint64 step = 500;
    void show();

    QTextStream &m_err;
    QString m_what;
    qint64 m_total;
    qint64 m_done = 0;
    qint64 m_lastShown = 0;
    bool m_shown;
    bool m_written = false;
    QElapsedTimer m_clock;
};
