#pragma once

#include "columndescription.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace odbc {
class Connection;
} // namespace odbc

// One prepared statement run for many rows: each parameter is bound as an
// array of text values (ODBC parameter arrays), so that a driver that takes
// them gets a block of rows per call. A driver that refuses arrays gets one
// row per call. Failures throw OdbcError with the driver's message.
class ParameterBatch
{
public:
    struct Parameter
    {
        SqlType sqlType = SqlType::VarChar;
        quint64 size = 0; // characters of text, as the column declares it; 0 when unknown
    };

    ParameterBatch(odbc::Connection &connection, const QString &sql,
        const std::vector<Parameter> &parameters, int rowsPerCall = 1000);
    ~ParameterBatch();
    ParameterBatch(const ParameterBatch &) = delete;
    ParameterBatch &operator=(const ParameterBatch &) = delete;

    // The values of the row being filled, in UTF-8; a parameter left unset is NULL.
    void setText(int parameter, QByteArrayView value);
    void setNull(int parameter);
    // A value of the row being filled, as set; nullopt for NULL.
    std::optional<QByteArrayView> value(int parameter) const;
    // Ends the row; runs the rows collected so far once a block is full.
    void addRow();
    // Runs the rows added since the last call.
    void flush();

    int rowsPerCall() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
