#pragma once

#include <QString>

class QTextStream;
class Settings;

// Adds the entries of a CSV file or an Excel 97-2003 worksheet to the
// configured catalogue as new entries, in one transaction. Every value is
// checked against its column first; one bad value and nothing is written.
class Import
{
public:
    struct Options
    {
        bool dryRun = false;
        bool replace = false; // replaces the catalogue's entries instead of adding
        bool yes = false;
        QString encoding; // of CSV text; empty: UTF-8, else GBK
    };

    Import(const Settings &settings, QTextStream &out, QTextStream &err);

    // Throws AdminError; the bad values are listed on err first.
    void run(const QString &path, const Options &options);

private:
    const Settings &m_settings;
    QTextStream &m_out;
    QTextStream &m_err;
};
