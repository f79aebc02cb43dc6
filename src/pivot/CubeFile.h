#pragma once

#include "pivot/PivotCube.h"

#include <QString>

namespace pivot {

// The encrypted, compressed cube file: a 52-byte header (magic, version, flags, salt, stream header), then
// XChaCha20-Poly1305 secret-stream chunks holding the sections settings, look, source, definition and (with data)
// dictionaries and columns, compressed with zstd: one independent frame per chunk (flags bit 1, what Save
// writes), or one frame across all chunks (files of earlier versions). Views of one file share its column data
// through a process-wide cache.
class CubeFile {
public:
    // Writes the cube atomically (temporary file, sync, rename). Throws PivotError 75 on any I/O failure and on
    // what its own load would refuse (a text above 16 MiB), leaving an existing file unchanged. Texts are stored
    // exactly, lone surrogates included.
    static void save(PivotCube& cube, const QString& path, bool withData);
    // Reads a file into the cube; on any failure the cube is unchanged and the status says why. Everything the
    // load allocates is planned from the sizes the file declares, against PivotCube::loadBudget() of the file's
    // size, before it is allocated.
    static PivotCube::LoadStatus load(PivotCube& cube, const QString& path);

    static constexpr int HeaderSize = 52;
    static constexpr std::size_t ChunkSize = std::size_t(1) << 20;
    // Uncompressed bytes of one frame: its compressed form always fits a chunk.
    static constexpr std::size_t BlockBytes = std::size_t(960) << 10;
};

} // namespace pivot
