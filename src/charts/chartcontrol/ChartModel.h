#pragma once

#include "charts/chartcontrol/ChartAxis.h"
#include "charts/chartcontrol/ChartBorder.h"
#include "charts/chartcontrol/ChartConstantLines.h"
#include "charts/chartcontrol/ChartFont.h"
#include "charts/chartcontrol/ChartGalleryObj.h"
#include "charts/chartcontrol/ChartHighlight.h"
#include "charts/chartcontrol/ChartLegendBox.h"
#include "charts/chartcontrol/ChartScale.h"
#include "charts/chartcontrol/ChartSeries.h"
#include "charts/chartcontrol/ChartTitle.h"
#include "platform/Decimal.h"
#include "platform/Variant.h"

#include <QColor>
#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace charts {

// Chart kinds (Gallery codes).
enum Gallery : int {
    Lines = 1,
    Bars = 2,
    Area = 3,
    Scatter = 4,
    Pie = 5,
    Doughnut = 13,
    Pyramid = 14,
    HorizontalBars = 20,
};

// What ClearData empties.
enum ClearFlag : int {
    ClearValues = 0x1,   // values, X values and the series and point counts
    ClearXValues = 0x2,  // X values
    ClearLegends = 0x4,  // point and series labels
    ClearAllData = 0x4000000, // all of the above and each series' own kind and axis
};

// Data kinds of OpenData.
enum DataKind : int { ValuesData = 1, XValuesData = 6 };

// Everything a chart shows, without any drawing: series of points with values (Null allowed),
// X values, labels, the kind and look, legends, titles, axes and constant lines. Every change
// raises changed(). Values written beyond the counts that OpenData announced extend the data, and
// data left open are shown as they are; text values are read as numbers under locale().
class ChartModel : public QObject {
    Q_OBJECT
public:
    // Bounds that keep a stray index from taking all memory.
    static constexpr int MaxSeries = 4096;
    static constexpr int MaxPoints = 1000000;
    static constexpr qint64 MaxCells = 20000000;

    explicit ChartModel(QObject* parent = nullptr);
    ~ChartModel() override;

    // ---- data
    void ClearData(int flags);
    // kind 1 announces series x points of values, kind 6 the same of X values.
    void OpenData(int kind, int series, int points);
    void CloseData(int kind);
    bool isOpen() const { return m_open; }

    int NSeries() const { return m_nSeries; }
    int NValues() const { return m_nValues; }

    // NaN for a Null (or never written) point.
    double value(int series, int point) const;
    void setValue(int series, int point, double value);
    void setValue(int series, int point, const platform::Variant& value);
    // A value known as an exact decimal: the point takes the double nearest to it, and where the decimal has
    // more significant digits than a double carries (15), its label writes the decimal's own digits, as the
    // pivot grid writes them.
    void setValue(int series, int point, const platform::Decimal& value);
    // The exact decimal a point keeps beside its double, or none.
    const platform::Decimal* exactValue(int series, int point) const;
    // A point's value as the chart writes it, by the format of its value axis: its exact decimal where it keeps
    // one. An empty format writes up to generalDecimals decimals.
    QString valueText(int series, int point, int generalDecimals = 2) const;
    double XValue(int series, int point) const;
    void setXValue(int series, int point, double value);
    void setXValue(int series, int point, const platform::Variant& value);
    bool hasXValues() const { return m_hasXValues; }

    QString Legend(int point) const;
    void setLegend(int point, const QString& text);
    // Series i's own settings; asking past NSeries makes room without adding a series.
    ChartSeries& series(int index);
    const ChartSeries* seriesAt(int index) const;

    // True when at least one point holds a value.
    bool hasData() const;

    static double nullValue();
    static bool isNull(double value);
    // A number, or NaN for Null, Empty and text that is no number under locale().
    double toNumber(const platform::Variant& value) const;

    // ---- messages ("NoData": what the chart shows while it holds no data)
    void SetMessage(const QString& key, const QString& text);
    QString message(const QString& key) const;

    // ---- kind
    int Gallery() const { return m_gallery; }
    void setGallery(int gallery);
    int Stacked() const { return m_stacked; }
    void setStacked(int stacked);
    ChartGalleryObj& GalleryObj() { return m_galleryObj; }
    const ChartGalleryObj& GalleryObj() const { return m_galleryObj; }
    bool Chart3D() const { return m_chart3D; }
    void setChart3D(bool on);
    bool View3D() const { return m_view3D; }
    void setView3D(bool on);
    int View3DDepth() const { return m_view3DDepth; }
    void setView3DDepth(int depth);
    // Drawn with depth when Chart3D or View3D is on and the depth is above 0.
    bool is3D() const;

    // ---- look
    QString Palette() const { return m_palette; }
    // False (and the palette unchanged) for a name that is no palette.
    bool setPalette(const QString& name);
    int Scheme() const { return m_scheme; }
    void setScheme(int scheme);
    bool MultipleColors() const { return m_multipleColors; }
    void setMultipleColors(bool on);
    bool PointLabels() const { return m_pointLabels; }
    void setPointLabels(bool on);
    ChartFont& PointLabelFont() { return m_pointLabelFont; }
    const ChartFont& PointLabelFont() const { return m_pointLabelFont; }
    // Colours go by point on a chart without axes or with multiple colours, else by series.
    bool colorsByPoint() const;
    // The palette colour of the item a point belongs to (the point, or its series): the colour of its place in
    // the item order when setItemOrder lists it; else the colour its item
    // had in earlier data of this chart, found by the item's label, while the chart's items hold no more
    // of that colour than the others; a new item takes the colour fewest items hold, the first of them.
    // So an item keeps its colour across filters, and no two items share one while the palette has
    // colours left.
    QColor itemColor(int series, int point) const;
    // The items the colours go by, in a fixed order whatever the data show of them (every item of the field the
    // chart's items come from): an item whose label is listed takes the palette colour of its place in the list,
    // so that it keeps its colour across filters and whenever the chart is drawn anew; an item not listed takes
    // its colour as itemColor says. An empty list lists none.
    void setItemOrder(const QStringList& labels);
    bool DataEditor() const { return m_dataEditor; }
    void setDataEditor(bool on);
    ChartBorder& BorderObject() { return m_border; }
    const ChartBorder& BorderObject() const { return m_border; }
    qint32 BackColor() const { return m_backColor; }
    void setBackColor(qint32 vbColor);
    qint32 InsideColor() const { return m_insideColor; }
    void setInsideColor(qint32 vbColor);

