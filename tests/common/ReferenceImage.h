#pragma once

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace testing_support {

// How far a picture may stray from its reference: a pixel differs when one of its colour channels is more
// than `channel` away, and at most `maxFraction` of the pixels may differ (font hinting and antialiasing
// move a few edge pixels between machines; a moved or missing element moves many).
struct ImageTolerance {
    int channel = 24;
    double maxFraction = 0.002;
};

// Compares a picture with its reference tests/data/<name>.png (name may hold folders, as "shell/start-page").
// On a mismatch writes <build>/pictures/<name>.actual.png and <name>.diff.png (differing pixels in red over a
// faded copy of the reference) and fails naming them. With LUMETRA_UPDATE_REFERENCE_IMAGES=1 in the
// environment it writes the picture as the new reference instead, and passes.
::testing::AssertionResult matchesReference(const QImage& actual, const QString& name, ImageTolerance tolerance = {});

} // namespace testing_support
