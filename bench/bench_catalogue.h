#pragma once

// What the benchmarks share: realistic rows of law_regulations and the
// `name: value unit` output.

#include "data/sqlsession.h"

#include <QDate>
#include <QFile>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace Bench {

inline void print(const QString &name, double value, const char *unit)
{
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}

// Figures of the rounds of one case: median and range.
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

// The ODBC configuration the caller runs with (the test command's), for
// benchmarks that add data sources of their own to it; empty without one.
inline QByteArray currentOdbcIni()
{
    QFile existing(qEnvironmentVariable("ODBCINI"));
    if (!qEnvironmentVariableIsSet("ODBCINI") || !existing.open(QIODevice::ReadOnly))
        return QByteArray();
    return existing.readAll() + '\n';
}

// A data source's lines in an ini text, without its name line, blank lines
// and the keys given.
inline QByteArray sectionOf(
    const QByteArray &ini, const QString &name, const QList<QByteArray> &without = {})
{
    QByteArray section;
    bool inside = false;
    for (const QByteArray &line : ini.split('\n')) {
        if (line.startsWith('['))
            inside = line.trimmed() == '[' + name.toUtf8() + ']';
        else if (inside && !line.trimmed().isEmpty()
            && std::none_of(without.begin(), without.end(),
                [&](const QByteArray &key) { return line.startsWith(key + '='); }))
            section += line + '\n';
    }
    return section;
}

// Writes an ODBC configuration and points ODBCINI at it.
inline void useOdbcIni(const QString &file, const QByteArray &text)
{
    QFile ini(file);
    if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size())
        throw std::runtime_error("cannot write the ODBC configuration");
    ini.close();
    qputenv("ODBCINI", QFile::encodeName(file));
}

// Points ODBCINI at a file in dir that names one SQLite database in dir for
// each data source, so that the user's own odbc.ini is never read. They step
// through a result (StepAPI=1) as the office's default data source does.
inline void usePrivateSqliteSources(const QTemporaryDir &dir, const QStringList &dsns)
{
    QByteArray text;
    for (const QString &dsn : dsns)
        text += QStringLiteral("[%1]\nDriver=SQLite3\nDatabase=%2\nNoCreat=0\nStepAPI=1\n\n")
                    .arg(dsn, dir.filePath(dsn + QLatin1String(".db")))
                    .toUtf8();
    useOdbcIni(dir.filePath(QStringLiteral("odbc.ini")), text);
}

