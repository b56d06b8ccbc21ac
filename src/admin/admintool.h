#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class QTextStream;
class Settings;

// The commands of torvenna-admin. run() returns the exit status: 0 done,
// 1 failed (message on err), 2 bad arguments (usage on err).
class AdminTool
{
public:
    // command is how the user runs the tool, for the hints in its messages.
    AdminTool(Settings &settings, QString scriptFolder, QString command, QTextStream &out,
        QTextStream &err);

    int run(const QStringList &arguments);

private:
    int usageError(const QString &detail);
    // backup, restore and import of FILE.
    void transfer(
        const QString &command, const QString &file, const QHash<QString, QString> &options);
    void initDefault();
    void askForUnlockPassword();
    void setDataSourceName(const QString &name);
    void setDatabasePassword();
    void setUnlockPassword();
    // Returns false when the settings file can be read by others.
    bool show();
    bool reportReadableSettings();

    Settings &m_settings;
    QString m_scriptFolder;
    QString m_command;
    QTextStream &m_out;
    QTextStream &m_err;
};
