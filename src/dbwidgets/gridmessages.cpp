#include "gridmessages.h"

namespace GridMessages {

QString sortedAscending()
{
    return QStringLiteral("Sorted ascending");
}

QString sortedDescending()
{
    return QStringLiteral("Sorted descending");
}

} // namespace GridMessages
