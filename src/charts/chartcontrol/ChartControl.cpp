/*
 * Paints a chart model in a widget and turns mouse positions into chart items. Rendering fills a
 * hit map, and clicks, tips and highlighting look positions up in it. The map carries the model
 * revision and widget size it was made for, and is laid out again before a lookup when either
 * differs. Exports do not use the widget's painting: they hand the model and a size to
 * ChartExporter.
 */
#include "charts/chartcontrol/ChartControl.h"

#include "charts/chartcontrol/ChartExporter.h"
#include "charts/chartcontrol/ChartNumberFormat.h"
#include "platform/RuntimeError.h"
#include "platform/Services.h"
#include "platform/ShownText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

#include <exception>

namespace charts {

namespace {

// Other buttons give 0, and their events are still raised with that code.
int buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return ChartMouseArgs::LeftButton;
    case Qt::RightButton: return ChartMouseArgs::RightButton;
    case Qt::MiddleButton: return ChartMouseArgs::MiddleButton;
    default: return 0;
    }
}

// A legend item that names a series targets the whole series (point -1); otherwise it targets its
// point with no series (series -1). Any other hit gives the empty target.
ChartHighlightTarget targetOf(const ChartHit& hit)
{
    if (hit.hitType == ChartHit::Point)
        return {true, hit.series, hit.point};
    if (hit.hitType == ChartHit::LegendItem)
        return hit.series >= 0 ? ChartHighlightTarget{true, hit.series, -1} : ChartHighlightTarget{true, -1, hit.point};
    return {};
}

} // namespace

ChartControl::ChartControl(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends moves only while a button is held, and the highlight would not
    // follow the mouse.
    setMouseTracking(true);
    // Qt no longer clears the background before a paint, so the renderer has to cover the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The right button is reported through MouseUp; no context menu of the window behind may open.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // update() only schedules a paint and Qt merges pending ones, so filling a chart value by
    // value does not draw it once per value.
    connect(&m_model, &ChartModel::changed, this, qOverload<>(&QWidget::update));
}

ChartControl::~ChartControl() = default;

void ChartControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ChartHighlightTarget hl = m_model.Highlight().Enabled() ? m_hover : ChartHighlightTarget{};
    ChartRenderer::render(m_model, painter, QRectF(rect()), &m_hits, hl);
    // Stamping the map here lets ensureHitMap reuse this layout instead of rendering again.
    m_hitsRevision = m_model.revision();
    m_hitsSize = size();
    // A chart reached by the keyboard shows that it has the focus.
    if (hasFocus()) {
        QStyleOptionFocusRect foco;
        foco.initFrom(this);
        foco.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, &painter, this);
    }
}

// The focus frame is drawn by paintEvent, so gaining or losing the focus needs a repaint.
void ChartControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void ChartControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ChartControl::ensureHitMap()
{
    if (m_hitsRevision == m_model.revision() && m_hitsSize == size())
        return;
    // Lay the chart out once off-screen; only the shapes are kept.
    QImage scratch(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    // The image is at least 1 by 1 because a painter cannot begin on an empty one; the layout
    // still uses the widget's real rectangle.
    QPainter painter(&scratch);
    const ChartHighlightTarget hl = m_model.Highlight().Enabled() ? m_hover : ChartHighlightTarget{};
    ChartRenderer::render(m_model, painter, QRectF(rect()), &m_hits, hl);
    m_hitsRevision = m_model.revision();
    m_hitsSize = size();
}

ChartHit ChartControl::hitAt(const QPoint& pos)
{
    ensureHitMap();
    // Half a pixel moves the test to the pixel's middle: (10, 20) is looked up at (10.5, 20.5).
    return m_hits.hitTest(QPointF(pos) + QPointF(0.5, 0.5));
}

const ChartHitMap& ChartControl::hitMap()
{
    ensureHitMap();
    return m_hits;
}

// A point's tip is built outwards from its value: a scatter chart puts the X value before it, then
// comes the point label, then, with several series, the series name on a line above. A point
// labelled May with value 12 in series North reads "North" over "May: 12".
QString ChartControl::tipTextAt(const QPoint& pos)
{
    if (!m_model.ShowTips())
        return QString();
    const ChartHit hit = hitAt(pos);
    if (hit.hitType == ChartHit::LegendItem) {
        if (hit.series >= 0) {
            const ChartSeries* s = m_model.seriesAt(hit.series);
            return s && !s->Legend().isEmpty() ? s->Legend() : QStringLiteral("Series %1").arg(hit.series + 1);
        }
        return m_model.Legend(hit.point);
    }
    if (hit.hitType != ChartHit::Point)
        return QString();
    QString text = m_model.valueText(hit.series, hit.point, 4);
    QString label = m_model.Legend(hit.point);
    if (m_model.Gallery() == Scatter && !ChartModel::isNull(m_model.XValue(hit.series, hit.point)))
        text = ChartNumberFormat::format(m_model.XValue(hit.series, hit.point),
                                         m_model.AxisX().LabelsFormat().CustomFormat(), m_model.locale(), 4) +
               QStringLiteral("; ") + text;
    if (!label.isEmpty())
        text = label + QStringLiteral(": ") + text;
    const ChartSeries* s = m_model.seriesAt(hit.series);
    if (m_model.NSeries() > 1 && s && !s->Legend().isEmpty())
        text = s->Legend() + QLatin1Char('\n') + text;
    return text;
}

void ChartControl::setHover(const ChartHighlightTarget& target)
{
    // Moves within one item end here, without a repaint.
    const bool same = target.active == m_hover.active && target.series == m_hover.series && target.point == m_hover.point;
    if (same)
        return;
    m_hover = target;
    if (m_model.Highlight().Enabled()) {
        // The highlight does not change the model's revision, so the map is marked stale by hand;
        // the next paint or lookup makes it again with the new target.
        m_hitsRevision = ~0ULL;
        update();
    }
}

void ChartControl::mouseMoveEvent(QMouseEvent* event)
{
    // When highlighting has been turned off, the leftover target is dropped on the next move, so
    // that it does not reappear if highlighting returns.
    if (m_model.Highlight().Enabled())
        setHover(targetOf(hitAt(event->position().toPoint())));
    else if (m_hover.active)
        setHover({});
    QWidget::mouseMoveEvent(event);
}

void ChartControl::leaveEvent(QEvent* event)
{
    setHover({});
    QWidget::leaveEvent(event);
}

bool ChartControl::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = tipTextAt(help->pos());
        // An empty tip also hides one still on screen from the item the mouse has left.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), platform::ShownText::tip(tip), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void ChartControl::mousePressEvent(QMouseEvent* event)
{
    raiseMouse(MouseEvent::Down, event);
}

void ChartControl::mouseReleaseEvent(QMouseEvent* event)
{
    raiseMouse(MouseEvent::Up, event);
}

// Qt sends press, release, double click, release, so listeners get MouseDown and MouseUp before
// DblClick, and one more MouseUp after it.
void ChartControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    raiseMouse(MouseEvent::DoubleClick, event);
}

