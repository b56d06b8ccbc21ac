#include "exportmessages.h"

namespace ExportMessages {

QString cannotCreateFile(const QString &path)
{
    return QStringLiteral("Cannot create file %1").arg(path);
}

QString streamWriteError()
{
    return QStringLiteral("Stream write error");
}

// The error box ends a message with a full stop of its own, so the texts below
// end without one.

QString tooManyRows(int count, int limit)
{
    return QStringLiteral("要导出的条目有 %1 条，超过了 Excel 工作表最多 %2 条的上限，"
                          "文件没有导出。请先用查找缩小范围，使条目不超过 %2 条后再导出")
        .arg(QString::number(count), QString::number(limit));
}

QString textTooLong(const QString &id, const QString &columnTitle, int limit)
{
    return QStringLiteral("序号为 %1 的条目在“%2”一栏的文字超过了 Excel 单元格的上限 %3 字节，"
                          "文件没有导出。请先缩短这段文字再导出")
        .arg(id, columnTitle, QString::number(limit));
}

QString titleTooLong(const QString &columnTitle, int limit)
{
    return QStringLiteral("栏目标题“%1”超过了 Excel 单元格的上限 %2 字节，文件没有导出")
        .arg(columnTitle, QString::number(limit));
}

QString noResultSet()
{
    return QStringLiteral("表格没有连接数据，文件没有导出");
}

QString exported()
{
    return QStringLiteral("文件已导出。");
}

} // namespace ExportMessages
