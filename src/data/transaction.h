#pragma once

namespace odbc {

class Connection;

// A transaction on a connection that otherwise commits every statement by
// itself: autocommit is off from construction until commit() or the
// destructor, which rolls back what was not committed. A connection whose
// rollback fails, or whose autocommit cannot be turned back on, is
// disconnected, so that no later write is left uncommitted.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();

private:
    Connection &m_connection;
    bool m_open = true;
};

} // namespace odbc
