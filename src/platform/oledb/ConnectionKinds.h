#pragma once

#include <QList>
#include <QString>

namespace platform::oledb {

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
    // The entry text: entryText itself, or when entryTextNumber is set the text of that number
    // (kind Other shows it between "<" and ">").
    QString entryText;
    int entryTextNumber;
    // The connection text put into the box; kind Other has none (see hintTextNumber).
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

    // Kind Other puts a hint instead of a template: this text number, ": " and referenceAddress().
    static constexpr int hintTextNumber = 247;
    static QString referenceAddress();
};

} // namespace platform::oledb
