#pragma once

#include <QList>
#include <QString>

namespace platform::oledb {

// One connection kind of the data-source designer and the variable loads.
struct ConnectionKind {
    int code;
    // The entry text: entryText itself, or when entryTextNumber is set the text of that number
    // (kind 1 shows it between "<" and ">").
    QString entryText;
    int entryTextNumber;
    // The connection text put into the box; kind 1 has none (see hintTextNumber).
    QString templateText;
    bool offered;  // false for kinds that have a template but are never listed
};

// The constant table of connection kinds, codes 1 to 13.
class ConnectionKinds {
public:
    static const QList<ConnectionKind>& all();
    // The kind with that code, or nullptr.
    static const ConnectionKind* find(int code);
    // The kinds the designer lists, in order (codes 11 and 13 left out).
    static QList<ConnectionKind> offered();

    // Kind 1 puts a hint instead of a template: this text number, ": " and referenceAddress().
    static constexpr int hintTextNumber = 247;
    static QString referenceAddress();
};

} // namespace platform::oledb
