/*
 * Answers one-line requests on a local socket with where something lies on the screen, what a
 * widget shows, or how long the event loop stood still. answer() hands a request to longestGap(),
 * textOf() or lookUp(), which picks a finder by the first word; a finder without a match gives an
 * empty rectangle, which describe() turns into "none". The gap watch keeps its state between
 * requests: turn() measures, watch() starts and stops the timer, and eventFilter() ties it to one
 * widget being shown. It all touches widgets, so it must run on the GUI thread.
 */
#include "app/WidgetProbe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QByteArray>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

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
    // Each of these may be null, and one window may fill two roles, such as a modal dialog that is
    // also active; it is listed once.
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
    // For names a/b/c, i starts at 1: climbing from c, it looks for b, then for a above it,
    // passing over ancestors of other names. A single name starts at -1 and needs no ancestor.
    qsizetype i = names.size() - 2;
    for (const QWidget* up = w->parentWidget(); up && i >= 0; up = up->parentWidget())
        if (up->objectName() == names.at(i))
            --i;
    return i < 0;
}

// The first widget that fits, looked for window by window in the order the user works in them: a visible one,
// or with hiddenToo one shown or hidden in a visible window.
QWidget* findFirst(const std::function<bool(const QWidget*)>& fits, bool hiddenToo = false)
{
    for (QWidget* window : windowsInOrder()) {
        if (!window->isVisible())
            continue;
        // findChildren() leaves out the window itself, so it is put in front.
        QList<QWidget*> all{window};
        all += window->findChildren<QWidget*>();
        for (QWidget* w : all)
            if ((hiddenToo || w->isVisible()) && fits(w))
                return w;
    }
    return nullptr;
}

QWidget* findWidget(const QStringList& names, bool hiddenToo = false)
{
    return findFirst([&](const QWidget* w) { return matches(w, names); }, hiddenToo);
}

QRect widget(const QString& path)
{
    const QWidget* w = findWidget(path.split(QLatin1Char('/')));
    return w ? onScreen(w, w->rect()) : QRect();
}

// Where a widget of a shown window lies, shown or not.
QRect place(const QString& path)
{
    const QWidget* w = findWidget(path.split(QLatin1Char('/')), true);
    if (!w || !w->parentWidget())
        return w ? onScreen(w, w->rect()) : QRect();
    // Mapping through the parent uses the geometry the widget holds there, which it has even while
    // hidden.
    return QRect(w->parentWidget()->mapToGlobal(w->geometry().topLeft()), w->size());
}

