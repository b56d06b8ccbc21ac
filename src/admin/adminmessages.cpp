#include "adminmessages.h"

#include "toolpaths.h"

#include <algorithm>

namespace AdminMessages {

QString usage()
{
    return QStringLiteral(
        "Usage: torvenna-admin COMMAND [ARGUMENT] [OPTIONS]\n"
        "\n"
        "Commands:\n"
        "  init-default           create the embedded catalogue, its ODBC data source and\n"
        "                         the settings where they are missing\n"
        "  set-dsn NAME           set DataSourceName\n"
        "  set-user NAME          set DatabaseUser\n"
        "  set-password           set DatabasePassword\n"
        "  set-unlock-password    set the password that unlocks edit mode (stored as a hash)\n"
        "  clear-unlock-password  remove it: edit mode can no longer be unlocked\n"
        "  show                   show the settings (never a password)\n"
        "  backup FILE [--replace]\n"
        "                         write every entry of the catalogue into a new SQLite\n"
        "                         file FILE (--replace: an existing FILE is replaced)\n"
        "  restore FILE [--yes]   replace every entry of the catalogue by those of the\n"
        "                         backup FILE (--yes: without asking)\n"
        "  import FILE [--dry-run] [--replace] [--yes] [--encoding ENC]\n"
        "                         add the entries of a CSV file or an Excel 97-2003 .xls\n"
        "                         worksheet; --dry-run only checks, --replace replaces\n"
        "                         the catalogue's entries, --encoding names the CSV\n"
        "                         file's encoding (default UTF-8, else GBK)\n"
        "\n"
        "Passwords are read from the terminal without echo or, when standard input is\n"
        "not a terminal, as one line from it.\n");
}

QString wrongArgumentCount(const QString &command, int expected)
{
    return expected == 0
        ? QStringLiteral("torvenna-admin: %1 takes no argument").arg(command)
        : QStringLiteral("torvenna-admin: %1 takes %2 argument(s)").arg(command).arg(expected);
}

QString emptyName(const QString &command)
{
    return QStringLiteral("torvenna-admin: %1 needs a name that is not empty").arg(command);
}

QString unknownCommand(const QString &command)
{
    return QStringLiteral("torvenna-admin: unknown command \"%1\"").arg(command);
}

QString unknownOption(const QString &command, const QString &option)
{
    return QStringLiteral("torvenna-admin: %1 has no option %2").arg(command, option);
}

QString optionNeedsValue(const QString &command, const QString &option)
{
    return QStringLiteral("torvenna-admin: %1: %2 needs a value").arg(command, option);
}

QString noInput()
{
    return QStringLiteral("No password was given on standard input");
}

QString echoNotOff()
{
    return QStringLiteral("The terminal's echo cannot be turned off; no password was read");
}

QString passwordsDiffer()
{
    return QStringLiteral("The two passwords differ; nothing was changed");
}

QString controlCharacterInPassword()
{
    return QStringLiteral("The password holds a control character (such as a tab or a second "
                          "carriage return); nothing was changed");
}

QString passwordTooLong(std::size_t maxBytes)
{
    return QStringLiteral("The password is longer than %1 bytes; nothing was changed")
        .arg(maxBytes);
}

QString passwordNotUtf8()
{
    return QStringLiteral("The password is not UTF-8 text; the file it comes from must be UTF-8 "
                          "(convert it, e.g. with: iconv -f GBK -t UTF-8); nothing was changed");
}

QString askAgain(const QString &reason)
{
    return QStringLiteral("%1. Try again, or press Enter to leave it unset.").arg(reason);
}

QString emptyUnlockPassword()
{
    return QStringLiteral("An empty unlock password is not allowed; nothing was changed "
                          "(clear-unlock-password locks edit mode for good)");
}

QString passwordPrompt()
{
    return QStringLiteral("Database password: ");
}
QString unlockPasswordPrompt()
{
    return QStringLiteral("Unlock password: ");
}

QString unlockPasswordInitPrompt()
{
    return QStringLiteral("Unlock password for edit mode (empty: leave it unset): ");
}

QString repeatPrompt()
{
    return QStringLiteral("Repeat it: ");
}

QString unsafePath(const QString &path)
{
    return QStringLiteral("The path \"%1\" holds a semicolon or a control character, which an "
                          "ODBC connection string cannot carry; choose another data folder")
        .arg(path);
}

QString cannotCreateFolder(const QString &path)
{
    return QStringLiteral("The folder \"%1\" cannot be created").arg(path);
}

QString cannotCreateFile(const QString &path)
{
    return QStringLiteral("The file \"%1\" cannot be created").arg(path);
}

QString cannotRename(const QString &from, const QString &to)
{
    return QStringLiteral("\"%1\" cannot be renamed to \"%2\"").arg(from, to);
}

QString missingScript(const QString &path)
{
    return QStringLiteral("The SQL file \"%1\" cannot be read").arg(path);
}

QString cannotOpenNewDatabase(const QString &path, const QString &message)
{
    return QStringLiteral("The catalogue database %1 cannot be created with the ODBC driver "
                          "SQLite3 (Debian package libsqliteodbc): %2")
        .arg(path, message);
}

QString scriptFailed(const QString &path, const QString &message)
{
    return QStringLiteral("%1: %2").arg(path, message);
}

QString toolFailed(const QString &tool, const QString &output)
{
    return QStringLiteral("%1 failed: %2").arg(tool, output.trimmed());
}

QString toolNotStarted(const QString &tool)
{
    return QStringLiteral("%1 cannot be run (Debian package odbcinst)").arg(tool);
}

QString usingCatalogue(const QString &path)
{
    return QStringLiteral("Catalogue database %1 exists; left as it is").arg(path);
}

QString creatingCatalogue(const QString &path)
{
    return QStringLiteral("Creating the catalogue database %1").arg(path);
}

QString createdCatalogue(int statements)
{
    return QStringLiteral("Catalogue database created (%1 statements)").arg(statements);
}

QString dsnPresent(const QString &name)
{
    return QStringLiteral("ODBC data source %1 is registered; left as it is").arg(name);
}

QString dsnRegistered(const QString &name)
{
    return QStringLiteral("Registered the ODBC data source %1 for this user").arg(name);
}

QString settingsPresent(const QString &path, const QString &dsn)
{
    return QStringLiteral("Settings %1 name the data source %2; left as they are").arg(path, dsn);
}

QString settingsWritten(const QString &path, const QString &dsn)
{
    return QStringLiteral("Wrote the settings %1 (data source %2)").arg(path, dsn);
}

QString unlockPasswordStored()
{
    return QStringLiteral("Unlock password set");
}

QString unlockPasswordLeftUnset(const QString &command)
{
    return QStringLiteral("Unlock password not set, so edit mode stays locked; set it with: "
                          "%1 set-unlock-password")
        .arg(command);
}

QString unlockPasswordCleared()
{
    return QStringLiteral("Unlock password removed; edit mode cannot be unlocked");
}

QString valueStored(const QString &key)
{
    return QStringLiteral("%1 set").arg(key);
}

QString dsnNotRegistered(const QString &name)
{
    return QStringLiteral("Warning: no ODBC data source \"%1\" is registered for this user or for "
                          "all users (odbcinst -q -s lists them); the program cannot connect "
                          "until it is")
        .arg(name);
}

QString dsnNamesNoDriver()
{
    return QStringLiteral("its entry names no driver");
}

QString dsnDriverMissing(const QString &driver)
{
    return QStringLiteral("its entry names the driver \"%1\", which is not installed "
                          "(odbcinst -q -d lists the drivers)")
        .arg(printable(driver));
}

QString dsnUnusable(const QString &name, const QString &problem)
{
    return QStringLiteral("The ODBC data source %1 is registered, but the driver manager cannot "
                          "use it: %2. Correct or remove its entry in your odbc.ini (odbcinst -j "
                          "names the file), then run init-default again")
        .arg(name, problem);
}

QString dsnNotRegistrable(const QString &name, const QString &reason)
{
    return QStringLiteral("The ODBC data source %1 cannot be registered (%2). Your odbc.ini "
                          "(odbcinst -j names the file) may hold a damaged entry, such as a "
                          "section name without its brackets: correct or remove it, then run "
                          "init-default again")
        .arg(name, reason);
}

QString dsnUnusableWarning(const QString &name, const QString &problem)
{
    return QStringLiteral("Warning: the ODBC data source \"%1\" is registered, but the driver "
                          "manager cannot use it: %2; the program cannot connect until it is "
                          "mended")
        .arg(printable(name), problem);
}

QString controlCharacterInName()
{
    return QStringLiteral("The name holds a control character (such as a tab or a line feed); "
                          "nothing was changed");
}

bool hasControlCharacter(const QString &text)
{
    return std::any_of(
        text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString printable(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString settingsReadableByOthers(const QString &path)
{
    return QStringLiteral("The settings file %1 can be read by other users, although it holds "
                          "the database password and the unlock password's hash; make it "
                          "private with: chmod 600 %1")
        .arg(ToolPaths::shellQuoted(path));
}

QString showFile(const QString &path, bool exists)
{
    return exists ? QStringLiteral("Settings file: %1").arg(printable(path))
                  : QStringLiteral("Settings file: %1 (does not exist)").arg(printable(path));
}

QString showValue(const QString &key, const QString &value)
{
    // A value edited by hand may hold anything; a terminal must not act on it.
    return QStringLiteral("%1: %2").arg(key, printable(value));
}

QString showFlag(const QString &what, bool set)
{
    return QStringLiteral("%1: %2").arg(
        what, set ? QStringLiteral("set") : QStringLiteral("not set"));
}

QString showDamagedUnlockPassword(const QString &command)
{
    return QStringLiteral("UnlockPassword: damaged (the stored value is not a valid password "
                          "hash, so edit mode cannot be unlocked); set it again with: "
                          "%1 set-unlock-password")
        .arg(command);
}

} // namespace AdminMessages
