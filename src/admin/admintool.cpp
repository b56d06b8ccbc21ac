/*
 * Turns a command line into one action on the settings, the data source or the catalogue, and its
 * outcome into an exit status. run() checks the command, its options and its argument count
 * against a table before it starts any action, so a usage error changes nothing. After that,
 * handlers report failure by throwing, and run() turns AdminError and DataError into a message on
 * m_err and status 1; check and show return a bool instead. Results go to m_out, which is flushed
 * before password prompts and error messages so that the lines appear in order.
 */
#include "admintool.h"

#include "adminerror.h"
#include "adminmessages.h"
#include "connectioncheck.h"
#include "data/dataerror.h"
#include "data/settings.h"
#include "defaultcatalogue.h"
#include "dsnregistry.h"
#include "passwordinput.h"
#include "sqlscript.h"
#include "transfer/backup.h"
#include "transfer/import.h"
#include "transfer/restore.h"

#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// Commands, how many arguments each takes and its options, separated by
// blanks; an option that ends in "=" takes a value (--name=VALUE or --name VALUE).
struct Command
{
    const char *name;
    // Compared for equality once the options and their values have been taken out.
    int arguments;
    const char *options = "";
};

// A new command needs a row here and a branch in run(). A row without a branch ends up in
// transfer(), whose last branch runs an import.
constexpr Command commands[] = {
    { "init-default", 0 },
    { "set-dsn", 1 },
    { "set-user", 1 },
    { "set-password", 0 },
    { "set-unlock-password", 0 },
    { "clear-unlock-password", 0 },
    { "show", 0 },
    { "check", 0 },
    { "backup", 1, "--replace" },
    { "restore", 1, "--yes" },
    { "import", 1, "--dry-run --replace --yes --encoding=" },
};

// Splits arguments after the command into options and the rest; an empty
// result means every option was known and had its value.
QString takeOptions(
    const Command &command, QStringList &arguments, QHash<QString, QString> &options)
{
    // The "=" stays on the entry: for import the list holds "--encoding=" next to "--yes", which
    // is how the two kinds of option are told apart below.
    const QStringList known = QString::fromLatin1(command.options).split(u' ', Qt::SkipEmptyParts);
    QStringList rest;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Only two dashes mark an option, so "-x" is a plain argument. After a bare "--"
        // everything is plain, which lets a file be called "--old.csv".
        if (optionsEnded || !argument.startsWith(u"--")) {
            rest << argument;
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        const qsizetype equals = argument.indexOf(u'=');
        // Without "=" the index is -1 and left(-1) returns the whole text. "--encoding=latin1"
        // splits at 10 into "--encoding" and "latin1"; a further "=" stays in the value.
        const QString name = argument.left(equals);
        const QString commandName = QLatin1String(command.name);
        if (known.contains(name + u'=')) {
            if (equals < 0 && i + 1 >= arguments.size())
                return AdminMessages::optionNeedsValue(commandName, name);
            // The separate form takes the next argument whatever it looks like: "--encoding --yes"
            // stores "--yes" as the encoding. Given twice, the later value wins.
            options.insert(name, equals >= 0 ? argument.mid(equals + 1) : arguments[++i]);
        } else if (known.contains(name) && equals < 0) {
            // A flag counts by its presence in the hash, not by its value. With a value, as in
            // "--yes=1", it fails this test and is refused as unknown.
            options.insert(name, QString());
        } else {
            return AdminMessages::unknownOption(commandName, argument);
        }
    }
    arguments = rest;
    return QString();
}

// How often the first run asks for the unlock password before it leaves it unset.
constexpr int unlockQuestionAttempts = 3;

} // namespace

// Settings and streams are kept as references and must outlive the tool.
AdminTool::AdminTool(
    Settings &settings, QString scriptFolder, QString command, QTextStream &out, QTextStream &err)
    : m_settings(settings)
    , m_scriptFolder(std::move(scriptFolder))
    , m_command(std::move(command))
    , m_out(out)
    , m_err(err)
{
}