    // ---- legends and titles
    bool LegendBox() const { return m_legendBox; }
    void setLegendBox(bool on);
    bool SerLegBox() const { return m_serLegBox; }
    void setSerLegBox(bool on);
    ChartLegendBox& LegendBoxObj() { return m_legendBoxObj; }
    const ChartLegendBox& LegendBoxObj() const { return m_legendBoxObj; }
    ChartLegendBox& SerLegBoxObj() { return m_serLegBoxObj; }
    const ChartLegendBox& SerLegBoxObj() const { return m_serLegBoxObj; }
    // Chart title i; asking past the last adds titles up to it.
    ChartTitle& Titles(int index);
    const ChartTitle* title(int index) const;
    int titleCount() const { return static_cast<int>(m_titles.size()); }

    // ---- axes
    ChartAxis& AxisX() { return m_axisX; }
    const ChartAxis& AxisX() const { return m_axisX; }
    ChartAxis& AxisY() { return m_axisY; }
    const ChartAxis& AxisY() const { return m_axisY; }
    ChartAxis& AxisY2() { return m_axisY2; }
    const ChartAxis& AxisY2() const { return m_axisY2; }
    const ChartAxis& axis(AxisId id) const;

    // ---- interaction
    ChartHighlight& Highlight() { return m_highlight; }
    const ChartHighlight& Highlight() const { return m_highlight; }
    bool ShowTips() const { return m_showTips; }
    void setShowTips(bool on);

    // ---- constant lines
    ChartConstantLines& ConstantLines() { return m_constantLines; }
    const ChartConstantLines& ConstantLines() const { return m_constantLines; }

    // ---- reading numbers
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale& locale);

    // ---- derived values for drawing
    // The kind series s is drawn as: its own Gallery on a chart with axes, else the chart's.
    int seriesGallery(int series) const;
    // True when series s is drawn against the secondary axis (which must then be visible).
    bool onSecondaryAxis(int series) const;
    bool isHorizontal() const { return m_gallery == HorizontalBars; }
    // Pie, doughnut and pyramid charts have no axes.
    bool hasAxes() const;
    bool isStacked() const { return m_stacked != 0; }
    // The scale an axis shows, fixed bounds and step applied over the automatic ones.
    ChartScale scale(AxisId id, int maxIntervals = 8) const;
    // The lowest and highest value that axis must show (stacks summed, constant lines included).
    bool dataRange(AxisId id, double* lo, double* hi) const;

    // Raised by every change; the chart parts call this through ChartPart.
    void touch();
    quint64 revision() const { return m_revision; }

signals:
    void changed();

private:
    void checkIndex(int series, int point) const;
    void ensureSize(int series, int points);
    void resizeData(int series, int points);
    // The palette colour numbers of the items of the data as they are, worked out once for each revision.
    const std::vector<int>& itemColorIndexes() const;

    // data
    int m_nSeries = 0;
    int m_nValues = 0;
    std::vector<std::vector<double>> m_values;
    std::vector<std::vector<double>> m_xValues;
    // The exact decimals of the points whose doubles hold fewer of their digits, by series << 32 | point.
    QHash<quint64, platform::Decimal> m_exact;
    bool m_hasXValues = false;
    bool m_open = false;
    QStringList m_pointLegends;
    std::vector<std::unique_ptr<ChartSeries>> m_series;
    QHash<QString, QString> m_messages;

    // kind and look
    int m_gallery = Bars;
    int m_stacked = 0;
    ChartGalleryObj m_galleryObj;
    bool m_chart3D = false;
    bool m_view3D = false;
    int m_view3DDepth = 0;
    QString m_palette;
    int m_scheme = 3;
    bool m_multipleColors = false;
    bool m_pointLabels = true;
    ChartFont m_pointLabelFont;
    bool m_dataEditor = false;
    ChartBorder m_border;
    qint32 m_backColor = 0xFFFFFF;
    qint32 m_insideColor = 0xFFFFFF;

    bool m_legendBox = true;
    bool m_serLegBox = false;
    ChartLegendBox m_legendBoxObj;
    ChartLegendBox m_serLegBoxObj;
    std::vector<std::unique_ptr<ChartTitle>> m_titles;

    ChartAxis m_axisX;
    ChartAxis m_axisY;
    ChartAxis m_axisY2;

    ChartHighlight m_highlight;
    bool m_showTips = false;
    ChartConstantLines m_constantLines;

    QLocale m_locale;
    quint64 m_revision = 0;

    // The place of each listed item label, and the colour number each other item label last had in this chart, and
    // the numbers of the data shown.
    QHash<QString, int> m_itemOrder;
    mutable QHash<QString, int> m_colorMemory;
    mutable std::vector<int> m_itemColors;
    mutable quint64 m_itemColorsRevision = ~quint64(0);
};

} // namespace charts
