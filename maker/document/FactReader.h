// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the grid shows of a photo besides its thumbnail, read off the GUI
// thread: its upright size and date taken (which photos pair) and its place
// name (the place captions). The same facts the packer reads when saving,
// through the same album kit: a photo file's EXIF and GPS position, looked
// up in the list of cities on this computer; a photo stored in an album
// gives its block's size, its album's date caption and place. Each photo
// is read once, when asked for, a few at a time beside the thumbnails.
#include "albumkit/Inputs.h"
#include "albumkit/Pairs.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>

namespace lf::pack {
class TGazetteer;
}

namespace lf::maker {

struct TShownFacts {
    pack::TPairFacts Pair{};
    std::string Place{}; // as the place captions would show it; empty: none
};

// Made on the calling thread; Gazetteer, called only for a photo with a
// position, names its place.
TShownFacts ReadShownFacts(const pack::TPhotoSource& source, const std::function<const pack::TGazetteer&()>& gazetteer);

class TFactReader : public QObject {
    Q_OBJECT
public:
    explicit TFactReader(QObject* parent = nullptr);
    ~TFactReader() override; // waits for the workers

    // Reads Source unless it is read or being read; OnReady brings it.
    void Request(const QString& key, const pack::TPhotoSource& source);
    void WaitForDone();

    // On the GUI thread, for each photo read.
    std::function<void(const QString& key, const TShownFacts& facts)> OnReady;

private:
    const pack::TGazetteer& Gazetteer(); // made on first use, on a worker

    QSet<QString> FAsked; // the GUI thread's
    std::once_flag FMade;
    std::unique_ptr<pack::TGazetteer> FGazetteer;
    QThreadPool FPool; // last: it ends first
};

} // namespace lf::maker
