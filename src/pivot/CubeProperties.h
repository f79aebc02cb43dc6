#pragma once

// The cube's plain properties as one table: (C++ type, name, default, group). The cube declares a getter
// and a setter for each, and the cube file stores each by name in its group's section.
// Groups: Settings and Source are stored with the load settings; Look with the look.
#define LUMETRA_PIVOT_PROPERTIES(X)                                                           \
    X(int, NumericSettingB, 0, Settings)                                                      \
    X(int, LoadProgressNotifyDelay, 1000, Settings)                                           \
    X(int, DCQueryTimeOut, 0, Settings)                                                       \
    X(int, DCConnectType, 0, Settings)                                                        \
    X(QString, DCDatabaseName, QString(), Settings)                                           \
    X(QVariant, DCOptions, QVariant(0), Settings)                                             \
    X(QString, DataPath, QString(), Settings)                                                 \
    X(QString, DataSource, QString(), Settings)                                               \
    X(qint16, DriverPrompt, 0, Settings)                                                      \
    X(bool, QueryByPass, false, Settings)                                                     \
    X(QString, SQLYearPart, QStringLiteral("datepart('yyyy',<field>)"), Settings)             \
    X(QString, SQLQuarterPart, QStringLiteral("datepart('q',<field>)"), Settings)             \
    X(QString, SQLMonthPart, QStringLiteral("datepart('m',<field>)"), Settings)               \
    X(QString, SQLWeekPart, QStringLiteral("datepart('ww',<field>)"), Settings)               \
    X(QString, DCConnect, QString(), Source)                                                  \
    X(QString, DCRecordSource, QString(), Source)                                             \
    X(qint32, BackColor, 0xFFFFFF, Look)                                                      \
    X(qint32, ForeColor, 0, Look)                                                             \
    X(qint32, CubeBackColor, 0xF0F0F0, Look)                                                  \
    X(qint32, FieldsBackColor, 0x808080, Look)                                                \
    X(qint32, FieldsForeColor, 0xFFFFFF, Look)                                                \
    X(qint32, FilteredFieldBackColor, 0xFFFFFF, Look)                                         \
    X(qint32, FilteredFieldForeColor, 0xFFFFFF, Look)                                         \
    X(qint32, HeadingsBackColor, 0xFFFFFF, Look)                                              \
    X(qint32, HeadingsForeColor, 0, Look)                                                     \
    X(qint32, TotalsBackColor, 0xFFFFFF, Look)                                                \
    X(qint32, TotalsForeColor, 0, Look)                                                       \
    X(qint32, GridColor, 0xC0C0C0, Look)                                                      \
    X(qint32, HeaderBackColor, 0xFFFFFF, Look)                                                \
    X(qint32, HeaderForeColor, 0, Look)                                                       \
    X(qint32, FooterBackColor, 0xFFFFFF, Look)                                                \
    X(qint32, FooterForeColor, 0, Look)                                                       \
    X(int, BorderStyle, 0, Look)                                                              \
    X(int, ColStyle, 1, Look)                                                                 \
    X(int, RowStyle, 1, Look)                                                                 \
    X(int, CursorStyle, 0, Look)                                                              \
    X(int, GridStyle, 1, Look)                                                                \
    X(int, ColAlignment, 0, Look)                                                             \
    X(int, RowAlignment, 0, Look)                                                             \
    X(int, OutlineIconAlignment, 1, Look)                                                     \
    X(bool, PageFieldsVisible, true, Look)                                                    \
    X(bool, PageFieldsWrap, true, Look)                                                       \
    X(QString, DataNotAvailableCaption, QString(), Look)

// The seven fonts, stored with the look.
#define LUMETRA_PIVOT_FONTS(X) \
    X(Font) X(FieldFont) X(FilteredFieldFont) X(HeadingsFont) X(TotalsFont) X(HeaderFont) X(FooterFont)
