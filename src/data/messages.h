#pragma once

#include <QString>
#include <QStringList>

// The data layer's own texts, all in one place. Messages of the result set
// get its name as a prefix ("ADOQuery1: ...") where the caller adds it.
namespace Messages {

QString closedDataset();
QString emptyDataset();
QString readOnlyDataset();
QString fieldNotFound(const QString &name);
QString notEditing();
QString recordNotFound();
QString fieldReadOnly(const QString &name);
QString invalidDate(const QString &text);
QString invalidDateTime(const QString &text);
QString invalidTime(const QString &text);
QString invalidInteger(const QString &text);
QString invalidFloat(const QString &text);
QString invalidBoolean(const QString &text);
QString invalidGuid(const QString &text);
QString rowNotFoundForUpdate();
QString rowNotFoundForDelete();
QString rowNotUniqueForUpdate(qint64 rows);
QString rowNotUniqueForDelete(qint64 rows);
QString dataSourceNotFound();
QString dataLayerUnavailable();
QString unknownOdbcError();
QString passwordFileReadable(const QString &path);
QString settingsNotWritable(const QString &path);
QString hashLibraryUnavailable();
QString hashOutOfMemory();

// The result set's own failures carry its name.
QString prefixed(const QString &objectName, const QString &text);

// Driver diagnostics lose trailing blanks, control characters and full stops.
QString trimDiagnostic(QString text);
// The diagnostics of one failure, each trimmed, one a line; empty ones are left out.
QString joinDiagnostics(const QStringList &diagnostics);

} // namespace Messages
