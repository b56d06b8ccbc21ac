#pragma once

#include "processrun.h"
#include "testsupport.h"

#include <QStringList>
#include <QTest>

// The reading and writing groups of data/roles-postgresql.sql (and, when
// asked, the history of data/history-postgresql.sql) on the PostgreSQL test
// server's catalogue, with personal logins; removing them gives the test
// server back as the other suites expect it, with no catalogue table.
struct ServerRoles
{
    // Runs a project script, or SQL given with -c, as the server's superuser.
    static TestSupport::ProcessOutput psql(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PGPASSWORD"_qs, TestSupport::postgresSuperuser().password);
        return TestSupport::runProcess(u"psql"_qs, TestSupport::psqlArguments() + arguments,
            { environment, {}, TestSupport::sourceDir(), 60000 });
    }
    static bool runScript(const QString &name)
    {
        const TestSupport::ProcessOutput done
            = psql({ u"-f"_qs, TestSupport::sourceDir() + u"/data/"_qs + name });
        if (done.exitCode != 0)
            qWarning("%s: %s", qPrintable(name), qPrintable(done.err));
        return done.exitCode == 0;
    }

    // A login of its own in a group, as the README's createuser does.
    static TestSupport::Backend login(const QString &name, const QString &group)
    {
        const QString password = name + u"-secret"_qs;
        TestSupport::exec(TestSupport::postgresSuperuser(),
            u"CREATE ROLE %1 LOGIN PASSWORD '%2' IN ROLE %3"_qs.arg(name, password, group));
        TestSupport::Backend backend = TestSupport::postgres();
        backend.user = name;
        backend.password = password;
        return backend;
    }

    static void remove(const QStringList &logins)
    {
        const TestSupport::Backend super = TestSupport::postgresSuperuser();
        const QStringList roles
            = QStringList { u"torvenna_owner"_qs, u"torvenna_readers"_qs, u"torvenna_writers"_qs }
            + logins;
        const QString existing = TestSupport::query(super,
            u"SELECT string_agg(rolname, ',') FROM pg_roles WHERE rolname IN ('%1')"_qs.arg(
                roles.join(u"','"_qs)))
                                     .value(0)
                                     .value(0);
        TestSupport::exec(super, u"ALTER DATABASE torvenna OWNER TO torvenna"_qs);
        if (existing != u"<NULL>") {
            // Drops what the groups own (the table, its history) and their rights.
            TestSupport::exec(super, u"DROP OWNED BY "_qs + existing);
            TestSupport::exec(super, u"DROP ROLE "_qs + existing);
        }
        TestSupport::exec(super, u"GRANT CONNECT, TEMPORARY ON DATABASE torvenna TO PUBLIC"_qs);
        TestSupport::exec(super, u"DROP TABLE IF EXISTS law_regulations"_qs);
    }
};
