/*
 * Holds what a chart shows, its values, labels, series and appearance, and derives from it the
 * colours, data ranges and axis scales needed to draw it. Values and X values are grids of series
 * by points that share one size and grow when a cell beyond them is written; NaN marks a missing
 * value. Setters end in touch, which raises the revision and emits changed. The item colours are
 * cached against that revision, so a change that affects them must go through touch. Scales are
 * built from dataRange, which relies on seriesGallery and onSecondaryAxis to decide how each
 * series counts.
 */
#include "charts/chartcontrol/ChartModel.h"

#include "charts/chartcontrol/ChartNumberFormat.h"
#include "charts/chartcontrol/ChartPalette.h"
#include "platform/RuntimeError.h"
#include "platform/VbCompat.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace charts {

namespace {

[[noreturn]] void subscriptError(const char* where)
{
    throw platform::RuntimeError(platform::RuntimeError::SubscriptOutOfRange,
                                 QStringLiteral("Subscript out of range"), QString::fromLatin1(where));
}

// Lists the kinds without axes, so an unknown code counts as one with axes; seriesGallery then
// draws it as bars.
bool isCartesian(int gallery)
{
    return gallery != Pie && gallery != Doughnut && gallery != Pyramid;
}

constexpr int MaxTitles = 64;

// Packs the series into the upper 32 bits and the point into the lower: series 2, point 5 gives
// 0x0000000200000005. resizeData unpacks keys the same way, so both must change together. The
// casts to quint32 keep a negative point from spilling into the series half.
quint64 pointKey(int series, int point)
{
    return quint64(quint32(series)) << 32 | quint32(point);
}

// Whether a decimal has more significant digits than the 15 a double carries of any decimal.
bool beyondDouble(const platform::Decimal& d)
{
    char text[48];
    char* end = text + sizeof text;
    // The digits end at the end of the buffer and the returned pointer marks their start. Trailing
    // zeros are then dropped, so the digits 12000 count as two.
    const char* at = d.writeDigits(end);
    while (end > at && end[-1] == '0')
        --end;
    return end - at > 15;
}

} // namespace

ChartModel::ChartModel(QObject* parent)
    : QObject(parent),
      m_galleryObj(this),
      m_palette(ChartPalette::names().front()),
      m_pointLabelFont(this, QStringLiteral("Segoe UI"), 8),
      m_border(this),
      m_legendBoxObj(this),
      m_serLegBoxObj(this),
      m_axisX(this, AxisId::X),
      m_axisY(this, AxisId::Y),
      m_axisY2(this, AxisId::Y2),
      m_highlight(this),
      m_constantLines(this),
      m_locale(QLocale())
{
}

ChartModel::~ChartModel() = default;

void ChartModel::touch()
{
    // Raised before the signal, so a listener that asks for colours at once does not get the
    // cached ones of the old state.
    ++m_revision;
    emit changed();
}

// ---------------------------------------------------------------- data

double ChartModel::nullValue()
{
    return std::numeric_limits<double>::quiet_NaN();
}

bool ChartModel::isNull(double value)
{
    // Infinities count as missing as well, although the setters already turn them into NaN.
    return !std::isfinite(value);
}

double ChartModel::toNumber(const platform::Variant& value) const
{
    using T = platform::Variant::Type;
    switch (value.type()) {
    case T::Empty:
    case T::Null: return nullValue();
    case T::Text: {
        const QString text = value.toString().trimmed();
        double d = 0;
        // Text that is blank or cannot be read as a number in the chart's locale becomes a missing
        // value, not an error.
        if (text.isEmpty() || !platform::VbCompat::parseNumber(text, m_locale, &d) || !std::isfinite(d))
            return nullValue();
        return d;
    }
    default: {
        const double d = value.toDouble();
        return std::isfinite(d) ? d : nullValue();
    }
    }
}

