#pragma once

// What the benchmarks share: realistic rows of law_regulations and the
// `name: value unit` output.

#include "data/sqlsession.h"

#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace Bench {

inline void print(const QString &name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

// The rounds' values of one figure.
struct Samples
{
    std::vector<double> values;

    void add(double v) { values.push_back(v); }
    double median() const
    {
        std::vector<double> s = values;
        std::sort(s.begin(), s.end());
        if (s.empty())
            return 0;
        return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
    }
    double min() const
    {
        return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    }
    double max() const
    {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
};

// The median as name, the range as name_min and name_max.
inline void printSamples(const QString &name, const Samples &s, const char *unit)
{
    print(name, s.median(), unit);
    print(name + QStringLiteral("_min"), s.min(), unit);
    print(name + QStringLiteral("_max"), s.max(), unit);
}

// The widget benchmarks run without a display unless the caller names a platform.
inline void offscreenUnlessSet()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Points ODBCINI at a file in dir that names one SQLite database in dir for
// each data source, so that the user's own odbc.ini is never read.
inline void usePrivateSqliteSources(const QTemporaryDir &dir, const QStringList &dsns)
{
    QFile ini(dir.filePath(QStringLiteral("odbc.ini")));
    ini.open(QIODevice::WriteOnly);
    for (const QString &dsn : dsns)
        ini.write(QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\nNoCreat=0\n\n")
                      .arg(dsn, dir.filePath(dsn + QLatin1String(".db")))
                      .toUtf8());
    ini.close();
    qputenv("ODBCINI", QFile::encodeName(ini.fileName()));
}

inline QString sqlText(const QString &s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// 30 Chinese characters of title, a number, dates, a boolean, a web address,
// and the type columns' handful of values.
inline QString rowValues(int i, QRandomGenerator &random)
{
    static const QStringList type1 { QStringLiteral("法律"), QStringLiteral("行政法规"),
        QStringLiteral("部门规章"), QStringLiteral("标准") };
    static const QStringList type2 { QStringLiteral("-----"), QStringLiteral("主席令"),
        QStringLiteral("国务院令"), QStringLiteral("部令"), QStringLiteral("国家标准"),
        QStringLiteral("行业标准"), QStringLiteral("地方标准"), QStringLiteral("地方律法"),
        QStringLiteral("地方规章"), QStringLiteral("通知文件"), QStringLiteral("其他") };
    static const QString han = QStringLiteral("安全生产法危险化学品管理条例特种设备消防技术规范标准"
                                              "职业病防治应急预案重大危险源辨识评价导则");
    QString title;
    for (int c = 0; c < 30; ++c)
        title += han.at(random.bounded(han.size()));
    const QString date = QStringLiteral("'%1-%2-%3'")
                             .arg(1990 + random.bounded(35))
                             .arg(1 + random.bounded(12), 2, 10, QLatin1Char('0'))
                             .arg(1 + random.bounded(28), 2, 10, QLatin1Char('0'));
    const bool valid = random.bounded(4) != 0;
    return QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11)")
        .arg(sqlText(title), sqlText(QStringLiteral("GB %1-%2").arg(10000 + i).arg(2000 + i % 25)),
            date, date, sqlText(QStringLiteral("应急管理部")),
            valid ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
            sqlText(QStringLiteral("https://www.mem.gov.cn/fw/flfgbz/%1.shtml").arg(i)),
            valid ? QStringLiteral("NULL") : date, sqlText(type1.at(random.bounded(type1.size()))),
            sqlText(type2.at(random.bounded(type2.size()))), sqlText(QStringLiteral("电子版")));
}

// Creates table as the project's schema declares law_regulations and fills it with rows entries.
inline void createCatalogue(SqlSession &c, bool postgres, int rows,
    const QString &table = QStringLiteral("law_regulations"))
{
    QFile schema(QStringLiteral(TORVENNA_SOURCE_DIR "/data/schema-%1.sql")
                     .arg(postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite")));
    schema.open(QIODevice::ReadOnly);
    QString create;
    for (const QString &line : QString::fromUtf8(schema.readAll()).split(u'\n'))
        if (!line.startsWith(u"--"))
            create += line + u'\n';
    create.replace(QStringLiteral("TABLE law_regulations"), QStringLiteral("TABLE ") + table);
    c.execute(QStringLiteral("DROP TABLE IF EXISTS ") + table);
    c.execute(create.trimmed().chopped(1));
    QRandomGenerator random(42);
    c.execute(QStringLiteral("BEGIN"));
    const QString head
        = QStringLiteral("INSERT INTO %1 (title, publish_No, Date_publish, Date_Valid, publisher, "
                         "Valid, url, date_invalide, type1, type2, media) VALUES ")
              .arg(table);
    for (int i = 0; i < rows;) {
        QStringList values;
        for (int n = 0; n < 500 && i < rows; ++n, ++i)
            values << rowValues(i, random);
        c.execute(head + values.join(u','));
    }
    c.execute(QStringLiteral("COMMIT"));
}

} // namespace Bench
