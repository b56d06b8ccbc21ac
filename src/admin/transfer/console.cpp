#include "console.h"

#include "transfermessages.h"

#include <QTextStream>
#include <iostream>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// Redrawn at most this often: a terminal that scrolls slowly must not slow the work.
constexpr qint64 redrawMs = 100;

} // namespace

namespace Console {

bool canAsk()
{
    return isatty(STDIN_FILENO) == 1;
}

bool confirm(QTextStream &err, const QString &question)
{
    err << question << Qt::flush;
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    const QString answer = QString::fromLocal8Bit(line.c_str()).trimmed().toLower();
    return answer == u"y" || answer == u"yes";
}

} // namespace Console

Progress::Progress(QTextStream &err, QString what, qint64 total)
    : m_err(err)
    , m_what(std::move(what))
    , m_total(total)
    , m_shown(isatty(STDERR_FILENO) == 1)
{
    m_clock.start();
}

Progress::~Progress()
{
    finish();
}

void Progress::show()
{
    m_lastShown = m_done;
    if (m_clock.elapsed() < redrawMs && m_done < m_total)
        return;
    m_clock.restart();
    m_err << '\r' << TransferMessages::progress(m_what, m_done, m_total) << "\x1b[K" << Qt::flush;
    m_written = true;
}

void Progress::finish()
{
    if (!m_written)
        return;
    m_err << "\r\x1b[K" << Qt::flush;
    m_written = false;
}
