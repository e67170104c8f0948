// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options dialog of configure mode: the five settings as controls,
// written back on OK. The controls are the state; the dialog keeps no copy.
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStringList>
#include <QVector>

namespace lf {

// A group box of exclusive radio buttons addressed by index.
class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);
    // -1 when nothing is selected.
    int ItemIndex() const;
    // An index at or above the item count selects the last item.
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const { return FButtons.at(index); }
    int Count() const { return int(FButtons.size()); }

private:
    QVector<QRadioButton*> FButtons;
};

// A bevel drawn as a sunken line along its top edge.
class TBevel : public QWidget {
public:
    explicit TBevel(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

class TdlgOption : public QDialog {
public:
    explicit TdlgOption(QWidget* parent = nullptr);

    QGroupBox* GroupBox2;
    TRadioGroup* RGEffect;
    TRadioGroup* RGSlide;
    QGroupBox* GroupBox1;
    QCheckBox* cbPlayMusic;
    TBevel* Bevel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QSlider* tbarSlideDelay;
    QLabel* Label1;
    QSlider* tbarEffectDelay;
    QLabel* Label2;

    void FormCreate();
    void tbarSlideDelayChange();
    void tbarEffectDelayChange();
    void BitBtn2Click();
    void BitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The form's own properties; its controls, placed as the form places
    // them, in its initial state; their tab order and the first focus.
    void SetUpForm();
    void CreateControls();
    void ChainTabOrder();
};

} // namespace lf
