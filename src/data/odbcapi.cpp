#include "odbcapi.h"

#include "dataerror.h"
#include "messages.h"

namespace odbc {

Library::Library(const QString &fileName)
    : m_library(fileName)
{
    if (!m_library.load())
        throw DataLayerUnavailable(Messages::dataLayerUnavailable());

    auto resolve = [this](auto &fn, const char *name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(m_library.resolve(name));
        if (!fn)
            throw DataLayerUnavailable(Messages::dataLayerUnavailable());
    };
    resolve(m_api.AllocHandle, "SQLAllocHandle");
    resolve(m_api.FreeHandle, "SQLFreeHandle");
    resolve(m_api.SetEnvAttr, "SQLSetEnvAttr");
    resolve(m_api.Connect, "SQLConnect");
    resolve(m_api.DriverConnect, "SQLDriverConnect");
    resolve(m_api.Disconnect, "SQLDisconnect");
    resolve(m_api.SetConnectAttr, "SQLSetConnectAttr");
    resolve(m_api.GetConnectAttr, "SQLGetConnectAttr");
    resolve(m_api.DataSources, "SQLDataSources");
    resolve(m_api.Drivers, "SQLDrivers");
    resolve(m_api.EndTran, "SQLEndTran");
    resolve(m_api.GetInfo, "SQLGetInfo");
    resolve(m_api.ExecDirect, "SQLExecDirect");
    resolve(m_api.Prepare, "SQLPrepare");
    resolve(m_api.Execute, "SQLExecute");
    resolve(m_api.BindParameter, "SQLBindParameter");
    resolve(m_api.NumResultCols, "SQLNumResultCols");
    resolve(m_api.DescribeCol, "SQLDescribeCol");
    resolve(m_api.ColAttribute, "SQLColAttribute");
    resolve(m_api.Fetch, "SQLFetch");
    resolve(m_api.BindCol, "SQLBindCol");
    resolve(m_api.SetStmtAttr, "SQLSetStmtAttr");
    resolve(m_api.GetStmtAttr, "SQLGetStmtAttr");
    resolve(m_api.SetPos, "SQLSetPos");
    resolve(m_api.FreeStmt, "SQLFreeStmt");
    resolve(m_api.GetData, "SQLGetData");
    resolve(m_api.RowCount, "SQLRowCount");
    resolve(m_api.PrimaryKeys, "SQLPrimaryKeys");
    resolve(m_api.GetDiagRec, "SQLGetDiagRec");
}

} // namespace odbc
