#include "datasourcelink.h"

#include "data/datasource.h"
#include "data/field.h"

DataSourceLink::DataSourceLink(DataView &view, RecordUpdater *updater)
    : m_updater(updater)
{
    connect(this, &DataNotifier::rowsReset, this, [&view] { view.rowsReset(); });
    connect(this, &DataNotifier::rowsChanged, this, [&view] { view.rowsChanged(); });
    connect(this, &DataNotifier::rowsReordered, this, [&view] { view.rowsReordered(); });
    connect(this, &DataNotifier::currentChanged, this,
        [&view](int previousPosition) { view.currentChanged(previousPosition); });
    connect(this, &DataNotifier::recordChanged, this, [&view] { view.recordChanged(); });
    connect(this, &DataNotifier::stateChanged, this, [&view] { view.stateChanged(); });
    connect(this, &DataNotifier::fieldChanged, this, [&view](Field *f) { view.fieldChanged(f); });
}

DataSourceLink::~DataSourceLink()
{
    // Not through follow(): the view that owns this link is going, it wants no notification.
    if (DataSource *source = dataSource())
        leaving(source);
}

void DataSourceLink::setDataSource(DataSource *source)
{
    follow(source);
}

DataSource *DataSourceLink::dataSource() const
{
    return static_cast<DataSource *>(followed());
}

ResultSet *DataSourceLink::resultSet() const
{
    const DataSource *source = dataSource();
    return source ? source->resultSet() : nullptr;
}

void DataSourceLink::leaving(DataNotifier *source)
{
    if (m_updater)
        static_cast<DataSource *>(source)->removeRecordUpdater(m_updater);
}

void DataSourceLink::joining(DataNotifier *source)
{
    if (m_updater)
        static_cast<DataSource *>(source)->addRecordUpdater(m_updater);
}
