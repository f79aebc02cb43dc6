/*
 * Holds the built-in colour palettes in one constant table and answers lookups by name and colour
 * number. The table is built on the first call and stays unchanged until the program ends, so
 * lookups can hand out pointers and references into it. Name lookups share one linear search that
 * ignores case. An unknown name is no error for the colour lookups, which fall back to the first
 * palette, so a caller that must tell the difference has to ask contains() or canonicalName().
 */
#include "charts/chartcontrol/ChartPalette.h"

#include <utility>
#include <vector>

namespace charts {

namespace {

// One table entry; the name is kept in the spelling that names() and canonicalName() give back.
struct Palette {
    QString name;
    QVector<QColor> colors;
};

// Keeps the order of the list, since a colour's position is the number it is asked for by. Text
// that QColor cannot read gives an invalid colour in that place rather than stopping the load, so
// a mistyped entry shows up only when drawn.
QVector<QColor> fromHex(std::initializer_list<const char*> hex)
{
    QVector<QColor> out;
    for (const char* h : hex)
        out.append(QColor(QString::fromLatin1(h)));
    return out;
}

// Order matters at both levels. The first entry is the fallback for unknown names, and names()
// lists the palettes in this order. Within a palette, inserting or moving a colour renumbers those
// after it, so charts that use these numbers change colour; no list may be empty, because color()
// divides by its size.
const std::vector<Palette>& palettes()
{
    // Every palette has 30 colours, any two of them plainly apart (13 units of CIE76 colour difference
    // or more): its own colours first (one too near an earlier one left out), then lighter, darker and
    // neighbouring shades of them.
    static const std::vector<Palette> list = {
        {"Default.Windows", fromHex({"#3366cc", "#dc3912", "#ff9900", "#109618", "#990099", "#0099c6",
                                     "#dd4477", "#66aa00", "#b82e2e", "#316395", "#994499", "#22aa99",
                                     "#8da9e2", "#f3856b", "#f4c47b", "#2ee939", "#ed1ded", "#46c9f0",
                                     "#eea3bc", "#a0ee2c", "#dd7979", "#c985c9", "#5edfcf", "#214183",
                                     "#87230b", "#975f0c", "#0a5c0f", "#5e085e", "#084e62", "#a71e4c"})},
        {"Nature.Sky", fromHex({"#2e86c1", "#85c1e9", "#1b4f72", "#48c9b0", "#117a65", "#9fe3d5",
                                "#0c5a4a", "#b2d1e6", "#4d6ed5", "#a9baef", "#25419b", "#6fc4d5",
                                "#88a0ea", "#1790a7", "#5adce1", "#145052", "#33ab68", "#1e797d",
                                "#0c5a2e", "#21b5bb", "#2e2ec1", "#1b1b72", "#5d5de2", "#48c963",
                                "#76d78a", "#117a26", "#8d62da", "#c2a9ef", "#7948d3", "#1a41bd"})},
        {"Default.EarthTones", fromHex({"#8c510a", "#35978f", "#bf812d", "#01665e", "#dfc27d", "#a0522d",
                                        "#80cdc1", "#6b8e23", "#543005", "#ec8d1a", "#10c7b9", "#ebd9ad",
                                        "#d58b69", "#b6e2db", "#a8d34e", "#754f1b", "#cd9f33", "#3e5214",
                                        "#9c7a3b", "#e9a85a", "#27edde", "#dcb29f", "#bdd787", "#1b4c48",
                                        "#baaa0f", "#429bbd", "#d4cc4b", "#0c6a8e", "#e5e9a6", "#58b72d"})},
        {"Default.ModernBusiness", fromHex({"#1f497d", "#c0504d", "#9bbb59", "#8064a2", "#4bacc6", "#f79646",
                                            "#4f81bd", "#7f7f7f", "#772c2a", "#dda1a0", "#cbdca9", "#b9aacc",
                                            "#a0d3e1", "#f7c8a1", "#a1bbdc", "#beb0b0", "#143052", "#698336",
                                            "#53406a", "#2c768a", "#d06711", "#594949", "#4b1c1b", "#77a0d2",
                                            "#4c5e27", "#1f5563", "#a1500d", "#2934a6", "#cd9673", "#95ca7d"})},
        {"DarkPastels.Pastels", fromHex({"#6f97b9", "#d98b7b", "#8cb68b", "#b997c6", "#d6b76f", "#7db7b2",
                                         "#c78ba8", "#989898", "#a3a86b", "#8b8fc7", "#bacdde", "#e8b9b0",
                                         "#c1d8c0", "#d3bddb", "#e8d7b0", "#d1c7c7", "#436989", "#c14f37",
                                         "#5a8d59", "#915ca5", "#b68e34", "#4d8b86", "#a6507a", "#755f5f",
                                         "#6f7344", "#5056a6", "#993f2c", "#466d45", "#8e6f28", "#505331"})},
        {"Mesa.Mesa", fromHex({"#c1502e", "#3f6e8c", "#e3a857", "#6b8f71", "#a24857", "#d9c27a",
                               "#7d5b8c", "#5b9aa0", "#8a6d3b", "#b07a62", "#e0957f", "#79a6c3",
                               "#f0d2a8", "#aac0ae", "#cd8e98", "#b29abd", "#c3a572", "#d6b9ad",
                               "#77311c", "#233c4d", "#be7c20", "#445a48", "#622c35", "#c09f37",
                               "#4b3754", "#3a6265", "#4a3a20", "#79503d", "#aac0cf", "#522214"})},
        {"Nature.Adventure", fromHex({"#2e7d32", "#f9a825", "#0277bd", "#d84315", "#6d4c41", "#00838f",
                                      "#8d6e63", "#9e9d24", "#59c25f", "#f7d298", "#40aeef", "#f18c6c",
                                      "#8cc961", "#13daec", "#beaaa2", "#d9d859", "#1b4b1e", "#b4750f",
                                      "#083e5e", "#84290d", "#402d26", "#08575e", "#535313", "#8eca91",
                                      "#78c6f4", "#f1b9a7", "#dddd92", "#84560b", "#5d1d09", "#3ca266"})},
        {"ChartFX5.ChartFX5", fromHex({"#4169e1", "#dc143c", "#32cd32", "#ffd700", "#9932cc", "#ff8c00",
                                       "#00ced1", "#a52a2a", "#808000", "#ff69b4", "#a2b5f0", "#f26e89",
                                       "#8ce38c", "#f4e17b", "#c68ce3", "#f4be7b", "#d86767", "#dede12",
                                       "#f7a1cc", "#1b3fab", "#208320", "#622082", "#97580c", "#096b6c",
                                       "#5c1717", "#5e5e08", "#ed1f86", "#f1a7b6", "#b2e6b2", "#f7eaa1"})},
        {"HighContrast.HighContrast", fromHex({"#0000cc", "#cc0000", "#008800", "#ff8800", "#880088", "#000000",
                                               "#00aaaa", "#aaaa00", "#666666", "#ff00ff", "#4c4cf0", "#f04c4c",
                                               "#13e613", "#f4bc7b", "#3e3232", "#2ceeee", "#eeee2c", "#a89494",
                                               "#f47bf4", "#080868", "#680808", "#085e08", "#97560c", "#5e085e",
                                               "#085e5e", "#5e5e08", "#8484f5", "#f58484", "#f7cfa1", "#f045f0"})},
        {"Vivid.Vivid", fromHex({"#e6194b", "#3cb44b", "#4363d8", "#f58231", "#911eb4", "#46c0c0",
                                 "#f032e6", "#bcbd22", "#ffe119", "#9a6324", "#f17e9a", "#89d893",
                                 "#a0b0eb", "#f7c39f", "#c55ee4", "#9adddd", "#f79bf2", "#e4e46b",
                                 "#f6e992", "#d89b57", "#931030", "#256f2e", "#213c9e", "#bb560f",
                                 "#521165", "#2b7f7f", "#b70fae", "#6f6f14", "#ae990e", "#533513"})},
    };
    return list;
}

// Returns null for an unknown name. Otherwise the pointer leads into the static table and stays
// valid because that table is never changed after it is built. Were two names to differ only in
// case, the earlier one would win.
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

// Returns a reference into the static table, so nothing is copied and the caller may keep it. Both
// branches below must stay lvalues of the same type: if either made a temporary, the reference
// would dangle.
const QVector<QColor>& ChartPalette::colors(const QString& name)
{
    const Palette* p = find(name);
    return p ? p->colors : palettes().front().colors;
}

// Turns a name typed in any case into the table's spelling, for example "vivid.vivid" into
// "Vivid.Vivid", so that names kept this way can be compared exactly.
QString ChartPalette::canonicalName(const QString& name)
{
    const Palette* p = find(name);
    return p ? p->name : QString();
}

// Accepts any int as the number, negative ones included, and inherits the fallback to the first
// palette from colors().
QColor ChartPalette::color(const QString& name, int index)
{
    const QVector<QColor>& list = colors(name);
    const int n = static_cast<int>(list.size());
    // The remainder takes the sign of index in C++, so adding n and reducing again brings it into
    // 0 to n - 1. With 30 colours, 31 gives 1, while -1 gives -1, then 29, the last colour.
    return list[((index % n) + n) % n];
}

} // namespace charts
