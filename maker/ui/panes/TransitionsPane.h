// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The album's transitions as a grid of small animated previews, each drawn
// by the show's own effect player over two of the album's photos (the demo
// pictures while there are none), with a check box per transition named
// for what it does, "All" and "None", and the effect and photo orders. A
// click on a preview or its name ticks its box; one left out is dimmed. The grid has
// as many columns as the pane's width holds.
//
// Cheap by construction: each preview is ~128x72 and draws one frame per
// tick of one timer shared by the grid, and only while it is on screen;
// the timer stops while the pane is hidden.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLayout;
class QScrollArea;
class QTimer;

namespace lf {

class TOrderBox;
class TTransitionPreview;

class TTransitionsPane : public QWidget {
    Q_OBJECT
public:
    // The size every preview is drawn at.
    static constexpr int PreviewWidth = 128, PreviewHeight = 72;

    explicit TTransitionsPane(QWidget* parent = nullptr);
    ~TTransitionsPane() override;

    // The two photos the previews change between; a null image takes the
    // demo picture in its place.
    void SetPhotos(const QImage& from, const QImage& to);

    // The chosen effect numbers (1 to 35), in ascending order.
    std::vector<uint8_t> ChosenEffects() const;
    // Ticks exactly the given numbers; others (0, above 35) are ignored.
    void SetChosenEffects(const std::vector<uint8_t>& effects);
    // Order codes: 0 random, 1 forward, 2 backward (TOrder).
    uint8_t EffectOrder() const;
    uint8_t PhotoOrder() const;
    // The random photo order as a fair shuffle.
    bool PhotoShuffle() const;
    void SetEffectOrder(uint8_t order);
    void SetPhotoOrder(uint8_t order, bool shuffle = false);

    // For tests and screenshots: every visible preview one frame on.
    void Tick();
    QCheckBox* EffectBox(int effect) const;
    const TTransitionPreview* Preview(int effect) const;
    TTransitionPreview* Preview(int effect);
    // How many previews a row holds now.
    int Columns() const;

Q_SIGNALS:
    // The chosen effects or an order changed (by the user or a setter).
    void Changed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLayout* BuildChoices();
    QWidget* BuildGrid();
    void Reflow();

    std::vector<TTransitionPreview*> FPreviews; // effect N at N - 1
    std::vector<QCheckBox*> FBoxes;
    std::vector<QLabel*> FNames;        // beside each box
    std::vector<QWidget*> FCellWidgets; // a preview over its box
    QWidget* FGrid = nullptr;
    QGridLayout* FCells = nullptr;
    QScrollArea* FScroll = nullptr;
    int FColumns = 0;
    TOrderBox* FEffectOrder = nullptr;
    TOrderBox* FPhotoOrder = nullptr;
    QTimer* FTimer = nullptr;
    bool FQuiet = false; // setters Q_EMIT one Changed, not one per box
};

} // namespace lf
