#pragma once

#include <QString>

class QTextStream;
class Settings;

// Replaces every entry of the configured catalogue by those of a backup, in
// one transaction, Ids kept. A file that is not a backup is refused before
// anything is written.
class Restore
{
public:
    Restore(const Settings &settings, QTextStream &out, QTextStream &err);

    // Without yes, asks on a terminal and refuses without one. Throws AdminError.
    void run(const QString &path, bool yes);

private:
    const Settings &m_settings;
    QTextStream &m_out;
    QTextStream &m_err;
};

// Asks whether current entries are to be replaced by incoming ones: true with
// yes, on a terminal the user's answer; AdminError without a terminal, or
// when the user says no.
void confirmReplacing(QTextStream &err, bool yes, const QString &command, qint64 current,
    const QString &dataSource, qint64 incoming, const QString &path);
