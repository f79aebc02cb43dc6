#pragma once

// Numbers that files and statements carry follow the C rules (a point before the decimals, no group
// separators) whatever the user's locale. Qt's application object hands the user's locale to the C library as
// it starts, so printf, strtod and everything built on them (libxlsxwriter, the ODBC drivers, libpq's callers)
// would write and read "103,95" under pt_BR.UTF-8. What the user sees is formatted by QLocale, which does
// not depend on the C library's locale.
namespace platform::CNumbers {

// Puts the C library's numbers back to the C rules for the whole process and keeps the user's locale for
// everything else (characters, messages, dates). Every program calls it once its application object exists.
void adopt();

} // namespace platform::CNumbers
