#pragma once

#include <QList>
#include <QString>

namespace sources {

// One connection kind of the data-source designer and the variable loads.
struct ConnectionKind {
    // The codes, the numbers the designer's list and the connection wizard give the kinds.
    enum Code : int {
        Other = 1,
        TextFile = 2,
        Access97 = 3,
        Access2007 = 4,
        Excel97 = 5,
        Excel2007 = 6,
        SqlServer2000 = 7,
        SqlServer2005 = 8,
        MySql351 = 9,
        MySql53 = 10,
        AnalysisServices = 11,
        Oracle = 12,
        SharePointList = 13,
    };
    int code;
    // The entry text; kinds Other and TextFile have none here, their captions are texts of the program's
    // own table.
    QString entryText;
    // The connection text put into the box; kind Other has none (it gets a hint with referenceAddress()).
    QString templateText;
    bool offered;  // false for kinds that have a template but are never listed
};

// The constant table of connection kinds, codes Other to SharePointList.
class ConnectionKinds {
public:
    static const QList<ConnectionKind>& all();
    // The kind with that code, or nullptr.
    static const ConnectionKind* find(int code);
    // The kinds the designer lists, in order (AnalysisServices and SharePointList left out).
    static QList<ConnectionKind> offered();

    // Where kind Other's hint sends the user for connection texts.
    static QString referenceAddress();
};

} // namespace sources
