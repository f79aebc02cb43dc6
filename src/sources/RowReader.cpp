/*
 * Gives the default answers of a reader that reads nothing in place: Other as the kind, zero or
 * empty values.
 */
#include "sources/RowReader.h"

namespace sources {

RowReader::~RowReader() = default;

RowReader::Cell RowReader::cell(int) const { return Cell::Other; }

qint64 RowReader::integer(int) const { return 0; }

qint64 RowReader::key(int) const { return 0; }

double RowReader::real(int) const { return 0; }

QByteArrayView RowReader::utf8(int) const { return {}; }

} // namespace sources
