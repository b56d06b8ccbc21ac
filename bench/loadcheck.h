#pragma once

// The load benchmark's log of posts and its verifier: whether what the
// clients were told matches what the table holds afterwards. No database here.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace LoadCheck {

enum class Kind { Update, Insert, Delete };
// Pending: written before the post, left so when the client died meanwhile.
enum class Outcome { Pending, Ok, Conflict, Error };

// One attempt to post (or delete) a record.
struct Post
{
    Kind kind = Kind::Update;
    int client = 0;
    int step = 0;
    int attempt = 1;
    qint64 id = 0; // the row's key; for an insert, known once it succeeded
    QString tag; // an insert's mark in its title
    QStringList fields;
    QStringList bases; // the values the edit started from, one per field
    QStringList values; // the values written, one per field
    Outcome outcome = Outcome::Pending;
    qint64 startMs = 0; // wall clock, comparable between the clients
    qint64 endMs = 0;
    double latencyMs = 0;
};

// The rows the clients work on: title and the edited fields' values.
struct Row
{
    QString title;
    QMap<QString, QString> values;
};
using Table = std::map<qint64, Row>;

// The text an insert puts into its title, and the tag read back from one.
QString insertTitle(const QString &tag);
std::optional<QString> tagOfTitle(const QString &title);

QByteArray toLine(const Post &post);
std::optional<Post> fromLine(QByteArrayView line);
// The records of log files; of the records of one attempt the last one counts.
QList<Post> readLogs(const QStringList &paths);

struct Report
{
    qint64 posts = 0;
    qint64 conflicts = 0;
    qint64 errors = 0; // failed or never answered
    // Successful posts that the table does not show: two posts based on the
    // same old value, or a write missing from a field's chain of values.
    qint64 lostUpdates = 0;
    // A field whose final value is not the last successful write.
    qint64 wrongFinalValues = 0;
    // A conflict reported while every base value was still current.
    qint64 falseConflicts = 0;
    qint64 duplicateRows = 0;
    // Rows that should be there and are not, and rows no post accounts for.
    qint64 missingRows = 0;
    qint64 extraRows = 0;
    QStringList details; // one line per finding
};

Report verify(const QList<Post> &posts, const Table &initial, const Table &final);

} // namespace LoadCheck