void ChartModel::resizeData(int series, int points)
{
    // Multiplied in 64 bits so a large request cannot wrap around the limit. Series without points
    // count as one cell each, since each still takes a row. The test comes before this method
    // changes anything.
    if (static_cast<qint64>(series) * std::max(points, 1) > MaxCells)
        throw platform::RuntimeError(platform::RuntimeError::Overflow,
                                     QStringLiteral("Too many chart values"), QStringLiteral("Chart.OpenData"));
    m_nSeries = series;
    m_nValues = points;
    // Exact decimals outside the new size must go, because exactValue looks them up by key alone
    // and would still return them for cells that no longer exist.
    for (auto it = m_exact.begin(); it != m_exact.end();) {
        if (int(it.key() >> 32) >= series || int(quint32(it.key())) >= points)
            it = m_exact.erase(it);
        else
            ++it;
    }
    m_values.resize(static_cast<size_t>(series));
    // Values inside both the old and the new size survive; new cells start as missing.
    for (auto& s : m_values)
        s.resize(static_cast<size_t>(points), nullValue());
    if (m_hasXValues) {
        m_xValues.resize(static_cast<size_t>(series));
        for (auto& s : m_xValues)
            s.resize(static_cast<size_t>(points), nullValue());
    }
}

void ChartModel::checkIndex(int series, int point) const
{
    // Tests against the fixed limits, not the current size, because the setters enlarge the data
    // to reach a valid index.
    if (series < 0 || point < 0 || series >= MaxSeries || point >= MaxPoints)
        subscriptError("Chart.value");
}

void ChartModel::ensureSize(int series, int points)
{
    // Only ever grows, and keeps the larger of each dimension: with 2 series of 5 points, writing
    // series 3, point 0 gives 4 series of 5 points.
    if (series > m_nSeries || points > m_nValues)
        resizeData(std::max(series, m_nSeries), std::max(points, m_nValues));
}

void ChartModel::ClearData(int flags)
{
    const bool all = (flags & ClearAllData) != 0;
    if (all || (flags & ClearValues)) {
        // X values belong to the points, so they go with them.
        m_values.clear();
        m_xValues.clear();
        m_exact.clear();
        m_hasXValues = false;
        m_nSeries = 0;
        m_nValues = 0;
        m_open = false;
    }
    // Clears the X values alone and leaves the grid size and the values as they are.
    if (all || (flags & ClearXValues)) {
        m_hasXValues = false;
        m_xValues.clear();
    }
    if (all || (flags & ClearLegends)) {
        m_pointLegends.clear();
        for (auto& s : m_series)
            s->setLegend(QString());
    }
    // The series objects are reset in place and not removed, so references handed out by series()
    // stay valid.
    if (all)
        for (auto& s : m_series)
            s->reset();
    touch();
}

void ChartModel::OpenData(int kind, int series, int points)
{
    // Sizes out of range are brought to the nearest limit, whereas setValue raises an error for a
    // bad index.
    series = std::clamp(series, 0, MaxSeries);
    points = std::clamp(points, 0, MaxPoints);
    if (kind == ValuesData) {
        resizeData(series, points);
    } else if (kind == XValuesData) {
        m_hasXValues = true;
        // X values share the grid of the values, so opening them may enlarge it but never cuts off
        // existing values.
        resizeData(std::max(series, m_nSeries), std::max(points, m_nValues));
    } else {
        throw platform::RuntimeError(platform::RuntimeError::InvalidProcedureCall,
                                     QStringLiteral("Invalid procedure call or argument"),
                                     QStringLiteral("Chart.OpenData"));
    }
    m_open = true;
    touch();
}

void ChartModel::CloseData(int)
{
    m_open = false;
    touch();
}

double ChartModel::value(int series, int point) const
{
    // Reading outside the data gives a missing value, so callers may ask for any cell without
    // checking the size first.
    if (series < 0 || point < 0 || series >= m_nSeries || point >= m_nValues)
        return nullValue();
    return m_values[static_cast<size_t>(series)][static_cast<size_t>(point)];
}

void ChartModel::setValue(int series, int point, double value)
{
    checkIndex(series, point);
    ensureSize(series + 1, point + 1);
    m_values[static_cast<size_t>(series)][static_cast<size_t>(point)] = std::isfinite(value) ? value : nullValue();
    // A new number makes the exact decimal of the old one wrong, and valueText would prefer the
    // stale decimal if it stayed.
    if (!m_exact.isEmpty())
        m_exact.remove(pointKey(series, point));
    touch();
}

void ChartModel::setValue(int series, int point, const platform::Variant& value)
{
    setValue(series, point, toNumber(value));
}

void ChartModel::setValue(int series, int point, const platform::Decimal& value)
{
    // The double goes in first because that call removes the cell's exact decimal; inserting
    // before it would lose the new entry.
    setValue(series, point, value.toDouble());
    // Only decimals a double cannot carry are kept beside the grid, so for ordinary data the table
    // stays empty and lookups end at once.
    if (beyondDouble(value) && !isNull(this->value(series, point)))
        m_exact.insert(pointKey(series, point), value);
}

