#pragma once

#include "datalink.h"

#include <QList>

class ResultSet;

// A view that may hold a value not yet written into the record (an editor).
class RecordUpdater
{
public:
    virtual ~RecordUpdater() = default;
    // Writes the shown value into the current record; may throw ConvertError.
    virtual void updateRecord() = 0;
};

// The channel between the result set and the data-aware views: passes the
// result set's notifications on, hands its record update to the views that
// hold unwritten values, and decides whether a view may start editing.
class DataSource : public DataLink
{
    Q_OBJECT

public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    void setResultSet(ResultSet *resultSet);
    ResultSet *resultSet() const;

    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

    // A view's request to change the current record: starts editing when
    // AutoEdit is on and the result set is browsing. Returns whether the result
    // set is now editing or inserting.
    bool edit();

    void addRecordUpdater(RecordUpdater *updater);
    void removeRecordUpdater(RecordUpdater *updater);
    // Called by the result set.
    void updateRecord();

protected:
    void leaving(DataNotifier *resultSet) override;
    void joining(DataNotifier *resultSet) override;

private:
    bool m_autoEdit = false;
    QList<RecordUpdater *> m_updaters;
};
