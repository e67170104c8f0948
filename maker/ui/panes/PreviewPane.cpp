// SPDX-License-Identifier: GPL-3.0-or-later
#include "maker/ui/panes/PreviewPane.h"

#include "surfaces/qt/ShowWidget.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace lf {

TPreviewPane::TPreviewPane(QWidget* parent) : QWidget(parent)
{
    // The photos in the album are the user's own: a folder of theirs alone.
    setAccessibleName(tr("Preview"));
    FShowWidget = new TShowWidget(this);
    FShowWidget->setMinimumSize(160, 90);
    FPlay = new QPushButton(style()->standardIcon(QStyle::SP_MediaPlay), tr("P&lay"), this);
    FPause = new QPushButton(style()->standardIcon(QStyle::SP_MediaPause), tr("Pau&se"), this);
    FNext = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipForward), tr("Ne&xt"), this);
    FPlay->setAccessibleName(tr("Play the preview"));
    FPause->setAccessibleName(tr("Pause the preview"));
    FNext->setAccessibleName(tr("Next photo"));
    FError = new QLabel(this);
    FError->setTextFormat(Qt::PlainText); // errors name files
    FError->setAccessibleName(tr("Preview error"));
    FError->setWordWrap(true);
    FError->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {FPlay, FPause, FNext})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FShowWidget, 1);
    layout->addWidget(FError);
    layout->addLayout(buttons);

    connect(FPlay, &QPushButton::clicked, this, &TPreviewPane::Play);
    connect(FPause, &QPushButton::clicked, this, &TPreviewPane::Pause);
    connect(FNext, &QPushButton::clicked, this, &TPreviewPane::Next);
    FSettings.PlaySound = false;
    UpdateButtons();
}

TPreviewPane::~TPreviewPane() { Stop(); }

bool TPreviewPane::Restart()
{
    Stop();
    FError->hide();
    FError->clear();
    try {
        if (!FFolder.Valid())
            throw std::runtime_error("no private folder for the preview: " + FFolder.ErrorText().toStdString());
        if (!FWriter)
            throw std::runtime_error("there is nothing to preview yet");
        const std::string path = FFolder.FilePath("preview.scr").toStdString();
        QFile::remove(QString::fromStdString(path));
        FWriter(path);
        if (!FShowWidget->Play(path, FSettings))
            throw std::runtime_error("the preview album holds no show");
    } catch (const std::exception& e) {
        FShowWidget->Stop();
        FError->setText(tr("The preview cannot play: %1").arg(QString::fromUtf8(e.what())));
        FError->show();
        UpdateButtons();
        return false;
    }
    UpdateButtons();
    return true;
}

bool TPreviewPane::Play()
{
    if (!Playing())
        return Restart();
    FShowWidget->Show()->SetPaused(false);
    UpdateButtons();
    return true;
}

void TPreviewPane::Pause()
{
    if (Playing())
        FShowWidget->Show()->SetPaused(true);
    UpdateButtons();
}

void TPreviewPane::Next()
{
    if (Playing())
        FShowWidget->Show()->SkipToNext();
}

void TPreviewPane::Stop()
{
    FShowWidget->Stop();
    UpdateButtons();
}

bool TPreviewPane::Playing() const
{
    TShow* show = FShowWidget->Show();
    return show && !show->Ending();
}

bool TPreviewPane::Paused() const { return Playing() && FShowWidget->Show()->Paused(); }
QString TPreviewPane::ErrorText() const { return FError->text(); }

void TPreviewPane::UpdateButtons()
{
    FPlay->setEnabled(!Playing() || Paused());
    FPause->setEnabled(Playing() && !Paused());
    FNext->setEnabled(Playing());
}

} // namespace lf