int AdminTool::run(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usageError(QString());
    const QString command = arguments.first();
    // Help must stand alone: "help backup" is handled as an unknown command, with the usage on err
    // and status 2.
    if (arguments.size() == 1 && (command == u"help" || command == u"--help" || command == u"-h")) {
        m_out << AdminMessages::usage() << Qt::flush;
        return 0;
    }
    const auto known = std::find_if(std::begin(commands), std::end(commands),
        [&](const Command &c) { return command == QLatin1String(c.name); });
    if (known == std::end(commands))
        return usageError(AdminMessages::unknownCommand(command));
    QStringList rest = arguments.mid(1);
    QHash<QString, QString> options;
    const QString badOption = takeOptions(*known, rest, options);
    if (!badOption.isEmpty())
        return usageError(badOption);
    // "import --yes a.csv" leaves one argument and passes; "import a.csv b.csv" leaves two and
    // stops here.
    if (rest.size() != known->arguments)
        return usageError(AdminMessages::wrongArgumentCount(command, known->arguments));
    // value(0) gives an empty string for the commands that take no argument, where rest[0] would
    // be out of range.
    const QString argument = rest.value(0);
    if (command == u"set-dsn" && argument.isEmpty())
        return usageError(AdminMessages::emptyName(command));

    try {
        if (command == u"init-default") {
            initDefault();
        } else if (command == u"set-dsn") {
            setDataSourceName(argument);
        } else if (command == u"set-user") {
            m_settings.setDatabaseUser(argument);
            m_out << AdminMessages::valueStored(QStringLiteral("DatabaseUser")) << Qt::endl;
        } else if (command == u"set-password") {
            setDatabasePassword();
        } else if (command == u"set-unlock-password") {
            setUnlockPassword();
        } else if (command == u"clear-unlock-password") {
            m_settings.clearUnlockPassword();
            m_out << AdminMessages::unlockPasswordCleared() << Qt::endl;
        } else if (command == u"check") {
            // The check has already written its own message, so only the status is left to set.
            if (!ConnectionCheck(m_settings, m_command).run(m_out, m_err))
                return 1;
        } else if (command == u"show") {
            if (!show())
                return 1;
        } else {
            // Only backup, restore and import are left at this point.
            transfer(command, argument, options);
        }
    } catch (const AdminError &error) {
        // Progress lines still in the buffer must come out before the error that ended them.
        m_out << Qt::flush;
        m_err << error.message() << Qt::endl;
        return 1;
    } catch (const DataError &error) {
        m_out << Qt::flush;
        m_err << error.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// Returns the status so that run() can pass it straight on. An empty detail, for a call without a
// command, prints the usage alone.
int AdminTool::usageError(const QString &detail)
{
    if (!detail.isEmpty())
        m_err << detail << '\n';
    m_err << AdminMessages::usage() << Qt::flush;
    return 2;
}

void AdminTool::transfer(
    const QString &command, const QString &file, const QHash<QString, QString> &options)
{
    if (command == u"backup") {
        // The same script builds the default catalogue, so a change to it affects backups as well
        // as new installations.
        const QString schema = m_scriptFolder + QStringLiteral("/schema-sqlite.sql");
        Backup(m_settings, SqlScript::statementsOfFile(schema), m_out, m_err)
            .run(file, options.contains(QStringLiteral("--replace")));
    } else if (command == u"restore") {
        Restore(m_settings, m_out, m_err).run(file, options.contains(QStringLiteral("--yes")));
    } else {
        Import::Options how;
        how.dryRun = options.contains(QStringLiteral("--dry-run"));
        how.replace = options.contains(QStringLiteral("--replace"));
        how.yes = options.contains(QStringLiteral("--yes"));
        // Empty when the option was not given, and also for "--encoding=".
        how.encoding = options.value(QStringLiteral("--encoding"));
        Import(m_settings, m_out, m_err).run(file, how);
    }
}

void AdminTool::initDefault()
{
    DefaultCatalogue(m_settings, m_scriptFolder, m_out).install();
    // Reported only: the run command goes on to start the program.
    reportReadableSettings();
    if (!m_settings.hasUnlockPassword())
        askForUnlockPassword();
}

// The run command calls this on every start until a password is set, so no
// answer ends it with a failure: Enter, the end of the input or answers that
// keep differing leave the password unset.
void AdminTool::askForUnlockPassword()
{
    // Without a terminal nothing is asked and only the closing message is printed.
    if (PasswordInput::isTerminal()) {
        const PasswordInput input;
        for (int attempt = 1; attempt <= unlockQuestionAttempts; ++attempt) {
            m_out << Qt::flush;
            QString password;
            try {
                password = input.readConfirmed(AdminMessages::unlockPasswordInitPrompt(),
                    AdminMessages::repeatPrompt(), PasswordInput::Repeat::UnlessEmpty);
            } catch (const PasswordInput::InputEnded &) {
                break;
            } catch (const AdminError &error) {
                // The first two failed attempts add an invitation to try again; the third prints
                // the bare error, as the loop ends after it.
                m_err << (attempt < unlockQuestionAttempts
                        ? AdminMessages::askAgain(error.message())
                        : error.message())
                      << Qt::endl;
                continue;
            }
            if (password.isEmpty())
                break;
            // Outside the inner try, so a failure to store the password is not taken for a bad
            // answer and asked again; it goes up to run().
            m_settings.setUnlockPassword(password);
            m_out << AdminMessages::unlockPasswordStored() << Qt::endl;
            return;
        }
    }
    // Reached whenever nothing was stored: no terminal, ended input, an empty answer or no
    // attempts left.
    m_out << AdminMessages::unlockPasswordLeftUnset(m_command) << Qt::endl;
}

void AdminTool::setDataSourceName(const QString &name)
{
    // No data source has such a name, and it would break the settings file's line.
    if (AdminMessages::hasControlCharacter(name))
        throw AdminError(AdminMessages::controlCharacterInName());
    m_settings.setDataSourceName(name);
    m_out << AdminMessages::valueStored(QStringLiteral("DataSourceName")) << Qt::endl;
    // Set all the same: the data source may be registered or mended later.
    const DataSourceLookup lookup = DsnRegistry().lookUp(name);
    // Both cases are warnings: the name is already stored and the command still ends with status
    // 0.
    if (lookup.state == DataSourceLookup::State::Missing)
        m_err << AdminMessages::dsnNotRegistered(name) << Qt::endl;
    else if (lookup.state != DataSourceLookup::State::Usable)
        m_err << AdminMessages::dsnUnusableWarning(name, DsnRegistry::problem(lookup)) << Qt::endl;
}

// Asks once and accepts an empty password, unlike the unlock password below.
void AdminTool::setDatabasePassword()
{
    m_out << Qt::flush;
    m_settings.setDatabasePassword(PasswordInput().read(AdminMessages::passwordPrompt()));
    m_out << AdminMessages::valueStored(QStringLiteral("DatabasePassword")) << Qt::endl;
}

// Unlike the question of the first run, this gives one attempt: a failed or empty answer throws
// and ends the command with status 1.
void AdminTool::setUnlockPassword()
{
    m_out << Qt::flush;
    const QString password = PasswordInput().readConfirmed(
        AdminMessages::unlockPasswordPrompt(), AdminMessages::repeatPrompt());
    // An empty one would unlock edit mode with an empty box.
    if (password.isEmpty())
        throw AdminError(AdminMessages::emptyUnlockPassword());
    m_settings.setUnlockPassword(password);
    m_out << AdminMessages::unlockPasswordStored() << Qt::endl;
}

bool AdminTool::show()
{
    // Comes before any output, so that if it throws, no partial listing has been printed.
    m_settings.checkFile();
    const QString path = m_settings.filePath();
    // For the passwords only a yes or no is passed on, never the text. A damaged unlock password
    // gets its own line in place of the flag.
    m_out << AdminMessages::showFile(path, QFileInfo::exists(path)) << '\n'
          << AdminMessages::showValue(QStringLiteral("DataSourceName"), m_settings.dataSourceName())
          << '\n'
          << AdminMessages::showValue(QStringLiteral("DatabaseUser"), m_settings.databaseUser())
          << '\n'
          << AdminMessages::showFlag(
                 QStringLiteral("DatabasePassword"), m_settings.hasDatabasePassword())
          << '\n'
          << (m_settings.unlockPasswordDamaged()
                     ? AdminMessages::showDamagedUnlockPassword(m_command)
                     : AdminMessages::showFlag(
                         QStringLiteral("UnlockPassword"), m_settings.hasUnlockPassword()))
          << Qt::endl;
    // The warning's true becomes false here, which run() turns into status 1 even though all
    // values were printed.
    return !reportReadableSettings();
}

// Returns true when it has warned. show() counts that as a failure, while initDefault() ignores
// it.
bool AdminTool::reportReadableSettings()
{
    if (!m_settings.readableByOthers())
        return false;
    m_err << AdminMessages::settingsReadableByOthers(m_settings.filePath()) << Qt::endl;
    return true;
}