const platform::Decimal* ChartModel::exactValue(int series, int point) const
{
    if (m_exact.isEmpty())
        return nullptr;
    const auto it = m_exact.constFind(pointKey(series, point));
    return it == m_exact.constEnd() ? nullptr : &it.value();
}

QString ChartModel::valueText(int series, int point, int generalDecimals) const
{
    // The format comes from the axis the series is measured on, so a label reads like the numbers
    // beside that axis. An exact decimal is written from its own digits and does not use
    // generalDecimals.
    const QString format = (onSecondaryAxis(series) ? m_axisY2 : m_axisY).LabelsFormat().CustomFormat();
    if (const platform::Decimal* exact = exactValue(series, point))
        return ChartNumberFormat::format(*exact, format, m_locale);
    return ChartNumberFormat::format(value(series, point), format, m_locale, generalDecimals);
}

double ChartModel::XValue(int series, int point) const
{
    if (!m_hasXValues || series < 0 || point < 0 || series >= m_nSeries || point >= m_nValues)
        return nullValue();
    return m_xValues[static_cast<size_t>(series)][static_cast<size_t>(point)];
}

void ChartModel::setXValue(int series, int point, double value)
{
    checkIndex(series, point);
    // The X grid is created at the current size before ensureSize runs, because ensureSize does
    // nothing when the cell already lies inside the data and the write below would then have no
    // row to go to.
    if (!m_hasXValues) {
        m_hasXValues = true;
        m_xValues.assign(static_cast<size_t>(m_nSeries),
                         std::vector<double>(static_cast<size_t>(m_nValues), nullValue()));
    }
    ensureSize(series + 1, point + 1);
    m_xValues[static_cast<size_t>(series)][static_cast<size_t>(point)] = std::isfinite(value) ? value : nullValue();
    touch();
}

void ChartModel::setXValue(int series, int point, const platform::Variant& value)
{
    setXValue(series, point, toNumber(value));
}

QString ChartModel::Legend(int point) const
{
    return point >= 0 && point < m_pointLegends.size() ? m_pointLegends[point] : QString();
}

void ChartModel::setLegend(int point, const QString& text)
{
    if (point < 0 || point >= MaxPoints)
        subscriptError("Chart.Legend");
    // Skipped points get empty labels: setting label 3 in an empty list adds 0 to 3.
    while (m_pointLegends.size() <= point)
        m_pointLegends.append(QString());
    m_pointLegends[point] = text;
    touch();
}

ChartSeries& ChartModel::series(int index)
{
    if (index < 0 || index >= MaxSeries)
        subscriptError("Chart.Series");
    // Asking for a series creates it and all before it, without enlarging the values or raising
    // changed. Each is held by pointer, so earlier references survive when the list grows.
    while (static_cast<int>(m_series.size()) <= index)
        m_series.push_back(std::make_unique<ChartSeries>(this));
    return *m_series[static_cast<size_t>(index)];
}

const ChartSeries* ChartModel::seriesAt(int index) const
{
    // The lookup that creates nothing. A series can have values and no object here, so callers
    // must handle null.
    if (index < 0 || index >= static_cast<int>(m_series.size()))
        return nullptr;
    return m_series[static_cast<size_t>(index)].get();
}

bool ChartModel::hasData() const
{
    for (const auto& s : m_values)
        for (double v : s)
            if (std::isfinite(v))
                return true;
    return false;
}

void ChartModel::SetMessage(const QString& key, const QString& text)
{
    // Keys are stored and looked up in lower case, so their case does not matter.
    m_messages.insert(key.toLower(), text);
    touch();
}

QString ChartModel::message(const QString& key) const
{
    return m_messages.value(key.toLower());
}

// ---------------------------------------------------------------- kind and look

void ChartModel::setGallery(int gallery)
{
    m_gallery = gallery;
    touch();
}

void ChartModel::setStacked(int stacked)
{
    m_stacked = stacked;
    touch();
}

void ChartModel::setChart3D(bool on)
{
    m_chart3D = on;
    touch();
}

void ChartModel::setView3D(bool on)
{
    m_view3D = on;
    touch();
}

void ChartModel::setView3DDepth(int depth)
{
    m_view3DDepth = std::clamp(depth, 0, 1000);
    touch();
}

bool ChartModel::is3D() const
{
    // A depth of 0 draws flat even when one of the two switches is on.
    return (m_chart3D || m_view3D) && m_view3DDepth > 0;
}

