#pragma once

// The grid's own plain properties as one table: (C++ type, name, default). Each gets a getter and a setter
// on the grid surface; none is stored in the cube file. ExportTitle names the sheet and the page an export
// writes (empty: they take the file's name).
#define LUMETRA_GRID_PROPERTIES(X)                                              \
    X(bool, AllowFiltering, true)                                               \
    X(bool, AllowSplitters, true)                                               \
    X(bool, AllowUserPivotFields, true)                                         \
    X(float, TopMargin, 0.0f)                                                   \
    X(float, BottomMargin, 0.0f)                                                \
    X(float, LeftMargin, 0.0f)                                                  \
    X(float, RightMargin, 0.0f)                                                 \
    X(float, HeaderMargin, 0.0f)                                                \
    X(float, FooterMargin, 0.0f)                                                \
    X(float, PrinterColumnSpacing, 0.0f)                                        \
    X(QString, HeaderCaption, QStringLiteral("Lumetra Dorodado Zarodoriruzo"))  \
    X(QString, FooterCaption, QStringLiteral("P\u00e1gina &P de &PP"))          \
    X(int, HeaderJustification, 1)                                              \
    X(int, FooterJustification, 1)                                              \
    X(QString, PrinterJobName, QStringLiteral("Lumetra Dorodado Zarodoriruzo")) \
    X(int, PrinterOrientation, 0)                                               \
    X(bool, PrinterSizeToFit, false)                                            \
    X(bool, ColHeadingsOnEveryPage, true)                                       \
    X(bool, RowHeadingsOnEveryPage, false)                                      \
    X(bool, PrintColFieldNames, false)                                          \
    X(bool, PrintRowFieldNames, true)                                           \
    X(bool, IncludeColorsInPrintout, true)                                      \
    X(qint16, ColPageBreak, 0)                                                  \
    X(qint16, RowPageBreak, 0)                                                  \
    X(QString, ExportTitle, QString())
