#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The controls of a dashboard window in load order: the fixed controls first, then every element
// loaded at run time, each with its array name, index, tag and whether it is a menu item. Loops
// "over the window's controls" walk this list, never the widget tree, so the order is fixed.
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

    QObject* control(const QString& name, int index = -1) const;
    // The elements of an array, by index.
    QList<QObject*> elements(const QString& name) const;
    // The highest index loaded in an array, -1 when it has no element.
    int upperBound(const QString& name) const;
    const Entry* entryOf(const QObject* object) const;

    void setTag(const QObject* object, const QString& tag);
    QString tag(const QObject* object) const;

private:
    QList<Entry> m_entries;
};