inline QString sqlText(const QString &s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Part of the generated tables' and files' names: a change of the generator
// makes them anew.
constexpr int generatorVersion = 3;

// One generated entry as a real catalogue holds it: titles of 10 to 60 Chinese
// characters, numbers with revision notes, about 300 publishers (a few
// frequent, most rare), 10 media, the effective date 0 to 400 days after the
// publish date, date_invalide NULL for about 85 % and spread otherwise, and the
// type columns' values with a skew. The three characters of 核电站 never
// follow each other in it.
class RowGenerator
{
public:
    explicit RowGenerator(quint32 seed = 42)
        : m_random(seed)
    {
        static const char16_t *const national[]
            = { u"全国人大常委会", u"国务院", u"应急管理部", u"国家市场监督管理总局",
                  u"住房和城乡建设部", u"生态环境部", u"交通运输部", u"国家卫生健康委员会",
                  u"工业和信息化部", u"国家能源局", u"公安部", u"人力资源和社会保障部",
                  u"国家矿山安全监察局", u"国家标准化管理委员会", u"国家消防救援局" };
        static const char16_t *const regions[] = { u"北京市", u"天津市", u"河北省", u"山西省",
            u"内蒙古自治区", u"辽宁省", u"吉林省", u"黑龙江省", u"上海市", u"江苏省", u"浙江省",
            u"安徽省", u"福建省", u"江西省", u"山东省", u"河南省", u"湖北省", u"湖南省", u"广东省",
            u"广西壮族自治区", u"海南省", u"重庆市", u"四川省", u"贵州省", u"云南省", u"西藏自治区",
            u"陕西省", u"甘肃省", u"青海省", u"宁夏回族自治区", u"新疆维吾尔自治区" };
        static const char16_t *const offices[]
            = { u"人民政府", u"人大常委会", u"应急管理厅", u"市场监督管理局", u"住房和城乡建设厅",
                  u"生态环境厅", u"交通运输厅", u"卫生健康委员会", u"消防救援总队" };
        for (const char16_t *n : national)
            m_publishers << QString::fromUtf16(n);
        for (const char16_t *office : offices)
            for (const char16_t *region : regions)
                if (m_publishers.size() < 300)
                    m_publishers << QString::fromUtf16(region) + QString::fromUtf16(office);
    }

    // The values of row i as an SQL tuple for the INSERT of createCatalogue.
    QString rowValues(int i)
    {
        static const QStringList type1 { QStringLiteral("法律"), QStringLiteral("行政法规"),
            QStringLiteral("部门规章"), QStringLiteral("标准") };
        static const QStringList type2 { QStringLiteral("-----"), QStringLiteral("主席令"),
            QStringLiteral("国务院令"), QStringLiteral("部令"), QStringLiteral("国家标准"),
            QStringLiteral("行业标准"), QStringLiteral("地方标准"), QStringLiteral("地方律法"),
            QStringLiteral("地方规章"), QStringLiteral("通知文件"), QStringLiteral("其他") };
        static const QStringList media { QStringLiteral("电子版"), QStringLiteral("纸质版"),
            QStringLiteral("电子版/纸质版"), QStringLiteral("PDF"), QStringLiteral("网页"),
            QStringLiteral("公报"), QStringLiteral("汇编"), QStringLiteral("扫描件"),
            QStringLiteral("光盘"), QStringLiteral("内部资料") };

        const QDate published = QDate(1985, 1, 1).addDays(m_random.bounded(14000));
        const QDate effective = published.addDays(m_random.bounded(401));
        const bool invalid = m_random.bounded(100) < 15;
        const QDate ended = effective.addDays(1 + m_random.bounded(6000));
        return QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8, %9, %10, %11)")
            .arg(sqlText(title()), sqlText(number(i, published)), sqlDate(published),
                sqlDate(effective), sqlText(m_publishers.at(skewed(m_publishers.size(), 4))),
                invalid ? QStringLiteral("FALSE") : QStringLiteral("TRUE"),
                sqlText(QStringLiteral("https://www.mem.gov.cn/fw/flfgbz/%1/%2.shtml")
                            .arg(published.year())
                            .arg(i)),
                invalid ? sqlDate(ended) : QStringLiteral("NULL"),
                sqlText(type1.at(skewed(type1.size(), 2))),
                sqlText(type2.at(skewed(type2.size(), 2))),
                sqlText(media.at(skewed(media.size(), 3))));
    }

private:
    static QString sqlDate(const QDate &d) { return u'\'' + d.toString(Qt::ISODate) + u'\''; }

    // 0 .. n-1, the low ones far more often the higher power is.
    int skewed(int n, int power)
    {
        double u = m_random.generateDouble();
        double p = u;
        for (int k = 1; k < power; ++k)
            p *= u;
        return std::min(n - 1, int(p * n));
    }

    QString title()
    {
        static const QStringList words { QStringLiteral("安全生产"), QStringLiteral("危险化学品"),
            QStringLiteral("特种设备"), QStringLiteral("消防"), QStringLiteral("职业病防治"),
            QStringLiteral("应急预案"), QStringLiteral("重大危险源"), QStringLiteral("辨识"),
            QStringLiteral("评价"), QStringLiteral("管理"), QStringLiteral("技术"),
            QStringLiteral("规范"), QStringLiteral("建筑"), QStringLiteral("设计"),
            QStringLiteral("防火"), QStringLiteral("矿山"), QStringLiteral("煤矿"),
            QStringLiteral("非煤矿山"), QStringLiteral("尾矿库"), QStringLiteral("烟花爆竹"),
            QStringLiteral("工贸企业"), QStringLiteral("有限空间"), QStringLiteral("作业"),
            QStringLiteral("粉尘防爆"), QStringLiteral("压力容器"), QStringLiteral("起重机械"),
            QStringLiteral("电气"), QStringLiteral("防雷"), QStringLiteral("石油化工"),
            QStringLiteral("储罐区"), QStringLiteral("输送管道"), QStringLiteral("隐患排查"),
            QStringLiteral("治理"), QStringLiteral("双重预防"), QStringLiteral("机制"),
            QStringLiteral("建设"), QStringLiteral("项目"), QStringLiteral("安全设施"),
            QStringLiteral("三同时"), QStringLiteral("监督"), QStringLiteral("检查"),
            QStringLiteral("行政处罚"), QStringLiteral("事故"), QStringLiteral("调查处理"),
            QStringLiteral("报告"), QStringLiteral("劳动防护用品"), QStringLiteral("配备"),
            QStringLiteral("培训"), QStringLiteral("考核"), QStringLiteral("标准化"),
            QStringLiteral("企业"), QStringLiteral("现场"), QStringLiteral("检测检验"),
            QStringLiteral("机构"), QStringLiteral("资质"), QStringLiteral("认可"),
            QStringLiteral("城镇燃气"), QStringLiteral("液化石油气"), QStringLiteral("加油站"),
            QStringLiteral("通风"), QStringLiteral("照明"), QStringLiteral("噪声"),
            QStringLiteral("卫生"), QStringLiteral("环境保护") };
        static const QStringList heads { QStringLiteral("中华人民共和国"), QString(), QString(),
            QStringLiteral("关于加强"), QStringLiteral("关于进一步做好") };
        static const QStringList tails { QStringLiteral("法"), QStringLiteral("条例"),
            QStringLiteral("规定"), QStringLiteral("办法"), QStringLiteral("实施细则"),
            QStringLiteral("规范"), QStringLiteral("标准"), QStringLiteral("导则"),
            QStringLiteral("的通知"), QStringLiteral("的意见") };
        const int length = 10 + m_random.bounded(51);
        QString t = heads.at(m_random.bounded(heads.size()));
        const QString tail = tails.at(m_random.bounded(tails.size()));
        while (t.size() + tail.size() < length)
            t += words.at(m_random.bounded(words.size()));
        return t.left(length - tail.size()) + tail;
    }

    QString number(int i, const QDate &published)
    {
        const int year = published.year();
        QString n;
        switch (m_random.bounded(6)) {
        case 0:
            n = QStringLiteral("GB %1-%2").arg(5000 + i % 45000).arg(year);
            break;
        case 1:
            n = QStringLiteral("GB/T %1-%2").arg(10000 + i % 40000).arg(year);
            break;
        case 2:
            n = QStringLiteral("AQ %1-%2").arg(1000 + i % 9000).arg(year);
            break;
        case 3:
            n = QStringLiteral("主席令第%1号").arg(1 + i % 120);
            break;
        case 4:
            n = QStringLiteral("国务院令第%1号").arg(1 + i % 760);
            break;
        default:
            n = QStringLiteral("应急管理部令第%1号").arg(1 + i % 30);
            break;
        }
        // Some carry their revisions.
        const int revisions = m_random.bounded(10) < 7 ? 0 : 1 + m_random.bounded(3);
        for (int r = 1; r <= revisions; ++r)
            n += QStringLiteral("，%1年%2月%3日第%4次修正")
                     .arg(year + 2 * r)
                     .arg(1 + m_random.bounded(12))
                     .arg(1 + m_random.bounded(28))
                     .arg(r);
        return n;
    }

    QRandomGenerator m_random;
    QStringList m_publishers;
};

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
    RowGenerator generator;
    c.execute(QStringLiteral("BEGIN"));
    const QString head
        = QStringLiteral("INSERT INTO %1 (title, publish_No, Date_publish, Date_Valid, publisher, "
                         "Valid, url, date_invalide, type1, type2, media) VALUES ")
              .arg(table);
    for (int i = 0; i < rows;) {
        QStringList values;
        for (int n = 0; n < 500 && i < rows; ++n, ++i)
            values << generator.rowValues(i);
        c.execute(head + values.join(u','));
    }
    c.execute(QStringLiteral("COMMIT"));
}

} // namespace Bench
