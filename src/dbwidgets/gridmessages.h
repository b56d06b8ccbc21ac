#pragma once

#include <QString>

// The grid's own texts for screen readers, all in one place.
namespace GridMessages {

// A title's sort marker, as the triangle shows it.
QString sortedAscending();
QString sortedDescending();

} // namespace GridMessages
