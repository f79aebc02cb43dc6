/*
 * Holds one program-wide list of open windows, each with a kind and a tag, in the order they were
 * added. Entries watch their window through a QPointer and do not own it; destruction triggers
 * prune(), and the lookups skip entries whose window is already gone.
 */
#include "ui/WindowRegistry.h"

namespace shell {

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry registry;
    return registry;
}

void WindowRegistry::add(QWidget* window, const QString& kind)
{
    // A repeated add changes nothing, not even the kind, and makes no second connection.
    if (!window || find(window))
        return;
    m_entries.append({window, kind, {}});
    // QPointer is already null when destroyed() arrives, so the dead entry is found by that.
    QObject::connect(window, &QObject::destroyed, [this] { prune(); });
}

void WindowRegistry::remove(QWidget* window)
{
    // Entries of destroyed windows go too, so a null argument only clears those out.
    m_entries.removeIf([window](const Entry& e) { return e.window == window || e.window.isNull(); });
}

void WindowRegistry::setTag(QWidget* window, const QString& tag)
{
    for (Entry& e : m_entries) {
        if (e.window == window)
            e.tag = tag;
    }
}

QString WindowRegistry::tag(const QWidget* window) const
{
    const Entry* e = find(window);
    // An unlisted window gives an empty string, the same as a listed one whose tag was not set.
    return e ? e->tag : QString();
}

QString WindowRegistry::kind(const QWidget* window) const
{
    const Entry* e = find(window);
    return e ? e->kind : QString();
}

QList<QWidget*> WindowRegistry::windows() const
{
    QList<QWidget*> out;
    for (const Entry& e : m_entries) {
        if (e.window)
            out.append(e.window.data());
    }
    return out;
}

QList<QWidget*> WindowRegistry::windowsOfKind(const QString& kind) const
{
    QList<QWidget*> out;
    for (const Entry& e : m_entries) {
        if (e.window && e.kind == kind)
            out.append(e.window.data());
    }
    return out;
}

const WindowRegistry::Entry* WindowRegistry::find(const QWidget* window) const
{
    for (const Entry& e : m_entries) {
        if (e.window && e.window.data() == window)
            return &e;
    }
    return nullptr;
}

void WindowRegistry::prune()
{
    m_entries.removeIf([](const Entry& e) { return e.window.isNull(); });
}

} // namespace shell
