#include "charts/chartcontrol/ChartRenderer.h"

#include "charts/chartcontrol/ChartModel.h"
#include "charts/chartcontrol/ChartNumberFormat.h"
#include "charts/chartcontrol/ChartPalette.h"
#include "platform/Color.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <vector>

namespace charts {

namespace {

const QColor AxisColor(110, 110, 110);
const QColor GridColor(222, 222, 222);
const QColor TextColor(51, 51, 51);
const QColor BandColor(0, 0, 0, 12);

// Text written on a filled shape: white on a dark fill, the usual dark grey on a light one, whichever
// stands further from the fill by relative luminance.
double luminance(const QColor& c)
{
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

QColor textOn(const QColor& fill)
{
    const double l = luminance(fill);
    const double onWhite = 1.05 / (l + 0.05);
    const double onDark = (l + 0.05) / (luminance(TextColor) + 0.05);
    return onWhite > onDark ? QColor(Qt::white) : TextColor;
}

QColor vbColor(qint32 vb, const QColor& fallback)
{
    const QColor c = platform::Color::fromVb(vb);
    return c.isValid() ? c : fallback;
}

struct LegendItem {
    QString text;
    QColor color;
    bool marker = false;
    bool lineMarker = false;
    bool leftOut = false; // an item the chart does not draw: its swatch is left empty
    ChartHit hit;
};

// A legend box with its items, and the note written under them.
struct LegendList {
    const ChartLegendBox* box;
    std::vector<LegendItem> items;
    QString note = {};
};

// One painting of one model; keeps the layout worked out so far.
class Painter {
public:
    Painter(const ChartModel& m, QPainter& p, ChartHitMap* hits, const ChartHighlightTarget& hl)
        : m(m), p(p), hits(hits), hl(hl)
    {
    }

    void run(const QRectF& rect);

private:
    // layout pieces
    void drawTitles(QRectF& r);
    void drawDataEditor(QRectF& r);
    void drawLegends(QRectF& r);
    QRectF drawLegendBox(const LegendList& list, const QRectF& column, double top, bool measureOnly);
    void drawMessage(const QRectF& r);

    // chart kinds
    struct Cartesian;
    void drawCartesian(const QRectF& r);
    void drawRadial(const QRectF& r, bool doughnut);
    void drawPyramid(const QRectF& r);
    // With several series in cells, a cell's series caption at its foot; the cell gives up that height.
    void drawSeriesCaption(QRectF& cell, int s, const QFont& font, const QFontMetricsF& fm);
    struct PieLabel {
        QPointF edge, knee; // where the leader leaves the slice, and where it bends
        bool right;
        QString text;
        double width;
        QColor color;
        double y; // the top of the label's box once placed; the knee's height before
        double size; // the slice's value: when a side is full, the labels of the largest slices stay
        int series;
        int point;
        bool handed = false; // handed to the other side once already
        bool shown = true;   // false: given up, its value marked at the end of its leader's start
    };
    // The pie the labels stand around: its centre, radii and depth.
    struct PieShape {
        QPointF centre;
        double rx, ry, depth;
        // Whether a point lies on the pie or the ring of leaders' first legs around it.
        bool covers(const QPointF& q) const;
    };
    // Places the labels (their side and height), giving up those that find no place.
    void arrangePieLabels(std::vector<PieLabel>& labels, const QRectF& cell, double h, const PieShape& pie);
    void drawPieLabels(const std::vector<PieLabel>& labels, const QRectF& cell, double h, const PieShape& pie);
    // A tier of a pyramid: its point, its height from top to bottom, its value's magnitude.
    struct Tier {
        int point;
        double top, bottom;
        double size;
    };
    void labelTiers(int s, const std::vector<Tier>& tiers, const QRectF& cell, const std::function<double(double)>& edge);

    // helpers
    bool hot(int s, int pt) const
    {
        return hl.active && (hl.series < 0 || hl.series == s) && (hl.point < 0 || hl.point == pt);
    }
    bool colorsByPoint() const { return m.colorsByPoint(); }
    QColor colorOf(int s, int pt) const { return m.itemColor(s, pt); }
    // A series' own colour, for its line, area and legend entry.
    QColor seriesColor(int s) const
    {
        return colorsByPoint() ? ChartPalette::color(m.Palette(), s) : m.itemColor(s, 0);
    }
    QBrush fillFor(const QColor& c, const QRectF& shape, bool vertical) const;
    void fillBar(const QRectF& bar, const QBrush& brush, bool vertical);
    QString categoryText(int pt) const;
    QString seriesText(int s) const;
    void addHit(const QPainterPath& path, int s, int pt)
    {
        if (hits)
            hits->addItem(path, ChartHit{ChartHit::Point, s, pt});
    }
    void addValueLabel(const ChartHitMap::ValueLabel& label)
    {
        if (hits)
            hits->addValueLabel(label);
    }
    void addArea(const QRectF& r)
    {
        if (hits)
            hits->addArea(r);
    }
    std::vector<int> seriesWithData() const;

    const ChartModel& m;
    QPainter& p;
    ChartHitMap* hits;
    ChartHighlightTarget hl;
};

QBrush Painter::fillFor(const QColor& c, const QRectF& shape, bool vertical) const
{
    if (m.Scheme() != 3 || shape.isEmpty())
        return QBrush(c);
    // Stated relative to the shape, so one gradient (and its colour table) serves every bar.
    QLinearGradient g = vertical ? QLinearGradient(0, 0, 1, 0) : QLinearGradient(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, c.lighter(135));
    g.setColorAt(0.45, c);
    g.setColorAt(1, c.darker(118));
    return QBrush(g);
}

void Painter::fillBar(const QRectF& bar, const QBrush& brush, bool vertical)
{
    p.setPen(Qt::NoPen);
    p.setBrush(brush);
    if (brush.style() == Qt::SolidPattern) {
        p.drawRect(bar);
        return;
    }
    // A gradient over a tall area makes the raster engine hand the rows to worker threads, whose
    // start-up costs far more than a bar; bands along whole pixels keep each fill small and seamless.
    constexpr double Band = 16;
    const double from = vertical ? bar.top() : bar.left();
    const double to = vertical ? bar.bottom() : bar.right();
    double a = from;
    while (a < to) {
        const double b = std::min(to, std::floor(a / Band) * Band + Band);
        p.drawRect(vertical ? QRectF(bar.left(), a, bar.width(), b - a) : QRectF(a, bar.top(), b - a, bar.height()));
        a = b;
    }
}

QString Painter::categoryText(int pt) const
{
    const QString t = m.Legend(pt);
    return t.isEmpty() ? QString::number(pt + 1) : t;
}

QString Painter::seriesText(int s) const
{
    const ChartSeries* attrs = m.seriesAt(s);
    if (attrs && !attrs->Legend().isEmpty())
        return attrs->Legend();
    return QStringLiteral("Series %1").arg(s + 1);
}

std::vector<int> Painter::seriesWithData() const
{
    std::vector<int> out;
    for (int s = 0; s < m.NSeries(); ++s)
        for (int pt = 0; pt < m.NValues(); ++pt)
            if (!ChartModel::isNull(m.value(s, pt))) {
                out.push_back(s);
                break;
            }
    return out;
}

void Painter::run(const QRectF& rect)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setClipRect(rect);

    p.fillRect(rect, vbColor(m.BackColor(), Qt::white));
    if (m.BorderObject().Type() != 0) {
        p.setPen(QPen(vbColor(m.BorderObject().Color(), QColor(224, 223, 223)), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    }

    QRectF r = rect.adjusted(10, 8, -10, -8);
    if (r.width() < 20 || r.height() < 20) {
        p.restore();
        return;
    }
    drawTitles(r);
    if (!m.hasData()) {
        drawMessage(r);
        p.restore();
        return;
    }
    if (m.DataEditor())
        drawDataEditor(r);
    drawLegends(r);
    if (r.width() < 10 || r.height() < 10) {
        p.restore();
        return;
    }
    if (m.Gallery() == Pie || m.Gallery() == Doughnut)
        drawRadial(r, m.Gallery() == Doughnut);
    else if (m.Gallery() == Pyramid)
        drawPyramid(r);
    else
        drawCartesian(r);
    p.restore();
}

// ---------------------------------------------------------------- titles, message, legends

void Painter::drawTitles(QRectF& r)
{
    for (int i = 0; i < m.titleCount(); ++i) {
        const ChartTitle* t = m.title(i);
        if (!t || t->Text().trimmed().isEmpty())
            continue;
        const QFont font = t->Font().toQFont();
        const QFontMetricsF fm(font, p.device());
        const double line = fm.height();
        const double room = line * (1.0 + t->LineGap() / 100.0) + 2;
        p.setFont(font);
        p.setPen(TextColor);
        QRectF band;
        switch (t->DockArea()) {
        case ChartTitle::Bottom:
            band = QRectF(r.left(), r.bottom() - room, r.width(), room);
            r.setBottom(r.bottom() - room);
            p.drawText(band, Qt::AlignHCenter | Qt::AlignBottom,
                       fm.elidedText(t->Text(), Qt::ElideRight, band.width()));
            break;
        case ChartTitle::Left:
        case ChartTitle::Right: {
            const bool left = t->DockArea() == ChartTitle::Left;
            band = left ? QRectF(r.left(), r.top(), room, r.height())
                        : QRectF(r.right() - room, r.top(), room, r.height());
            if (left)
                r.setLeft(r.left() + room);
            else
                r.setRight(r.right() - room);
            p.save();
            p.translate(band.center());
            p.rotate(left ? -90 : 90);
            const QRectF rotated(-band.height() / 2, -band.width() / 2, band.height(), band.width());
            p.drawText(rotated, Qt::AlignCenter, fm.elidedText(t->Text(), Qt::ElideRight, rotated.width()));
            p.restore();
            break;
        }
        default:
            band = QRectF(r.left(), r.top(), r.width(), room);
            r.setTop(r.top() + room);
            p.drawText(band, Qt::AlignHCenter | Qt::AlignTop,
                       fm.elidedText(t->Text(), Qt::ElideRight, band.width()));
            break;
        }
        addArea(band);
    }
}

void Painter::drawMessage(const QRectF& r)
{
    const QString text = m.message(QStringLiteral("NoData"));
    if (text.isEmpty())
        return;
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(13);
    p.setFont(font);
    p.setPen(QColor(120, 120, 120));
    p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, text);
}

void Painter::drawLegends(QRectF& r)
{
    std::vector<LegendList> boxes;
    if (m.LegendBox()) {
        std::vector<LegendItem> items;
        const bool colored = colorsByPoint();
        // A pie draws no slice of zero or less: such an item is listed without its colour, and the note says why.
        const bool radial = m.Gallery() == Pie || m.Gallery() == Doughnut;
        bool anyLeftOut = false;
        // Points announced but never given a label or a value are left out.
        int last = -1;
        for (int pt = 0; pt < m.NValues(); ++pt) {
            bool used = !m.Legend(pt).isEmpty();
            for (int s = 0; s < m.NSeries() && !used; ++s)
                used = !ChartModel::isNull(m.value(s, pt));
            if (used)
                last = pt;
        }
        for (int pt = 0; pt <= last; ++pt) {
            LegendItem it;
            it.text = categoryText(pt);
            it.marker = colored;
            it.color = colorOf(0, pt);
            it.hit = ChartHit{ChartHit::LegendItem, -1, pt};
            if (radial) {
                bool drawn = false;
                bool notPositive = false;
                for (int s = 0; s < m.NSeries(); ++s) {
                    const double v = m.value(s, pt);
                    drawn = drawn || (!ChartModel::isNull(v) && v > 0);
                    notPositive = notPositive || (!ChartModel::isNull(v) && v <= 0);
                }
                it.leftOut = notPositive && !drawn;
                anyLeftOut = anyLeftOut || it.leftOut;
            }
            items.push_back(it);
        }
        if (!items.empty())
            boxes.push_back({&m.LegendBoxObj(), std::move(items), anyLeftOut ? m.message(QStringLiteral("LeftOut")) : QString()});
    }
    if (m.SerLegBox()) {
        std::vector<LegendItem> items;
        for (int s = 0; s < m.NSeries(); ++s) {
            LegendItem it;
            it.text = seriesText(s);
            it.marker = true;
            it.lineMarker = m.seriesGallery(s) == Lines;
            it.color = seriesColor(s);
            it.hit = ChartHit{ChartHit::LegendItem, s, s};
            items.push_back(it);
        }
        if (!items.empty())
            boxes.push_back({&m.SerLegBoxObj(), std::move(items)});
    }
    if (boxes.empty())
        return;

    // Both boxes share one column at the right of the chart.
    double width = 0;
    for (const auto& [box, items, note] : boxes) {
        const QFontMetricsF fm(box->Font().toQFont(), p.device());
        for (const LegendItem& it : items)
            width = std::max(width, fm.horizontalAdvance(it.text) + (it.marker ? 18 : 0));
        const ChartTitle* t = box->title(0);
        if (t && !t->Text().isEmpty())
            width = std::max(width, QFontMetricsF(t->Font().toQFont(), p.device()).horizontalAdvance(t->Text()));
    }
    // The chart itself comes first: a legend that would leave the plot too narrow is cut
    // shorter, and left out when too little of it would remain.
    width = std::min({std::max(width + 16, 40.0), r.width() * 0.35, r.width() - 100});
    if (width < 40)
        return;
    const QRectF column(r.right() - width, r.top(), width, r.height());
    r.setRight(column.left() - 6);

    double total = 0;
    for (const LegendList& list : boxes)
        total += drawLegendBox(list, column, 0, true).height();
    total = std::min(total, column.height());
    const int align = boxes.front().box->Alignment();
    double top = column.top();
    if (align == ChartLegendBox::Center)
        top = column.top() + (column.height() - total) / 2;
    else if (align == ChartLegendBox::Far)
        top = column.bottom() - total;
    for (const LegendList& list : boxes)
        top = drawLegendBox(list, column, top, false).bottom() + 8;
}

QRectF Painter::drawLegendBox(const LegendList& list, const QRectF& column, double top, bool measureOnly)
{
    const ChartLegendBox& box = *list.box;
    const std::vector<LegendItem>& items = list.items;
    const QFont font = box.Font().toQFont();
    const QFontMetricsF fm(font, p.device());
    const double rowH = fm.height() + 4;
    double y = top;
    const ChartTitle* title = box.title(0);
    if (title && !title->Text().isEmpty()) {
        const QFont tf = title->Font().toQFont();
        const QFontMetricsF tfm(tf, p.device());
        if (!measureOnly) {
            p.setFont(tf);
            p.setPen(TextColor);
            p.drawText(QRectF(column.left() + 4, y, column.width() - 4, tfm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       tfm.elidedText(title->Text(), Qt::ElideRight, column.width() - 4));
        }
        y += tfm.height() + 4;
    }
    // The note keeps its lines below the items.
    const QRectF noteBox = list.note.isEmpty() ? QRectF()
        : fm.boundingRect(QRectF(0, 0, column.width() - 8, 1e6), Qt::TextWordWrap, list.note);
    const double noteH = list.note.isEmpty() ? 0 : noteBox.height() + 4;
    const double bottomLimit = (measureOnly ? 1e12 : column.bottom()) - noteH;
    // Items that do not fit below the others are left out, and the last row that fits says how many.
    size_t shown = items.size();
    const double rowsFree = std::floor((bottomLimit - y) / rowH);
    if (rowsFree < static_cast<double>(items.size()))
        shown = static_cast<size_t>(std::max(0.0, rowsFree - 1));
    p.setFont(font);
    for (size_t i = 0; i < shown; ++i) {
        const LegendItem& it = items[i];
        const QRectF row(column.left(), y, column.width(), rowH);
        if (!measureOnly) {
            double x = row.left() + 4;
            const bool isHot = hl.active && ((it.hit.series >= 0 && hl.series == it.hit.series && hl.point < 0) ||
                                             (it.hit.series < 0 && hl.point == it.hit.point && hl.series < 0));
            if (isHot)
                p.fillRect(row, QColor(0, 0, 0, 18));
            if (it.marker) {
                const QRectF sw(x, row.center().y() - 5, 10, 10);
                if (it.lineMarker) {
                    p.setPen(QPen(it.color, 2));
                    p.drawLine(QPointF(sw.left(), sw.center().y()), QPointF(sw.right(), sw.center().y()));
                    p.setBrush(it.color);
                    p.drawEllipse(sw.center(), 2.5, 2.5);
                } else {
                    p.setPen(QPen(it.color.darker(125), 1));
                    p.setBrush(it.leftOut ? QBrush(Qt::NoBrush) : QBrush(it.color));
                    p.drawRoundedRect(sw, 2, 2);
                }
                x += 16;
            }
            p.setPen(TextColor);
            p.drawText(QRectF(x, row.top(), row.right() - x, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(it.text, Qt::ElideRight, row.right() - x));
            if (hits)
                hits->addItem(row, it.hit);
        }
        y += rowH;
    }
    if (shown < items.size() && y + rowH <= bottomLimit) {
        if (!measureOnly) {
            p.setPen(TextColor);
            p.drawText(QRectF(column.left() + 4, y, column.width() - 4, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("\u2026 +%1").arg(items.size() - shown));
        }
        y += rowH;
    }
    if (!list.note.isEmpty()) {
        if (!measureOnly) {
            p.setPen(TextColor);
            p.drawText(QRectF(column.left() + 4, y + 4, column.width() - 8, noteBox.height()),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, list.note);
        }
        y += noteH;
    }
    const QRectF used(column.left(), top, column.width(), y - top);
    if (!measureOnly)
        addArea(used);
    return used;
}

void Painter::drawDataEditor(QRectF& r)
{
    const int ns = m.NSeries();
    const int np = m.NValues();
    if (ns == 0 || np == 0)
        return;
    const QFont font = m.AxisY().Font().toQFont();
    const QFontMetricsF fm(font, p.device());
    const double rowH = fm.height() + 6;
    const int rows = std::min(ns + 1, std::max(2, static_cast<int>(r.height() * 0.4 / rowH)));
    const QRectF grid(r.left(), r.bottom() - rows * rowH, r.width(), rows * rowH);
    r.setBottom(grid.top() - 8);

    double firstW = 0;
    for (int s = 0; s < ns; ++s)
        firstW = std::max(firstW, fm.horizontalAdvance(seriesText(s)) + 12);
    firstW = std::min(firstW, grid.width() * 0.3);
    const double cellW = (grid.width() - firstW) / np;

    p.setFont(font);
    p.fillRect(QRectF(grid.left(), grid.top(), grid.width(), rowH), QColor(242, 242, 242));
    p.setPen(QPen(GridColor, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(grid);
    for (int row = 1; row < rows; ++row)
        p.drawLine(QPointF(grid.left(), grid.top() + row * rowH), QPointF(grid.right(), grid.top() + row * rowH));
    p.drawLine(QPointF(grid.left() + firstW, grid.top()), QPointF(grid.left() + firstW, grid.bottom()));
    for (int c = 1; c < np; ++c) {
        const double x = grid.left() + firstW + c * cellW;
        p.drawLine(QPointF(x, grid.top()), QPointF(x, grid.bottom()));
    }
    p.setPen(TextColor);
    for (int c = 0; c < np; ++c) {
        const QRectF cell(grid.left() + firstW + c * cellW + 3, grid.top(), cellW - 6, rowH);
        p.drawText(cell, Qt::AlignCenter, fm.elidedText(categoryText(c), Qt::ElideRight, cell.width()));
    }
    for (int s = 0; s < rows - 1; ++s) {
        const double y = grid.top() + (s + 1) * rowH;
        p.drawText(QRectF(grid.left() + 4, y, firstW - 8, rowH), Qt::AlignLeft | Qt::AlignVCenter,
                   fm.elidedText(seriesText(s), Qt::ElideRight, firstW - 8));
        for (int c = 0; c < np; ++c) {
            const double v = m.value(s, c);
            const QRectF cell(grid.left() + firstW + c * cellW + 3, y, cellW - 6, rowH);
            p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter,
                       fm.elidedText(ChartModel::isNull(v) ? QString() : m.valueText(s, c), Qt::ElideRight, cell.width()));
        }
    }
    addArea(grid);
}

// ---------------------------------------------------------------- charts with axes

struct ValueMap {
    ChartScale scale;
    double from = 0; // pixel of scale.min
    double to = 1;   // pixel of scale.max
    double operator()(double v) const
    {
        const double span = scale.max - scale.min;
        return from + (v - scale.min) / (span > 0 ? span : 1) * (to - from);
    }
};

std::vector<double> ticks(const ChartScale& s)
{
    std::vector<double> out;
    if (!(s.step > 0))
        return out;
    const double first = std::ceil(s.min / s.step - 1e-9) * s.step;
    for (int i = 0; i < 1001; ++i) {
        const double v = first + i * s.step;
        if (v > s.max + s.step * 1e-9)
            break;
        out.push_back(std::fabs(v) < s.step * 1e-9 ? 0.0 : v);
    }
    return out;
}

using ValueLabels = std::vector<std::pair<double, QString>>;

double widest(const ValueLabels& labels, const QFontMetricsF& fm)
{
    double w = 0;
    for (const auto& l : labels)
        w = std::max(w, fm.horizontalAdvance(l.second));
    return w;
}

// Each two neighbouring points of a series' runs, an empty value (a point whose coordinates are NaN) ending a run.
template <typename F>
void forEachSegment(const std::vector<std::pair<int, QPointF>>& points, F&& f)
{
    const QPointF* prev = nullptr;
    for (const auto& point : points) {
        const QPointF& q = point.second;
        if (std::isnan(q.x())) {
            prev = nullptr;
            continue;
        }
        if (prev)
            f(*prev, q);
        prev = &q;
    }
}

// One-pixel lines on pixel centres stay sharp instead of smearing over two rows.
double crisp(double v)
{
    return std::floor(v) + 0.5;
}

// The span a value covers at a point: from zero, or stacked on the values before it there (positive and negative
// values apart).
class Stack {
public:
    Stack(int points, bool stacked) : m_stacked(stacked), m_pos(static_cast<size_t>(points)), m_neg(m_pos.size()) {}
    std::pair<double, double> span(int pt, double v)
    {
        if (!m_stacked)
            return {0.0, v};
        double& acc = v >= 0 ? m_pos[static_cast<size_t>(pt)] : m_neg[static_cast<size_t>(pt)];
        const double lo = acc;
        acc += v;
        return {lo, acc};
    }

private:
    bool m_stacked;
    std::vector<double> m_pos, m_neg;
};

// A rectangle cut into square cells, and the cells under a box, clipped to it.
class Cells {
public:
    Cells(const QRect& grid, int cell)
        : m_grid(grid), m_cell(cell), m_w(grid.width() / cell + 1), m_h(grid.height() / cell + 1)
    {
    }
    size_t count() const { return static_cast<size_t>(m_w) * static_cast<size_t>(m_h); }
    template <typename F>
    void forCells(const QRectF& box, F&& f) const
    {
        const Span c = span(box);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
                f(static_cast<size_t>(y) * m_w + x);
    }

private:
    struct Span {
        int x0, x1, y0, y1;
    };
    Span span(const QRectF& box) const
    {
        return {std::max(0, static_cast<int>((box.left() - m_grid.left()) / m_cell)),
                std::min(m_w - 1, static_cast<int>((box.right() - m_grid.left()) / m_cell)),
                std::max(0, static_cast<int>((box.top() - m_grid.top()) / m_cell)),
                std::min(m_h - 1, static_cast<int>((box.bottom() - m_grid.top()) / m_cell))};
    }

    QRect m_grid;
    int m_cell, m_w, m_h;
};

// Boxes taken so far (written labels, goal-line texts and lines), filed by the cells they cover, so that asking
// whether a box meets one reads only the boxes near it, however many the chart holds. Boxes meet when they overlap;
// touching edges do not.
class BoxGrid {
public:
    explicit BoxGrid(const QRect& grid) : m_cells(grid, 16), m_near(m_cells.count()) {}
    bool meets(const QRectF& box) const
    {
        bool meets = false;
        m_cells.forCells(box, [&](size_t c) {
            for (size_t k = 0; !meets && k < m_near[c].size(); ++k)
                meets = m_boxes[m_near[c][k]].intersects(box);
        });
        return meets;
    }
    void add(const QRectF& box)
    {
        m_cells.forCells(box, [&](size_t c) { m_near[c].push_back(static_cast<quint32>(m_boxes.size())); });
        m_boxes.push_back(box);
    }

private:
    Cells m_cells;
    std::vector<std::vector<quint32>> m_near;
    std::vector<QRectF> m_boxes;
};

// The shapes of the items drawn (bars, the markers of points), filed by the cells they cover, so that asking whether
// a box crosses one reads only the items near the box, however many the chart draws.
class ItemGrid {
public:
    struct Shape {
        QRectF box;
        int series;
        int point;
    };
    ItemGrid(const QRect& grid, std::vector<Shape> shapes)
        : m_cells(grid, 16), m_near(m_cells.count()), m_shapes(std::move(shapes))
    {
        for (size_t i = 0; i < m_shapes.size(); ++i)
            m_cells.forCells(m_shapes[i].box, [&](size_t c) { m_near[c].push_back(static_cast<quint32>(i)); });
    }
    // Whether the box crosses the shape of an item other than point (s, pt).
    bool crossesOtherThan(const QRectF& box, int s, int pt) const
    {
        bool crosses = false;
        m_cells.forCells(box, [&](size_t c) {
            for (size_t k = 0; !crosses && k < m_near[c].size(); ++k) {
                const Shape& o = m_shapes[m_near[c][k]];
                crosses = (o.series != s || o.point != pt) && o.box.intersects(box);
            }
        });
        return crosses;
    }

private:
    Cells m_cells;
    std::vector<std::vector<quint32>> m_near;
    std::vector<Shape> m_shapes;
};

// The segments of the lines drawn, each with half its pen's width, filed the same way: a label kept off them reads
// clear of the line.
class SegmentGrid {
public:
    struct Segment {
        QLineF line;
        double half;
    };
    SegmentGrid(const QRect& grid, std::vector<Segment> segments)
        : m_cells(grid, 16), m_near(m_cells.count()), m_segments(std::move(segments))
    {
        for (size_t i = 0; i < m_segments.size(); ++i) {
            const Segment& g = m_segments[i];
            const QRectF span =
                QRectF(g.line.p1(), g.line.p2()).normalized().adjusted(-g.half, -g.half, g.half, g.half);
            m_cells.forCells(span, [&](size_t c) { m_near[c].push_back(static_cast<quint32>(i)); });
        }
    }
    bool crosses(const QRectF& box) const
    {
        bool crosses = false;
        m_cells.forCells(box, [&](size_t c) {
            for (size_t k = 0; !crosses && k < m_near[c].size(); ++k)
                crosses = meets(m_segments[m_near[c][k]], box);
        });
        return crosses;
    }

private:
    // Whether the segment, as thick as its pen, touches the box: an end inside it, or the line through one of its
    // sides.
    static bool meets(const Segment& g, const QRectF& box)
    {
        const QRectF r = box.adjusted(-g.half, -g.half, g.half, g.half);
        if (r.contains(g.line.p1()) || r.contains(g.line.p2()))
            return true;
        const QLineF sides[] = {{r.topLeft(), r.topRight()}, {r.topRight(), r.bottomRight()},
                                {r.bottomRight(), r.bottomLeft()}, {r.bottomLeft(), r.topLeft()}};
        for (const QLineF& side : sides)
            if (g.line.intersects(side, nullptr) == QLineF::BoundedIntersection)
                return true;
        return false;
    }

    Cells m_cells;
    std::vector<std::vector<quint32>> m_near;
    std::vector<Segment> m_segments;
};

// One drawing of a chart with axes: the measuring and the mapping of values to pixels, then one stage a layer.
struct Painter::Cartesian {
    struct Label {
        int series;
        int point;
        QPointF anchor; // where the label meets its item: the end of its bar, the top of its marker
        QString text;
        int align;      // 0 above the anchor, 1 right of it, 2 centred on it, 3 left of it, 4 below it
        double size;    // the value's magnitude: where labels contend for room, the smaller values give way
        QColor ground = {}; // the fill the label is written on; none: the plot
        QRectF bar = {};    // the bar the label belongs to, whose end can hold it too
        QColor fill = {};   // that bar's colour
        double flip = 0;    // how far the other side of the point lies (a line's marker), 0: none to take
        QColor under = {};  // the fill under an area's point, which can hold the label too
        QRectF inside = {}; // where that fill lies under the point: between the run's ends, down to its foot
    };
    // A place a label may take, the fill it is then written on, and whether it is turned to read upwards.
    struct Place {
        QRectF box;
        QColor ground;
        bool upright = false;
    };
    // A constant line's text, written with the point labels.
    struct LineText {
        std::vector<QRectF> places; // where the text may stand, the preferred first
        QString text;
        QColor color;
    };
    // How far a label reaches from its item along the value axis, and across the category axis.
    struct Reach {
        double along = 0;
        double across = 0;
    };

    Cartesian(Painter& painter, const QRectF& r);

    // measuring
    int intervalsFor(double length, const QFontMetricsF& fm, const ChartAxis& a) const;
    int sideBySide(double length, const ValueLabels& labels, const QFontMetricsF& fm, const ChartAxis& a) const;
    ValueLabels valueLabels(const ChartScale& s, const ChartAxis& a) const;
    void measureLabels();
    bool placePlot();
    void rescale();
    void mapValues();
    // Room for the value labels: the value axes reach on past the values whose labels stand beyond them, and the
    // category axis leaves its first and last items room for half a label each.
    void makeRoom();
    void makeValueRoom();
    void makeCategoryRoom();
    // Whether the labels of standing bars are turned to read upwards first: when one of them is wider than its
    // bar's share of the category axis, where labels written across would run into their neighbours'.
    bool uprightLabels() const;
    // The bars drawn side by side in a category, the breadth of each and the room a category gives them.
    std::vector<int> barSeries() const;
    double barGroup() const { return catW * (stacked ? 0.6 : 0.78); }
    double barWidth(int bars) const { return (stacked || bars == 0) ? barGroup() : barGroup() / bars; }
    // The middle of bar bi of a category along the category axis.
    double barCentre(int pt, int bi, int bars) const
    {
        const double w = barWidth(bars);
        return catCenter(pt) - barGroup() / 2 + (stacked ? 0 : bi * w) + w / 2;
    }
    Reach reachOf(int s, const QString& text, const QFontMetricsF& lm) const;

    // mapping
    double catCenter(int pt) const { return vx.from + (pt + 0.5) * catW; }
    const ValueMap& valueMapFor(int s) const { return m.onSecondaryAxis(s) ? vy2 : vy; }
    // A point in pixels from a position along the category axis and a value.
    QPointF at(double catPos, double valPix) const
    {
        return horizontal ? QPointF(valPix, catPos) : QPointF(catPos, valPix);
    }
    double baseline(const ValueMap& map) const { return map(std::clamp(0.0, map.scale.min, map.scale.max)); }

    // layers
    void drawBackground();
    void drawValueGrid();
    void drawCategoryGrid();
    void valueLine(double pix, const QPointF& shift);
    void drawAreas();
    void fillAreaRun(int s, const QColor& c, const std::vector<QPointF>& top, const std::vector<QPointF>& bottom,
                     const std::vector<int>& idx);
    void drawBars();
    void drawBar(int s, int pt, double v, const QRectF& bar, double barW);
    void drawLines();
    std::vector<std::pair<int, QPointF>> seriesPoints(int s) const;
    void drawLinePath(int s, const QColor& c, const std::vector<std::pair<int, QPointF>>& points);
    void drawMarkers(int s, const QColor& c, const std::vector<std::pair<int, QPointF>>& points);
    void drawConstantLines();
    void addLineText(const ChartConstantLine& line, const QPointF& a, const QPointF& b, const QColor& c);
    void drawAxes();
    void drawValueLabels(const ValueLabels& ls, const ValueMap& map, const QFont& f, const QFontMetricsF& fm,
                         bool secondary);
    void drawAxisLabel(QRectF box, const QString& text);
    void fitAxisLabels();
    void drawCategoryLabels();
    void drawPointLabels();
    // Where a label may stand, the preferred first, every place with its middle on its own item: touching the end
    // of its bar from outside, or inside that end when the bar can hold it, across or turned upwards on a standing
    // bar; above or under a line's or an area's point (under it on the area's fill); above, under or beside a scatter
    // point; inside a stacked segment. No place crosses an axis.
    std::vector<Place> placesOf(const Label& l, const QFontMetricsF& lm) const;
    // Whether a box stays off the axes: right of the left one, above the bottom one, inside the chart elsewhere.
    bool offTheAxes(const QRectF& box) const;
    // Where the mark of a value whose label found no place may stand, the preferred first.
    std::vector<Place> signsOf(const Label& l) const;
    // The items drawn: a label's box that crosses a bar or a marker other than its own would read as that item's.
    ItemGrid itemShapes() const;

    Painter& pa;
    const ChartModel& m;
    QPainter& p;
    const QRectF area;
    const bool horizontal;
    const bool scatter;
    const int np;
    const int ns;
    const int depth;
    const bool stacked;
    const ChartAxis& ax;
    const ChartAxis& ay;
    const ChartAxis& ay2;
    const QFont fx, fy, fy2;
    const QFontMetricsF mx, my, my2;
    bool showY2 = false;
    ChartScale ys, y2s, xs;
    ValueLabels yLabels, y2Labels;
    std::vector<QString> catLabels;
    bool rotated = false;
    double catExtent = 0;
    double valueExtent = 0;
    double value2Extent = 0;
    static constexpr double pad = 6;
    QRectF plot;
    ValueMap vy, vy2, vx;
    double catLen = 0;
    double catW = 0;
    // The room the category axis leaves before its first item and after its last.
    double catStart = 0;
    double catEnd = 0;
    // Labels of standing bars turned to read upwards.
    bool upright = false;
    QPointF off;
    std::vector<Label> labels;
    std::vector<LineText> lineTexts;
    // The constant lines drawn, as the bands they cover: no point label is written over them.
    std::vector<QRectF> lineBands;
    // The segments of the series drawn as lines, and the markers drawn on points: no label is written over them.
    std::vector<SegmentGrid::Segment> segments;
    std::vector<ItemGrid::Shape> markerShapes;
};

Painter::Cartesian::Cartesian(Painter& painter, const QRectF& r)
    : pa(painter), m(painter.m), p(painter.p), area(r), horizontal(m.isHorizontal()), scatter(m.Gallery() == Scatter),
      np(m.NValues()), ns(m.NSeries()),
      depth(m.is3D() ? std::min<int>(static_cast<int>(m.View3DDepth() * 0.6), 40) : 0), stacked(m.isStacked()),
      ax(m.AxisX()), ay(m.AxisY()), ay2(m.AxisY2()), fx(ax.Font().toQFont()), fy(ay.Font().toQFont()),
      fy2(ay2.Font().toQFont()), mx(fx, p.device()), my(fy, p.device()), my2(fy2, p.device()), off(depth, -depth)
{
}

void Painter::drawCartesian(const QRectF& area)
{
    Cartesian c(*this, area);
    c.measureLabels();
    if (!c.placePlot())
        return;
    c.rescale();
    c.fitAxisLabels();
    c.makeRoom();
    c.fitAxisLabels();
    addArea(c.plot.adjusted(0, -c.depth, c.depth, 0));
    if (hits)
        hits->setPlot(c.plot);
    c.drawBackground();
    // Bands and gridlines of the value axis, then of the category axis.
    c.drawValueGrid();
    c.drawCategoryGrid();
    // Series: areas first, then bars, then lines and markers on top.
    c.drawAreas();
    c.drawBars();
    c.drawLines();
    // Constant lines across the plot; their texts are written with the point labels.
    c.drawConstantLines();
    c.drawAxes();
    // Point labels last, so no bar covers them.
    c.drawPointLabels();
}

// ---- measuring

int Painter::Cartesian::intervalsFor(double length, const QFontMetricsF& fm, const ChartAxis& a) const
{
    const double per = std::max(a.PixPerUnit(), fm.height() * (horizontal ? 4.0 : 2.2));
    return std::clamp(static_cast<int>(length / per), 1, 10);
}

// Labels that run side by side (horizontal bars, scatter X) need their own width between them.
int Painter::Cartesian::sideBySide(double length, const ValueLabels& labels, const QFontMetricsF& fm,
                                   const ChartAxis& a) const
{
    const double per = std::max(a.PixPerUnit(), widest(labels, fm) + 14);
    return std::clamp(static_cast<int>(length / per), 1, 10);
}

ValueLabels Painter::Cartesian::valueLabels(const ChartScale& s, const ChartAxis& a) const
{
    ValueLabels out;
    for (double v : ticks(s))
        out.emplace_back(v, ChartNumberFormat::format(v, a.LabelsFormat().CustomFormat(), m.locale(), s.decimals()));
    return out;
}

// First scales from the whole area, and the room the axes' labels take.
void Painter::Cartesian::measureLabels()
{
    bool anySecondary = false;
    for (int s = 0; s < ns; ++s)
        anySecondary = anySecondary || m.onSecondaryAxis(s);
    showY2 = anySecondary && ay2.Visible();

    const double valueLen0 = horizontal ? area.width() : area.height();
    ys = m.scale(AxisId::Y, intervalsFor(valueLen0 * 0.8, my, ay));
    y2s = m.scale(AxisId::Y2, intervalsFor(valueLen0 * 0.8, my2, ay2));
    xs = m.scale(AxisId::X, intervalsFor(horizontal ? area.height() : area.width() * 0.8, mx, ax));

    if (!scatter)
        for (int pt = 0; pt < np; ++pt)
            catLabels.push_back(pa.categoryText(pt));
    rotated = ax.LabelAngle() == 90 || ax.LabelAngle() == -90 || ax.LabelAngle() == 270;
    if (ax.Visible()) {
        if (scatter) {
            catExtent = mx.height();
        } else if (horizontal) {
            for (const QString& t : catLabels)
                catExtent = std::max(catExtent, mx.horizontalAdvance(t));
            catExtent = std::min(catExtent, area.width() * 0.3);
        } else if (rotated) {
            for (const QString& t : catLabels)
                catExtent = std::max(catExtent, mx.horizontalAdvance(t));
            catExtent = std::min(catExtent, area.height() * 0.4);
        } else {
            catExtent = mx.height();
        }
    }

    yLabels = valueLabels(ys, ay);
    y2Labels = valueLabels(y2s, ay2);
    valueExtent = ay.Visible() ? (horizontal ? my.height() : widest(yLabels, my)) : 0;
    value2Extent = showY2 ? (horizontal ? my2.height() : widest(y2Labels, my2)) : 0;
}

// The plot inside the labels and the depth; false when too small to draw.
bool Painter::Cartesian::placePlot()
{
    plot = area;
    if (horizontal) {
        plot.setLeft(area.left() + catExtent + pad);
        plot.setBottom(area.bottom() - valueExtent - pad);
        plot.setTop(area.top() + (showY2 ? value2Extent + pad : my.height() / 2));
        plot.setRight(area.right() - my.horizontalAdvance(yLabels.empty() ? QString() : yLabels.back().second) / 2 - 2);
    } else {
        plot.setLeft(area.left() + valueExtent + pad);
        plot.setBottom(area.bottom() - catExtent - pad);
        plot.setTop(area.top() + my.height() / 2 + 2);
        plot.setRight(area.right() - (showY2 ? value2Extent + pad : 4));
    }
    plot.setTop(plot.top() + depth);
    plot.setRight(plot.right() - depth);
    if (plot.width() < 10 || plot.height() < 10)
        return false;
    plot = QRectF(QPointF(std::floor(plot.left()) + 0.5, std::floor(plot.top()) + 0.5),
                  QPointF(std::floor(plot.right()) + 0.5, std::floor(plot.bottom()) + 0.5));
    return true;
}

// With the real plot size, the value scales may take a finer or coarser step; then the maps to pixels.
void Painter::Cartesian::rescale()
{
    const double valueLen = horizontal ? plot.width() : plot.height();
    ys = m.scale(AxisId::Y, horizontal ? sideBySide(valueLen, yLabels, my, ay) : intervalsFor(valueLen, my, ay));
    y2s = m.scale(AxisId::Y2, horizontal ? sideBySide(valueLen, y2Labels, my2, ay2) : intervalsFor(valueLen, my2, ay2));
    yLabels = valueLabels(ys, ay);
    y2Labels = valueLabels(y2s, ay2);
    if (scatter) {
        const ValueLabels xLabels = valueLabels(xs, ax);
        xs = m.scale(AxisId::X, std::min(intervalsFor(plot.width(), mx, ax), sideBySide(plot.width(), xLabels, mx, ax)));
    }
    mapValues();
}

void Painter::Cartesian::mapValues()
{
    vy = ValueMap{ys, horizontal ? plot.left() : plot.bottom(), horizontal ? plot.right() : plot.top()};
    vy2 = ValueMap{y2s, vy.from, vy.to};
    vx = ValueMap{xs, horizontal ? plot.top() : plot.left(), horizontal ? plot.bottom() : plot.right()};
    catLen = horizontal ? plot.height() : plot.width();
    if (!scatter) {
        vx.from += catStart;
        vx.to -= catEnd;
    }
    const double len = catLen - (scatter ? 0 : catStart + catEnd);
    catW = np > 0 ? len / np : len;
}

void Painter::Cartesian::makeRoom()
{
    if (!m.PointLabels() || np <= 0)
        return;
    makeCategoryRoom();
    makeValueRoom();
}

std::vector<int> Painter::Cartesian::barSeries() const
{
    std::vector<int> out;
    for (int s = 0; s < ns; ++s) {
        const int g = m.seriesGallery(s);
        if (g == Bars || g == HorizontalBars)
            out.push_back(s);
    }
    return out;
}

bool Painter::Cartesian::uprightLabels() const
{
    if (horizontal || stacked || scatter)
        return false;
    const std::vector<int> bars = barSeries();
    const int nb = static_cast<int>(bars.size());
    // A single bar has its category to itself; bars side by side share it.
    const double share = nb == 1 ? catW : barWidth(nb);
    if (barWidth(nb) < 1)
        return false;
    const QFontMetricsF lm(m.PointLabelFont().toQFont(), p.device());
    for (const int s : bars)
        for (int pt = 0; pt < np; ++pt) {
            const double v = m.value(s, pt);
            if (!ChartModel::isNull(v) && lm.horizontalAdvance(m.valueText(s, pt)) + 2 > share)
                return true;
        }
    return false;
}

Painter::Cartesian::Reach Painter::Cartesian::reachOf(int s, const QString& text, const QFontMetricsF& lm) const
{
    const double w = lm.horizontalAdvance(text) + 2;
    const double h = lm.height();
    const int g = m.seriesGallery(s);
    if (g == Bars || g == HorizontalBars) {
        if (stacked)
            return {};
        if (horizontal)
            return {w + 3 + depth, h};
        return upright ? Reach{w + 1 + depth, h} : Reach{h + 1 + depth, w};
    }
    if (g == Lines || g == Area)
        return {h + 5, w};
    return {};
}

// The first and last items' labels centred on them: the category axis leaves room for the half of each that
// its item's share does not hold, so no label of theirs crosses the value axis or the plot's end.
void Painter::Cartesian::makeCategoryRoom()
{
    if (scatter)
        return;
    const QFontMetricsF lm(m.PointLabelFont().toQFont(), p.device());
    const std::vector<int> bars = barSeries();
    const int nb = static_cast<int>(bars.size());
    upright = uprightLabels();
    // The most room the ends may take: a quarter of the axis each.
    const double most = catLen / 4;
    for (int round = 0; round < 2; ++round) {
        double start = 0;
        double end = 0;
        for (int s = 0; s < ns; ++s) {
            const auto bi = std::find(bars.begin(), bars.end(), s);
            for (const int pt : {0, np - 1}) {
                const double v = m.value(s, pt);
                if (ChartModel::isNull(v))
                    continue;
                const double across = reachOf(s, m.valueText(s, pt), lm).across;
                if (across <= 0)
                    continue;
                const double middle = bi == bars.end() ? catCenter(pt)
                                                        : barCentre(pt, static_cast<int>(bi - bars.begin()), nb);
                if (pt == 0)
                    start = std::max(start, across / 2 + 1 - (middle - vx.from));
                if (pt == np - 1)
                    end = std::max(end, across / 2 + 1 - (vx.to - middle));
            }
        }
        catStart = std::min(most, catStart + std::max(0.0, start));
        catEnd = std::min(most, catEnd + std::max(0.0, end));
        mapValues();
        upright = uprightLabels();
    }
}

// Each label that stands beyond its value along the value axis (above a standing bar, right of a lying one, above
// or under a line's point) needs that much room before the plot's end. The value axes run on past their last ticks
// until every such label has it (a label longer than two fifths of the plot is left to find its room elsewhere);
// the secondary axis runs on by the same share of its span, so both keep one scale in pixels.
void Painter::Cartesian::makeValueRoom()
{
    const QFontMetricsF lm(m.PointLabelFont().toQFont(), p.device());
    const double length = horizontal ? plot.width() : plot.height();
    if (length <= 0)
        return;
    // Pixels measured from the axis's start towards its end.
    const auto along = [&](const ValueMap& map, double v) { return std::fabs(map(v) - map.from); };
    // The room wanted beyond the end (t) and before the start (b), in pixels of the plot as it is mapped now.
    double t = 0;
    double b = 0;
    bool onlyPositive = true;
    struct Need {
        double at;   // the value's place
        double need; // the label's reach
        bool beyond; // past the value's end of the axis, else before its start
    };
    std::vector<Need> needs;
    // Stacked areas label the top of their stack.
    Stack areas(np, stacked);
    const double barW = barWidth(static_cast<int>(barSeries().size()));
    for (int s = 0; s < ns; ++s) {
        const int g = m.seriesGallery(s);
        const bool bar = g == Bars || g == HorizontalBars;
        if (!bar && g != Lines && g != Area)
            continue;
        const ValueMap& map = valueMapFor(s);
        for (int pt = 0; pt < np; ++pt) {
            const double v = m.value(s, pt);
            if (ChartModel::isNull(v))
                continue;
            onlyPositive = onlyPositive && v >= 0;
            const double top = g == Area ? areas.span(pt, v).second : v;
            if (bar && barW < 1)
                continue;
            const double r = reachOf(s, m.valueText(s, pt), lm).along;
            if (r <= 0 || r >= length * 0.4)
                continue;
            const double at = along(map, std::clamp(top, map.scale.min, map.scale.max));
            if (g == Lines) {
                needs.push_back({at, r, true});
                needs.push_back({at, r, false});
            } else {
                needs.push_back({at, r, v >= 0});
            }
        }
    }
    if (needs.empty())
        return;
    // With t before and b beyond added, a place x maps to (x + b) / (L + b + t) of the plot.
    for (int round = 0; round < 2; ++round) {
        for (const Need& n : needs)
            if (n.beyond)
                t = std::max(t, (n.need * (length + b) - (length - n.at) * length) / (length - n.need));
        for (const Need& n : needs)
            if (!n.beyond)
                b = std::max(b, (n.need * (length + t) - n.at * length) / (length - n.need));
    }
    const double span = ys.max - ys.min;
    if (!(span > 0) || !(ys.step > 0) || (t <= 0 && b <= 0))
        return;
    // The ticks stay where they are; the axis runs on past the last of them, to a tenth of a step.
    const double fine = ys.step / 10;
    ChartScale wider = ys;
    if (t > 0 && !ay.fixedMax())
        wider.max = ys.max + std::ceil(t / length * span / fine - 1e-9) * fine;
    // A scale of values none of which is below zero stays at or above zero.
    if (b > 0 && !ay.fixedMin()) {
        wider.min = ys.min - std::ceil(b / length * span / fine - 1e-9) * fine;
        if (onlyPositive && ys.min >= 0)
            wider.min = std::max(wider.min, 0.0);
    }
    if (wider.max == ys.max && wider.min == ys.min)
        return;
    const double span2 = y2s.max - y2s.min;
    y2s.max += (wider.max - ys.max) / span * span2;
    y2s.min -= (ys.min - wider.min) / span * span2;
    ys = wider;
    yLabels = valueLabels(ys, ay);
    y2Labels = valueLabels(y2s, ay2);
    mapValues();
}

// ---- plot and grid

// Plot background, back walls in 3-D.
void Painter::Cartesian::drawBackground()
{
    const QColor inside = vbColor(m.InsideColor(), Qt::white);
    if (depth <= 0) {
        p.fillRect(plot, inside);
        return;
    }
    const QRectF back = plot.translated(off);
    p.setPen(QPen(GridColor, 1));
    p.setBrush(inside);
    p.drawRect(back);
    QPolygonF floor;
    floor << plot.bottomLeft() << plot.bottomRight() << plot.bottomRight() + off << plot.bottomLeft() + off;
    QPolygonF wall;
    wall << plot.topLeft() << plot.topLeft() + off << plot.bottomLeft() + off << plot.bottomLeft();
    p.setBrush(inside.darker(104));
    p.drawPolygon(floor);
    p.drawPolygon(wall);
}

void Painter::Cartesian::valueLine(double pix, const QPointF& shift)
{
    pix = crisp(pix);
    const QPointF a = horizontal ? QPointF(pix, plot.top()) : QPointF(plot.left(), pix);
    const QPointF b = horizontal ? QPointF(pix, plot.bottom()) : QPointF(plot.right(), pix);
    p.drawLine(a + shift, b + shift);
    if (depth > 0)
        p.drawLine(horizontal ? b : a, (horizontal ? b : a) + shift);
}

void Painter::Cartesian::drawValueGrid()
{
    const std::vector<double> yTicks = ticks(ys);
    if (ay.Interlaced())
        for (size_t i = 0; i + 1 < yTicks.size(); i += 2) {
            const double a = vy(yTicks[i]);
            const double b = vy(yTicks[i + 1]);
            p.fillRect(horizontal ? QRectF(QPointF(a, plot.top()), QPointF(b, plot.bottom())).translated(off).normalized()
                                  : QRectF(QPointF(plot.left(), b), QPointF(plot.right(), a)).translated(off).normalized(),
                       BandColor);
        }
    if (ay.Gridlines()) {
        p.setPen(QPen(GridColor, 1));
        for (double v : yTicks)
            valueLine(vy(v), off);
    }
}

void Painter::Cartesian::drawCategoryGrid()
{
    if (scatter) {
        if (ax.Gridlines()) {
            p.setPen(QPen(GridColor, 1));
            for (double v : ticks(xs))
                p.drawLine(at(crisp(vx(v)), vy.from) + off, at(crisp(vx(v)), vy.to) + off);
        }
        return;
    }
    if (ax.Interlaced())
        for (int pt = 1; pt < np; pt += 2) {
            const double a = vx.from + pt * catW;
            p.fillRect(horizontal ? QRectF(plot.left(), a, plot.width(), catW).translated(off)
                                  : QRectF(a, plot.top(), catW, plot.height()).translated(off),
                       BandColor);
        }
    if (ax.Gridlines()) {
        p.setPen(QPen(GridColor, 1));
        for (int pt = 1; pt < np; ++pt) {
            const double c = crisp(vx.from + pt * catW);
            p.drawLine(at(c, vy.from) + off, at(c, vy.to) + off);
        }
    }
}

// ---- series

void Painter::Cartesian::drawAreas()
{
    Stack stack(np, stacked);
    // The fill a label under a point is written on: that of the last area drawn over the point, seen through.
    const auto fillAt = [&](int s, int pt, double v) {
        int over = s;
        for (int o = s + 1; o < ns && !stacked; ++o)
            if (m.seriesGallery(o) == Area && !ChartModel::isNull(m.value(o, pt)) && m.value(o, pt) >= v)
                over = o;
        const QColor c = pa.seriesColor(over);
        constexpr double alpha = 190.0 / 255.0;
        return QColor::fromRgbF(c.redF() * alpha + 1 - alpha, c.greenF() * alpha + 1 - alpha, c.blueF() * alpha + 1 - alpha);
    };
    for (int s = 0; s < ns; ++s) {
        if (m.seriesGallery(s) != Area || scatter)
            continue;
        const ValueMap& map = valueMapFor(s);
        const QColor c = pa.seriesColor(s);
        // A run of points between empty values is one polygon.
        std::vector<QPointF> top, bottom;
        std::vector<int> idx;
        std::vector<size_t> runLabels;
        const auto flush = [&] {
            if (!top.empty())
                fillAreaRun(s, c, top, bottom, idx);
            // The run's labels may stand on its fill, between its ends.
            for (const size_t i : runLabels) {
                labels[i].inside.setLeft(top.front().x());
                labels[i].inside.setRight(top.back().x());
            }
            top.clear();
            bottom.clear();
            idx.clear();
            runLabels.clear();
        };
        for (int pt = 0; pt < np; ++pt) {
            const double v = m.value(s, pt);
            if (ChartModel::isNull(v)) {
                flush();
                continue;
            }
            const auto [lo, hi] = stack.span(pt, v);
            const double cpos = catCenter(pt);
            top.push_back(at(cpos, map(std::clamp(hi, map.scale.min, map.scale.max))));
            bottom.push_back(at(cpos, stacked ? map(std::clamp(lo, map.scale.min, map.scale.max)) : baseline(map)));
            idx.push_back(pt);
            if (m.PointLabels()) {
                runLabels.push_back(labels.size());
                // Clear of the area's edge, which runs from the point.
                labels.push_back({.series = s, .point = pt, .anchor = top.back() - QPointF(0, 2), .text = m.valueText(s, pt),
                                  .align = 0, .size = std::fabs(v), .under = fillAt(s, pt, v),
                                  .inside = QRectF(QPointF(cpos, top.back().y()), QPointF(cpos, bottom.back().y()))});
            }
        }
        flush();
    }
}

void Painter::Cartesian::fillAreaRun(int s, const QColor& c, const std::vector<QPointF>& top,
                                     const std::vector<QPointF>& bottom, const std::vector<int>& idx)
{
    QPolygonF poly;
    for (const QPointF& q : top)
        poly << q;
    for (auto it = bottom.rbegin(); it != bottom.rend(); ++it)
        poly << *it;
    QColor fill = c;
    fill.setAlpha(pa.hot(s, -1) || (pa.hl.active && pa.hl.series == s) ? 230 : 190);
    QBrush brush(fill);
    if (m.Scheme() == 3) {
        QLinearGradient g(poly.boundingRect().topLeft(), poly.boundingRect().bottomLeft());
        QColor lightFill = c.lighter(140);
        lightFill.setAlpha(fill.alpha());
        g.setColorAt(0, lightFill);
        g.setColorAt(1, fill);
        brush = QBrush(g);
    }
    if (depth > 0) {
        // The top surface running back into the depth, lit from above, and the end wall.
        p.setPen(QPen(c.darker(115), 0.6));
        p.setBrush(c.lighter(112));
        for (size_t i = 0; i + 1 < top.size(); ++i) {
            QPolygonF roof;
            roof << top[i] << top[i + 1] << top[i + 1] + off << top[i] + off;
            p.drawPolygon(roof);
        }
        p.setBrush(c.darker(135));
        p.drawPolygon(QPolygonF{top.back(), top.back() + off, bottom.back() + off, bottom.back()});
    }
    const double pen = catW < 3 ? 1.0 : 1.5;
    p.setPen(QPen(c.darker(120), pen));
    p.setBrush(brush);
    p.drawPolygon(poly);
    // The top edge is a line no label crosses, as a series' line is.
    for (size_t i = 0; i + 1 < top.size(); ++i)
        segments.push_back({QLineF(top[i], top[i + 1]), pen / 2 + 0.5});
    // Each point owns the slice of the area half way to its neighbours.
    const size_t n = top.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t a = i > 0 ? i - 1 : i;
        const size_t b = i + 1 < n ? i + 1 : i;
        QPolygonF slice;
        slice << (top[a] + top[i]) / 2 << top[i] << (top[i] + top[b]) / 2 << (bottom[i] + bottom[b]) / 2 << bottom[i]
              << (bottom[a] + bottom[i]) / 2;
        QPainterPath shape;
        shape.addPolygon(slice);
        shape.closeSubpath();
        if (n == 1)
            shape.addEllipse(top[i], 6, 6);
        pa.addHit(shape, s, idx[i]);
    }
}

void Painter::Cartesian::drawBars()
{
    const std::vector<int> bars = barSeries();
    Stack stack(np, stacked);
    const int nb = static_cast<int>(bars.size());
    const double barW = barWidth(nb);
    for (int bi = 0; bi < nb; ++bi) {
        const int s = bars[static_cast<size_t>(bi)];
        const ValueMap& map = valueMapFor(s);
        for (int pt = 0; pt < np; ++pt) {
            const double v = m.value(s, pt);
            if (ChartModel::isNull(v))
                continue;
            const auto [lo, hi] = stack.span(pt, v);
            const double c0 = barCentre(pt, bi, nb) - barW / 2;
            const double a = map(std::clamp(lo, map.scale.min, map.scale.max));
            const double b = map(std::clamp(hi, map.scale.min, map.scale.max));
            const double gap = barW > 6 ? 1 : 0;
            const QRectF bar = horizontal
                ? QRectF(QPointF(std::min(a, b), c0 + gap), QPointF(std::max(a, b), c0 + barW - gap))
                : QRectF(QPointF(c0 + gap, std::min(a, b)), QPointF(c0 + barW - gap, std::max(a, b)));
            drawBar(s, pt, v, bar, barW);
        }
    }
}

void Painter::Cartesian::drawBar(int s, int pt, double v, const QRectF& bar, double barW)
{
    QColor c = pa.colorOf(s, pt);
    const bool isHot = pa.hot(s, pt);
    if (isHot)
        c = c.lighter(125);
    QPainterPath shape;
    shape.addRect(bar);
    if (depth > 0) {
        const double d = std::min<double>(depth, barW * 0.8);
        const QPointF o(d, -d);
        QPolygonF topFace, side;
        topFace << bar.topLeft() << bar.topRight() << bar.topRight() + o << bar.topLeft() + o;
        side << bar.topRight() << bar.topRight() + o << bar.bottomRight() + o << bar.bottomRight();
        p.setPen(QPen(c.darker(140), 0.8));
        p.setBrush(c.lighter(118));
        p.drawPolygon(topFace);
        p.setBrush(c.darker(135));
        p.drawPolygon(side);
        shape.addPolygon(topFace);
        shape.addPolygon(side);
    }
    pa.fillBar(bar, pa.fillFor(c, bar, !horizontal), !horizontal);
    p.setPen(isHot ? QPen(c.darker(160), 2) : QPen(c.darker(130), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawRect(bar);
    pa.addHit(shape.simplified(), s, pt);
    // A bar thinner than a pixel has no room for a label or a mark of its own: either would lie on its neighbours.
    if (!m.PointLabels() || (horizontal ? bar.height() : bar.width()) < 1)
        return;
    const QString text = m.valueText(s, pt);
    if (stacked)
        labels.push_back({.series = s, .point = pt, .anchor = bar.center(), .text = text, .align = 2,
                          .size = std::fabs(v), .ground = c, .bar = bar, .fill = c});
    else if (horizontal)
        labels.push_back({.series = s, .point = pt,
                          .anchor = QPointF(v >= 0 ? bar.right() + (depth > 0 ? depth : 0) : bar.left(), bar.center().y()),
                          .text = text, .align = v >= 0 ? 1 : 3, .size = std::fabs(v), .bar = bar, .fill = c});
    else
        labels.push_back({.series = s, .point = pt,
                          .anchor = QPointF(bar.center().x() + (depth > 0 ? depth / 2.0 : 0),
                                            (v >= 0 ? bar.top() - (depth > 0 ? depth : 0) : bar.bottom())),
                          .text = text, .align = v >= 0 ? 0 : 4, .size = std::fabs(v), .bar = bar, .fill = c});
}

// Lines and scatter markers.
void Painter::Cartesian::drawLines()
{
    for (int s = 0; s < ns; ++s) {
        const int g = m.seriesGallery(s);
        if (g != Lines && g != Scatter)
            continue;
        const QColor c = pa.seriesColor(s);
        const std::vector<std::pair<int, QPointF>> points = seriesPoints(s);
        if (g == Lines)
            drawLinePath(s, c, points);
        drawMarkers(s, c, points);
    }
}

// The series' points in pixels; an empty value is a point whose coordinates are NaN.
std::vector<std::pair<int, QPointF>> Painter::Cartesian::seriesPoints(int s) const
{
    const ValueMap& map = valueMapFor(s);
    std::vector<std::pair<int, QPointF>> points;
    for (int pt = 0; pt < np; ++pt) {
        const double v = m.value(s, pt);
        if (ChartModel::isNull(v)) {
            points.emplace_back(pt, QPointF(qQNaN(), qQNaN()));
            continue;
        }
        double catPos = catCenter(pt);
        if (scatter) {
            const double xv = m.XValue(s, pt);
            catPos = vx(ChartModel::isNull(xv) ? pt + 1 : xv);
        }
        points.emplace_back(pt, at(catPos, map(v)));
    }
    return points;
}

void Painter::Cartesian::drawLinePath(int s, const QColor& c, const std::vector<std::pair<int, QPointF>>& points)
{
    const bool seriesHot = pa.hl.active && pa.hl.series == s && pa.hl.point < 0;
    // Where points crowd closer than a pixel or two a thin line reads better and draws far faster.
    QPen pen(c, seriesHot ? 3.5 : (catW < 3 ? 1.0 : 2.2));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    QPainterPath path;
    bool drawing = false;
    for (const auto& [pt, q] : points) {
        if (std::isnan(q.x())) {
            drawing = false;
            continue;
        }
        if (drawing)
            path.lineTo(q);
        else
            path.moveTo(q);
        drawing = true;
    }
    if (depth > 0) {
        // In 3-D a line is a ribbon running back into the depth.
        const QPointF back = off * 0.6;
        p.setPen(QPen(c.darker(125), 0.6));
        p.setBrush(c.lighter(115));
        forEachSegment(points,
                       [&](const QPointF& a, const QPointF& b) { p.drawPolygon(QPolygonF{a, b, b + back, a + back}); });
    }
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    const double half = pen.widthF() / 2 + 0.5;
    forEachSegment(points, [&](const QPointF& a, const QPointF& b) { segments.push_back({QLineF(a, b), half}); });
}

void Painter::Cartesian::drawMarkers(int s, const QColor& c, const std::vector<std::pair<int, QPointF>>& points)
{
    // Markers on a line only where the points stand apart; a dense line is its own marker.
    const bool markers = scatter || catW >= 6;
    for (const auto& [pt, q] : points) {
        if (std::isnan(q.x()))
            continue;
        const bool isHot = pa.hot(s, pt);
        const QColor mc = (scatter && m.MultipleColors()) ? pa.colorOf(s, pt) : c;
        const double radius = (scatter ? 4.5 : 3.5) + (isHot ? 2 : 0);
        if (markers || isHot) {
            p.setPen(QPen(Qt::white, 1.2));
            p.setBrush(isHot ? mc.lighter(120) : mc);
            p.drawEllipse(q, radius, radius);
            markerShapes.push_back({QRectF(q - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)), s, pt});
        }
        QPainterPath shape;
        shape.addEllipse(q, 7, 7);
        pa.addHit(shape, s, pt);
        if (m.PointLabels())
            labels.push_back({.series = s, .point = pt, .anchor = q - QPointF(0, radius), .text = m.valueText(s, pt),
                              .align = 0, .size = std::fabs(m.value(s, pt)), .flip = 2 * radius});
    }
}

// ---- constant lines, axes, labels

void Painter::Cartesian::drawConstantLines()
{
    const QRectF inside = plot.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (int i = 0; i < m.ConstantLines().Count(); ++i) {
        const ChartConstantLine& line = m.ConstantLines().at(i);
        const double v = line.value();
        if (ChartModel::isNull(v))
            continue;
        QPointF a, b;
        if (line.axis() == ChartConstantLine::CategoryAxis) {
            const double c = scatter ? vx(v) : vx.from + (v - 0.5) * catW;
            a = at(c, vy.from);
            b = at(c, vy.to);
        } else {
            const double pix = vy(v);
            a = horizontal ? QPointF(pix, plot.bottom()) : QPointF(plot.left(), pix);
            b = horizontal ? QPointF(pix, plot.top()) : QPointF(plot.right(), pix);
        }
        if (!inside.contains(a) && !inside.contains(b))
            continue;
        const QColor c = vbColor(line.Color(), Qt::red);
        QPen pen(c, std::max(1, line.Width()));
        if (line.Style() == 1)
            pen.setStyle(Qt::DashLine);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawLine(a, b);
        const double half = pen.widthF() / 2 + 1;
        lineBands.push_back(QRectF(a, b).normalized().adjusted(-half, -half, half, half));
        if (!line.Text().isEmpty())
            addLineText(line, a, b, c);
    }
}

void Painter::Cartesian::addLineText(const ChartConstantLine& line, const QPointF& a, const QPointF& b,
                                     const QColor& c)
{
    QFont lf = m.PointLabelFont().toQFont();
    p.setFont(lf);
    const QFontMetricsF lm(lf, p.device());
    const double w = lm.horizontalAdvance(line.Text());
    const double h = lm.height();
    std::vector<QRectF> places;
    if (std::fabs(a.y() - b.y()) < 0.5) {
        // Horizontal line: at its right end above it, else below, else at its left end.
        const double right = std::max(a.x(), b.x()) - w - 4;
        const double left = std::min(a.x(), b.x()) + 4;
        places = {QRectF(right, a.y() - h - 1, w, h), QRectF(right, a.y() + 1, w, h),
                  QRectF(left, a.y() - h - 1, w, h), QRectF(left, a.y() + 1, w, h)};
    } else {
        // Vertical line: beside its top end, right or left, else beside its bottom end.
        const double top = std::min(a.y(), b.y()) + 2;
        const double bottom = std::max(a.y(), b.y()) - h - 2;
        places = {QRectF(a.x() + 4, top, w, h), QRectF(a.x() - w - 4, top, w, h),
                  QRectF(a.x() + 4, bottom, w, h), QRectF(a.x() - w - 4, bottom, w, h)};
    }
    std::erase_if(places, [&](const QRectF& box) { return box.right() > plot.right() || box.left() < plot.left(); });
    if (places.empty())
        places.push_back(QRectF(a.x() - w - 4, a.y() - h - 1, w, h));
    lineTexts.push_back({places, line.Text(), c.darker(115)});
}

// Axes and their labels.
void Painter::Cartesian::drawAxes()
{
    p.setPen(QPen(AxisColor, 1));
    if (ax.Visible() || ay.Visible()) {
        if (horizontal) {
            if (ax.Visible())
                p.drawLine(plot.topLeft(), plot.bottomLeft());
            if (ay.Visible())
                p.drawLine(plot.bottomLeft(), plot.bottomRight());
        } else {
            if (ay.Visible())
                p.drawLine(plot.topLeft(), plot.bottomLeft());
            if (ax.Visible())
                p.drawLine(QPointF(plot.left(), baseline(vy)), QPointF(plot.right(), baseline(vy)));
            if (ax.Visible() && baseline(vy) < plot.bottom() - 0.5)
                p.drawLine(plot.bottomLeft(), plot.bottomRight());
        }
    }
    if (ay.Visible())
        drawValueLabels(yLabels, vy, fy, my, false);
    if (showY2)
        drawValueLabels(y2Labels, vy2, fy2, my2, true);
    if (ax.Visible())
        drawCategoryLabels();
}

void Painter::Cartesian::drawValueLabels(const ValueLabels& ls, const ValueMap& map, const QFont& f,
                                         const QFontMetricsF& fm, bool secondary)
{
    p.setFont(f);
    p.setPen(TextColor);
    for (const auto& [v, text] : ls) {
        const double pix = map(v);
        const double w = fm.horizontalAdvance(text) + 2;
        QRectF box;
        if (horizontal) {
            const double y = secondary ? plot.top() - pad - depth - fm.height() : plot.bottom() + pad - 2;
            box = QRectF(pix - w / 2, y, w, fm.height());
        } else {
            box = secondary ? QRectF(plot.right() + depth + pad, pix - fm.height() / 2, w, fm.height())
                            : QRectF(plot.left() - pad - w, pix - fm.height() / 2, w, fm.height());
        }
        drawAxisLabel(box, text);
    }
}

// An axis label written whole, however long: moved in from the chart's edge rather than cut there.
void Painter::Cartesian::drawAxisLabel(QRectF box, const QString& text)
{
    if (box.right() > area.right() + pad)
        box.moveRight(area.right() + pad);
    if (box.left() < area.left() - pad)
        box.moveLeft(area.left() - pad);
    p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
    if (pa.hits)
        pa.hits->addAxisLabel({text, box});
}

// The value axes' labels as the scales finally are: the plot gives way where one is wider than the room the first
// scale measured, so none is cut at the chart's edge.
void Painter::Cartesian::fitAxisLabels()
{
    bool moved = false;
    if (horizontal) {
        if (ay.Visible() && !yLabels.empty()) {
            const double half = my.horizontalAdvance(yLabels.back().second) / 2 + 2;
            const double over = vy(yLabels.back().first) + half - area.right();
            if (over > 0.5) {
                plot.setRight(plot.right() - std::ceil(over));
                moved = true;
            }
        }
    } else {
        const double wide = ay.Visible() ? widest(yLabels, my) : 0;
        if (wide > valueExtent + 0.5) {
            plot.setLeft(plot.left() + std::ceil(wide - valueExtent));
            valueExtent = wide;
            moved = true;
        }
        const double wide2 = showY2 ? widest(y2Labels, my2) : 0;
        if (wide2 > value2Extent + 0.5) {
            plot.setRight(plot.right() - std::ceil(wide2 - value2Extent));
            value2Extent = wide2;
            moved = true;
        }
    }
    if (moved)
        mapValues();
}

void Painter::Cartesian::drawCategoryLabels()
{
    p.setFont(fx);
    p.setPen(TextColor);
    if (scatter) {
        for (const auto& [v, text] : valueLabels(xs, ax)) {
            const double w = mx.horizontalAdvance(text) + 2;
            drawAxisLabel(QRectF(vx(v) - w / 2, plot.bottom() + pad - 2, w, mx.height()), text);
        }
        return;
    }
    if (np <= 0)
        return;
    // Every how many categories a label fits.
    double need = horizontal || rotated ? mx.height() + 2 : 0;
    if (!horizontal && !rotated)
        for (const QString& t : catLabels)
            need = std::max(need, std::min(mx.horizontalAdvance(t) + 8,
                                           std::max(catLen / 3, mx.horizontalAdvance(QStringLiteral("MMM")) + 8)));
    need = std::max(need, ax.PixPerUnit());
    const int every = std::max(1, static_cast<int>(std::ceil(need / catW - 1e-9)));
    for (int pt = 0; pt < np; pt += every) {
        const double c = catCenter(pt);
        const QString& t = catLabels[static_cast<size_t>(pt)];
        if (horizontal) {
            const QRectF box(area.left(), c - catW * every / 2, catExtent, catW * every);
            p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, mx.elidedText(t, Qt::ElideRight, catExtent));
        } else if (rotated) {
            p.save();
            p.translate(c, plot.bottom() + pad - 2);
            p.rotate(-90);
            p.drawText(QRectF(-catExtent, -mx.height() / 2, catExtent, mx.height()), Qt::AlignRight | Qt::AlignVCenter,
                       mx.elidedText(t, Qt::ElideRight, catExtent));
            p.restore();
        } else {
            const double w = catW * every;
            p.drawText(QRectF(c - w / 2, plot.bottom() + pad - 2, w, mx.height()), Qt::AlignHCenter | Qt::AlignTop,
                       mx.elidedText(t, Qt::ElideRight, w));
        }
    }
}

std::vector<Painter::Cartesian::Place> Painter::Cartesian::placesOf(const Label& l, const QFontMetricsF& lm) const
{
    const double w = lm.horizontalAdvance(l.text) + 2;
    const double h = lm.height();
    const QPointF& a = l.anchor;
    // Where the label stands at its point, written across.
    QRectF own;
    switch (l.align) {
    case 1: own = QRectF(a.x() + 3, a.y() - h / 2, w, h); break;     // right of the point
    case 3: own = QRectF(a.x() - w - 3, a.y() - h / 2, w, h); break; // left of it
    case 2: own = QRectF(a.x() - w / 2, a.y() - h / 2, w, h); break; // centred on it
    case 4: own = QRectF(a.x() - w / 2, a.y() + 1, w, h); break;     // below it
    default: own = QRectF(a.x() - w / 2, a.y() - h - 1, w, h); break; // above it
    }
    std::vector<Place> places;
    const auto add = [&](const QRectF& box, const QColor& ground, bool up) {
        if (offTheAxes(box))
            places.push_back({box, ground, up});
    };
    const QRectF& b = l.bar;
    // A stacked segment holds its label in its middle, across or turned upwards, or nowhere.
    if (l.align == 2) {
        if (b.width() >= w + 2 && b.height() >= h)
            add(own, l.ground, false);
        if (!horizontal && b.height() >= w + 2 && b.width() >= h - 2)
            add(QRectF(a.x() - h / 2, a.y() - w / 2, h, w), l.ground, true);
        return places;
    }
    // A standing bar: beyond its end, then inside that end when the bar holds the label; turned upwards where
    // labels across would run into each other, else across first.
    if (!b.isEmpty() && (l.align == 0 || l.align == 4)) {
        const bool above = l.align == 0;
        const QRectF upOut(a.x() - h / 2, above ? a.y() - 1 - w : a.y() + 1, h, w);
        const QRectF upIn(a.x() - h / 2, above ? b.top() + 2 : b.bottom() - 2 - w, h, w);
        const QRectF acrossIn(own.left(), above ? b.top() + 2 : b.bottom() - 2 - h, w, h);
        const bool holdsUp = b.width() >= h - 2 && b.height() >= w + 4;
        const bool holdsAcross = b.width() >= w + 4 && b.height() >= h + 4;
        for (const bool up : {upright, !upright}) {
            if (up) {
                add(upOut, {}, true);
                if (holdsUp)
                    add(upIn, l.fill, true);
            } else {
                add(own, {}, false);
                if (holdsAcross)
                    add(acrossIn, l.fill, false);
            }
        }
        return places;
    }
    add(own, l.ground, false);
    // A lying bar: inside the end of its bar, when the bar holds the label.
    if (!b.isEmpty() && b.width() >= w + 4 && b.height() >= h - 2) {
        if (l.align == 1)
            add(QRectF(b.right() - w - 2, own.top(), w, h), l.fill, false);
        else
            add(QRectF(b.left() + 2, own.top(), w, h), l.fill, false);
    }
    // A point of an area: under it, on the area's fill.
    if (l.under.isValid()) {
        const QRectF under = own.translated(0, h + 8);
        if (l.inside.contains(under))
            add(under, l.under, false);
    }
    // A point of a line or a scatter chart: under its marker, then, on a scatter chart, beside it.
    if (l.flip > 0) {
        add(own.translated(0, l.flip + h + 2), l.ground, false);
        if (scatter) {
            const QPointF centre = a + QPointF(0, l.flip / 2);
            add(QRectF(centre.x() + l.flip / 2 + 2, centre.y() - h / 2, w, h), l.ground, false);
            add(QRectF(centre.x() - l.flip / 2 - 2 - w, centre.y() - h / 2, w, h), l.ground, false);
        }
    }
    return places;
}

bool Painter::Cartesian::offTheAxes(const QRectF& box) const
{
    // The axes' lines lie on the plot's left and bottom edges; a secondary axis has its labels beside the plot.
    // Above the plot's area a label may take the margin that the chart's edge, or a title's gap, leaves free.
    const double right = showY2 && !horizontal ? plot.right() : area.right();
    const double top = showY2 && horizontal ? plot.top() - depth : area.top() - 7;
    return box.left() >= plot.left() + 0.5 && box.bottom() <= plot.bottom() - 0.5 && box.right() <= right
           && box.top() >= top;
}

std::vector<Painter::Cartesian::Place> Painter::Cartesian::signsOf(const Label& l) const
{
    constexpr double r = 2.5;
    const auto at = [&](const QPointF& c, const QColor& ground) { return Place{QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)), ground}; };
    const QPointF& a = l.anchor;
    std::vector<Place> signs;
    switch (l.align) {
    case 1: signs.push_back(at(a + QPointF(r + 2, 0), l.ground)); break;
    case 3: signs.push_back(at(a - QPointF(r + 2, 0), l.ground)); break;
    case 2: signs.push_back(at(a, l.ground)); break;
    case 4: signs.push_back(at(a + QPointF(0, r + 2), l.ground)); break;
    default: signs.push_back(at(a - QPointF(0, r + 2), l.ground)); break;
    }
    // Where a written label or a goal line covers that spot: inside the bar, from its end towards its base
    // (on a bar narrower than the mark too, which then spills over its sides), or below a line's point.
    const QRectF& b = l.bar;
    if (!b.isEmpty()) {
        QPointF end;
        QPointF inward;
        switch (l.align) {
        case 1: end = QPointF(b.right(), b.center().y()); inward = QPointF(-1, 0); break;
        case 3: end = QPointF(b.left(), b.center().y()); inward = QPointF(1, 0); break;
        case 4: end = QPointF(b.center().x(), b.bottom()); inward = QPointF(0, -1); break;
        default: end = QPointF(b.center().x(), b.top()); inward = QPointF(0, 1); break;
        }
        const double length = l.align == 1 || l.align == 3 ? b.width() : b.height();
        for (double d = r + 2; d + r + 2 <= length; d += 2 * r + 1)
            signs.push_back(at(end + inward * d, l.fill));
        // A bar shorter than a mark holds one over its middle.
        if (length < 2 * r + 4)
            signs.push_back(at(b.center(), l.fill));
    }
    if (l.flip > 0)
        signs.push_back(at(a + QPointF(0, l.flip + r + 2), l.ground));
    else if (b.isEmpty())
        signs.push_back(at(a + QPointF(0, r + 2), l.ground)); // under an area's point
    return signs;
}

ItemGrid Painter::Cartesian::itemShapes() const
{
    std::vector<ItemGrid::Shape> shapes = markerShapes;
    for (const Label& l : labels)
        if (!l.bar.isEmpty())
            shapes.push_back({l.bar, l.series, l.point});
    return ItemGrid(area.toAlignedRect(), std::move(shapes));
}

// The room a written label keeps to itself: side by side a clear gap to the next, so two numbers never read as one;
// one line above another they may share the blank above and below their digits.
QRectF claimOf(const QRectF& box, bool upright)
{
    return upright ? box.adjusted(1.5, -2, -1.5, 2) : box.adjusted(-2, 1.5, 2, -1.5);
}

// Where no mark may stand: the label's digits and a gap around them, so that a mark never reads as a decimal point.
QRectF digitsOf(const QRectF& box, bool upright)
{
    return upright ? box.adjusted(0, -2, 0, 2) : box.adjusted(-2, 0, 2, 0);
}

void Painter::Cartesian::drawPointLabels()
{
    if (labels.empty() && lineTexts.empty())
        return;
    const QFont lf = m.PointLabelFont().toQFont();
    const QFontMetricsF lm(lf, p.device());
    p.setFont(lf);
    p.setPen(TextColor);
    // No two labels overlap: a label whose place is taken takes another at its own item, and one that finds no
    // place there leaves a small mark, so no value goes unmentioned.
    BoxGrid taken(area.toAlignedRect());
    // The digits written: no mark touches them.
    BoxGrid digits(area.toAlignedRect());
    const ItemGrid items = itemShapes();
    const SegmentGrid lines(area.toAlignedRect(), segments);
    // Whether the drawing leaves a label that place, the other labels aside: it lies across no other bar or
    // marker, no line of a series and no goal line. Beside a bar the blank above and below the digits may reach
    // over the next bar, as it may over the next label.
    const auto open = [&](const Label& l, const Place& place) {
        const QRectF& box = place.box;
        return !items.crossesOtherThan(claimOf(box, place.upright), l.series, l.point) && !lines.crosses(box)
               && std::none_of(lineBands.begin(), lineBands.end(),
                               [&](const QRectF& band) { return band.intersects(box); });
    };
    // A goal line's text takes the first of its places that hides no point label where it would stand (few lines,
    // few labels near them: measured one by one), then point labels give way to the texts and to the lines.
    std::vector<QRectF> firstPlaces;
    if (!lineTexts.empty())
        for (const Label& l : labels) {
            QRectF first;
            for (const Place& place : placesOf(l, lm))
                if (open(l, place)) {
                    first = place.box;
                    break;
                }
            firstPlaces.push_back(first);
        }
    std::vector<QRectF> lineBoxes;
    for (const LineText& t : lineTexts) {
        QRectF chosen = t.places.front();
        for (const QRectF& place : t.places) {
            const QRectF padded = place.adjusted(-2, 0, 2, 0);
            const bool hides = std::any_of(firstPlaces.begin(), firstPlaces.end(),
                                           [&](const QRectF& first) { return !first.isNull() && first.intersects(padded); });
            if (!hides) {
                chosen = place;
                break;
            }
        }
        taken.add(chosen.adjusted(-2, 0, 2, 0));
        digits.add(chosen.adjusted(-2, 0, 2, 0));
        lineBoxes.push_back(chosen);
    }
    for (const QRectF& band : lineBands)
        taken.add(band);
    // The larger values first: where labels contend for room, the smaller values give way.
    std::vector<size_t> order(labels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return labels[a].size > labels[b].size; });
    std::vector<std::optional<Place>> chosen(labels.size());
    for (const size_t i : order) {
        const Label& l = labels[i];
        for (const Place& place : placesOf(l, lm)) {
            const QRectF claimed = claimOf(place.box, place.upright);
            if (taken.meets(claimed) || !open(l, place))
                continue;
            taken.add(claimed);
            digits.add(digitsOf(place.box, place.upright));
            chosen[i] = place;
            break;
        }
    }
    for (size_t i = 0; i < labels.size(); ++i) {
        const Label& l = labels[i];
        if (const std::optional<Place>& place = chosen[i]) {
            p.setPen(place->ground.isValid() ? textOn(place->ground) : TextColor);
            if (place->upright) {
                p.save();
                p.translate(place->box.center());
                p.rotate(-90);
                const QSizeF size(place->box.height(), place->box.width());
                p.drawText(QRectF(QPointF(-size.width() / 2, -size.height() / 2), size), Qt::AlignCenter, l.text);
                p.restore();
            } else {
                p.drawText(place->box, Qt::AlignCenter, l.text);
            }
            pa.addValueLabel({l.series, l.point, place->box, true, {}, l.text, place->upright});
            continue;
        }
        // Marks may crowd one another, never a written label's digits while a spot at the item keeps clear of them;
        // where none does, the last spot still shows that the value is there.
        const std::vector<Place> signs = signsOf(l);
        const auto clear = std::find_if(signs.begin(), signs.end(), [&](const Place& sign) { return !digits.meets(sign.box); });
        const Place& sign = clear != signs.end() ? *clear : signs.back();
        p.setPen(QPen(sign.ground.isValid() ? sign.ground : QColor(Qt::white), 1));
        p.setBrush(sign.ground.isValid() ? textOn(sign.ground) : TextColor);
        p.drawEllipse(sign.box.center(), sign.box.width() / 2 - 0.5, sign.box.height() / 2 - 0.5);
        pa.addValueLabel({l.series, l.point, sign.box, false, {}, l.text});
    }
    for (size_t i = 0; i < lineTexts.size(); ++i) {
        // A faint backing keeps the text readable over bars and lines.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawRoundedRect(lineBoxes[i].adjusted(-2, 0, 2, 0), 2, 2);
        p.setPen(lineTexts[i].color);
        p.drawText(lineBoxes[i], Qt::AlignLeft | Qt::AlignVCenter, lineTexts[i].text);
    }
}


// ---------------------------------------------------------------- pie, doughnut, pyramid

void Painter::drawSeriesCaption(QRectF& cell, int s, const QFont& font, const QFontMetricsF& fm)
{
    const double th = fm.height() + 4;
    p.setFont(font);
    p.setPen(TextColor);
    p.drawText(QRectF(cell.left(), cell.bottom() - th, cell.width(), th), Qt::AlignCenter,
               fm.elidedText(seriesText(s), Qt::ElideRight, cell.width()));
    cell.setBottom(cell.bottom() - th);
}

void Painter::drawRadial(const QRectF& area, bool doughnut)
{
    const std::vector<int> list = seriesWithData();
    if (list.empty())
        return;
    const int n = static_cast<int>(list.size());
    const int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const int rows = (n + cols - 1) / cols;
    const double cellW = area.width() / cols;
    const double cellH = area.height() / rows;
    const bool threeD = m.is3D();
    const int depth = threeD ? std::min(static_cast<int>(m.View3DDepth() * 0.6), 30) : 0;
    const QFont lf = m.PointLabelFont().toQFont();
    const QFontMetricsF lm(lf, p.device());
    const bool inside = m.GalleryObj().LabelsInside();
    const bool showLabels = m.PointLabels();

    for (int k = 0; k < n; ++k) {
        const int s = list[static_cast<size_t>(k)];
        QRectF cell(area.left() + (k % cols) * cellW, area.top() + (k / cols) * cellH, cellW, cellH);
        if (n > 1)
            drawSeriesCaption(cell, s, lf, lm);
        double labelRoom = 0;
        if (showLabels && !inside)
            labelRoom = lm.height() * 1.6 + 8;
        double rx = std::min(cell.width() / 2 - labelRoom * 1.6, cell.height() / 2 - labelRoom) - 4;
        if (rx < 10)
            rx = std::min(cell.width(), cell.height()) / 2 - 4;
        if (rx < 4)
            continue;
        const QPointF centre = cell.center() - QPointF(0, depth / 2.0);

        double total = 0;
        for (int pt = 0; pt < m.NValues(); ++pt) {
            const double v = m.value(s, pt);
            if (!ChartModel::isNull(v) && v > 0)
                total += v;
        }
        if (total <= 0)
            continue;

        // The slices clockwise from the top, by their angles in degrees and the middle one in radians.
        struct Slice {
            int pt;
            double start, span, mid;
            QColor color;
        };
        std::vector<Slice> slices;
        double start = 90;
        for (int pt = 0; pt < m.NValues(); ++pt) {
            const double v = m.value(s, pt);
            if (ChartModel::isNull(v) || v <= 0)
                continue;
            const double span = -v / total * 360.0;
            slices.push_back({pt, start, span, (start + span / 2) * std::numbers::pi / 180.0, colorOf(s, pt)});
            start += span;
        }
        // The labels outside a pie of radius r, placed.
        const double h = lm.height();
        const auto labelsAround = [&](double r) {
            const double ryr = threeD ? r * 0.6 : r;
            std::vector<PieLabel> out;
            for (const Slice& sl : slices) {
                const QString text = m.valueText(s, sl.pt);
                const double cs = std::cos(sl.mid);
                const double sn = -std::sin(sl.mid);
                const QPointF edge = centre + QPointF(cs * r, sn * ryr + (sn > 0 ? depth : 0));
                const QPointF knee = centre + QPointF(cs * (r + 10), sn * (ryr + 10) + (sn > 0 ? depth : 0));
                out.push_back({edge, knee, cs >= 0, text, lm.horizontalAdvance(text) + 2, sl.color, knee.y(),
                               m.value(s, sl.pt), s, sl.pt});
            }
            arrangePieLabels(out, cell, h, PieShape{centre, r, ryr, double(depth)});
            return out;
        };
        std::vector<PieLabel> outside;
        if (showLabels && !inside) {
            // A smaller pie leaves its labels more room above and below it: the largest size, down to three fifths,
            // at which every label has its place, else the one that places the most.
            size_t fewest = slices.size() + 1;
            double best = rx;
            for (const double f : {1.0, 0.85, 0.7, 0.6}) {
                if (f < 1 && rx * f < 10)
                    break;
                std::vector<PieLabel> tried = labelsAround(rx * f);
                const auto given = static_cast<size_t>(
                    std::count_if(tried.begin(), tried.end(), [](const PieLabel& l) { return !l.shown; }));
                if (given < fewest) {
                    fewest = given;
                    best = rx * f;
                    outside = std::move(tried);
                }
                if (given == 0)
                    break;
            }
            rx = best;
        }
        const double ry = threeD ? rx * 0.6 : rx;

        std::vector<QPainterPath> paths;
        for (const Slice& sl : slices) {
            QPointF c = centre;
            if (hot(s, sl.pt))
                c += QPointF(std::cos(sl.mid) * 6, -std::sin(sl.mid) * 6);
            const QRectF box(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
            QPainterPath path;
            if (std::fabs(sl.span) >= 360.0 - 1e-9) {
                // One slice is the whole pie: an ellipse, without the radius line of a wedge.
                path.addEllipse(box);
            } else {
                path.moveTo(c);
                path.arcTo(box, sl.start, sl.span);
                path.closeSubpath();
            }
            if (doughnut) {
                QPainterPath hole;
                hole.addEllipse(c, rx * 0.5, ry * 0.5);
                path = path.subtracted(hole);
            }
            paths.push_back(path);
        }
        // The rim of a 3-D pie: the slices pushed down, darker, painted first.
        for (int d = depth; d > 0; --d)
            for (size_t i = 0; i < slices.size(); ++i) {
                p.setPen(Qt::NoPen);
                p.setBrush(slices[i].color.darker(d == depth ? 150 : 135));
                p.drawPath(paths[i].translated(0, d));
            }
        for (size_t i = 0; i < slices.size(); ++i) {
            const Slice& sl = slices[i];
            QColor c = sl.color;
            if (hot(s, sl.pt))
                c = c.lighter(118);
            QBrush brush(c);
            if (m.Scheme() == 3) {
                QRadialGradient g(centre, std::max(rx, ry));
                g.setColorAt(0, c.lighter(135));
                g.setColorAt(1, c.darker(110));
                brush = QBrush(g);
            }
            p.setPen(QPen(Qt::white, 1.2));
            p.setBrush(brush);
            p.drawPath(paths[i]);
            QPainterPath shape = paths[i];
            if (depth > 0)
                shape = shape.united(paths[i].translated(0, depth));
            addHit(shape, s, sl.pt);
        }
        if (showLabels) {
            p.setFont(lf);
            if (inside) {
                for (const Slice& sl : slices) {
                    const QString text = m.valueText(s, sl.pt);
                    const double w = lm.horizontalAdvance(text) + 2;
                    const double f = doughnut ? 0.75 : 0.62;
                    const QPointF q = centre + QPointF(std::cos(sl.mid) * rx * f, -std::sin(sl.mid) * ry * f);
                    p.setPen(textOn(sl.color));
                    const QRectF box(q.x() - w / 2, q.y() - h / 2, w, h);
                    p.drawText(box, Qt::AlignCenter, text);
                    addValueLabel({s, sl.pt, box, true, {}, text});
                }
            } else {
                drawPieLabels(outside, cell, h, PieShape{centre, rx, ry, double(depth)});
            }
        }
        addArea(cell);
    }
}

bool Painter::PieShape::covers(const QPointF& q) const
{
    // The leaders' first legs run out to 10 pixels past the rim, where they bend; a later leg stays out of that
    // ring, so it passes no other leader's bend on the way to its column.
    const auto inside = [&](double dy) {
        const double x = (q.x() - centre.x()) / (rx + 9);
        const double y = (q.y() - centre.y() - dy) / (ry + 9);
        return x * x + y * y < 1;
    };
    return inside(0) || (depth > 0 && inside(depth));
}

// Whether two segments cross or touch.
bool segmentsMeet(const QLineF& a, const QLineF& b)
{
    return a.intersects(b, nullptr) == QLineF::BoundedIntersection;
}

// Outside labels of a pie, each side in a column beside the pie (where the leaders end): in the order of
// their slices round the pie, pushed apart so that no two touch, kept inside the cell, and joined to their
// slice by a leader that runs from the slice's rim out to a bend and on to its label. When a side holds more
// labels than its height, the labels of its largest slices stay; while a leader of a side would run back
// over the pie or cross another leader, the side first hands its labels nearest the other side to that side
// while it has room, then gives up the label of its smallest slice, so no leader crosses another. Each label
// given up keeps the start of its leader with a dot: a value that is there without its text.
void Painter::arrangePieLabels(std::vector<PieLabel>& labels, const QRectF& cell, double h, const PieShape& pie)
{
    const double gap = h + 1;
    const double top = cell.top() + 1;
    const double bottom = cell.bottom() - 1 - h;
    const double leftX = pie.centre.x() - pie.rx - 18;
    const double rightX = pie.centre.x() + pie.rx + 18;
    const size_t room = bottom >= top ? static_cast<size_t>((bottom - top) / gap) + 1 : 0;
    // A side with more labels than its height holds gives the other side, while that has room, the
    // labels of the slices nearest the top and bottom of the pie, whose leaders reach either side.
    const double middle = (leftX + rightX) / 2;
    for (const bool right : {false, true}) {
        const auto count = [&](bool r) {
            return static_cast<size_t>(std::count_if(labels.begin(), labels.end(), [&](const PieLabel& l) { return l.right == r; }));
        };
        while (count(right) > room && count(!right) < room) {
            PieLabel* nearest = nullptr;
            for (PieLabel& l : labels)
                if (l.right == right && (!nearest || std::fabs(l.knee.x() - middle) < std::fabs(nearest->knee.x() - middle)))
                    nearest = &l;
            nearest->right = !right;
            nearest->handed = true;
        }
    }
    // Each column lists its labels in the slices' order round the pie, from the top down: the labels that crossed
    // over the top first, then the side's own, then those that crossed under the bottom.
    const auto round = [&](const PieLabel* l) {
        // Clockwise from the top, in degrees.
        double a = std::atan2(l->knee.x() - pie.centre.x(), pie.centre.y() - l->knee.y()) * 180 / std::numbers::pi;
        if (a < 0)
            a += 360;
        return l->right ? (a > 270 ? a - 360 : a) : -(a < 90 ? a + 360 : a);
    };
    std::vector<PieLabel*> sides[2];
    std::vector<PieLabel*> dropped;
    for (PieLabel& l : labels)
        sides[l.right].push_back(&l);
    // A side in the slices' order, with as many labels as its height holds, the largest slices first.
    const auto arrange = [&](std::vector<PieLabel*>& side) {
        std::sort(side.begin(), side.end(), [&](const PieLabel* a, const PieLabel* b) { return round(a) < round(b); });
        if (side.size() > room) {
            std::vector<PieLabel*> bySize = side;
            std::stable_sort(bySize.begin(), bySize.end(), [](const PieLabel* a, const PieLabel* b) { return a->size > b->size; });
            dropped.insert(dropped.end(), bySize.begin() + static_cast<std::ptrdiff_t>(room), bySize.end());
            bySize.resize(room);
            std::erase_if(side, [&](const PieLabel* l) { return std::find(bySize.begin(), bySize.end(), l) == bySize.end(); });
        }
    };
    for (std::vector<PieLabel*>& side : sides)
        arrange(side);
    const auto end = [&](const PieLabel* l) { return QPointF(l->right ? rightX : leftX, l->y + h / 2); };
    for (;;) {
        // Each run of labels that would overlap stands one line apart, centred on where its labels would stand alone
        // (beside their bends), so the leaders of a crowd fan out up and down from it; then down from the top and up
        // from the bottom, every label at least one line below the last.
        for (std::vector<PieLabel*>& side : sides) {
            struct Run {
                size_t first, count;
                double top;
            };
            std::vector<Run> runs;
            // A label that crossed over from the other side stands as high (or low) as it may: its leader then
            // climbs (or drops) away from the pie on its way round the top (or the bottom).
            const auto alone = [&](const PieLabel* l) {
                if ((l->knee.x() >= pie.centre.x()) == l->right)
                    return l->knee.y() - h / 2;
                return l->knee.y() < pie.centre.y() ? top : bottom;
            };
            for (size_t i = 0; i < side.size(); ++i) {
                Run run{i, 1, alone(side[i])};
                while (!runs.empty() && runs.back().top + static_cast<double>(runs.back().count) * gap > run.top) {
                    const Run& before = runs.back();
                    const double n = static_cast<double>(before.count);
                    const double sum = before.top * n + (run.top - n * gap) * static_cast<double>(run.count);
                    run = {before.first, before.count + run.count, sum / static_cast<double>(before.count + run.count)};
                    runs.pop_back();
                }
                runs.push_back(run);
            }
            for (const Run& run : runs)
                for (size_t j = 0; j < run.count; ++j)
                    side[run.first + j]->y = run.top + static_cast<double>(j) * gap;
            double last = top - gap;
            for (PieLabel* l : side) {
                l->y = std::max(l->y, last + gap);
                last = l->y;
            }
            double next = bottom + gap;
            for (auto it = side.rbegin(); it != side.rend(); ++it) {
                (*it)->y = std::min((*it)->y, next - gap);
                next = (*it)->y;
            }
        }
        // The leaders' last legs: one that runs back over the pie, or crosses another, gives way.
        std::vector<PieLabel*> shown = sides[0];
        shown.insert(shown.end(), sides[1].begin(), sides[1].end());
        // A side whose leaders meet gives up the label of its smallest slice, which makes room for the others. A label
        // whose leader runs over the pie wherever the cell lets it stand goes back to its slice's side when it came
        // from the other, else gives itself up.
        bool crowded[2] = {false, false};
        const auto consider = [&](const PieLabel* l) { crowded[l->right] = true; };
        const auto runsOver = [&](const PieLabel* l, double y) {
            const QLineF leg(l->knee, QPointF(l->right ? rightX : leftX, y + h / 2));
            for (int k = 1; k < 16; ++k)
                if (pie.covers(leg.pointAt(k / 16.0)))
                    return true;
            return false;
        };
        PieLabel* overPie = nullptr;
        for (size_t i = 0; i < shown.size(); ++i) {
            const QLineF leg(shown[i]->knee, end(shown[i]));
            if (runsOver(shown[i], shown[i]->y)) {
                if (!runsOver(shown[i], std::clamp(shown[i]->knee.y() - h / 2, top, std::max(top, bottom))))
                    consider(shown[i]);
                else if (!overPie || shown[i]->size < overPie->size)
                    overPie = shown[i];
            }
            for (size_t j = i + 1; j < shown.size(); ++j)
                if (segmentsMeet(leg, QLineF(shown[j]->knee, end(shown[j]))) || segmentsMeet(leg, QLineF(shown[j]->edge, shown[j]->knee))
                    || segmentsMeet(QLineF(shown[i]->edge, shown[i]->knee), QLineF(shown[j]->knee, end(shown[j])))) {
                    consider(shown[i]);
                    consider(shown[j]);
                }
            // The start of a leader kept for a mark counts as a leader too.
            for (const PieLabel* d : dropped)
                if (segmentsMeet(leg, QLineF(d->edge, d->knee)))
                    consider(shown[i]);
        }
        if (overPie && (overPie->knee.x() >= pie.centre.x()) != overPie->right) {
            std::erase(sides[overPie->right], overPie);
            overPie->right = !overPie->right;
            sides[overPie->right].push_back(overPie);
            arrange(sides[overPie->right]);
            continue;
        }
        // A crowded side hands the label of its slice nearest the other side (by the top or the bottom of the pie) to
        // that side while it has room, each label once, before it gives a label up.
        if (!overPie) {
            PieLabel* handed = nullptr;
            for (const bool right : {false, true})
                if (crowded[right] && sides[!right].size() < room)
                    for (PieLabel* l : sides[right])
                        if (!l->handed
                            && (!handed || std::fabs(l->knee.x() - middle) < std::fabs(handed->knee.x() - middle)))
                            handed = l;
            if (handed) {
                handed->handed = true;
                std::erase(sides[handed->right], handed);
                handed->right = !handed->right;
                sides[handed->right].push_back(handed);
                arrange(sides[handed->right]);
                continue;
            }
        }
        PieLabel* yielding = overPie;
        if (!yielding)
            for (const bool right : {false, true})
                for (PieLabel* l : sides[right])
                    if (crowded[right] && (!yielding || l->size < yielding->size))
                        yielding = l;
        if (!yielding)
            break;
        dropped.push_back(yielding);
        for (std::vector<PieLabel*>& side : sides)
            std::erase(side, yielding);
    }
    for (PieLabel* l : dropped)
        l->shown = false;
}

void Painter::drawPieLabels(const std::vector<PieLabel>& labels, const QRectF& cell, double h, const PieShape& pie)
{
    for (const PieLabel& l : labels) {
        if (l.shown)
            continue;
        p.setPen(QPen(l.color.darker(120), 1));
        p.drawLine(l.edge, l.knee);
        p.setBrush(l.color.darker(120));
        p.drawEllipse(l.knee, 1.6, 1.6);
        addValueLabel({l.series, l.point, QRectF(l.knee - QPointF(2, 2), QSizeF(4, 4)), false, QPolygonF{l.edge, l.knee},
                       l.text});
    }
    for (const PieLabel& l : labels) {
        if (!l.shown)
            continue;
        const QPointF e(l.right ? pie.centre.x() + pie.rx + 18 : pie.centre.x() - pie.rx - 18, l.y + h / 2);
        QRectF box = l.right ? QRectF(e.x() + 2, l.y, l.width, h) : QRectF(e.x() - l.width - 2, l.y, l.width, h);
        // Inside the picture: a label that would cross the edge moves in along its line.
        if (box.right() > cell.right() - 1)
            box.moveRight(cell.right() - 1);
        if (box.left() < cell.left() + 1)
            box.moveLeft(cell.left() + 1);
        const QPolygonF leader{l.edge, l.knee, e};
        p.setPen(QPen(l.color.darker(120), 1));
        p.drawPolyline(leader);
        p.setPen(TextColor);
        p.drawText(box, Qt::AlignCenter, l.text);
        addValueLabel({l.series, l.point, box, true, leader, l.text});
    }
}

// Each tier's label beside the pyramid's edge, its middle within the tier's height, nearest the tier's middle
// where it keeps clear of the labels placed before it, the larger values first; a label that finds no such place
// leaves a mark at its tier's edge, clear of the digits written.
void Painter::labelTiers(int s, const std::vector<Tier>& tiers, const QRectF& cell, const std::function<double(double)>& edge)
{
    const QFont lf = m.PointLabelFont().toQFont();
    const QFontMetricsF lm(lf, p.device());
    const double h = lm.height();
    std::vector<size_t> order(tiers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return tiers[a].size > tiers[b].size; });
    std::vector<QRectF> written;
    std::vector<std::optional<QRectF>> chosen(tiers.size());
    for (const size_t i : order) {
        const Tier& t = tiers[i];
        const double w = lm.horizontalAdvance(m.valueText(s, t.point)) + 2;
        const double middle = (t.top + t.bottom) / 2;
        const double reach = (t.bottom - t.top) / 2;
        // Every pixel of the tier's height, the nearest its middle first.
        for (int step = 0; step <= 2 * std::ceil(reach); ++step) {
            const double d = (step + 1) / 2 * (step % 2 ? 1 : -1);
            if (std::fabs(d) > reach)
                continue;
            const double y = middle + d;
            const QRectF box(edge(y) + 6, y - h / 2, w, h);
            if (box.top() < cell.top() || box.bottom() > cell.bottom() || box.right() > cell.right())
                continue;
            const QRectF claimed = claimOf(box, false);
            if (std::any_of(written.begin(), written.end(), [&](const QRectF& o) { return o.intersects(claimed); }))
                continue;
            written.push_back(claimed);
            chosen[i] = box;
            break;
        }
    }
    p.setFont(lf);
    for (size_t i = 0; i < tiers.size(); ++i) {
        const Tier& t = tiers[i];
        const QString text = m.valueText(s, t.point);
        if (chosen[i]) {
            p.setPen(TextColor);
            p.drawText(*chosen[i], Qt::AlignCenter, text);
            addValueLabel({s, t.point, *chosen[i], true, {}, text});
            continue;
        }
        // Beside the tier's edge, else just inside it, where no label stands.
        const double y = (t.top + t.bottom) / 2;
        QRectF mark(edge(y) + 1, y - 2.5, 5, 5);
        if (std::any_of(chosen.begin(), chosen.end(),
                        [&](const std::optional<QRectF>& b) { return b && digitsOf(*b, false).intersects(mark); }))
            mark.moveRight(edge(y) - 2);
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(TextColor);
        p.drawEllipse(mark.center(), 2, 2);
        addValueLabel({s, t.point, mark, false, {}, text});
    }
}

void Painter::drawPyramid(const QRectF& area)
{
    const std::vector<int> list = seriesWithData();
    if (list.empty())
        return;
    const int n = static_cast<int>(list.size());
    const double cellW = area.width() / n;
    const int depth = m.is3D() ? std::min(static_cast<int>(m.View3DDepth() * 0.6), 30) : 0;
    const QFont lf = m.PointLabelFont().toQFont();
    const QFontMetricsF lm(lf, p.device());

    for (int k = 0; k < n; ++k) {
        const int s = list[static_cast<size_t>(k)];
        QRectF cell(area.left() + k * cellW, area.top(), cellW, area.height());
        if (n > 1)
            drawSeriesCaption(cell, s, lf, lm);
        double labelW = 0;
        if (m.PointLabels())
            for (int pt = 0; pt < m.NValues(); ++pt)
                if (!ChartModel::isNull(m.value(s, pt)))
                    labelW = std::max(labelW, lm.horizontalAdvance(m.valueText(s, pt)) + 10);
        labelW = std::min(labelW, cell.width() * 0.35);
        const QRectF body(cell.left() + 4, cell.top() + depth + 4, cell.width() - labelW - depth - 8,
                          cell.height() - depth - 8);
        if (body.width() < 8 || body.height() < 8)
            continue;
        double total = 0;
        for (int pt = 0; pt < m.NValues(); ++pt) {
            const double v = m.value(s, pt);
            if (!ChartModel::isNull(v))
                total += std::fabs(v);
        }
        if (total <= 0)
            continue;
        const QPointF apex(body.center().x(), body.top());
        const double baseHalf = body.width() / 2;
        auto halfAt = [&](double y) { return baseHalf * (y - body.top()) / body.height(); };
        // The first point sits at the base.
        double bottom = body.bottom();
        std::vector<Tier> tiers;
        for (int pt = 0; pt < m.NValues(); ++pt) {
            const double v = m.value(s, pt);
            if (ChartModel::isNull(v) || v == 0)
                continue;
            const double h = std::fabs(v) / total * body.height();
            const double top = bottom - h;
            const double gap = h > 4 ? 1 : 0;
            const double yb = bottom - gap;
            const double yt = top + gap;
            QPolygonF face;
            face << QPointF(apex.x() - halfAt(yt), yt) << QPointF(apex.x() + halfAt(yt), yt)
                 << QPointF(apex.x() + halfAt(yb), yb) << QPointF(apex.x() - halfAt(yb), yb);
            QColor c = colorOf(s, pt);
            if (hot(s, pt))
                c = c.lighter(120);
            QPainterPath shape;
            shape.addPolygon(face);
            if (depth > 0) {
                const QPointF o(depth, -depth * 0.6);
                QPolygonF side;
                side << face[1] << face[1] + o * (halfAt(yt) / baseHalf) << face[2] + o * (halfAt(yb) / baseHalf) << face[2];
                p.setPen(QPen(c.darker(140), 0.8));
                p.setBrush(c.darker(135));
                p.drawPolygon(side);
                shape.addPolygon(side);
            }
            p.setPen(QPen(c.darker(125), 0.8));
            p.setBrush(fillFor(c, face.boundingRect(), true));
            p.drawPolygon(face);
            addHit(shape.simplified(), s, pt);
            if (m.PointLabels())
                tiers.push_back({pt, yt, yb, std::fabs(v)});
            bottom = top;
        }
        labelTiers(s, tiers, cell, [&](double y) { return apex.x() + halfAt(y) + depth; });
        addArea(cell);
    }
}

} // namespace

void ChartRenderer::render(const ChartModel& model, QPainter& painter, const QRectF& rect, ChartHitMap* hits,
                           const ChartHighlightTarget& highlight)
{
    if (hits)
        hits->clear();
    Painter(model, painter, hits, highlight).run(rect);
}

} // namespace charts
