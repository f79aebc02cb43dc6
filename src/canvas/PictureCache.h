#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class MemoriaPainel;

// The pictures of one dashboard open. A picture file comes from a package, so it is judged by its structure alone
// (PictureHeader: its size, its scans and pieces, nothing decompressed) before anything of it is decoded, and only
// the image reader of its format (PNG, JPEG, GIF or BMP) ever sees it, handed the pieces the picture is made of.
// Each file is decoded once, off the window's thread and within a time limit (PictureDecoder), and kept at each
// size it is shown at, never larger than the file's own picture. Every pixel decoded or kept counts against one
// budget, its bytes against the open's memory budget (MemoriaPainel) when it has one, and the decoding time of all
// the pictures against twice the time one may take: a picture that would pass any is not read.
class PictureCache {
public:
    enum class Result {
        Shown,
        Unreadable,
        OverBudget, // past the pixel budget
        OverMemory, // past the open's memory budget
        TooCostly,  // too much work to decode: too many scans or pieces, or past the time limit
    };
    struct Picture {
        Result result = Result::Unreadable;
        // Fitted to the size asked for, its proportions kept; null unless Shown.
        QImage image;
        // The size the file's picture has (its orientation applied).
        QSize fileSize;
    };

    // How long one picture may take to decode by default, in milliseconds.
    static constexpr qint64 TempoPadraoMs = 2000;

    // yield runs while a picture decodes (the open's own), every few milliseconds; false gives the picture up.
    // memoria: the open's memory budget, which the bytes of the pictures share with its other objects; none: no
    // budget but the pixels'.
    explicit PictureCache(qint64 pixelBudget, qint64 timeLimitMs = TempoPadraoMs, std::function<bool()> yield = {},
                          MemoriaPainel* memoria = nullptr);

    // The file's picture fitted into `shown` (device pixels).
    Picture Load(const QString& path, const QSize& shown);
    qint64 PixelsUsed() const { return m_used; }

    // One file read on its own, outside a dashboard open (a picture the user chose, a picture grown in
    // design mode), judged and decoded as in an open but with no budget beyond what Qt's image readers allocate,
    // waiting at most the default time: fitted into `shown` when that is valid, else whole; null when it is no
    // picture of those formats, larger than the image readers allow or too costly to decode.
    static QImage Read(const QString& path, const QSize& shown = QSize());
    // `size` scaled to fit into `shown`, its proportions kept, never larger than itself.
    static QSize Fitted(const QSize& size, const QSize& shown);

private:
    struct Decoded {
        QImage image; // null: the file is not shown
        QSize size;
        Result result = Result::Unreadable;
    };
    const Decoded& Decode(const QString& path);

    qint64 m_budget;
    qint64 m_used = 0;
    qint64 m_timeLimitMs;
    qint64 m_timeLeftMs;
    std::function<bool()> m_yield;
    MemoriaPainel* m_memoria;
    QHash<QString, Decoded> m_files;
    QHash<QString, Picture> m_shown;
};
