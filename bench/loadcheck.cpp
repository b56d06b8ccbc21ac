/*
 * Stores client posts as text lines and judges whether a table's end state follows from its first
 * state and those posts. readLogs turns log files into posts through fromLine, the inverse of
 * toLine, and verify takes posts together with both table states. It picks the inserts and deletes
 * that count, checks the rows, links the writes of each field into a chain and last holds the
 * conflicts against those chains, so its steps can't be reordered. Nothing is kept between calls.
 */
#include "loadcheck.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <tuple>
#include <utility>

namespace LoadCheck {

namespace {

const QString insertMark = QStringLiteral("热点新条目 ");

// fromLine reads back the letters written here and in outcomeLetter, so both sides have to change
// together.
char kindLetter(Kind kind)
{
    switch (kind) {
    case Kind::Update:
        return 'U';
    case Kind::Insert:
        return 'I';
    case Kind::Delete:
        return 'D';
    }
    return 'U';
}

char outcomeLetter(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Pending:
        return 'P';
    case Outcome::Ok:
        return 'O';
    case Outcome::Conflict:
        return 'C';
    case Outcome::Error:
        return 'E';
    }
    return 'P';
}

// Percent-encoding escapes commas, tabs and line breaks inside a text, so "a,b" becomes a%2Cb and
// can't be mistaken for two entries or break the line.
QByteArray encoded(const QStringList &texts)
{
    QByteArrayList parts;
    for (const QString &text : texts)
        parts << text.toUtf8().toPercentEncoding();
    return parts.join(',');
}

QStringList decoded(QByteArrayView list)
{
    QStringList texts;
    // Splitting an empty array would give one empty part, not an empty list.
    if (list.isEmpty())
        return texts;
    for (const QByteArray &part : list.toByteArray().split(','))
        texts << QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    return texts;
}

// With these outcomes the table may or may not hold the change, so verify has to allow for both.
bool unknown(Outcome outcome)
{
    return outcome == Outcome::Pending || outcome == Outcome::Error;
}

// One field's write of one update.
struct Write
{
    const Post *post;
    QString base;
    QString value;
};

// A field's committed values in order, as far as the log and the table tell.
struct Chain
{
    // The pointers lead into the lists of verify's writes map, which has to outlive the chains.
    QString start;
    QList<const Write *> writes; // on the chain, in order
    QString end() const { return writes.isEmpty() ? start : writes.last()->value; }
};

} // namespace

QString insertTitle(const QString &tag)
{
    return insertMark + tag;
}

std::optional<QString> tagOfTitle(const QString &title)
{
    if (!title.startsWith(insertMark))
        return std::nullopt;
    return title.mid(insertMark.size());
}

QByteArray toLine(const Post &post)
{
    QByteArrayList parts { QByteArray(1, kindLetter(post.kind)), QByteArray::number(post.client),
        QByteArray::number(post.step), QByteArray::number(post.attempt),
        QByteArray::number(post.id), post.tag.toUtf8().toPercentEncoding(), encoded(post.fields),
        encoded(post.bases), encoded(post.values), QByteArray(1, outcomeLetter(post.outcome)),
        QByteArray::number(post.startMs), QByteArray::number(post.endMs),
        QByteArray::number(post.latencyMs, 'f', 3) };
    return parts.join('\t') + '\n';
}

std::optional<Post> fromLine(QByteArrayView line)
{
    const QList<QByteArray> parts = line.trimmed().toByteArray().split('\t');
    if (parts.size() != 13 || parts[0].size() != 1 || parts[9].size() != 1)
        return std::nullopt;
    Post post;
    switch (parts[0][0]) {
    case 'U':
        post.kind = Kind::Update;
        break;
    case 'I':
        post.kind = Kind::Insert;
        break;
    case 'D':
        post.kind = Kind::Delete;
        break;
    default:
        return std::nullopt;
    }
    post.client = parts[1].toInt();
    post.step = parts[2].toInt();
    post.attempt = parts[3].toInt();
    post.id = parts[4].toLongLong();
    post.tag = QString::fromUtf8(QByteArray::fromPercentEncoding(parts[5]));
    post.fields = decoded(parts[6]);
    post.bases = decoded(parts[7]);
    post.values = decoded(parts[8]);
    switch (parts[9][0]) {
    case 'P':
        post.outcome = Outcome::Pending;
        break;
    case 'O':
        post.outcome = Outcome::Ok;
        break;
    case 'C':
        post.outcome = Outcome::Conflict;
        break;
    case 'E':
        post.outcome = Outcome::Error;
        break;
    default:
        return std::nullopt;
    }
    post.startMs = parts[10].toLongLong();
    post.endMs = parts[11].toLongLong();
    post.latencyMs = parts[12].toDouble();
    // verify pairs fields and values by index. The bases aren't held to the same length, as verify
    // reads them with value(i), which gives an empty string past the end.
    if (post.fields.size() != post.values.size())
        return std::nullopt;
    return post;
}