void ChartControl::raiseMouse(MouseEvent kind, QMouseEvent* event)
{
    // An accepted event is not passed on to the parent widget.
    event->accept();
    const QPoint pos = event->position().toPoint();
    // The arguments live on the stack: listeners may use the pointer only during the emit and must
    // not keep it.
    ChartMouseArgs args;
    args.Button = buttonCode(event->button());
    const ChartHit hit = hitAt(pos);
    args.HitType = hit.hitType;
    args.SeriesIndex = hit.series;
    args.PointIndex = hit.point;
    args.X = pos.x();
    args.Y = pos.y();
    // Listeners run inside a mouse event: an error they let through is shown here, never passed
    // on to the event loop.
    try {
        switch (kind) {
        case MouseEvent::Down: emit MouseDown(&args); break;
        case MouseEvent::Up: emit MouseUp(&args); break;
        case MouseEvent::DoubleClick: emit DblClick(&args); break;
        }
    } catch (const platform::RuntimeError& e) {
        // A bad constant line index, for instance, shows "Subscript out of range (9)" with
        // "Chart.ConstantLines" below it.
        platform::Services::instance().messageBox(
            QStringLiteral("%1 (%2)\n%3").arg(e.description()).arg(e.number()).arg(e.source()),
            platform::vbCritical, QStringLiteral("Lumetra"));
    } catch (const std::exception& e) {
        platform::Services::instance().messageBox(QString::fromUtf8(e.what()), platform::vbCritical,
                                                  QStringLiteral("Lumetra"));
    }
}

QSize ChartControl::exportSize() const
{
    // A widget with no width or no height is exported at the size hint, 480 by 320.
    return size().isEmpty() ? sizeHint() : size();
}

bool ChartControl::Export(int format, const platform::Variant& file)
{
    try {
        // A Null or Empty file chooses the clipboard, which only the bitmap format supports; a
        // metafile without a name, or another format, falls through to false.
        const bool toClipboard = file.isNull() || file.isEmpty();
        const QString path = toClipboard ? QString() : file.toString();
        if (format == BitmapFormat)
            return toClipboard ? ChartExporter::copyToClipboard(m_model, exportSize())
                               : ChartExporter::writeBmp(m_model, exportSize(), path);
        if (format == MetafileFormat && !toClipboard)
            return ChartExporter::writeWmf(m_model, exportSize(), path);
    } catch (const std::exception&) {
        // A failed export reports false; nothing was written.
    }
    return false;
}

// The hover target belongs to the widget and is not handed to the exporter, here or in the exports
// below.
QImage ChartControl::renderImage() const
{
    return ChartExporter::renderImage(m_model, exportSize());
}

bool ChartControl::exportPng(const QString& path) const
{
    return ChartExporter::writePng(m_model, exportSize(), path);
}

bool ChartControl::exportJpeg(const QString& path, int quality) const
{
    return ChartExporter::writeJpeg(m_model, exportSize(), path, quality);
}

bool ChartControl::exportSvg(const QString& path) const
{
    return ChartExporter::writeSvg(m_model, exportSize(), path);
}

bool ChartControl::exportPdf(const QString& path) const
{
    return ChartExporter::writePdf(m_model, exportSize(), path);
}

bool ChartControl::print(QPrinter& printer) const
{
    return ChartExporter::print(m_model, exportSize(), printer);
}

} // namespace charts
