#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QLocalServer;
class QTimer;

// A test hook for the end-to-end scripts that drive the program under Xvfb (tests/common/xvfb.sh), so that
// they find what they click by object name, never by a screen position that a font or a skin moves. It
// exists only when the environment variable LUMETRA_TEST_PROBE names a socket path: the program then
// listens there (a local socket only its user may reach) and answers each connection's one-line request
// with "x y width height" on the screen, or "none":
//   widget NAME[/NAME...]  the first visible widget of that object name (below ancestors of the names
//                          before it), looked for in the open menu, the modal dialog, the active window first
//   place NAME[/NAME...]   where the first widget of that name lies in a window on the screen, shown or hidden
//   action NAME            the action of that object name in a menu on the screen
//   item VIEW TEXT         the first item shown as TEXT in the item view named VIEW, scrolled into view
//   window TITLE           the first visible widget whose window title is TITLE (a dashboard by its name)
//   focus [NAME]           the widget that has the keyboard focus, or its nearest ancestor of that name
//   text NAME[/NAME...]    the text the first visible label, button or line edit of that name shows, on one line
//   gap [NAME[/NAME...]]   the longest time in milliseconds the event loop went without turning since the last
//                          such request (the first one starts watching and answers 0), less the time the
//                          system kept the program waiting for a processor; with a name, watched from now on only
//                          while the widget of that name (shown or hidden when asked) is shown
// It reads nothing else, and changes nothing in the program but the scrolling of a view asked for an item.
class WidgetProbe : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Starts the hook when the variable is set; otherwise does nothing.
    static void installFromEnvironment(QObject* parent);

private:
    WidgetProbe(QObject* parent, const QString& path);
    void answer();
    qint64 longestGap(const QString& path);
    // Runs the watch's timer, which turns with the event loop, or stops it.
    void watch(bool on);
    // One turn of the event loop: the time since the last one counts.
    void turn();

    QLocalServer* m_server;
    QTimer* m_turns = nullptr;
    QElapsedTimer m_clock;
    qint64 m_lastTurn = 0;
    qint64 m_longest = 0;
    qint64 m_lastWaited = 0;
    QPointer<QWidget> m_watched;   // the widget whose shown time is watched, or none: all the time
};