QList<Post> readLogs(const QStringList &paths)
{
    QList<Post> posts;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Made anew for each file, so equal keys in two files stay two posts.
        QMap<std::tuple<int, int, int>, qsizetype> attempts; // (client, step, attempt) -> index
        while (!file.atEnd()) {
            const std::optional<Post> post = fromLine(file.readLine());
            if (!post)
                continue; // a line cut off by a killed client
            const auto key = std::make_tuple(post->client, post->step, post->attempt);
            if (const auto seen = attempts.constFind(key); seen != attempts.cend()) {
                // A later line for the same attempt replaces the earlier one in its place: P then
                // O for (2, 5, 1) leaves one post with outcome Ok. Without the second line it
                // stays Pending.
                posts[*seen] = *post;
            } else {
                attempts.insert(key, posts.size());
                posts << *post;
            }
        }
    }
    return posts;
}

Report verify(const QList<Post> &posts, const Table &initial, const Table &final)
{
    Report report;
    QMap<QString, const Post *> insertsByTag; // the one that counts for each tag
    QMap<qint64, const Post *> deletes; // ids whose delete succeeded or may have
    for (const Post &post : posts) {
        ++report.posts;
        if (post.outcome == Outcome::Conflict)
            ++report.conflicts;
        else if (unknown(post.outcome))
            ++report.errors;
        if (post.kind == Kind::Insert) {
            // Posts with the same tag count as one insert, and a successful one takes over from
            // those before it, so E then O counts as O.
            const Post *&known = insertsByTag[post.tag];
            if (!known || post.outcome == Outcome::Ok)
                known = &post;
        } else if (post.kind == Kind::Delete
            && (post.outcome == Outcome::Ok || unknown(post.outcome))) {
            // A delete that ended in a conflict doesn't get here, so it can't excuse a missing
            // row.
            const Post *&known = deletes[post.id];
            if (!known || post.outcome == Outcome::Ok)
                known = &post;
        }
    }

    // Rows: each inserted at most once, none lost, none from nowhere.
    QMap<QString, int> rowsOfTag;
    QMap<qint64, QString> tagOfId;
    for (const auto &[id, row] : final) {
        if (const std::optional<QString> tag = tagOfTitle(row.title)) {
            ++rowsOfTag[*tag];
            tagOfId.insert(id, *tag);
            if (!insertsByTag.contains(*tag) && !initial.count(id)) {
                ++report.extraRows;
                report.details << QStringLiteral("row %1: inserted by no post").arg(id);
            }
        } else if (!initial.count(id)) {
            ++report.extraRows;
            report.details << QStringLiteral("row %1: not in the table before").arg(id);
        }
    }
    for (auto it = rowsOfTag.cbegin(); it != rowsOfTag.cend(); ++it) {
        if (it.value() > 1) {
            // One row is expected, so three rows for a tag add 2.
            report.duplicateRows += it.value() - 1;
            report.details << QStringLiteral("insert %1: %2 rows").arg(it.key()).arg(it.value());
        }
    }
    for (const auto &[id, row] : initial) {
        // A delete with an unknown outcome is enough to explain the gap.
        if (!final.count(id) && !deletes.contains(id)) {
            ++report.missingRows;
            report.details << QStringLiteral("row %1: gone without a delete").arg(id);
        }
    }
    for (const Post *insert : std::as_const(insertsByTag)) {
        // Just the inserts reported Ok have to show up, and a delete of the same id explains their
        // absence.
        if (insert->outcome == Outcome::Ok && !rowsOfTag.contains(insert->tag)
            && !deletes.contains(insert->id)) {
            ++report.missingRows;
            report.details
                << QStringLiteral("insert %1: reported done, not there").arg(insert->tag);
        }
    }
    for (const Post *remove : std::as_const(deletes)) {
        if (remove->outcome == Outcome::Ok && final.count(remove->id)) {
            ++report.extraRows;
            report.details
                << QStringLiteral("row %1: reported deleted, still there").arg(remove->id);
        }
    }

    // Fields: the successful writes of each form one chain from its first
    // value to its final one, each based on the one before.
    std::map<std::pair<qint64, QString>, QList<Write>> writes;
    // Writes with an unknown outcome stay in as candidates; the chain building decides whether
    // they took effect.
    for (const Post &post : posts) {
        if (post.kind != Kind::Update || post.outcome == Outcome::Conflict)
            continue;
        for (qsizetype i = 0; i < post.fields.size(); ++i)
            writes[{ post.id, post.fields[i] }].append(
                { &post, post.bases.value(i), post.values.value(i) });
    }
    // The first value comes from the initial row, else from the insert that made the row, found by
    // its reported id or by the tag in the final title. Failing both, it is inferred: with writes
    // A to B and B to C, a write produced B but none produced A, so A is the start.
    auto startOf = [&](qint64 id, const QString &field, const QList<Write> &list) {
        if (const auto row = initial.find(id); row != initial.end())
            return row->second.values.value(field);
        QString tag = tagOfId.value(id);
        for (const Post *insert : std::as_const(insertsByTag))
            if ((insert->outcome == Outcome::Ok && insert->id == id) || insert->tag == tag)
                return insert->values.value(insert->fields.indexOf(field));
        // Unknown: the base that no write produced.
        for (const Write &w : list)
            if (std::none_of(
                    list.begin(), list.end(), [&](const Write &o) { return o.value == w.base; }))
                return w.base;
        return QString();
    };
    std::map<std::pair<qint64, QString>, Chain> chains;
    for (auto &[key, list] : writes) {
        const auto &[id, field] = key;
        // Sorted before pointers are taken, as used and the chains point into this list. Start
        // order also decides which of two writes with the same base goes first.
        std::sort(list.begin(), list.end(),
            [](const Write &a, const Write &b) { return a.post->startMs < b.post->startMs; });
        const auto finalRow = final.find(id);
        const std::optional<QString> finalValue = finalRow == final.end()
            ? std::nullopt
            : std::optional<QString>(finalRow->second.values.value(field));
        Chain &chain = chains[key];
        chain.start = startOf(id, field, list);
        QSet<const Write *> used;
        // Each turn adds one unused write whose base equals the chain's end, and the loop stops
        // when none qualifies. As a write is used once, values that return to an earlier one can't
        // keep it running.
        for (;;) {
            const QString current = chain.end();
            const Write *next = nullptr;
            for (const Write &w : list)
                if (!used.contains(&w) && w.base == current && w.post->outcome == Outcome::Ok) {
                    next = &w;
                    break;
                }
            // A write whose answer was lost is on the chain when what follows says so.
            for (const Write &w : list) {
                if (next)
                    break;
                if (used.contains(&w) || w.base != current)
                    continue;
                // Say the start is A, A to B is Pending, B to C is Ok and the table holds C. B
                // isn't the final value, but an unused write builds on it, so A to B joins and B
                // to C follows. Without such a sign the write is taken as not applied.
                const bool continued = w.value == finalValue
                    || std::any_of(list.begin(), list.end(),
                        [&](const Write &o) { return !used.contains(&o) && o.base == w.value; });
                if (continued)
                    next = &w;
            }
            if (!next)
                break;
            used.insert(next);
            chain.writes << next;
        }
        for (const Write &w : list) {
            // Two Ok writes A to B and A to C can't both fit: the earlier joins, the chain ends at
            // B and the other is lost. If the table holds C, the check below counts a wrong final
            // value as well.
            if (w.post->outcome == Outcome::Ok && !used.contains(&w)) {
                ++report.lostUpdates;
                report.details << QStringLiteral("row %1 %2: write %3 (client %4, step %5) lost")
                                      .arg(id)
                                      .arg(field, w.value)
                                      .arg(w.post->client)
                                      .arg(w.post->step);
            }
        }
        // A row that is gone has no value to compare, so it is passed over.
        if (finalValue && *finalValue != chain.end()) {
            ++report.wrongFinalValues;
            report.details << QStringLiteral("row %1 %2: holds %3, last write %4")
                                  .arg(id)
                                  .arg(field, *finalValue, chain.end());
        }
    }

    // A conflict is right when some base value was replaced (or the row
    // deleted) before the conflicting post ended.
    for (const Post &post : posts) {
        if (post.kind != Kind::Update || post.outcome != Outcome::Conflict)
            continue;
        bool allCurrent = true;
        for (qsizetype i = 0; i < post.fields.size() && allCurrent; ++i) {
            const auto chain = chains.find({ post.id, post.fields[i] });
            const QString base = post.bases.value(i);
            // No update that may have succeeded touched this field, so its final value stands for
            // the one the client met. A missing row justifies the conflict.
            if (chain == chains.end()) {
                const auto row = final.find(post.id);
                allCurrent = row != final.end() && row->second.values.value(post.fields[i]) == base;
                continue;
            }
            const Chain &c = chain->second;
            if (c.start != base
                && std::none_of(c.writes.begin(), c.writes.end(),
                    [&](const Write *w) { return w->value == base; })) {
                allCurrent = false; // a value the client could not have read as current
                continue;
            }
            const auto successor = std::find_if(
                c.writes.begin(), c.writes.end(), [&](const Write *w) { return w->base == base; });
            // The log has no commit time, so the successor's start is set against the conflict's
            // end. If the conflict ended at 120, a successor started at 100 may have replaced the
            // base; one started at 150 can't have, and the conflict then needs another field or a
            // delete to justify it.
            if (successor != c.writes.end() && (*successor)->post->startMs <= post.endMs)
                allCurrent = false;
        }
        if (allCurrent) {
            // deletes also holds those with an unknown outcome, and value gives null when there is
            // none for the id.
            if (const Post *remove = deletes.value(post.id);
                remove && remove->startMs <= post.endMs)
                allCurrent = false;
        }
        if (allCurrent) {
            ++report.falseConflicts;
            report.details << QStringLiteral(
                "row %1: conflict (client %2, step %3) on current values")
                                  .arg(post.id)
                                  .arg(post.client)
                                  .arg(post.step);
        }
    }
    return report;
}

} // namespace LoadCheck
