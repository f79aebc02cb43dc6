#pragma once

#include "pivot/PivotCube.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>

namespace pivot {

// The encrypted, compressed cube file: a 52-byte header (magic, version, flags, salt, stream header), then
// XChaCha20-Poly1305 secret-stream chunks holding the sections settings, look, source, definition and (with data)
// dictionaries and columns, compressed with zstd: one independent frame per chunk (flags bit 1, what Save
// writes), or one frame across all chunks (files of earlier versions). Views of one file share its column data
// through a process-wide cache, which also keeps the files loaded last for their next load.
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
    // Reads the data of a file into what its views share and holds it while the handle lives, so that a load of the
    // file that follows reads only its small sections: the long part of a load can run on a thread of its own before
    // there is a cube to put it in. It touches no cube; empty when the file cannot be read (its load says why).
    static std::shared_ptr<const void> readShared(const QString& path, const QString& password);
    // The data of the files loaded last stays in memory for their next load while the file is unchanged, within a
    // bound; release gives it back (a load that runs out of memory does so first).
    static void releaseRetained();
    static std::size_t retainedBytes();

    static constexpr int HeaderSize = 52;
    static constexpr std::size_t ChunkSize = std::size_t(1) << 20;
    // Uncompressed bytes of one frame: its compressed form always fits a chunk.
    static constexpr std::size_t BlockBytes = std::size_t(960) << 10;

    // Everything a load read and checked, before it is put into the cube (the file's own code has it).
    struct LoadedCube;

private:
    // A load up to the point where the whole file is valid, into `loaded`; nothing of a cube is touched.
    static PivotCube::LoadStatus read(const QString& path, const QString& password, int workerThreads,
                                      LoadedCube& loaded);
    // The stages of a save, in the order of the file: header, the three property sections, the
    // definition, then with data the dictionaries and the columns; last the temporary file takes
    // the target's place.
    struct SaveTarget;
    static void writeAll(int fd, const unsigned char* bytes, std::size_t size);
    static void saveProperties(const PivotCube& cube, SaveTarget& out);
    static void saveDefinition(const PivotCube& cube, SaveTarget& out);
    static void saveDictionaries(const CubeData& data, SaveTarget& out);
    static void saveColumns(const CubeData& data, SaveTarget& out);
    static void commitFile(int fd, const QByteArray& temporary, const QString& target);
    // The last stages of a load, once the whole file is valid: the fields with their areas, data,
    // hidden items and captions; then every property and font.
    static void installFields(PivotCube& cube, LoadedCube& loaded, bool withData);
    static void installProperties(PivotCube& cube, const LoadedCube& loaded);
};

} // namespace pivot