bool ChartModel::setPalette(const QString& name)
{
    const QString canonical = ChartPalette::canonicalName(name);
    // An unknown name changes nothing and emits nothing; the caller learns of it from the result.
    if (canonical.isEmpty())
        return false;
    m_palette = canonical;
    touch();
    return true;
}

void ChartModel::setScheme(int scheme)
{
    m_scheme = scheme;
    touch();
}

void ChartModel::setMultipleColors(bool on)
{
    m_multipleColors = on;
    touch();
}

void ChartModel::setPointLabels(bool on)
{
    m_pointLabels = on;
    touch();
}

void ChartModel::setDataEditor(bool on)
{
    m_dataEditor = on;
    touch();
}

void ChartModel::setBackColor(qint32 vbColor)
{
    m_backColor = vbColor;
    touch();
}

void ChartModel::setInsideColor(qint32 vbColor)
{
    m_insideColor = vbColor;
    touch();
}

void ChartModel::setLegendBox(bool on)
{
    m_legendBox = on;
    touch();
}

void ChartModel::setSerLegBox(bool on)
{
    m_serLegBox = on;
    touch();
}

ChartTitle& ChartModel::Titles(int index)
{
    if (index < 0 || index >= MaxTitles)
        subscriptError("Chart.Titles");
    while (static_cast<int>(m_titles.size()) <= index)
        m_titles.push_back(std::make_unique<ChartTitle>(this));
    return *m_titles[static_cast<size_t>(index)];
}

const ChartTitle* ChartModel::title(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_titles.size()))
        return nullptr;
    return m_titles[static_cast<size_t>(index)].get();
}

const ChartAxis& ChartModel::axis(AxisId id) const
{
    switch (id) {
    case AxisId::X: return m_axisX;
    case AxisId::Y: return m_axisY;
    case AxisId::Y2: return m_axisY2;
    }
    // Reached only by a value outside the enumeration, which is treated as the main value axis.
    return m_axisY;
}

void ChartModel::setShowTips(bool on)
{
    m_showTips = on;
    touch();
}

void ChartModel::setLocale(const QLocale& locale)
{
    m_locale = locale;
    touch();
}

// ---------------------------------------------------------------- derived values

bool ChartModel::hasAxes() const
{
    return isCartesian(m_gallery);
}

bool ChartModel::colorsByPoint() const
{
    // Kinds without axes always colour their points, whatever the setting says.
    return !hasAxes() || m_multipleColors;
}

const std::vector<int>& ChartModel::itemColorIndexes() const
{
    // Valid as long as the revision stands still. The returned reference is to the cached list,
    // which a later call may refill after a change.
    if (m_itemColorsRevision == m_revision)
        return m_itemColors;
    const bool byPoint = colorsByPoint();
    const int n = byPoint ? m_nValues : m_nSeries;
    const int colors = static_cast<int>(ChartPalette::colors(m_palette).size());
    // Each item's key is its label and, for a label that comes again, which time it comes.
    QStringList keys;
    QHash<QString, int> seen;
    for (int i = 0; i < n; ++i) {
        const ChartSeries* attrs = byPoint ? nullptr : seriesAt(i);
        QString label = byPoint ? Legend(i) : (attrs ? attrs->Legend() : QString());
        // An item without a label is known by its position, so the fourth one gets the key #3.
        if (label.isEmpty())
            label = QStringLiteral("#%1").arg(i);
        // Two items labelled A get the keys A and A, newline, 1, so each can remember a colour of
        // its own.
        const int again = seen[label]++;
        keys << (again ? label + QLatin1Char('\n') + QString::number(again) : label);
    }
    // Labels of long-gone data are forgotten before the memory grows without end.
    if (m_colorMemory.size() > 20000)
        m_colorMemory.clear();
    // The number of items that may share a colour, rounded up: 10 items on 4 colours give 3. It
    // limits only remembered colours, so that old choices cannot crowd new data onto a few of
    // them.
    const int share = std::max(1, (n + colors - 1) / colors);
    std::vector<int> uses(static_cast<size_t>(colors), 0);
    m_itemColors.assign(static_cast<size_t>(n), -1);
    // A listed item has the colour of its place in the list.
    for (int i = 0; i < n; ++i) {
        const auto it = m_itemOrder.constFind(keys.at(i));
        if (it != m_itemOrder.constEnd()) {
            // Places beyond the palette start again from its beginning: with 8 colours, place 9
            // takes colour 1. Listed items ignore the share, but their uses are counted so the
            // later passes avoid those colours.
            m_itemColors[static_cast<size_t>(i)] = *it % colors;
            ++uses[static_cast<size_t>(*it % colors)];
        }
    }
    // The second pass gives items their colour from earlier data, unless it lies outside the
    // present palette or is already used up. It runs for all items before new colours are handed
    // out, so a new item cannot take the colour of a known one.
    for (int i = 0; i < n; ++i) {
        if (m_itemColors[static_cast<size_t>(i)] >= 0)
            continue;
        const auto it = m_colorMemory.constFind(keys.at(i));
        if (it != m_colorMemory.constEnd() && *it >= 0 && *it < colors && uses[static_cast<size_t>(*it)] < share) {
            m_itemColors[static_cast<size_t>(i)] = *it;
            ++uses[static_cast<size_t>(*it)];
        }
    }
    for (int i = 0; i < n; ++i) {
        if (m_itemColors[static_cast<size_t>(i)] >= 0)
            continue;
        // What is left takes the least used colour, the first of them on a tie, and that choice is
        // remembered for the next data.
        const int c = static_cast<int>(std::min_element(uses.begin(), uses.end()) - uses.begin());
        m_itemColors[static_cast<size_t>(i)] = c;
        ++uses[static_cast<size_t>(c)];
        m_colorMemory.insert(keys.at(i), c);
    }
    m_itemColorsRevision = m_revision;
    return m_itemColors;
}

