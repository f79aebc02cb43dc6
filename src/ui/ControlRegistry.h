#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <optional>

// The controls of a dashboard window in load order: the fixed controls first, then every element
// loaded at run time, each with its array name, index, tag and whether it is a menu item. Loops
// "over the window's controls" walk this list, never the widget tree, so the order is fixed.
// A control is found by itself, by its array and index, and by the object id its tag holds without a walk:
// the list keeps an index of each, brought up to date as controls come, go and are tagged.
class ControlRegistry {
public:
    struct Entry {
        QString name;
        int index = -1; // -1 for a control that is not part of an array
        QPointer<QObject> object;
        QString tag;
        bool menu = false;
        QMetaObject::Connection unload;
    };

    ControlRegistry() = default;
    ControlRegistry(const ControlRegistry&) = delete;
    ControlRegistry& operator=(const ControlRegistry&) = delete;
    ~ControlRegistry();

    // Appends a control; an unloaded (destroyed) control leaves the list by itself.
    void add(const QString& name, int index, QObject* object, bool menu = false);
    void remove(const QObject* object);

    int count() const { return static_cast<int>(m_entries.size()); }
    const Entry& at(int position) const { return m_entries.at(position); }
    // Position in load order, -1 when not listed.
    int indexOf(const QObject* object) const;
    // Position of the first control, menu items aside, whose tag reads as the number id; -1 when none. An empty or
    // non-numeric tag never matches.
    int indexOfId(qint32 id) const;

    QObject* control(const QString& name, int index = -1) const;
    // The elements of an array, by index.
    QList<QObject*> elements(const QString& name) const;
    // The highest index loaded in an array, -1 when it has no element.
    int upperBound(const QString& name) const;
    const Entry* entryOf(const QObject* object) const;

    void setTag(const QObject* object, const QString& tag);
    QString tag(const QObject* object) const;

private:
    // The id a tag reads as, when it reads as a whole number an id can be.
    static std::optional<qint32> idOfTag(const QString& tag);
    // Files the entry at a position in the indexes, where no earlier entry is filed under the same keys.
    void file(int position);
    // Files every entry again: after a removal, whose later entries move up.
    void refile();

    QList<Entry> m_entries;
    QHash<const QObject*, int> m_positions;
    // Per array, each index loaded and the position of its first entry.
    QHash<QString, std::map<int, int>> m_arrays;
    QHash<qint32, int> m_ids;
};
