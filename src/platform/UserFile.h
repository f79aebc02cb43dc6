#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace platform {

// The one way the program writes a file for the user to keep or hand on (packages, exports,
// pictures, downloads, the batch log), unlike the working files of Temp, which stay the owner's
// alone: a new file gets the mode the user's umask gives (0666 less the umask, or what a default
// ACL of its folder says), whatever kind of file it is. A whole file is written under a name of its
// own beside its target ("<target>.<8 hex digits>.tmp") and renamed over the target only when
// complete and on the disk, so that a failure or a crash leaves the old file whole; what killed
// writes of that target left beside it goes when it is written again, and at the next start of the
// program (useJournal).
class UserFile {
public:
    // Creates the temporary file beside target; isOpen() says whether that worked.
    explicit UserFile(const QString& target);
    // Removes the temporary file unless it was committed.
    ~UserFile();
    UserFile(const UserFile&) = delete;
    UserFile& operator=(const UserFile&) = delete;

    bool isOpen() const { return m_file.isOpen(); }
    QString errorString() const { return m_error.isEmpty() ? m_file.errorString() : m_error; }
    // The temporary file, for writers that take a path and write the file whole (zip archives,
    // workbooks) instead of writing to file().
    const QString& path() const { return m_path; }
    QFile& file() { return m_file; }
    // Puts the temporary file, on the disk, in the target's place. False, with the target as it was,
    // when any step fails.
    bool commit();

    // Writes bytes as the whole new content of target.
    static bool write(const QString& target, const QByteArray& bytes);
    // Creates a new file at path for writing in place, line by line: never over an existing file and
    // never through a link. Its descriptor, or -1 with errno set.
    static int createNew(const QString& path);

    // Keeps in journal, a file of the program's own, the temporary file of every write under way from
    // now on, after removing those it names from an earlier run: what writes killed half-way left beside
    // their targets. Only names this class gives are removed ("<target>.<8 hex digits>.tmp" and, beside
    // one, "<that name>.<letters and digits>", which a writer of its own makes), never another file.
    // Called once at start-up, while no write is under way; until then, and after a call with "", no
    // journal is kept.
    static void useJournal(const QString& journal);

private:
    QString m_target;
    QString m_path;
    QFile m_file;
    QString m_error;
    bool m_committed = false;
};

} // namespace platform
