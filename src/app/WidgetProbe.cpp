#include "app/WidgetProbe.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QWidget>

#include <cstdio>
#include <functional>

namespace {

QString describe(const QRect& r)
{
    return r.isValid() ? QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                       : QStringLiteral("none");
}

QRect onScreen(const QWidget* w, const QRect& local)
{
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// The top-level windows, the one the user works in first: an open menu, a modal dialog, the active window.
QList<QWidget*> windowsInOrder()
{
    QList<QWidget*> order;
    for (QWidget* first : {QApplication::activePopupWidget(), QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (first && !order.contains(first))
            order.append(first);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!order.contains(w))
            order.append(w);
    return order;
}

// Whether w is named `names.last()` and has visible ancestors named as the names before it, in order.
bool matches(const QWidget* w, const QStringList& names)
{
    if (w->objectName() != names.last())
        return false;
    qsizetype i = names.size() - 2;
    for (const QWidget* up = w->parentWidget(); up && i >= 0; up = up->parentWidget())
        if (up->objectName() == names.at(i))
            --i;
    return i < 0;
}

// The first visible widget that fits, looked for window by window in the order the user works in them.
QWidget* findVisible(const std::function<bool(const QWidget*)>& fits)
{
    for (QWidget* window : windowsInOrder()) {
        if (!window->isVisible())
            continue;
        QList<QWidget*> all{window};
        all += window->findChildren<QWidget*>();
        for (QWidget* w : all)
            if (w->isVisible() && fits(w))
                return w;
    }
    return nullptr;
}

QWidget* findWidget(const QStringList& names)
{
    return findVisible([&](const QWidget* w) { return matches(w, names); });
}

QRect widget(const QString& path)
{
    const QWidget* w = findWidget(path.split(QLatin1Char('/')));
    return w ? onScreen(w, w->rect()) : QRect();
}

QRect action(const QString& name)
{
    for (QWidget* window : windowsInOrder()) {
        auto* menu = qobject_cast<QMenu*>(window);
        if (!menu || !menu->isVisible())
            continue;
        for (QAction* a : menu->actions())
            if (a->objectName() == name && a->isVisible())
                return onScreen(menu, menu->actionGeometry(a));
    }
    return QRect();
}

QRect item(const QString& viewName, const QString& text)
{
    auto* view = qobject_cast<QAbstractItemView*>(findWidget({viewName}));
    if (!view || !view->model())
        return QRect();
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, text,
                                                       1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    if (found.isEmpty())
        return QRect();
    view->scrollTo(found.first());
    const QRect r = view->visualRect(found.first()).intersected(view->viewport()->rect());
    return r.isEmpty() ? QRect() : onScreen(view->viewport(), r);
}

QRect titled(const QString& title)
{
    const QWidget* w = findVisible([&](const QWidget* candidate) { return candidate->windowTitle() == title; });
    return w ? onScreen(w, w->rect()) : QRect();
}

QRect focus(const QString& name)
{
    const QWidget* w = QApplication::focusWidget();
    while (w && !name.isEmpty() && w->objectName() != name)
        w = w->parentWidget();
    return w && w->isVisible() ? onScreen(w, w->rect()) : QRect();
}

QRect lookUp(const QString& request)
{
    const QString kind = request.section(QLatin1Char(' '), 0, 0);
    const QString rest = request.section(QLatin1Char(' '), 1);
    if (kind == QLatin1String("widget"))
        return widget(rest);
    if (kind == QLatin1String("action"))
        return action(rest);
    if (kind == QLatin1String("window"))
        return titled(rest);
    if (kind == QLatin1String("focus"))
        return focus(rest);
    if (kind == QLatin1String("item"))
        return item(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1));
    return QRect();
}

} // namespace

void WidgetProbe::installFromEnvironment(QObject* parent)
{
    const QString path = qEnvironmentVariable("LUMETRA_TEST_PROBE");
    if (!path.isEmpty())
        new WidgetProbe(parent, path);
}

WidgetProbe::WidgetProbe(QObject* parent, const QString& path)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);  // left by the run before, when the script starts the program again
    if (!m_server->listen(path))
        std::fprintf(stderr, "WidgetProbe: cannot listen on %s: %s\n", qPrintable(path), qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &WidgetProbe::answer);
}

void WidgetProbe::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, socket, [socket] {
            if (!socket->canReadLine())
                return;
            const QString request = QString::fromUtf8(socket->readLine()).trimmed();
            socket->write(describe(lookUp(request)).toUtf8() + '\n');
            socket->disconnectFromServer();
        });
    }
}
