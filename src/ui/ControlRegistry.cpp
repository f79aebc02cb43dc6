/*
 * Keeps a window's controls in load order, with hash indexes that lead from an object, an array
 * element or a tag's id to a position in the list. Adding appends and files one entry; removing
 * shifts the later ones, so every index is rebuilt. Look-ups that return objects test the guarded
 * pointer, because an entry can briefly outlast its object.
 */
#include "ui/ControlRegistry.h"

#include "platform/VbCompat.h"

#include <QLocale>

#include <algorithm>
#include <limits>

// The connections' lambdas hold this and would call remove on a registry that is gone.
ControlRegistry::~ControlRegistry()
{
    // The window's children outlive this list while the window is destroyed.
    for (const Entry& e : m_entries)
        QObject::disconnect(e.unload);
}

void ControlRegistry::add(const QString& name, int index, QObject* object, bool menu)
{
    Entry e{name, index, object, QString(), menu, {}};
    // The handle goes into the entry before it is appended, since the list stores a copy.
    e.unload = QObject::connect(object, &QObject::destroyed, [this, object] { remove(object); });
    m_entries.append(e);
    file(count() - 1);
}

void ControlRegistry::remove(const QObject* object)
{
    // Compared by address: the entry's guard is already null while the object is being destroyed.
    for (const Entry& e : m_entries) {
        // Disconnected before the entries are dropped, as the handles go with them. Entries whose
        // object has already gone are swept out too.
        if (e.object.data() == object || e.object.isNull())
            QObject::disconnect(e.unload);
    }
    m_entries.removeIf([object](const Entry& e) { return e.object.data() == object || e.object.isNull(); });
    refile();
}

int ControlRegistry::indexOf(const QObject* object) const
{
    return m_positions.value(object, -1);
}

int ControlRegistry::indexOfId(qint32 id) const
{
    const auto it = m_ids.constFind(id);
    if (it == m_ids.constEnd())
        return -1;
    if (m_entries[*it].object)
        return *it;
    // An object on its way out, still listed: a later control of that id is the first one left.
    for (int i = *it + 1; i < count(); ++i) {
        const Entry& e = m_entries[i];
        if (!e.menu && e.object && idOfTag(e.tag) == id)
            return i;
    }
    return -1;
}

// Null for an unknown name, an index not loaded or an object being destroyed. Of two entries with
// the same name and index, the first added is found.
QObject* ControlRegistry::control(const QString& name, int index) const
{
    const auto array = m_arrays.constFind(name);
    if (array == m_arrays.constEnd())
        return nullptr;
    const auto it = array->find(index);
    return it == array->end() ? nullptr : m_entries[it->second].object.data();
}

QList<QObject*> ControlRegistry::elements(const QString& name) const
{
    QList<QObject*> lista;
    const auto array = m_arrays.constFind(name);
    if (array == m_arrays.constEnd())
        return lista;
    // The map is sorted by index, so elements loaded as 3, 1, 2 come out as 1, 2, 3.
    for (const auto& [indice, posicao] : *array) {
        if (QObject* objeto = m_entries[posicao].object)
            lista << objeto;
    }
    return lista;
}

int ControlRegistry::upperBound(const QString& name) const
{
    const auto array = m_arrays.constFind(name);
    if (array == m_arrays.constEnd())
        return -1;
    for (auto it = array->rbegin(); it != array->rend(); ++it) {
        if (m_entries[it->second].object)
            return it->first;
    }
    return -1;
}

const ControlRegistry::Entry* ControlRegistry::entryOf(const QObject* object) const
{
    const int i = indexOf(object);
    return i < 0 ? nullptr : &m_entries[i];
}

void ControlRegistry::setTag(const QObject* object, const QString& tag)
{
    const int i = indexOf(object);
    if (i < 0)
        return;
    Entry& e = m_entries[i];
    const std::optional<qint32> antes = e.menu ? std::nullopt : idOfTag(e.tag);
    e.tag = tag;
    // Read before the new tag is filed: m_ids names only the first control of an id, so the next
    // holder can be found only by filing all again.
    if (antes && m_ids.value(*antes, -1) == i) {
        // The control was the first of its old id: another may be now.
        refile();
        return;
    }
    if (const std::optional<qint32> id = e.menu ? std::nullopt : idOfTag(tag)) {
        const auto it = m_ids.find(*id);
        // The lowest position wins: with the id filed at 6, tagging position 4 moves it to 4,
        // while one filed at 2 stays.
        if (it == m_ids.end() || *it > i)
            m_ids.insert(*id, i);
    }
}

QString ControlRegistry::tag(const QObject* object) const
{
    const Entry* e = entryOf(object);
    return e ? e->tag : QString();
}

std::optional<qint32> ControlRegistry::idOfTag(const QString& tag)
{
    // The tag compares as a number, as the window's look-up by id always has.
    double valor = 0;
    if (tag.isEmpty() || !platform::VbCompat::parseNumber(tag, QLocale(), &valor))
        return std::nullopt;
    // Written as a negated range test so that NaN fails as well, and placed before the cast, which
    // is undefined for a double outside the range. A value of 12 passes; 12.5 does not survive the
    // round trip.
    if (!(valor >= std::numeric_limits<qint32>::min() && valor <= std::numeric_limits<qint32>::max())
        || valor != double(qint32(valor)))
        return std::nullopt;
    return qint32(valor);
}

void ControlRegistry::file(int position)
{
    const Entry& e = m_entries[position];
    if (!m_positions.contains(e.object.data()))
        m_positions.insert(e.object.data(), position);
    // try_emplace leaves an earlier entry of the same name and index in place.
    m_arrays[e.name].try_emplace(e.index, position);
    if (e.menu)
        return;
    if (const std::optional<qint32> id = idOfTag(e.tag))
        m_ids.insert(*id, std::min(position, m_ids.value(*id, position)));
}

void ControlRegistry::refile()
{
    m_positions.clear();
    m_arrays.clear();
    m_ids.clear();
    for (int i = 0; i < count(); ++i)
        file(i);
}
