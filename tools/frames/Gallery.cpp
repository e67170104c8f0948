// SPDX-License-Identifier: GPL-3.0-or-later
// lumenfold-frames gallery: one contact sheet per effect, the frames at a
// few progress values side by side, each drawn as the show draws it (every
// frame from 4 up to that progress onto the same canvas, starting black).
#include "Frames.h"
#include "TestCard.h"

#include "effects/Effect.h"
#include "effects/EffectNumbers.h"
#include "effects/FrameComposer.h"
#include "platform/core/Random.h"
#include "platform/core/SysUtils.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdio>
#include <filesystem>

namespace lf::frames {

namespace {

// Draws one PNG sheet for each effect number from 1 to EffectCount, with a title line above a row
// of cells, one for each value in Shown. Each cell gets a fresh canvas and player, runs the effect
// from the start up to its progress, and is then copied onto the sheet. The test card is made once
// and shared by all the cells.
constexpr int CellWidth = 192, CellHeight = 144, Gap = 4, LabelHeight = 18;
constexpr uint8_t Shown[] = {20, 40, 60, 80};

} // namespace

int RunGallery(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "--out")
        throw Exception("gallery needs --out DIR");
    std::filesystem::create_directories(args[1]);
    // Held until the function returns, because the painters below draw text and need the
    // application object. MakeTestCard then finds it and makes none of its own.
    auto app = NeedGuiApplication();
    TBitmap card;
    MakeTestCard(card, CellWidth, CellHeight);
    const int count = int(std::size(Shown));
    for (int effect = 1; effect <= EffectCount; ++effect) {
        // A gap surrounds each cell: four cells give 4 * 192 + 5 * 4 = 788 pixels across, and the
        // height is 144 + 18 + 8 = 170.
        QImage sheet(count * CellWidth + (count + 1) * Gap, CellHeight + LabelHeight + 2 * Gap, QImage::Format_RGB32);
        sheet.fill(QColor(48, 48, 48));
        QPainter p(&sheet);
        QFont font;
        font.setPixelSize(LabelHeight - 5);
        p.setFont(font);
        p.setPen(Qt::white);
        for (int i = 0; i < count; ++i) {
            // The seed depends on the effect alone (3001 for effect 3), so the cells of one sheet
            // start from the same random state and show stages of the same run.
            TFixedSeed seed{uint32_t(effect * 1000 + 1)};
            TBitmap target(CellWidth, CellHeight);
            TEffect player(target.Canvas(), CellWidth, CellHeight);
            player.FThreaded = false;
            player.FManual = true;
            player.FEffectType = uint8_t(effect);
            player.SetPicture(&card);
            // The values in Shown must be multiples of 4, or the last frame drawn would fall short
            // of the label: 20 takes five frames, 80 takes twenty.
            for (int progress = 4; progress <= Shown[i]; progress += 4)
                player.SetProgress(uint8_t(progress));
            int x = Gap + i * (CellWidth + Gap);
            p.drawImage(x, LabelHeight + Gap, ToImage(target));
            // The progress in the cell's bottom-right corner.
            QString percent = QString("%1%").arg(Shown[i]);
            QRect corner = p.boundingRect(QRect(x, LabelHeight + Gap, CellWidth - 2, CellHeight - 1),
                                          Qt::AlignRight | Qt::AlignBottom, percent);
            // The text box stops 2 pixels short of the cell's right edge and 1 short of its
            // bottom; widening it by as much makes the patch end flush with the cell.
            p.fillRect(corner.adjusted(-3, -1, 2, 1), QColor(48, 48, 48));
            p.drawText(corner, Qt::AlignRight | Qt::AlignBottom, percent);
        }
        p.drawText(QRect(Gap, 0, sheet.width(), LabelHeight + Gap), Qt::AlignLeft | Qt::AlignVCenter,
                   QString("%1 %2").arg(effect).arg(EffectName(effect)));
        // The painter has to let go of the sheet before it is saved.
        p.end();
        char name[32];
        std::snprintf(name, sizeof name, "effect-%02d.png", effect);
        std::string path = (std::filesystem::path(args[1]) / name).string();
        if (!sheet.save(QString::fromStdString(path), "PNG"))
            throw Exception("cannot write " + path);
    }
    return 0;
}

} // namespace lf::frames
