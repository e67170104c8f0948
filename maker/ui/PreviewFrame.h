// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The preview tab: the preview pane sized so that its show is 16:9 (a
// screen's shape, not the tab's), centred, with what goes below it.
#include <QWidget>

namespace lf {
class TPreviewPane;
}

namespace lf::maker {

class TPreviewFrame : public QWidget {
public:
    TPreviewFrame(TPreviewPane* pane, QWidget* below, QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Fit();

    TPreviewPane* FPane;
    QWidget* FBelow;
};

} // namespace lf::maker
