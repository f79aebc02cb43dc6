#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace shell {

// The program's loaded windows in load order, as the helpers that walk "every loaded window" need
// them (Qt keeps no ordered list). A window registers itself when it is built and leaves the list
// when it is destroyed; its caption is its window title.
class WindowRegistry {
public:
    static WindowRegistry& instance();

    // Appends the window (kind: its class, "frmPainel"); a window already listed keeps its place.
    void add(QWidget* window, const QString& kind);
    void remove(QWidget* window);

    void setTag(QWidget* window, const QString& tag);
    QString tag(const QWidget* window) const;
    QString kind(const QWidget* window) const;

    // Live windows, first loaded first.
    QList<QWidget*> windows() const;
    QList<QWidget*> windowsOfKind(const QString& kind) const;

private:
    struct Entry {
        QPointer<QWidget> window;
        QString kind;
        QString tag;
    };
    WindowRegistry() = default;
    const Entry* find(const QWidget* window) const;
    void prune();

    QList<Entry> m_entries;
};

} // namespace shell
