// torvenna-admin: sets up the embedded catalogue and edits the settings file.
#include "admintool.h"
#include "data/settings.h"
#include "sqlitefile.h"
#include "toolpaths.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char *argv[])
{
    // Before the SQLite driver first loads the library: backups, restores and
    // imports read on one thread while they write on another.
    SqliteFile::withoutMemoryStatistics();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    Settings settings;
    AdminTool tool(settings, ToolPaths::dataFolder(), ToolPaths::command(), out, err);
    return tool.run(app.arguments().mid(1));
}
