#include "charts/chartcontrol/ChartPalette.h"

#include <utility>
#include <vector>

namespace charts {

namespace {

struct Palette {
    QString name;
    QVector<QColor> colors;
};

QVector<QColor> fromHex(std::initializer_list<const char*> hex)
{
    QVector<QColor> out;
    for (const char* h : hex)
        out.append(QColor(QString::fromLatin1(h)));
    return out;
}

const std::vector<Palette>& palettes()
{
    static const std::vector<Palette> list = {
        {"Default.Windows", fromHex({"#3366cc", "#dc3912", "#ff9900", "#109618", "#990099", "#0099c6",
                                     "#dd4477", "#66aa00", "#b82e2e", "#316395", "#994499", "#22aa99"})},
        {"Nature.Sky", fromHex({"#2e86c1", "#85c1e9", "#1b4f72", "#48c9b0", "#5dade2", "#2874a6",
                                "#76d7c4", "#aed6f1", "#117a65", "#3498db"})},
        {"Default.EarthTones", fromHex({"#8c510a", "#35978f", "#bf812d", "#01665e", "#dfc27d", "#a0522d",
                                        "#80cdc1", "#6b8e23", "#543005", "#c7a76c"})},
        {"Default.ModernBusiness", fromHex({"#1f497d", "#c0504d", "#9bbb59", "#8064a2", "#4bacc6", "#f79646",
                                            "#4f81bd", "#7f7f7f", "#2c4d75", "#772c2a"})},
        {"DarkPastels.Pastels", fromHex({"#6f97b9", "#d98b7b", "#8cb68b", "#b997c6", "#d6b76f", "#7db7b2",
                                         "#c78ba8", "#989898", "#a3a86b", "#8b8fc7"})},
        {"Mesa.Mesa", fromHex({"#c1502e", "#3f6e8c", "#e3a857", "#6b8f71", "#a24857", "#d9c27a",
                               "#7d5b8c", "#5b9aa0", "#8a6d3b", "#b07a62"})},
        {"Nature.Adventure", fromHex({"#2e7d32", "#f9a825", "#0277bd", "#d84315", "#6d4c41", "#558b2f",
                                      "#00838f", "#8d6e63", "#9e9d24", "#4e342e"})},
        {"ChartFX5.ChartFX5", fromHex({"#4169e1", "#dc143c", "#32cd32", "#ffd700", "#9932cc", "#ff8c00",
                                       "#00ced1", "#a52a2a", "#808000", "#ff69b4"})},
        {"HighContrast.HighContrast", fromHex({"#0000cc", "#cc0000", "#008800", "#ff8800", "#880088",
                                               "#000000", "#00aaaa", "#aaaa00", "#666666", "#ff00ff"})},
        {"Vivid.Vivid", fromHex({"#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#46c0c0",
                                 "#f032e6", "#bcbd22", "#ffe119", "#9a6324"})},
    };
    return list;
}

const Palette* find(const QString& name)
{
    for (const Palette& p : palettes())
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

QStringList ChartPalette::names()
{
    QStringList out;
    for (const Palette& p : palettes())
        out << p.name;
    return out;
}

bool ChartPalette::contains(const QString& name)
{
    return find(name) != nullptr;
}

const QVector<QColor>& ChartPalette::colors(const QString& name)
{
    const Palette* p = find(name);
    return p ? p->colors : palettes().front().colors;
}

QString ChartPalette::canonicalName(const QString& name)
{
    const Palette* p = find(name);
    return p ? p->name : QString();
}

QColor ChartPalette::color(const QString& name, int index)
{
    const QVector<QColor>& list = colors(name);
    const int n = static_cast<int>(list.size());
    return list[((index % n) + n) % n];
}

} // namespace charts
