// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the photos are made ready and shown, bound to the album's options:
// the size large photos shrink to, the JPEG quality of changed photos,
// whether their metadata stays, what surrounds a photo of other proportions
// the caption, portrait pairs, every screen and the gentle motion. An edit here goes straight into the document; a change
// made elsewhere (another pane, an opened album) shows here.
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QSpinBox;

namespace lf {

namespace maker {
class TAlbumDocument;
}

class TOptionsPane : public QWidget {
    Q_OBJECT
public:
    explicit TOptionsPane(maker::TAlbumDocument& document, QWidget* parent = nullptr);

private:
    void AddPresentationBoxes(QFormLayout* layout);
    void ShowOptions();
    void Edited();

    maker::TAlbumDocument& FDocument;
    QComboBox* FMaxSize = nullptr;
    QSpinBox* FQuality = nullptr;
    QCheckBox* FKeepMetadata = nullptr;
    QComboBox *FBackdrop = nullptr, *FCaption = nullptr;
    QCheckBox *FPairs = nullptr, *FEveryScreen = nullptr, *FMotion = nullptr;
    bool FEditing = false; // its own edit is on screen already
};

} // namespace lf
