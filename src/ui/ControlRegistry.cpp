#include "ui/ControlRegistry.h"

#include <algorithm>
#include <map>

ControlRegistry::~ControlRegistry()
{
    // The window's children outlive this list while the window is destroyed.
    for (const Entry& e : m_entries)
        QObject::disconnect(e.unload);
}

void ControlRegistry::add(const QString& name, int index, QObject* object, bool menu)
{
    Entry e{name, index, object, QString(), menu, {}};
    e.unload = QObject::connect(object, &QObject::destroyed, [this, object] { remove(object); });
    m_entries.append(e);
}

void ControlRegistry::remove(const QObject* object)
{
    // Compared by address: the entry's guard is already null while the object is being destroyed.
    for (const Entry& e : m_entries) {
        if (e.object.data() == object || e.object.isNull())
            QObject::disconnect(e.unload);
    }
    m_entries.removeIf([object](const Entry& e) { return e.object.data() == object || e.object.isNull(); });
}

int ControlRegistry::indexOf(const QObject* object) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].object == object)
            return i;
    }
    return -1;
}

QObject* ControlRegistry::control(const QString& name, int index) const
{
    for (const Entry& e : m_entries) {
        if (e.index == index && e.name == name)
            return e.object;
    }
    return nullptr;
}

QList<QObject*> ControlRegistry::elements(const QString& name) const
{
    std::map<int, QObject*> porIndice;
    for (const Entry& e : m_entries) {
        if (e.name == name && e.object)
            porIndice[e.index] = e.object;
    }
    QList<QObject*> lista;
    for (const auto& [indice, objeto] : porIndice)
        lista << objeto;
    return lista;
}

int ControlRegistry::upperBound(const QString& name) const
{
    int maior = -1;
    for (const Entry& e : m_entries) {
        if (e.name == name && e.object)
            maior = std::max(maior, e.index);
    }
    return maior;
}

const ControlRegistry::Entry* ControlRegistry::entryOf(const QObject* object) const
{
    const int i = indexOf(object);
    return i < 0 ? nullptr : &m_entries[i];
}

void ControlRegistry::setTag(const QObject* object, const QString& tag)
{
    const int i = indexOf(object);
    if (i >= 0)
        m_entries[i].tag = tag;
}

QString ControlRegistry::tag(const QObject* object) const
{
    const Entry* e = entryOf(object);
    return e ? e->tag : QString();
}
