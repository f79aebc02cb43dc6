#pragma once

#include "canvas/PictureHeader.h"

#include <QFile>
#include <QIODevice>

#include <atomic>

// The pieces of a picture file that its header reader chose, read as one file by an image reader. Once `cancel`
// is set every read fails, so that a decoder given up on stops at its next read of the file.
class PictureStream : public QIODevice {
public:
    PictureStream(const QString& path, const PictureHeader& header, const std::atomic<bool>* cancel = nullptr);

    // Opens the file for reading, unbuffered (the image readers read in blocks of their own).
    bool open(OpenMode mode) override;
    void close() override;
    qint64 size() const override { return m_length; }
    bool seek(qint64 pos) override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QFile m_file;
    const PictureHeader m_header;
    const std::atomic<bool>* m_cancel;
    const qint64 m_length;
    qint64 m_pos = 0;
};