void ChartModel::setItemOrder(const QStringList& labels)
{
    QHash<QString, int> order;
    order.reserve(labels.size());
    // A label listed twice keeps its last place, since insert overwrites: for A, B, A the place of
    // A is 2.
    for (int i = 0; i < labels.size(); ++i)
        order.insert(labels.at(i), i);
    // Setting the same order again returns without touch, so it neither discards the cached
    // colours nor emits changed.
    if (order == m_itemOrder)
        return;
    m_itemOrder = std::move(order);
    touch();
}

QColor ChartModel::itemColor(int series, int point) const
{
    const int item = colorsByPoint() ? point : series;
    const std::vector<int>& indexes = itemColorIndexes();
    // An item beyond the data has no assigned colour, so the palette is asked by the item's number
    // instead.
    if (item < 0 || item >= static_cast<int>(indexes.size()))
        return ChartPalette::color(m_palette, item);
    return ChartPalette::colors(m_palette).at(indexes[static_cast<size_t>(item)]);
}

int ChartModel::seriesGallery(int s) const
{
    // Horizontal bars and the kinds without axes apply to the whole chart, so a series' own kind
    // is ignored there.
    if (!hasAxes() || m_gallery == HorizontalBars)
        return m_gallery;
    const ChartSeries* attrs = seriesAt(s);
    // 0 means the series has no kind of its own and follows the chart.
    const int own = attrs ? attrs->Gallery() : 0;
    const int g = own != 0 ? own : m_gallery;
    // Kinds without axes cannot be mixed into a chart with axes; unknown codes draw as bars.
    return (g == Lines || g == Bars || g == Area || g == Scatter) ? g : Bars;
}

bool ChartModel::onSecondaryAxis(int s) const
{
    const ChartSeries* attrs = seriesAt(s);
    // While the second axis is hidden its series are measured on the main one, so their values
    // still count in a scale that is shown.
    return attrs && attrs->YAxis() == 1 && m_axisY2.Visible();
}

