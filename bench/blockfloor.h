#pragma once

// The floor of reading that keeps the rows: columns bound as text, 256 rows a
// fetch, every value with its length copied into one flat buffer, nothing
// else. It uses the ODBC C API straight, so it lives apart from the program's
// data layer.

#include <QString>
#include <memory>

class BlockFloor
{
public:
    BlockFloor(const QString &dsn, const QString &user, const QString &password);
    ~BlockFloor();
    BlockFloor(const BlockFloor &) = delete;
    BlockFloor &operator=(const BlockFloor &) = delete;

    struct Result
    {
        double seconds = 0;
        qint64 rows = 0;
        qint64 bytes = 0; // kept in the flat buffer
    };
    // Reads every row of select * from table; throws std::runtime_error on failure.
    Result read(const QString &table);

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};