QRect action(const QString& name)
{
    for (QWidget* window : windowsInOrder()) {
        auto* menu = qobject_cast<QMenu*>(window);
        if (!menu || !menu->isVisible())
            continue;
        // actionGeometry() is in the menu's coordinates, so the menu maps it to the screen.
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
    // The search starts at the first row under the view's root and stops at one hit; only column 0
    // is compared.
    const QModelIndexList found = view->model()->match(view->model()->index(0, 0, view->rootIndex()), Qt::DisplayRole, text,
                                                       1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    if (found.isEmpty())
        return QRect();
    // Scrolling comes first because visualRect() depends on the scroll position. The cut to the
    // viewport keeps a click on the visible part: a row at y 90, 20 high, in a viewport 100 high
    // gives a height of 10.
    view->scrollTo(found.first());
    const QRect r = view->visualRect(found.first()).intersected(view->viewport()->rect());
    return r.isEmpty() ? QRect() : onScreen(view->viewport(), r);
}

QRect titled(const QString& title)
{
    const QWidget* w = findFirst([&](const QWidget* candidate) { return candidate->windowTitle() == title; });
    return w ? onScreen(w, w->rect()) : QRect();
}

QRect focus(const QString& name)
{
    const QWidget* w = QApplication::focusWidget();
    // Without a name the loop does not run and the focus widget itself counts; with one that no
    // ancestor bears, w ends null and the answer is "none".
    while (w && !name.isEmpty() && w->objectName() != name)
        w = w->parentWidget();
    return w && w->isVisible() ? onScreen(w, w->rect()) : QRect();
}

// Milliseconds the GUI thread has waited for a processor while ready to run (Linux's schedstat, read through a file
// the thread opened once), 0 where none are kept: time a busy machine took from the program, not time the program
// kept its event loop from turning.
qint64 runQueueWait()
{
    // The path is resolved for the thread that opens it, so calls from another thread would still
    // read the first one's figures.
    static const int stat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    char text[96];
    // Reading at offset 0 gets fresh figures each time without reopening; one byte is left for the
    // terminating zero.
    const ssize_t n = stat < 0 ? -1 : ::pread(stat, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    text[n] = 0;
    // The second field is the waiting time in nanoseconds: "900 4567890 12" gives 4567890, and so
    // 4 ms.
    return QByteArray(text).split(' ').value(1).toLongLong() / 1000000;
}

// The text a widget shows, on one line.
QString textOf(const QString& path)
{
    const QWidget* w = findWidget(path.split(QLatin1Char('/')));
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        text = edit->text();
    else
        return QStringLiteral("none");
    // The reply ends at its newline, so one inside the text would cut it short.
    for (const QChar c : {QLatin1Char('\r'), QLatin1Char('\n')})
        text.replace(c, QLatin1Char(' '));
    return text;
}

QRect lookUp(const QString& request)
{
    const QString kind = request.section(QLatin1Char(' '), 0, 0);
    // The rest keeps its spaces: "window My Sales" looks for the title "My Sales".
    const QString rest = request.section(QLatin1Char(' '), 1);
    if (kind == QLatin1String("widget"))
        return widget(rest);
    if (kind == QLatin1String("place"))
        return place(rest);
    if (kind == QLatin1String("action"))
        return action(rest);
    if (kind == QLatin1String("window"))
        return titled(rest);
    if (kind == QLatin1String("focus"))
        return focus(rest);
    // The view's name ends at the first space, so it can hold none, while the item's text can.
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
    // The access option must be set before listen(), which creates the socket with it.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);  // left by the run before, when the script starts the program again
    // A failure is only reported: the program runs on, without answers.
    if (!m_server->listen(path))
        std::fprintf(stderr, "WidgetProbe: cannot listen on %s: %s\n", qPrintable(path), qPrintable(m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &WidgetProbe::answer);
}

qint64 WidgetProbe::longestGap(const QString& path)
{
    // The timer is made at the first request. Its 5 ms interval means that even an idle loop shows
    // gaps of about that length.
    if (!m_turns) {
        m_turns = new QTimer(this);
        m_turns->setTimerType(Qt::PreciseTimer);
        m_turns->setInterval(5);
        connect(m_turns, &QTimer::timeout, this, &WidgetProbe::turn);
        m_clock.start();
    }
    // Counts the stretch up to this request, which may be served before the timer that a blocked
    // loop delayed.
    if (m_turns->isActive())
        turn();
    const qint64 longest = m_longest;
    m_longest = 0;
    if (m_watched)
        m_watched->removeEventFilter(this);
    // Without a name, or when no widget fits it, the loop is watched all the time.
    m_watched = path.isEmpty() ? nullptr : findWidget(path.split(QLatin1Char('/')), true);
    if (m_watched)
        m_watched->installEventFilter(this);
    watch(!m_watched || m_watched->isVisible());
    return longest;
}

void WidgetProbe::watch(bool on)
{
    // A repeated call must not reset m_lastTurn, or the gap still running would be lost.
    if (on == m_turns->isActive())
        return;
    if (on) {
        // Both baselines start afresh, so the time spent stopped does not count as a gap.
        m_lastTurn = m_clock.elapsed();
        m_lastWaited = runQueueWait();
        m_turns->start();
    } else {
        // The last stretch is counted before the timer stops.
        turn();
        m_turns->stop();
    }
}

void WidgetProbe::turn()
{
    const qint64 now = m_clock.elapsed();
    const qint64 waited = runQueueWait();
    // With 80 ms since the last turn, of which 30 were spent waiting for a processor, the gap is
    // 50 ms.
    m_longest = qMax(m_longest, now - m_lastTurn - (waited - m_lastWaited));
    m_lastTurn = now;
    m_lastWaited = waited;
}

bool WidgetProbe::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        watch(event->type() == QEvent::Show);
    // False lets the event go on to the widget.
    return false;
}

void WidgetProbe::answer()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // With the socket as context, the lambda is disconnected when the socket is deleted.
        connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            // A line may arrive in parts; the next readyRead tries again.
            if (!socket->canReadLine())
                return;
            const QString request = QString::fromUtf8(socket->readLine()).trimmed();
            QString reply;
            if (request == QLatin1String("gap") || request.startsWith(QLatin1String("gap ")))
                reply = QString::number(longestGap(request.section(QLatin1Char(' '), 1)));
            else if (request.startsWith(QLatin1String("text ")))
                reply = textOf(request.section(QLatin1Char(' '), 1));
            else
                reply = describe(lookUp(request));
            socket->write(reply.toUtf8() + '\n');
            // The socket closes only after the pending reply is written, so each connection serves
            // one request.
            socket->disconnectFromServer();
        });
    }
}
