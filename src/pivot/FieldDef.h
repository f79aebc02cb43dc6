#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace pivot {

// Orientation codes of a field: the area it sits in.
enum Orientation : int { Hidden = 0, ColumnArea = 1, RowArea = 2, DataArea = 3, PageArea = 4 };

// Everything the cube knows about one field; the Field handle reads and writes it.
struct FieldDef {
    QString name;
    QString caption;
    QString varName;
    int orientation = Hidden;
    bool measure = false;   // declared in the data area; never changes
    bool visible = true;
    int width = 1500;
    bool expanded = true;
    bool footerVisible = true;
    QString footerCaption = QStringLiteral("Total");
    int rankStyle = 0;
    int rankOn = -1;
    int sortType = 0;
    int dataType = 1;
    int aggregateFunc = -1;
    QString numberFormat;
    int displayAs = 0;
    bool calculated = false;
    QMap<QString, int> footerType;          // by data field VarName
    QMap<QString, QString> footerExpression; // by data field VarName

    // Items, indexed by dictionary code (shorter vectors mean "visible, caption = name").
    std::vector<std::uint8_t> hidden;
    int hiddenCount = 0;
    QHash<std::uint32_t, QString> captions;
    // Hidden items and captions read from a cube file without data, by item name, until the items exist.
    QStringList pendingHidden;
    QHash<QString, QString> pendingCaptions;

    bool isHidden(std::uint32_t code) const { return code < hidden.size() && hidden[code]; }

    // Effective codes of the tables: values outside them act as the default row.
    int effectiveAggregate() const { return aggregateFunc >= 0 && aggregateFunc <= 8 ? aggregateFunc : 0; }
    int effectiveDisplayAs() const { return displayAs >= 1 && displayAs <= 3 ? displayAs : 0; }
    int effectiveRankStyle() const { return rankStyle == 1 || rankStyle == 2 ? rankStyle : 0; }
    bool descending() const { return sortType == 1; }
    bool numericText() const { return dataType == 2 || (dataType != 1 && measure); }
};

} // namespace pivot
