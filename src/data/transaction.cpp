#include "transaction.h"

#include "odbc.h"

namespace odbc {

namespace {

SQLRETURN setAutocommit(const Connection &connection, bool on)
{
    return connection.api().SetConnectAttr(connection.handle(), SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
}

} // namespace

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    if (!succeeded(setAutocommit(m_connection, false)))
        raise(m_connection.api(), SQL_HANDLE_DBC, m_connection.handle());
}

Transaction::~Transaction()
{
    // A rollback that fails leaves the connection in a state nobody knows:
    // it is closed, and the next use connects again.
    const bool rolledBack = !m_open
        || succeeded(
            m_connection.api().EndTran(SQL_HANDLE_DBC, m_connection.handle(), SQL_ROLLBACK));
    if (!rolledBack || !succeeded(setAutocommit(m_connection, true))) {
        m_connection.disconnect();
        // A handle keeps its attributes for the next connect.
        setAutocommit(m_connection, true);
    }
}

void Transaction::commit()
{
    const SQLRETURN rc
        = m_connection.api().EndTran(SQL_HANDLE_DBC, m_connection.handle(), SQL_COMMIT);
    if (!succeeded(rc))
        raise(m_connection.api(), SQL_HANDLE_DBC, m_connection.handle());
    m_open = false;
}

} // namespace odbc
