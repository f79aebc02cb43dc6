#pragma once

#include "charts/chartcontrol/ChartHitMap.h"
#include "charts/chartcontrol/ChartModel.h"
#include "charts/chartcontrol/ChartMouseArgs.h"
#include "charts/chartcontrol/ChartRenderer.h"
#include "platform/Variant.h"

#include <QWidget>

class QPrinter;

namespace charts {

// The chart widget: shows a ChartModel, turns mouse presses into MouseDown, MouseUp and DblClick
// with what was hit, highlights the item under the mouse and shows tips when asked to, and
// exports pictures of itself. The chart members are those of the model under the same names.
class ChartControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)
    Q_PROPERTY(int Gallery READ Gallery WRITE setGallery)
    Q_PROPERTY(int Stacked READ Stacked WRITE setStacked)
    Q_PROPERTY(bool Chart3D READ Chart3D WRITE setChart3D)
    Q_PROPERTY(bool View3D READ View3D WRITE setView3D)
    Q_PROPERTY(int View3DDepth READ View3DDepth WRITE setView3DDepth)
    Q_PROPERTY(QString Palette READ Palette WRITE setPalette)
    Q_PROPERTY(int Scheme READ Scheme WRITE setScheme)
    Q_PROPERTY(bool MultipleColors READ MultipleColors WRITE setMultipleColors)
    Q_PROPERTY(bool PointLabels READ PointLabels WRITE setPointLabels)
    Q_PROPERTY(bool DataEditor READ DataEditor WRITE setDataEditor)
    Q_PROPERTY(int BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int InsideColor READ InsideColor WRITE setInsideColor)
    Q_PROPERTY(bool LegendBox READ LegendBox WRITE setLegendBox)
    Q_PROPERTY(bool SerLegBox READ SerLegBox WRITE setSerLegBox)
    Q_PROPERTY(bool ShowTips READ ShowTips WRITE setShowTips)
    Q_PROPERTY(int NSeries READ NSeries)
    Q_PROPERTY(int NValues READ NValues)

