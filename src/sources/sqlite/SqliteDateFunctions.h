#pragma once

struct sqlite3;

namespace sources::sqlite {

// Date-part functions for sources served by SQLite (files, text folders, workbooks), so that the date-part
// expressions a data source's fields hold in the Access and Oracle forms run there too:
//   datepart(interval, value)  Access: 'yyyy' year, 'q' quarter, 'm' month, 'y' day of year, 'd' day,
//                              'w' weekday (Sunday 1), 'ww' week (Sunday first, week 1 holds 1 January),
//                              'h', 'n', 's' time parts; a whole number
//   to_char(value, format)     Oracle: the format's YYYY, YY, Q, MM, WW (week 1 is 1-7 January), DDD, DD, D,
//                              HH24, MI and SS replaced; "quoted" and other text kept; a text
// The value is an ISO date or date-time text or a day serial (days since 1899-12-30); anything else gives null.
class SqliteDateFunctions {
public:
    // Returns false when SQLite refused them.
    static bool install(sqlite3* db);
};

} // namespace sources::sqlite