bool ChartModel::dataRange(AxisId id, double* lo, double* hi) const
{
    // The limits start crossed over, so if no value is taken the lower stays above the upper and
    // the test at the end reports an empty range.
    double mn = std::numeric_limits<double>::infinity();
    double mx = -mn;
    auto take = [&](double v) {
        if (std::isfinite(v)) {
            mn = std::min(mn, v);
            mx = std::max(mx, v);
        }
    };

    const bool scatter = m_gallery == Scatter;
    if (id == AxisId::X) {
        if (scatter) {
            for (int s = 0; s < m_nSeries; ++s)
                for (int p = 0; p < m_nValues; ++p) {
                    if (!std::isfinite(value(s, p)))
                        continue;
                    const double x = XValue(s, p);
                    // A point without an X value stands at its number counted from 1, so the third
                    // point goes to 3.
                    take(std::isfinite(x) ? x : p + 1);
                }
        } else if (m_nValues > 0) {
            // Categories are numbered from 1, so the range follows from their count and not from
            // their values.
            take(1);
            take(m_nValues);
        }
        for (int i = 0; i < m_constantLines.Count(); ++i)
            if (m_constantLines.at(i).axis() == ChartConstantLine::CategoryAxis && scatter)
                take(m_constantLines.at(i).value());
    } else {
        const bool secondary = id == AxisId::Y2;
        // Positive and negative values pile up separately from zero. With 3, -2 and 4 at one point
        // the positive stack reaches 3, then 7, and the negative one -2, so the range is -2 to 7.
        // Every partial sum is taken.
        std::vector<double> posStack(static_cast<size_t>(m_nValues), 0.0);
        std::vector<double> negStack(static_cast<size_t>(m_nValues), 0.0);
        // Bars and areas are read by their length from zero, so their axis always takes zero in: a
        // scale from the smallest value would make 128 look ten times 104.
        bool fromZero = false;
        for (int s = 0; s < m_nSeries; ++s) {
            if (onSecondaryAxis(s) != secondary)
                continue;
            const int g = seriesGallery(s);
            const bool filled = g == Bars || g == Area || g == HorizontalBars;
            const bool stacks = isStacked() && filled;
            for (int p = 0; p < m_nValues; ++p) {
                const double v = value(s, p);
                if (!std::isfinite(v))
                    continue;
                fromZero = fromZero || filled;
                if (stacks) {
                    double& acc = v >= 0 ? posStack[static_cast<size_t>(p)] : negStack[static_cast<size_t>(p)];
                    acc += v;
                    take(acc);
                } else {
                    take(v);
                }
            }
        }
        if (fromZero)
            take(0);
        // Constant lines on the value axis widen only the main scale, so a far line stays visible
        // there without squeezing the second axis.
        if (!secondary)
            for (int i = 0; i < m_constantLines.Count(); ++i)
                if (m_constantLines.at(i).axis() == ChartConstantLine::ValueAxis)
                    take(m_constantLines.at(i).value());
    }
    if (!(mn <= mx))
        return false;
    *lo = mn;
    *hi = mx;
    return true;
}

ChartScale ChartModel::scale(AxisId id, int maxIntervals) const
{
    const ChartAxis& a = axis(id);
    ChartScale s;
    double lo = 0;
    double hi = 0;
    const bool categories = id == AxisId::X && m_gallery != Scatter;
    if (categories) {
        // Leaves half a category free on each side of the whole numbers: 5 points give 0.5 to 5.5.
        // Without points the scale still spans one category, and fixed limits do not apply here.
        s.min = 0.5;
        s.max = std::max(1, m_nValues) + 0.5;
        s.step = 1;
        return s;
    }
    // With nothing to measure the axis runs from 0 to 1, so there is still a scale to draw.
    if (!dataRange(id, &lo, &hi)) {
        lo = 0;
        hi = 1;
    }
    if (a.fixedMin())
        lo = *a.fixedMin();
    if (a.fixedMax())
        hi = *a.fixedMax();
    // A range of 0 to 100 becomes -5 to 105. One fixed limit is enough to switch the padding off.
    if (id == AxisId::X && !a.fixedMin() && !a.fixedMax() && lo != hi) {
        // An X scale need not include zero; give the points some room instead.
        const double pad = (hi - lo) * 0.05;
        lo -= pad;
        hi += pad;
    }
    s = ChartScale::nice(lo, hi, maxIntervals, id != AxisId::X);
    // Rounding to nice numbers may have moved the limits, so fixed ones are put back exactly.
    if (a.fixedMin())
        s.min = *a.fixedMin();
    if (a.fixedMax())
        s.max = *a.fixedMax();
    // A fixed minimum at or above the upper limit would leave no range, so the maximum is moved
    // one step above the minimum.
    if (s.max <= s.min)
        s.max = s.min + (s.step > 0 ? s.step : 1);
    // A fixed step giving more than 1000 intervals is ignored: 0 to 100 in steps of 0.05 would
    // need 2000. Otherwise, if a limit is fixed, the step is worked out again for the final range,
    // since the first one was chosen before the limits were put back.
    if (a.fixedStep() && (s.max - s.min) / *a.fixedStep() <= 1000)
        s.step = *a.fixedStep();
    else if (a.fixedMin() || a.fixedMax())
        s.step = ChartScale::nice(s.min, s.max, maxIntervals, false).step;
    return s;
}

} // namespace charts
