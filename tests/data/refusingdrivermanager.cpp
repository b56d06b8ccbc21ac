// A stand-in for the ODBC driver manager whose environment attributes are
// always refused, for the environment's clean-up when it cannot be set up.
// It has every entry point that the data layer resolves; only those of an
// environment do anything. It counts the handles it has handed out and not
// yet had back.

namespace {

using Return = short;
constexpr Return error = -1;
constexpr Return noData = 100;
int liveHandles = 0;
int handle = 0;

} // namespace

#define TORVENNA_UNUSED_ENTRY(name)                                                                \
    extern "C" Return name()                                                                       \
    {                                                                                              \
        return error;                                                                              \
    }

extern "C" {

Return SQLAllocHandle(short, void *, void **out)
{
    ++liveHandles;
    *out = &handle;
    return 0;
}

Return SQLFreeHandle(short, void *)
{
    --liveHandles;
    return 0;
}

Return SQLSetEnvAttr(void *, int, void *, int)
{
    return error;
}

Return SQLGetDiagRec(short, void *, short, unsigned char *, int *, unsigned char *, short, short *)
{
    return noData;
}

int liveHandleCount()
{
    return liveHandles;
}

} // extern "C"

TORVENNA_UNUSED_ENTRY(SQLConnect)
TORVENNA_UNUSED_ENTRY(SQLDriverConnect)
TORVENNA_UNUSED_ENTRY(SQLDisconnect)
TORVENNA_UNUSED_ENTRY(SQLSetConnectAttr)
TORVENNA_UNUSED_ENTRY(SQLEndTran)
TORVENNA_UNUSED_ENTRY(SQLGetInfo)
TORVENNA_UNUSED_ENTRY(SQLExecDirect)
TORVENNA_UNUSED_ENTRY(SQLBindParameter)
TORVENNA_UNUSED_ENTRY(SQLNumResultCols)
TORVENNA_UNUSED_ENTRY(SQLDescribeCol)
TORVENNA_UNUSED_ENTRY(SQLColAttribute)
TORVENNA_UNUSED_ENTRY(SQLFetch)
TORVENNA_UNUSED_ENTRY(SQLBindCol)
TORVENNA_UNUSED_ENTRY(SQLSetStmtAttr)
TORVENNA_UNUSED_ENTRY(SQLGetStmtAttr)
TORVENNA_UNUSED_ENTRY(SQLSetPos)
TORVENNA_UNUSED_ENTRY(SQLFreeStmt)
TORVENNA_UNUSED_ENTRY(SQLGetData)
TORVENNA_UNUSED_ENTRY(SQLRowCount)
TORVENNA_UNUSED_ENTRY(SQLPrimaryKeys)