public:
    // Export formats.
    enum ExportFormat : int { BitmapFormat = 4, MetafileFormat = 5 };

    explicit ChartControl(QWidget* parent = nullptr);
    ~ChartControl() override;

    ChartModel& model() { return m_model; }
    const ChartModel& model() const { return m_model; }

    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // ---- data
    Q_INVOKABLE void ClearData(int flags) { m_model.ClearData(flags); }
    Q_INVOKABLE void OpenData(int kind, int series, int points) { m_model.OpenData(kind, series, points); }
    Q_INVOKABLE void CloseData(int kind) { m_model.CloseData(kind); }
    int NSeries() const { return m_model.NSeries(); }
    int NValues() const { return m_model.NValues(); }
    Q_INVOKABLE double value(int series, int point) const { return m_model.value(series, point); }
    void setValue(int series, int point, double v) { m_model.setValue(series, point, v); }
    void setValue(int series, int point, const platform::Variant& v) { m_model.setValue(series, point, v); }
    void setValue(int series, int point, const platform::Decimal& v) { m_model.setValue(series, point, v); }
    double XValue(int series, int point) const { return m_model.XValue(series, point); }
    void setXValue(int series, int point, double v) { m_model.setXValue(series, point, v); }
    void setXValue(int series, int point, const platform::Variant& v) { m_model.setXValue(series, point, v); }
    Q_INVOKABLE QString Legend(int point) const { return m_model.Legend(point); }
    Q_INVOKABLE void setLegend(int point, const QString& text) { m_model.setLegend(point, text); }
    ChartSeries& series(int index) { return m_model.series(index); }
    Q_INVOKABLE void SetMessage(const QString& key, const QString& text) { m_model.SetMessage(key, text); }

    // ---- kind
    int Gallery() const { return m_model.Gallery(); }
    void setGallery(int g) { m_model.setGallery(g); }
    int Stacked() const { return m_model.Stacked(); }
    void setStacked(int s) { m_model.setStacked(s); }
    ChartGalleryObj& GalleryObj() { return m_model.GalleryObj(); }
    bool Chart3D() const { return m_model.Chart3D(); }
    void setChart3D(bool on) { m_model.setChart3D(on); }
    bool View3D() const { return m_model.View3D(); }
    void setView3D(bool on) { m_model.setView3D(on); }
    int View3DDepth() const { return m_model.View3DDepth(); }
    void setView3DDepth(int d) { m_model.setView3DDepth(d); }

    // ---- look
    QString Palette() const { return m_model.Palette(); }
    bool setPalette(const QString& name) { return m_model.setPalette(name); }
    int Scheme() const { return m_model.Scheme(); }
    void setScheme(int s) { m_model.setScheme(s); }
    bool MultipleColors() const { return m_model.MultipleColors(); }
    void setMultipleColors(bool on) { m_model.setMultipleColors(on); }
    bool PointLabels() const { return m_model.PointLabels(); }
    void setPointLabels(bool on) { m_model.setPointLabels(on); }
    ChartFont& PointLabelFont() { return m_model.PointLabelFont(); }
    bool DataEditor() const { return m_model.DataEditor(); }
    void setDataEditor(bool on) { m_model.setDataEditor(on); }
    ChartBorder& BorderObject() { return m_model.BorderObject(); }
    int BackColor() const { return m_model.BackColor(); }
    void setBackColor(int vb) { m_model.setBackColor(vb); }
    int InsideColor() const { return m_model.InsideColor(); }
    void setInsideColor(int vb) { m_model.setInsideColor(vb); }

    // ---- legends, titles, axes
    bool LegendBox() const { return m_model.LegendBox(); }
    void setLegendBox(bool on) { m_model.setLegendBox(on); }
    bool SerLegBox() const { return m_model.SerLegBox(); }
    void setSerLegBox(bool on) { m_model.setSerLegBox(on); }
    ChartLegendBox& LegendBoxObj() { return m_model.LegendBoxObj(); }
    ChartLegendBox& SerLegBoxObj() { return m_model.SerLegBoxObj(); }
    ChartTitle& Titles(int index) { return m_model.Titles(index); }
    ChartAxis& AxisX() { return m_model.AxisX(); }
    ChartAxis& AxisY() { return m_model.AxisY(); }
    ChartAxis& AxisY2() { return m_model.AxisY2(); }

    // ---- interaction
    ChartHighlight& Highlight() { return m_model.Highlight(); }
    bool ShowTips() const { return m_model.ShowTips(); }
    void setShowTips(bool on) { m_model.setShowTips(on); }
    ChartConstantLines& ConstantLines() { return m_model.ConstantLines(); }

    // ---- output
    // Format 4 with Null: a bitmap on the clipboard; 4 with a file name: a BMP file; 5 with a file
    // name: a metafile. False, with nothing half-written, when the export cannot be made.
    bool Export(int format, const platform::Variant& file);
    QImage renderImage() const;
    bool exportPng(const QString& path) const;
    bool exportJpeg(const QString& path, int quality = 100) const;
    bool exportSvg(const QString& path) const;
    bool exportPdf(const QString& path) const;
    bool print(QPrinter& printer) const;

    // What lies under a position of the widget, as the last painting (or a fresh one) laid it out.
    ChartHit hitAt(const QPoint& pos);
    // Where the chart as it is now draws its items, value labels and plot, in the widget's pixels.
    const ChartHitMap& hitMap();
    // The tip shown at a position ("" beside the items); tips show only while ShowTips is on.
    QString tipTextAt(const QPoint& pos);
    // The item drawn highlighted now.
    ChartHighlightTarget highlighted() const { return m_hover; }

    QSize sizeHint() const override { return QSize(480, 320); }

signals:
    void MouseDown(charts::ChartMouseArgs* args);
    void MouseUp(charts::ChartMouseArgs* args);
    void DblClick(charts::ChartMouseArgs* args);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    enum class MouseEvent { Down, Up, DoubleClick };
    void raiseMouse(MouseEvent kind, QMouseEvent* event);
    void ensureHitMap();
    void setHover(const ChartHighlightTarget& target);
    QSize exportSize() const;

    ChartModel m_model;
    ChartHitMap m_hits;
    quint64 m_hitsRevision = ~0ULL;
    QSize m_hitsSize;
    ChartHighlightTarget m_hover;
    QString m_tag;
};

} // namespace charts
